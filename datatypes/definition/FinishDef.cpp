// Finishing definitions: a registered type and everything reachable from it, each once; the
// fixed layout of structures.
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "datatypes/model/DVKinds.h"

#include <memory>
#include <typeinfo>

DWORD& ZuDataTypeOptions()
{
    static DWORD s_options = 0;
    return s_options;
}

// Finishing a descriptor tree: each descriptor once, the shared and recursive ones included.
void ZuFinishDTDTree(CZuDTD* dtd)
{
    if (!dtd || dtd->IsDefFinished()) return;
    dtd->FinishDef(1);
    if (ZuDataTypeOptions() & 0x10) dtd->CheckDef();
    std::vector<CZuDTD*> subs;
    dtd->CollectSubDTDs(subs);
    for (CZuDTD* s : subs)
        ZuFinishDTDTree(s);
}

namespace {

// Whether member m of a structure is a field of a fixed layout (CZuFixedLayout); its width then.
bool ZuIsFixedLayoutField(const CZuDTDMembered::CMbr& m, int32_t& width)
{
    if (m.nKind != ZU_MBR_MANDATORY || !m.pDTD || m.pDTD->Kind() != ZuDTDKind::integer) return false;
    if (const CZuMbrAttrs* a = m.pAttrs.get()) {
        constexpr DWORD kActing = ZU_MBR_AUTOCALC | ZU_MBR_FIELD_WRITEBACK | ZU_MBR_FIELD_WRITEBACK_EMPTY;
        if ((a->dwAttrs & kActing) || a->nCtrlMbr >= 0 || a->nSizeHolder >= 0 || a->pCond || a->pSizeDep ||
            !a->linked.empty())
            return false;
    }
    const CZuDTD* dtd = m.pDTD;
    const CZuDTDInteger* integer = dtd->AsInteger();
    if (!integer || integer->GetOrderCode() == 1 || integer->GetBitWidth() > 56) return false;
    if (dtd->FindLastTableDC() || dtd->FindLastCompRelDC()) return false;
    const std::type_info& cls = typeid(*dtd);
    if (&cls != &typeid(CZuDTDInteger)) {
        if (!ZuIsPlainIntegerClass(cls)) return false;
        // A class that decodes as a plain integer may still make values of another class: its
        // values are asked for once.
        const std::unique_ptr<CZuDV> probe = dtd->CreateDV(0, nullptr, -1);
        if (!probe || probe->Kind() != ZuDVKind::integer || &typeid(*probe) != &typeid(CZuDVInteger)) return false;
    }
    width = integer->GetBitWidth();
    return true;
}

} // namespace

void CZuDTDStruct::FinishDef(int32_t opts)
{
    CZuDTDStructured::FinishDef(opts);
    m_pFixedLayout.reset();
    // Classes of other layers may decode, make or mark their values in ways of their own.
    if (&typeid(*this) != &typeid(CZuDTDStruct) || CZuDTDMembered::IsExtensible() || GetMbrCount() == 0) return;
    if (FindLastTableDC() || FindLastCompRelDC()) return;
    auto layout = std::make_shared<CZuFixedLayout>();
    layout->mbrStamp = GetMbrStamp();
    layout->tableGeneration = ZuGetTableDCGeneration();
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        int32_t width = 0;
        if (!ZuIsFixedLayoutField(GetMbr(i), width) || layout->totalBits + width > CZuFixedLayout::kMaxBits) return;
        layout->fields.push_back(CZuFixedLayout::CField{layout->totalBits, width});
        layout->totalBits += width;
    }
    m_pFixedLayout = std::move(layout);
}
