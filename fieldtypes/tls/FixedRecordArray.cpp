#include "fieldtypes/tls/FixedRecordArray.h"

#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/model/ChangeMark.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include <typeinfo>

using namespace fieldtypes;

namespace {

// Arrays of at most this many elements are made in one step (as the spread array makes them).
constexpr UINT kAllAtOnceLimit = 4096;

// The size in bits of a record of the direct path: a plain structure without a table constraint
// whose members are all mandatory plain integers, most significant bit first (so that no member
// order spans the structure's position), with no conditional members hanging on them; 0 for any
// other element, which takes the spread array's decoding.
int32_t DirectRecordBits(const CZuDTD* dtd)
{
    if (!dtd || typeid(*dtd) != typeid(CZuDTDStruct) || dtd->GetLastTableDC()) return 0;
    const CZuDTDStruct* st = const_cast<CZuDTD*>(dtd)->AsStruct();
    const int32_t n = st->GetMbrCount();
    int32_t bits = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CZuDTDMembered::CMbr& m = st->GetMbr(i);
        if (m.nKind != ZU_MBR_MANDATORY || !m.pDTD || typeid(*m.pDTD) != typeid(CZuDTDInteger)) return 0;
        if (const CZuMbrAttrs* a = m.pAttrs.get(); a && (a->pCond || !a->linked.empty())) return 0;
        const CZuDTDInteger* t = m.pDTD->AsInteger();
        if (t->GetOrderCode() == 1) return 0;
        bits += t->GetBitWidth();
    }
    return n > 0 ? bits : 0;
}

// Whether a record value takes the direct path: a fresh plain structure value (no raw or stray
// data, no full position record, not suspended, its member places there) at a depth that leaves
// room for its members.
bool TakesDirectPath(const CZuDV* elem, int32_t count)
{
    if (elem->Kind() != ZuDVKind::structure || &typeid(*elem) != &typeid(CZuDVStruct)) return false;
    if (elem->GetFlags() & (ZU_DV_FULL_ENCPOS | ZU_DV_SUSPENDED)) return false;
    if (ZuHoldsPseudoSubVals(elem)) return false;
    if (CZuDecodeDepthGuard::Depth() + 1 >= kZuMaxDecodeDepth) return false;
    return count <= static_cast<const CZuDVStruct*>(elem)->GetMbrPlaceCount();
}

// What the decode entry does for such a record (ZuDecodeSpecific with the structure's member
// decoding): suspended while its members decode, its position recorded, marked once at its end.
void DecodeRecord(CZuDVStruct* sv, const CZuDTDStruct* st, int32_t count, const CZuBitString& bits,
                  CZuPlainIntegerSource& source, int32_t& pos, DWORD opts)
{
    // The depth is checked before (TakesDirectPath): the guard only counts the level.
    const CZuDecodeDepthGuard depth(sv, [](const CZuDV*) {});
    sv->AddFlags(ZU_DV_SUSPENDED);
    try {
        const CZuDV* outer = CZuMarkedDecodeScope::Innermost();
        for (const CZuDV* v = sv; v && v != outer; v = v->GetParent())
            v->DropEncCache();
        const CZuMarkedDecodeScope marked(sv);
        if (!sv->ClearPackedEncPos()) sv->SetEncPos(CZuDV::EncPos());
        const int32_t start = pos;
        auto record = [&] {
            if (!sv->HasEncPos() && !sv->StorePackedEncPos(start, pos - 1))
                sv->SetEncPos(CZuDV::EncPos(start, pos - 1));
        };
        try {
            for (int32_t i = 0; i < count; ++i)
                if (!sv->GetMbrPlace(i)) {
                    sv->CreateMandatoryMbrs(st, i, count);
                    break;
                }
            for (int32_t i = 0; i < count; ++i) {
                CZuDV* mv = sv->GetMbrPlace(i);
                if (!mv) continue;
                const ZuPlainIntegerResult r = ZuDecodePlainIntegerFrom(mv, source, pos);
                if (r == ZuPlainIntegerResult::decoded) continue;
                source.Forget();
                if (r == ZuPlainIntegerResult::notTaken) ZuDecodeSpecific(mv, bits, pos, opts);
            }
        } catch (CExceptionEx& e) {
            ZuStampExceptionPath(sv, e);
            record();
            throw;
        }
        record();
    } catch (...) {
        sv->ClearFlags(ZU_DV_SUSPENDED);
        try {
            sv->MarkChanged(1);
        } catch (...) {
            sv->DropEncCachesToRoot();
        }
        throw;
    }
    sv->ClearFlags(ZU_DV_SUSPENDED);
    // A pending recalculation may reach anything: the data is asked again after it.
    if (sv->GetFlags() & ZU_DV_RECALC_PENDING) source.Forget();
    ZuMarkChangedDeep(sv);
}

} // namespace

void CTLSFixedRecordArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const CZuDTD* elemDTD = GetElementDTD();
    const int32_t size = DirectRecordBits(elemDTD);
    if (size <= 0 || pos < 0) {
        CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    const UINT left = RemainingBits(bits, pos);
    const UINT count = (left + static_cast<UINT>(size) - 1) / static_cast<UINT>(size);
    if (count > kAllAtOnceLimit) {
        CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    const CZuDTDStruct* st = const_cast<CZuDTD*>(elemDTD)->AsStruct();
    const int32_t members = st->GetMbrCount();
    const UINT end = bits.GetLengthInBits();
    auto* av = static_cast<CZuDVArray*>(val);
    av->SetSize(0);
    av->SetSize(static_cast<int32_t>(count));
    // The data of the bits is asked once for the run, and again after a record that took the
    // general path or a marking that may have reached anything.
    CZuPlainIntegerSource source(bits);
    for (int32_t k = 0; k < static_cast<int32_t>(count); ++k) {
        CZuDV* elem = av->GetElement(k);
        // A record cut by the end of the data takes the general path (which reports it).
        const bool whole = static_cast<uint64_t>(pos) + static_cast<uint64_t>(size) <= end;
        if (whole && TakesDirectPath(elem, members)) {
            DecodeRecord(static_cast<CZuDVStruct*>(elem), st, members, bits, source, pos, opts);
            continue;
        }
        source.Forget();
        elem->DecodeSpecific(bits, pos, opts);
    }
}

std::unique_ptr<CZuDTD> CTLSFixedRecordArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}
