#include "fieldtypes/tlv/TLVPDU.h"
#include "fieldtypes/tlv/TLVRepeatedIE.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/paths/ScratchList.h"
#include "fieldtypes/sizes/SpreadTypes.h"

#include <algorithm>
#include <mutex>

using namespace fieldtypes;

namespace {

bool IsRepeatedIE(const CTLVIEContainer& c, const CZuDTD* type, int32_t idx)
{
    if (!type->AsArray()) return false;
    const CTLVIEContainer::CIEInfo* info = c.GetIEInfo(idx);
    return info && (info->pComplexIE || (info->pIdIE && info->pIEIType));
}

CString UnrecognizedText(DWORD fmt, int64_t iei)
{
    if (fmt & ZU_TLV_IEI_MAP) return IdentifierText(iei, false);
    return "identifier length is variable, cannot show its exact value";
}

} // namespace

CTLVPDU::CTLVPDU(DWORD flags)
{
    AddFlags(flags & ZU_TLV_OPTIONS);
}

std::unique_ptr<CZuDTD> CTLVPDU::Clone(BOOL deep) const
{
    std::unique_ptr<CTLVPDU> copy(new CTLVPDU(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        copy->ReRegisterDeep();
    }
    return copy;
}

void CTLVPDU::ReRegisterDeep()
{
    ReRegister(this);
    m_pList.reset();
}

// Builders.

void CTLVPDU::AddIE(const CZuIdentified& ident, CZuDTD* ieType, CZuDV* defaultVal)
{
    RegisterMbr(this, ieType, TRUE);
    AddMbr(ident, ieType, FALSE, defaultVal);
}

void CTLVPDU::AddOptionalIE(const CZuIdentified& ident, CZuDTD* ieType, BOOL repeated)
{
    RegisterMbr(this, ieType, TRUE);
    CZuDTD* type = ieType;
    if (repeated) {
        auto* arr = Adopt(new CZuDTDArray(ieType));
        arr->GetLastEntry()->GetPart1().AddRange(CZuRangeInt(ZU_RANGE_MIN, 1, 0));
        type = arr;
    }
    AddMbr(ident, type, TRUE, nullptr);
}

void CTLVPDU::AddNonIEMbr(const CZuIdentified& ident, CZuDTD* type, BOOL optional, CZuDV* defaultVal)
{
    RegisterMbr(this, type, FALSE);
    AddMbr(ident, type, optional, defaultVal);
}

void CTLVPDU::AllowUnrecognizedIEs(CZuDTD* genericIE)
{
    if (genericIE)
        SetGenericIEDTD(genericIE);
    else if (!GetExtDTD())
        return;
    SetExtRecord(NewTLVExtRecord());
}

CZuDTDArray* CTLVPDU::GetExtDTD() const
{
    // Built once, also when several threads decode with this type at the same time.
    static std::mutex s_lock;
    std::lock_guard<std::mutex> lock(s_lock);
    if (!m_pList) {
        if (CZuDTD* generic = GetGenericIEDTD(this, GetFlags() & ZU_TLV_OPTIONS)) {
            auto list = std::make_shared<CZuDTDArray>(generic, TRUE);
            list->SetFlags((list->GetFlags() & ~ZU_TLV_OPTIONS) | (GetFlags() & ZU_TLV_OPTIONS));
            m_pList = list;
        }
    }
    return m_pList.get();
}

CZuDVArray* CTLVPDU::ExtList(CZuDVStruct* sv) const
{
    if (CZuDV* ext = sv->GetExtVal()) return static_cast<CZuDVArray*>(ext);
    CZuDTDArray* listType = GetExtDTD();
    if (!listType) return nullptr;
    sv->SetExtVal(listType->CreateDV(MbrCreationFlags(sv), sv, GetMbrCount()));
    return static_cast<CZuDVArray*>(sv->GetExtVal());
}

// Constraint sets.

int32_t CTLVPDU::GetCount() const
{
    return CZuDTDStruct::GetCount() + ((GetFlags() & ZU_TLV_NO_ABSENT_GAPS) ? 1 : 0);
}

CZuDC* CTLVPDU::GetAt(int32_t i) const
{
    if (!(GetFlags() & ZU_TLV_NO_ABSENT_GAPS)) return CZuDTDStruct::GetAt(i);
    if (i == 0) return CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI::GetShared();
    return CZuDTDStruct::GetAt(i - 1);
}

BOOL CTLVPDU::HasExtMarkerAt(int32_t i) const
{
    if (!(GetFlags() & ZU_TLV_NO_ABSENT_GAPS)) return CZuDTDStruct::HasExtMarkerAt(i);
    return i > 0 && CZuDTDStruct::HasExtMarkerAt(i - 1);
}

// Decoding.

namespace {

// Empties a list of IEs before its decoding; a list decoded before may hold raw data that stood
// for it then.
void StartList(CZuDVArray* av)
{
    av->SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
    av->SetSize(0);
}

} // namespace

void CTLVPDU::DecodeIE(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                       std::exception_ptr& firstError) const
{
    try {
        ZuDecodeSpecific(val, in, pos, opts);
    } catch (const CExceptionEx& e) {
        if (!val->GetDTD()->HasLengthWrapper()) throw;
        if (IsInsufficientData(e) && pos >= 0 && static_cast<UINT>(pos) >= in.GetLengthInBits()) throw;
        if (!firstError) firstError = std::current_exception();
    }
}

void CTLVPDU::DecodeMbr(CZuDVStructured* sv, int32_t i, const CZuBitString& in, int32_t& pos, DWORD opts,
                        std::exception_ptr& pending) const
{
    CZuDV* mv = MbrVal(sv, i);
    if (!mv) return;
    if (!IsRepeatedIE(*this, GetMbr(i).pDTD, i)) {
        DecodeIE(mv, in, pos, opts, pending);
        return;
    }
    auto* av = static_cast<CZuDVArray*>(mv);
    StartList(av);
    const int32_t start = pos;
    const UINT bits = in.GetLengthInBits();
    do {
        const int32_t before = pos;
        DecodeIE(AppendElem(av), in, pos, opts, pending);
        if (pos <= before) break;
    } while (static_cast<UINT>(pos) < bits && IsMbrIEAt(i, in, pos));
    av->SetEncPos(CZuDV::EncPos(start, pos - 1));
}

void CTLVPDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    DecodeValFrom(val, in, pos, opts, 0);
}

void CTLVPDU::DecodeValFrom(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts, int32_t from) const
{
    auto* sv = static_cast<CZuDVStruct*>(val);
    sv->DeleteExtVal();
    std::exception_ptr pending;
    const DWORD fmt = GetFlags();
    const int32_t n = GetMbrCount() - ((fmt & ZU_TLV_LAST_NOT_TLV) ? 1 : 0);
    const UINT bits = in.GetLengthInBits();
    auto below = [&](int32_t p) { return p >= 0 && static_cast<UINT>(p) < bits; };
    const DWORD childFlags = MbrCreationFlags(sv);
    const int32_t first = m_nFirstIE;
    const int32_t limit = (fmt & ZU_TLV_ANY_ORDER) && first != -1 ? first : n;
    const CMbr* mbrs = MbrTable(this);

    // Sequential part.
    for (int32_t i = std::max(from, 0); i < limit; ++i) {
        const CMbr& m = mbrs[i];
        if (m.nKind == ZU_MBR_MANDATORY) {
            sv->GetOrCreateSubVal(i, childFlags);
            DecodeMbr(sv, i, in, pos, opts, pending);
        } else if (m.nKind == ZU_MBR_OPTIONAL) {
            if (below(pos) && IsMbrIEAt(i, in, pos)) {
                sv->GetOrCreateSubVal(i, childFlags);
                DecodeMbr(sv, i, in, pos, opts | ZU_CODE_IN_TLV, pending);
            } else if (MbrVal(sv, i)) {
                sv->DeleteSubVal(i);
            }
        } else if (MbrVal(sv, i)) {
            DecodeMbr(sv, i, in, pos, opts, pending);
        }
        UpdateCondMbrs(sv, i, m);
    }

    if (IsExtensible() && !(fmt & ZU_TLV_ANY_ORDER)) {
        CZuDVArray* list = below(pos) ? ExtList(sv) : nullptr;
        while (list && below(pos)) {
            const int32_t before = pos;
            AppendElem(list)->DecodeSpecific(in, pos, opts);
            if (pos <= before) break;
        }
    } else if ((fmt & ZU_TLV_ANY_ORDER) && limit < n) {
        // TLV section.
        // Besides the mandatory members only present members are looked at.
        const std::vector<int32_t>& mandatory = m_mandatory.Get(this);
        const auto mandFrom = std::lower_bound(mandatory.begin(), mandatory.end(), first);
        for (int32_t k = first, q = static_cast<int32_t>(mandFrom - mandatory.begin()); k < n; ++k) {
            if (q < static_cast<int32_t>(mandatory.size()) && mandatory[static_cast<size_t>(q)] == k)
                ++q;
            else if (!MbrVal(sv, k))
                continue;
            const CMbr& m = mbrs[k];
            if (m.nKind == ZU_MBR_OPTIONAL) {
                if (MbrVal(sv, k)) sv->DeleteSubVal(k);
            } else if (m.nKind == ZU_MBR_MANDATORY && m.pDTD->AsArray()) {
                StartList(static_cast<CZuDVArray*>(sv->GetOrCreateSubVal(k, childFlags)));
            }
        }
        const int32_t last = m_nLastIE == -1 ? n - 1 : std::min(m_nLastIE, n - 1);
        // The thread's working lists: a decode allocates nothing for them once they have grown.
        CZuScratchVector<int32_t> seenList;
        CZuScratchVector<char> isSeenList;
        std::vector<int32_t>& seen = *seenList;
        std::vector<char>& isSeen = *isSeenList;
        isSeen.assign(static_cast<size_t>(std::max(n, 0)), 0);
        const bool interleaved = (fmt & ZU_TLV_INTERLEAVED) != 0;
        try {
            for (;;) {
                const int32_t start = pos;
                if (!below(pos)) break;
                if (!interleaved && static_cast<int32_t>(seen.size()) >= last - first + 1) break;
                int64_t iei = -1;
                const int32_t m = FindIEMbr(this, in, pos, iei, &seen);
                bool recognized = m != -1;
                if (recognized && isSeen[static_cast<size_t>(m)] && !(interleaved && mbrs[m].pDTD->AsArray())) {
                    if (fmt & ZU_TLV_REPEAT_ENDS) break;
                    recognized = false;
                }
                if (recognized) {
                    CZuDV* mv = sv->GetOrCreateSubVal(m, childFlags);
                    if (mbrs[m].pDTD->AsArray()) {
                        auto* av = static_cast<CZuDVArray*>(mv);
                        const int32_t recStart = ZuRepeatedIERecordStart(av, isSeen[static_cast<size_t>(m)] != 0, pos);
                        for (;;) {
                            const int32_t before = pos;
                            DecodeIE(AppendElem(av), in, pos, opts | ZU_CODE_IN_TLV, pending);
                            if (interleaved || pos <= before || !below(pos) || !IsMbrIEAt(m, in, pos)) break;
                        }
                        av->SetEncPos(CZuDV::EncPos(recStart, pos - 1));
                    } else {
                        DecodeIE(mv, in, pos, opts | ZU_CODE_IN_TLV, pending);
                    }
                    seen.push_back(m);
                    isSeen[static_cast<size_t>(m)] = 1;
                    UpdateCondMbrs(sv, m, mbrs[m]);
                } else if (IsExtensible()) {
                    CZuDVArray* list = ExtList(sv);
                    if (!list) break;
                    CZuDV* elem = AppendElem(list);
                    CZuExceptions errors;
                    elem->GetDTD()->Decode(elem, in, pos, &errors, opts);
                    if (errors.GetSize() > 0) errors[0]->Throw(); // the first error; the others go with the list
                } else {
                    throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, UnrecognizedText(fmt, iei));
                }
                if (pos == start) break;
            }
        } catch (...) {
            // A value decoded before may hold mandatory IEs that this data did not reach: they are
            // absent, as in a value decoded for the first time.
            for (int32_t k = first; k <= last; ++k)
                if (mbrs[k].nKind == ZU_MBR_MANDATORY && !isSeen[static_cast<size_t>(k)] && !mbrs[k].pDTD->AsArray())
                    sv->DeleteSubVal(k);
            throw;
        }
        // Missing mandatory IEs.
        for (auto it = mandFrom; it != mandatory.end() && *it <= last; ++it) {
            const int32_t k = *it;
            const CMbr& mb = mbrs[k];
            if (isSeen[static_cast<size_t>(k)]) continue;
            CZuDV* mv = sv->GetOrCreateSubVal(k, childFlags);
            MakeEmptyRawData(mb.pDTD, mv);
            if (!pending)
                pending = std::make_exception_ptr(CZuExceptionDV(val, ZuErr::mandatoryMemberMissing, mb.GetId()));
        }
        if (pending) std::rethrow_exception(pending);
        for (int32_t j = last + 1; j < n; ++j)
            if (CZuDV* mv = MbrVal(sv, j)) ZuDecodeSpecific(mv, in, pos, opts);
    }
    if (pending) std::rethrow_exception(pending);
}

// Encoding.

void CTLVPDU::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    const auto* sv = static_cast<const CZuDVStruct*>(val);
    const DWORD fmt = GetFlags();
    const bool preserve = (opts & ZU_CODE_PRESERVE) != 0;
    const bool random = (val->GetFlags() & ZU_DV_RANDOM) != 0;
    const bool reorder =
        ((fmt & ZU_TLV_REORDER) || ((fmt & ZU_TLV_ANY_ORDER) && preserve)) && m_nFirstIE != -1 && (random || preserve);
    const auto* list = static_cast<const CZuDVArray*>(sv->GetExtVal());
    if (!reorder) {
        CZuDTDStruct::EncodeValSpecific(val, out, opts);
        if (list)
            for (int32_t k = 0; k < list->GetSize(); ++k)
                list->GetElement(k)->EncodeSpecific(out, opts);
        return;
    }
    const int32_t count = GetMbrCount();
    const int32_t first = m_nFirstIE;
    const int32_t last = m_nLastIE == -1 ? count - 1 : m_nLastIE;
    for (int32_t i = 0; i < first && i < count; ++i)
        if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(out, opts);
    const bool split = (fmt & ZU_TLV_INTERLEAVED) != 0;
    std::vector<const CZuDV*> L;
    L.reserve(static_cast<size_t>(last - first + 1) + 8);
    if (random) {
        // The IEs compute their own lengths when encoded; they do so first, so that the seed (the
        // value's hash) is the same from the first encoding of the value on.
        {
            CZuBitString scratch;
            for (int32_t j = first; j <= last; ++j)
                if (const CZuDV* m = sv->GetSubVal(j)) m->EncodeSpecific(scratch, opts);
        }
        const uint32_t seed = static_cast<uint32_t>(val->GetHash());
        auto insertAt = [&L](uint32_t p, const CZuDV* v) {
            L.insert(L.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(p, L.size())), v);
        };
        for (int32_t j = first; j <= last; ++j) {
            const CZuDV* m = sv->GetSubVal(j);
            if (!m) continue;
            if (split && GetMbr(j).pDTD->AsArray() && !m->HoldsRawData()) {
                const auto* av = static_cast<const CZuDVArray*>(m);
                uint32_t p = UINT32_MAX;
                for (int32_t k = 0; k < av->GetSize(); ++k) {
                    const uint32_t size = static_cast<uint32_t>(L.size());
                    p = p + 1 + (seed % (size - p));
                    insertAt(p, av->GetElement(k));
                }
            } else {
                insertAt(seed % (static_cast<uint32_t>(L.size()) + 1), m);
            }
        }
        if (list)
            for (int32_t k = 0; k < list->GetSize(); ++k)
                insertAt(L.empty() ? 0 : seed % static_cast<uint32_t>(L.size()), list->GetElement(k));
    } else {
        for (int32_t j = first; j <= last; ++j) {
            const CZuDV* m = sv->GetSubVal(j);
            if (!m) continue;
            if (split && GetMbr(j).pDTD->AsArray() && !m->HoldsRawData()) {
                const auto* av = static_cast<const CZuDVArray*>(m);
                for (int32_t k = 0; k < av->GetSize(); ++k)
                    L.push_back(av->GetElement(k));
            } else {
                L.push_back(m);
            }
        }
        if (list)
            for (int32_t k = 0; k < list->GetSize(); ++k)
                L.push_back(list->GetElement(k));
        // Each IE's place is read once: values without a position first (in member order), then
        // by the first bit of their position.
        struct CPlace
        {
            const CZuDV* v;
            bool placed;
            int32_t key;
        };
        std::vector<CPlace> places;
        places.reserve(L.size());
        for (const CZuDV* v : L) {
            const bool placed = v->HasEncPos() != 0;
            places.push_back({v, placed, placed ? v->GetEncPos().valuePos.first : v->GetIdxInParent()});
        }
        std::stable_sort(places.begin(), places.end(), [](const CPlace& a, const CPlace& b) {
            if (a.placed != b.placed) return !a.placed;
            return a.key < b.key;
        });
        for (size_t k = 0; k < places.size(); ++k)
            L[k] = places[k].v;
    }
    for (const CZuDV* v : L)
        v->EncodeSpecific(out, opts);
    for (int32_t j = last + 1; j < count; ++j)
        if (const CZuDV* m = sv->GetSubVal(j)) m->EncodeSpecific(out, opts);
}

// The "same IEI" constraint.

BOOL CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI::Check(const CZuDV* val, DWORD /*flags*/) const
{
    const CZuDVStructured* sv = AsStructuredDV(val);
    if (!sv) return TRUE;
    const CZuDTDMembered* dtd = sv->GetMemberedDTD();
    for (int32_t i = 1; i < dtd->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& a = dtd->GetMbr(i - 1);
        const CZuDTDMembered::CMbr& b = dtd->GetMbr(i);
        if (a.nKind != ZU_MBR_OPTIONAL || b.nKind != ZU_MBR_OPTIONAL) continue;
        if (sv->GetSubVal(i - 1) || !sv->GetSubVal(i)) continue;
        const int64_t e = CTLVIEContainer::IEIOf(a.pDTD);
        if (e != -1 && e == CTLVIEContainer::IEIOf(b.pDTD)) return FALSE;
    }
    return TRUE;
}

void CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted("no optional IEs are present after absent optional IE with the same IEI"));
}

CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI* CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI::GetShared()
{
    static CNoPresentOptionalsAfterAbsentOptionalsWithSameIEI s_shared;
    return &s_shared;
}

namespace fieldtypes {

std::vector<CListedPlace> ListingOrder(const CZuDVStruct* val)
{
    std::vector<CListedPlace> out;
    const CZuDTDStruct* st = val->GetStructDTD();
    const int32_t count = st->GetMbrCount();
    for (int32_t i = 0; i < count; ++i)
        if (const CZuDV* m = val->GetSubVal(i)) out.push_back({i, -1, m});
    if (const auto* list = static_cast<const CZuDVArray*>(val->GetExtVal()))
        for (int32_t k = 0; k < list->GetSize(); ++k)
            out.push_back({count, k, list->GetElement(k)});
    if (!st->HasUnorderedMbrs()) return out;
    std::stable_sort(out.begin(), out.end(), [](const CListedPlace& a, const CListedPlace& b) {
        const bool pa = a.pVal->HasEncPos() != 0;
        const bool pb = b.pVal->HasEncPos() != 0;
        if (pa != pb) return !pa;
        if (!pa) return false;
        return ZuCompareByEncPos(a.pVal, b.pVal) < 0;
    });
    return out;
}

} // namespace fieldtypes
