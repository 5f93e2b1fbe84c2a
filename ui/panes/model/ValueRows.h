// Value rows: a value and its sub-values as tree items with their names, type icons and a
// CItemDataDV payload, inserted or updated in place; and the icon of a type descriptor.
#pragma once

#include "ui/widgets/trees/model/TreeViewCore.h"

#include <array>

class CZuDV;
class CZuDTD;

// The payload of a value item. The value is the caller's (never deleted here).
class CItemDataDV : public CTreeItemData
{
public:
    CItemDataDV(CZuDV* value, int32_t memberIndex) : m_pValue(value), m_nMemberIndex(memberIndex) {}
    CZuDV* m_pValue = nullptr;
    // The value differs from what the item showed before the last in-place update.
    int32_t m_bChanged = 0;
    // Index in the parent value; -1 for the top item of an inserted subtree.
    int32_t m_nMemberIndex = -1;
};

// The data-type icons in the order the image list holds them, by icon id.
enum class ZuDataTypeIcon : int
{
    Integer,
    Real,
    Enumerated,
    Boolean,
    Struct,
    Union,
    ArrayOption,
    Array,
    BitString,
    OctetString,
    CharString,
    ObjectId,
    Loaded,
    Empty,
    Any,
    Count
};
inline constexpr std::array<UINT, static_cast<size_t>(ZuDataTypeIcon::Count)> kZuDataTypeIconIds = {
    144, 360, 155, 150, 142, 162, 143, 175, 154, 151, 160, 163, 164, 161, 182};

// The list indexes of the data-type icons (each -1 until the icons are loaded) and the icon of
// a descriptor. The image list of the windows holds one of these.
class CZuDataTypeIconIndexes
{
public:
    CZuDataTypeIconIndexes() { m_indexes.fill(-1); }
    void Set(ZuDataTypeIcon icon, int index) { m_indexes[static_cast<size_t>(icon)] = index; }
    int Get(ZuDataTypeIcon icon) const { return m_indexes[static_cast<size_t>(icon)]; }
    // The icon index of a descriptor, -1 for none: the last of the kind tests (struct, union,
    // array, integer, real, boolean, bit string, octet string, character string, empty, any,
    // object identifier) that holds; an integer confined to its named values takes the
    // enumerated icon, an array without the option bit the second array icon.
    int GetImageIndex(const CZuDTD* type) const;

private:
    std::array<int, static_cast<size_t>(ZuDataTypeIcon::Count)> m_indexes;
};

// The name of a member's row: "[i]" for an element of an array, else the member's name.
CString ZuMemberRowName(const CZuDV& value, int32_t index);

// Inserts a value and its sub-values below parent, or updates the subtree of existing in place,
// and answers the top item (see the arguments' names). Sub-items always get a CItemDataDV; the
// top item only with attachPayload. Items are matched by position when updating; surplus
// existing children are deleted.
HTREEITEM ZuInsertDVItems(CTreeViewCore& tree, HTREEITEM parent, int32_t memberIndex, const CString& text, CZuDV* value,
                          const CZuDV* caretValue, bool attachPayload, bool includeAbsentExtensions, bool markChanged,
                          int image, HTREEITEM* outItem, HTREEITEM existing, HTREEITEM insertAfter,
                          const CZuDataTypeIconIndexes& icons, bool includeAbsentMembers);
