// Enumerable values of descriptors.
#include "datatypes/checking/EnumerableValues.h"

#include "datatypes/text/ValueText.h"

#include <memory>

namespace {

// The single values of the last set, when they are the enumerable values.
const CZuDCSingleVal* EnumSingleVals(const CZuDTD* dtd)
{
    const int32_t n = dtd->GetCount();
    if (n <= 0) return nullptr;
    CZuDC* last = dtd->GetAt(n - 1);
    const CZuDCSingleVal* sv = last ? last->AsSingleVal() : nullptr;
    if (!sv || !sv->HasSingleVals()) return nullptr;
    if (const CZuDCInteger* i = last->AsInteger(); i && i->HasRanges()) return nullptr;
    return sv;
}

} // namespace

int32_t ZuEnumValCount(const CZuDTD* dtd)
{
    if (const CZuDCSingleVal* sv = EnumSingleVals(dtd)) return sv->GetValCount();
    if (dtd->GetNamedValCount() > 0) return dtd->GetNamedValCount();
    return dtd->AsBoolean() ? 2 : 0;
}

CZuDV* ZuEnumValAt(const CZuDTD* dtd, int32_t index, const CZuIdentified** ident)
{
    if (ident) *ident = nullptr;
    if (index < 0) return nullptr;
    if (const CZuDCSingleVal* sv = EnumSingleVals(dtd))
        return index < sv->GetValCount() ? sv->GetValAt(index) : nullptr;
    if (dtd->GetNamedValCount() > 0) {
        if (index >= dtd->GetNamedValCount()) return nullptr;
        if (ident) *ident = &dtd->GetNamedVal(index).ident;
        return dtd->GetNamedVal(index).GetVal();
    }
    if (dtd->AsBoolean()) return index == 0 ? CZuDVBoolean::SharedTrue() : CZuDVBoolean::SharedFalse();
    return nullptr;
}

CString ZuEnumValText(const CZuDTD* dtd, int32_t index)
{
    const CZuDV* src = ZuEnumValAt(dtd, index, nullptr);
    if (!src) return CString();
    std::unique_ptr<CZuDV> tmp(dtd->CreateDV(0, nullptr, -1));
    tmp->Assign(src);
    if (tmp->HoldsRawData()) return "[raw data]";
    return ZuValToStr(tmp.get(), 0);
}

int32_t CZuDTD::GetEnumValCount() const
{
    return ZuEnumValCount(this);
}

CZuDV* CZuDTD::GetEnumVal(int32_t index, const CZuIdentified** ident) const
{
    return ZuEnumValAt(this, index, ident);
}

CString CZuDTD::GetEnumValText(int32_t index) const
{
    return ZuEnumValText(this, index);
}
