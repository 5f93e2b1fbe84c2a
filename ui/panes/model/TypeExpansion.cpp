// The unfolding of a type item in the object browser: what the type is made of, one level per
// opening, as ASN.1-like text lines.
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/model/DV.h"
#include "datatypes/text/ValueText.h"
#include "ui/panes/model/FormattedRows.h"
#include "ui/panes/model/ObjectBrowser.h"
#include "ui/panes/model/RangeText.h"

namespace {

CZuFormatted Describe(const CZuDC* dc)
{
    CZuFormattedList list;
    if (dc) ZuDescribeDCInto(dc, list);
    if (list.GetSize() == 0) return CZuFormatted();
    if (list.GetSize() == 1) return list[0];
    CZuFormatted joined;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        joined.Add(list[i]);
    return joined;
}

// The display text of a value with its sub-pieces (display flags 0); text replaces the own text.
CZuFormatted ValuePiece(const CZuDV* val, const CString& text)
{
    CZuFormatted piece;
    ZuValToFormattedLine(val, piece, 0, nullptr);
    piece.SetText(text);
    return piece;
}

const CZuExtRecord* IntegerExtRecord(const CZuDTD* dtd)
{
    const auto* ext = dynamic_cast<const CZuExtensible*>(dtd->AsInteger());
    return ext ? ext->GetExtRecord() : nullptr;
}

} // namespace

bool CZuObjectBrowserModel::TypeHasChildren(const CZuDTD* dtd)
{
    if (!dtd) return false;
    if (dtd->GetNamedValCount() > 0) return true;
    if (const CZuDTDMembered* m = dtd->AsMembered(); m && m->GetMbrCount() > 0) return true;
    if (dtd->AsArray()) return true;
    if (const CZuDTDInteger* i = dtd->AsInteger(); i && i->GetNamedRangeCount() > 0) return true;
    if (const CZuDTDBitStr* b = dtd->AsBitStr(); b && !b->m_namedBits.empty()) return true;
    for (int32_t i = 0; i < dtd->GetCount(); ++i)
        if (!Describe(dtd->GetAt(i)).IsEmpty()) return true;
    return false;
}

void CZuObjectBrowserModel::ExpandType(CTreeViewCore& tree, const CZuDTD* dtd, const CString& name,
                                       const CZuDataTypeRegistry* context, HTREEITEM parent,
                                       CItemDataIdentifiedTyped* parentPayload)
{
    if (!dtd) return;
    CTreeItems& items = tree.Tree();
    const int valueLine = m_icons.Get(ZuDTBIcon::ValueLine);
    const int condition = m_icons.Get(ZuDTBIcon::Condition);
    // Inserts a piece as lines under an item and gives the first one its payload and state.
    auto insert = [&](HTREEITEM under, int image, const CZuFormatted& piece, CDTBItemData* payload, ZuDTBState state) {
        HTREEITEM first = ZuInsertFormatted(items, under, image, valueLine, piece, false, false, nullptr, true);
        if (state != ZuDTBState::None) ZuSetStateImage(tree, first, static_cast<UINT>(state));
        tree.SetItemData(first, payload, TRUE, FALSE);
        return first;
    };

    // 1. Members, with the extension markers at their places.
    if (const CZuDTDMembered* m = dtd->AsMembered()) {
        const CZuExtRecord* ext = m->GetExtRecord();
        const CZuDTDFielded* fielded = dtd->AsFielded();
        const int32_t count = m->GetMbrCount();
        for (int32_t b = 0; b <= count; ++b) {
            if (ext && (b == ext->firstMarker || b == ext->secondMarker)) {
                CZuDTD* extDTD = dtd->IsUnionKind() ? dtd->GetDefaultPlaceHolder() : nullptr;
                auto* payload = new CItemDataExtension(context, parentPayload, m->GetExtPlaceName(0), ext, extDTD);
                AddTypeItem(tree, extDTD, m->GetExtPlaceName(2), ZuDTBState::Extension, payload, false, parent);
            }
            if (b == count) break;
            const CZuDTDMembered::CMbr& mbr = m->GetMbr(b);
            const CZuMbrAttrs& attrs = mbr.GetAttrs();
            if (attrs.dwAttrs & ZU_MBR_ATTR8) continue;
            const ZuDTBState state = mbr.nKind == ZU_MBR_OPTIONAL      ? ZuDTBState::Optional
                                     : mbr.nKind == ZU_MBR_CONDITIONAL ? ZuDTBState::Conditional
                                                                       : ZuDTBState::Mandatory;
            HTREEITEM j = AddTypeItem(tree, mbr.pDTD, mbr.GetId(), state,
                                      new CItemDataMember(context, parentPayload, &mbr, m), false, parent);
            if (fielded) {
                CZuRangeSize minRange, maxRange;
                fielded->GetMbrBitRanges(b, minRange, maxRange);
                items.SetItemText(j, j->text + " (" + ZuFieldPositionText(minRange, maxRange) + ")");
            }
            if (attrs.pDefault) {
                tree.SetDeferredChildren(j);
                insert(j, valueLine, ValuePiece(attrs.pDefault, "default = " + ZuValToStr(attrs.pDefault, 0)),
                       new CItemDataMemberDefVal(&mbr, m), ZuDTBState::DefaultValue);
            }
            if (attrs.pCond) {
                tree.SetDeferredChildren(j);
                CZuFormatted desc = Describe(attrs.pCond);
                CString text = "present if ";
                if (mbr.nKind == ZU_MBR_CONDITIONAL && attrs.nCtrlMbr >= 0 && attrs.nCtrlMbr < count)
                    text += "\"" + m->GetMbr(attrs.nCtrlMbr).GetId() + "\" ";
                desc.SetText(text + desc.GetText());
                insert(j, condition, desc, new CItemDataMemberCondition(&mbr, m), ZuDTBState::PresenceCondition);
            }
            if (attrs.nSizeHolder >= 0 && attrs.nSizeHolder < count) {
                tree.SetDeferredChildren(j);
                const int icon = m_icons.Get(ZuDTBIcon::SizeDep);
                HTREEITEM s =
                    items.InsertItem("size = " + m->GetMbr(attrs.nSizeHolder).GetId(), j, TVI_LAST, icon, icon);
                tree.SetItemData(s, new CItemDataMemberSize(&mbr, m), TRUE, FALSE);
            }
        }
    }

    // 2. The element of an array.
    if (const CZuDTDArray* a = dtd->AsArray()) {
        auto* payload = new CItemDataArrayElem(context, parentPayload, a->GetElementDTD());
        AddTypeItem(tree, a->GetElementDTD(), name + "[]", ZuDTBState::ArrayElement, payload, false, parent);
    }

    // 3. Named values, with an integer's extension marker at its place.
    const CZuExtRecord* x = IntegerExtRecord(dtd);
    const int32_t named = dtd->GetNamedValCount();
    for (int32_t i = 0; i <= named; ++i) {
        if (x && i == x->firstMarker) {
            CZuFormatted piece;
            if (x->exceptionVal)
                piece = ValuePiece(x->exceptionVal, ", !exception = " + ZuValToStr(x->exceptionVal, 0));
            insert(parent, x->exceptionVal ? valueLine : m_icons.Get(ZuDTBIcon::GenericValue), piece,
                   new CItemDataExtension(context, parentPayload, CString(), x, nullptr), ZuDTBState::Extension);
        }
        if (i == named) break;
        const CZuDTD::CNamedVal& rec = dtd->GetNamedVal(i);
        if (!rec.GetVal()) continue;
        insert(parent, m_icons.Get(ZuDTBIcon::NamedConst),
               ValuePiece(rec.GetVal(), ZuValToStr(rec.GetVal(), ZU_DISP_NO_NAMES) + " = " + rec.ident.GetId()),
               new CItemDataNamedConst(&rec, dtd), ZuDTBState::None);
    }

    // 4. Named ranges.
    if (const CZuDTDInteger* n = dtd->AsInteger()) {
        const int icon = m_icons.Get(ZuDTBIcon::NamedRange);
        for (int32_t i = 0; i < n->GetNamedRangeCount(); ++i) {
            const CZuDTDInteger::CNamedRange& r = n->GetNamedRange(i);
            HTREEITEM item =
                items.InsertItem(ZuFormatRange(CZuRangeInt(r.kind, r.min, r.max)) + " -> " + r.ident.GetId(), parent,
                                 TVI_LAST, icon, icon);
            tree.SetItemData(item, new CItemDataNamedRange(&r), TRUE, FALSE);
        }
    }

    // 5. Named bits.
    if (const CZuDTDBitStr* bits = dtd->AsBitStr()) {
        const int icon = m_icons.Get(ZuDTBIcon::NamedBit);
        for (const CZuDTDBitStr::CNamedBit& bit : bits->m_namedBits) {
            CString text;
            text.Format("bit #%d: 1 = %s", bit.nBit, bit.ident.GetIdText());
            HTREEITEM item = items.InsertItem(text, parent, TVI_LAST, icon, icon);
            tree.SetItemData(item, new CItemDataNamedBit(&bit), TRUE, FALSE);
        }
    }

    // 6. Constraints.
    for (int32_t i = 0; i < dtd->GetCount(); ++i) {
        const CZuDC* dc = dtd->GetAt(i);
        CZuFormatted desc = Describe(dc);
        if (desc.IsEmpty()) continue;
        if (desc.GetText().IsEmpty()) desc.SetText("subset");
        insert(parent, condition, desc, new CItemDataConstraint(dc, parentPayload), ZuDTBState::None);
    }
}
