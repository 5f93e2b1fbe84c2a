#include "ui/panes/model/ValueRows.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "datatypes/values/SubValuePlaces.h"
#include "foundation/text/StringHelpers.h"

int CZuDataTypeIconIndexes::GetImageIndex(const CZuDTD* type) const
{
    if (!type) return -1;
    int index = -1;
    auto test = [&](bool holds, ZuDataTypeIcon icon) {
        if (holds) index = Get(icon);
    };
    test(dynamic_cast<const CZuDTDStruct*>(type) != nullptr, ZuDataTypeIcon::Struct);
    test(dynamic_cast<const CZuDTDUnion*>(type) != nullptr, ZuDataTypeIcon::Union);
    const auto* array = dynamic_cast<const CZuDTDArray*>(type);
    test(array != nullptr, ZuDataTypeIcon::ArrayOption);
    const auto* integer = dynamic_cast<const CZuDTDInteger*>(type);
    test(integer != nullptr, ZuDataTypeIcon::Integer);
    test(dynamic_cast<const CZuDTDReal*>(type) != nullptr, ZuDataTypeIcon::Real);
    test(dynamic_cast<const CZuDTDBoolean*>(type) != nullptr, ZuDataTypeIcon::Boolean);
    test(dynamic_cast<const CZuDTDBitStr*>(type) != nullptr, ZuDataTypeIcon::BitString);
    test(dynamic_cast<const CZuDTDOctetStr*>(type) != nullptr, ZuDataTypeIcon::OctetString);
    test(dynamic_cast<const CZuDTDCharStr*>(type) != nullptr, ZuDataTypeIcon::CharString);
    test(dynamic_cast<const CZuDTDEmpty*>(type) != nullptr, ZuDataTypeIcon::Empty);
    test(dynamic_cast<const CZuDTDAny*>(type) != nullptr, ZuDataTypeIcon::Any);
    test(dynamic_cast<const CZuDTDObjId*>(type) != nullptr, ZuDataTypeIcon::ObjectId);
    if (integer && integer->IsConfinedToNamed()) index = Get(ZuDataTypeIcon::Enumerated);
    if (array && !(array->GetFlags() & ZU_DTD_OPTION_A)) index = Get(ZuDataTypeIcon::Array);
    return index;
}

namespace {

bool ValuesDiffer(const CZuDV* before, const CZuDV* now)
{
    if (!before != !now) return true;
    if (!before) return false;
    return !ZuEqualsNoThrow(before, now);
}

} // namespace

CString ZuMemberRowName(const CZuDV& value, int32_t index)
{
    if (ZuAsArrayDV(&value) && !value.HoldsRawData()) return ZuFormat("[%d]", index);
    return value.GetSubValName(index, FALSE);
}

HTREEITEM ZuInsertDVItems(CTreeViewCore& tree, HTREEITEM parent, int32_t memberIndex, const CString& text, CZuDV* value,
                          const CZuDV* caretValue, bool attachPayload, bool includeAbsentExtensions, bool markChanged,
                          int image, HTREEITEM* outItem, HTREEITEM existing, HTREEITEM insertAfter,
                          const CZuDataTypeIconIndexes& icons, bool includeAbsentMembers)
{
    CTreeItems& items = tree.Tree();
    HTREEITEM item = existing;
    const CItemDataDV* previous = nullptr;
    bool hadPrevious = false;
    const CZuDV* previousValue = nullptr;
    if (item) {
        if (item->text != text) items.SetItemText(item, text);
        if (item->image != image || item->selectedImage != image) item->image = item->selectedImage = image;
        if (markChanged) previous = dynamic_cast<const CItemDataDV*>(tree.GetItemData(item));
        if (previous) {
            hadPrevious = true;
            previousValue = previous->m_pValue;
        }
    } else {
        item = items.InsertItem(text, parent, insertAfter, image, image);
    }
    if (attachPayload) {
        auto* data = new CItemDataDV(value, memberIndex);
        if (hadPrevious) data->m_bChanged = ValuesDiffer(previousValue, value) ? 1 : 0;
        tree.SetItemData(item, data, TRUE, TRUE);
    }
    if (outItem) *outItem = item;

    HTREEITEM child = existing ? existing->firstChild : nullptr;
    HTREEITEM appendAfter = TVI_LAST;
    if (value) {
        const int32_t count = value->GetSubValCount();
        for (int32_t i = 0; i < count; ++i) {
            if (!includeAbsentExtensions && ZuIsAbsentExtension(value, i)) continue;
            if (ZuIsPlaceHidden(value, i)) continue;
            CZuDV* sub = value->GetSubValAt(i);
            if (!sub && !includeAbsentMembers) continue;
            HTREEITEM next = child ? child->next : nullptr;
            ZuInsertDVItems(tree, item, i, ZuMemberRowName(*value, i), sub, caretValue, true, includeAbsentExtensions,
                            markChanged, icons.GetImageIndex(value->GetSubValDTD(i)), nullptr, child, appendAfter,
                            icons, includeAbsentMembers);
            child = next;
        }
    }
    while (child) {
        HTREEITEM next = child->next;
        tree.DeleteItemAndData(child, TRUE);
        child = next;
    }
    if (caretValue && caretValue == value) tree.SetCaretKeepSelection(item);
    return item;
}
