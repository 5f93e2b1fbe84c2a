// The object browser's pages apart from any toolkit: the "Types" page (families, PCOs and the PDU
// types registered at each), "Env. Vars" (registered variables) and "API" (script functions with
// their arguments), filled from the built-in registry and the provider's, with the maps from
// family name, PCO and descriptor to their items, the icons and state images of every role, and
// the type items that unfold on first opening.
#pragma once

#include "stack/pdutypes/GnrlzdPDUType.h"
#include "ui/panes/model/ObjectBrowserItems.h"
#include "ui/panes/model/ValueRows.h"

#include <unordered_map>

// The item state bit of a bold label.
constexpr UINT TVIS_BOLD = 0x0010;

// The page ids and the tab titles, in tab order.
constexpr UINT ZU_DTB_PAGE_TYPES = 261;
constexpr UINT ZU_DTB_PAGE_ENVVARS = 265;
constexpr UINT ZU_DTB_PAGE_API = 267;
constexpr int kZuDTBPageCount = 3;
extern const char* const kZuDTBPageTitles[kZuDTBPageCount];

// Icon roles of the normal list besides the fifteen data-type icons, in list order: the first
// three, then (after the data-type icons) the rest.
enum class ZuDTBIcon : int
{
    GenericValue,
    ValueLine,
    Condition,
    NamedConst,
    NamedRange,
    NamedBit,
    SizeDep,
    PCO,
    Family,
    FloatingPoint,
    Count
};

// State images of the "Types" and "Env. Vars" pages (index 0 is no state image).
enum class ZuDTBState : UINT
{
    None,
    Sendable,
    Receivable,
    SendableReceivable,
    Mandatory,
    Optional,
    Conditional,
    Extension,
    DefaultValue,
    PresenceCondition,
    ArrayElement,
    ReadOnlyVariable,
    WritableVariable,
    PCOOnWire,
    LocalPCO,
    Count
};

// State images of the "API" page.
enum class ZuDTBApiState : UINT
{
    None,
    PlainFunction,
    NetworkFunction,
    MandatoryArg,
    RepeatableArg,
    OptionalArg,
    OptionalRepeatableArg,
    Count
};

// The indexes of the normal list: the browser's first three icons, the data-type icons, then the
// browser's other icons.
class CZuDTBIcons
{
public:
    CZuDTBIcons();
    int Get(ZuDTBIcon icon) const { return m_roles[static_cast<size_t>(icon)]; }
    const CZuDataTypeIconIndexes& Types() const { return m_types; }
    int TypeIcon(const CZuDTD* dtd) const { return dtd ? m_types.GetImageIndex(dtd) : -1; }
    int TypeIcon(ZuDataTypeIcon icon) const { return m_types.Get(icon); }
    // The list position of every icon in load order (roles and type icons), for the window.
    int GetCount() const { return static_cast<int>(ZuDTBIcon::Count) + static_cast<int>(ZuDataTypeIcon::Count); }

private:
    std::array<int, static_cast<size_t>(ZuDTBIcon::Count)> m_roles{};
    CZuDataTypeIconIndexes m_types;
};

// What the shell settles for the browser.
struct CZuObjectBrowserOptions
{
    // Type items read name " ::= " kind name.
    bool showTypeNames = false;
    // The family that the "IP" PCOs are listed under (none: "IP" itself).
    CString genericFamily = "Generic";
    // The generic family is expanded when it is made.
    bool expandGeneric = true;
};

// The registries a fill reads: the built-in ones and the provider's (any may be absent).
struct CZuObjectBrowserSources
{
    const CZuDataTypeRegistry* builtIn = nullptr;
    const CZuFunRegistry* builtInFunctions = nullptr;
    const CZuDataTypeRegistry* provider = nullptr;
    const CZuFunRegistry* providerFunctions = nullptr;
};

class CZuObjectBrowserModel
{
public:
    CZuObjectBrowserModel(CTreeViewCore& types, CTreeViewCore& envVars, CTreeViewCore& api);
    CZuObjectBrowserModel(const CZuObjectBrowserModel&) = delete;
    CZuObjectBrowserModel& operator=(const CZuObjectBrowserModel&) = delete;

    CZuObjectBrowserOptions m_options;
    const CZuDTBIcons& Icons() const { return m_icons; }
    CTreeViewCore& Page(int index) { return *m_pages[index]; }
    // The page index of a tree, -1 when it is none of the pages.
    int PageOf(const CTreeViewCore* tree) const;

    // Rebuilds every page from the sources: the built-in registry and functions, then the
    // provider's. With activePage 0 and no caret the first visible item becomes the caret.
    void Populate(const CZuObjectBrowserSources& sources, int activePage = 0);
    // Deletes every item of every page and empties the maps.
    void Clear();

    // The item of a generalized type: the item of its descriptor, else its PCO's item; null when
    // the browser holds neither. Locate also expands it, makes it the caret and the first
    // visible item of the "Types" page.
    HTREEITEM FindItem(const CZuGnrlzdPDUType& type) const;
    HTREEITEM Locate(const CZuGnrlzdPDUType& type);

    // The first opening of an item marked expandable: the children of its type.
    void PopulateChildren(CTreeViewCore& tree, HTREEITEM item, CTreeItemData* data);
    // Appends the children of a type item: members (with their default, condition and size
    // lines and the extension markers), the element of an array, named values, named ranges,
    // named bits and constraints.
    void ExpandType(CTreeViewCore& tree, const CZuDTD* dtd, const CString& name, const CZuDataTypeRegistry* context,
                    HTREEITEM parent, CItemDataIdentifiedTyped* parentPayload);
    // Whether a type item of the descriptor can be opened: named values, a constraint with a
    // description, members, an array, named ranges or named bits.
    static bool TypeHasChildren(const CZuDTD* dtd);

    // Adds a type item (Types and Env. Vars pages, and the expansion of a type): text, icon,
    // state image, payload; marked expandable when the type has children.
    HTREEITEM AddTypeItem(CTreeViewCore& tree, const CZuDTD* dtd, const CString& name, ZuDTBState state,
                          CDTBItemData* payload, bool bold, HTREEITEM parent);

    const std::unordered_map<const CZuPCO*, HTREEITEM>& PCOMap() const { return m_pcoItems; }
    const std::unordered_map<const CZuDTD*, HTREEITEM>& TypeMap() const { return m_typeItems; }
    const std::unordered_map<std::string, HTREEITEM>& FamilyMap() const { return m_familyItems; }

private:
    void AddRegistry(const CZuDataTypeRegistry& registry);
    void AddFunctions(const CZuFunRegistry& registry);
    HTREEITEM AddPCOItem(CZuPCO* pco);
    int ArgIcon(const CZuFunRegistry::CRegFunArg& arg) const;

    CTreeViewCore* m_pages[kZuDTBPageCount];
    CZuDTBIcons m_icons;
    std::unordered_map<std::string, HTREEITEM> m_familyItems;
    std::unordered_map<const CZuPCO*, HTREEITEM> m_pcoItems;
    std::unordered_map<const CZuDTD*, HTREEITEM> m_typeItems;
};

// A page tree without a window (headless use, tests and benchmarks): its first openings unfold
// types through the model.
class CZuObjectBrowserPage : public CTreeViewCore
{
public:
    CZuObjectBrowserModel* m_pModel = nullptr;
    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override
    {
        if (m_pModel) m_pModel->PopulateChildren(*this, item, data);
    }
};

// Sets the state image of an item.
void ZuSetStateImage(CTreeViewCore& tree, HTREEITEM item, UINT state);
UINT ZuGetStateImage(const CTreeItem* item);
