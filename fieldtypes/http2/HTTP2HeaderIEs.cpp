// The header IEs of a whole header block, decoded straight after the frame fields: the TLV
// decoding of this PDU's format with the member lists made once per type instead of a walk over
// every member per block.
#include "fieldtypes/http2/HTTP2Headers.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ScratchList.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/tlv/TLVRepeatedIE.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

using namespace fieldtypes;

namespace {

// ZuRepeatedIERecordStart, the earlier occurrences' start read from the packed position word
// where the array keeps no full record.
int32_t RecordStart(CZuDVArray* av, bool seenBefore, int32_t pos)
{
    int32_t first = -1, last = -1;
    if (seenBefore && av->GetPackedEncPos(first, last)) return first != -1 ? first : pos;
    return ZuRepeatedIERecordStart(av, seenBefore, pos);
}

} // namespace

std::shared_ptr<const CHTTP2HeadersPDU::CIELists> CHTTP2HeadersPDU::IELists() const
{
    std::lock_guard<std::mutex> hold(m_ieLists.lock);
    if (m_ieLists.lists && m_ieLists.lists->stamp == GetMbrStamp()) return m_ieLists.lists;
    auto lists = std::make_shared<CIELists>();
    lists->stamp = GetMbrStamp();
    const int32_t n = GetMbrCount() - ((GetFlags() & ZU_TLV_LAST_NOT_TLV) ? 1 : 0);
    lists->isArray.assign(static_cast<size_t>(std::max(n, 0)), 0);
    const int32_t last = GetLastIEIdx() == -1 ? n - 1 : std::min(GetLastIEIdx(), n - 1);
    for (int32_t k = std::max(GetFirstIEIdx(), 0); k < n; ++k) {
        const CMbr& m = GetMbr(k);
        const bool array = m.pDTD->AsArray() != nullptr;
        lists->isArray[static_cast<size_t>(k)] = array;
        if (m.nKind == ZU_MBR_OPTIONAL) {
            lists->optional.push_back(k);
            if (!lists->optionalRuns.empty() && lists->optionalRuns.back().second == k)
                ++lists->optionalRuns.back().second;
            else
                lists->optionalRuns.emplace_back(k, k + 1);
        } else
            lists->kept.push_back(k);
        if (m.nKind == ZU_MBR_MANDATORY && array) lists->mandatoryArrays.push_back(k);
        if (m.nKind == ZU_MBR_MANDATORY && k <= last) lists->mandatory.push_back(k);
        lists->anyLinked = lists->anyLinked || !m.GetAttrs().linked.empty();
    }
    m_ieLists.lists = lists;
    return lists;
}

bool CHTTP2HeadersPDU::DecodeIEsDirect(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                                       std::vector<int32_t>* held, bool* heldKnown) const
{
    if (heldKnown) *heldKnown = false;
    const DWORD fmt = GetFlags();
    const int32_t first = GetFirstIEIdx();
    if (first < 0 || !(fmt & ZU_TLV_ANY_ORDER) || !(fmt & ZU_TLV_INTERLEAVED) || (fmt & ZU_TLV_REPEAT_ENDS) ||
        (fmt & ZU_TLV_IEI_MAP) || IsExtensible() || typeid(*val) != typeid(CZuDVStruct))
        return false;
    auto* sv = static_cast<CZuDVStruct*>(val);
    const int32_t n = GetMbrCount() - ((fmt & ZU_TLV_LAST_NOT_TLV) ? 1 : 0);
    if (first >= n || sv->GetMbrPlaceCount() != GetMbrCount()) return false;
    const std::shared_ptr<const CIELists> lists = IELists();
    // Without members that control others, the members that hold values afterwards are those
    // kept and those that the loop below gives values.
    if (held && heldKnown && !lists->anyLinked) {
        held->assign(lists->kept.begin(), lists->kept.end());
        *heldKnown = true;
    } else {
        held = nullptr;
    }
    sv->DeleteExtVal();
    std::exception_ptr pending;
    const UINT bits = in.GetLengthInBits();
    auto below = [&](int32_t p) { return p >= 0 && static_cast<UINT>(p) < bits; };
    const DWORD childFlags = MbrCreationFlags(sv);

    // A new value has none of the optional members: the places are read first without a call
    // in the loop.
    // The places of a run are read four at a time, their pointers or-ed together.
    uintptr_t anyPlace = 0;
    for (const auto& [runFirst, runEnd] : lists->optionalRuns) {
        int32_t k = runFirst;
        for (; k + 4 <= runEnd; k += 4)
            anyPlace |= reinterpret_cast<uintptr_t>(sv->GetMbrPlace(k)) |
                        reinterpret_cast<uintptr_t>(sv->GetMbrPlace(k + 1)) |
                        reinterpret_cast<uintptr_t>(sv->GetMbrPlace(k + 2)) |
                        reinterpret_cast<uintptr_t>(sv->GetMbrPlace(k + 3));
        for (; k < runEnd; ++k)
            anyPlace |= reinterpret_cast<uintptr_t>(sv->GetMbrPlace(k));
    }
    const bool anyOptional = anyPlace != 0;
    if (anyOptional)
        for (int32_t k : lists->optional)
            if (sv->GetMbrPlace(k)) sv->DeleteSubVal(k);
    for (int32_t k : lists->mandatoryArrays)
        static_cast<CZuDVArray*>(sv->GetOrCreateSubVal(k, childFlags))->SetSize(0);
    const int32_t last = GetLastIEIdx() == -1 ? n - 1 : std::min(GetLastIEIdx(), n - 1);
    CZuScratchVector<int32_t> seenList;
    CZuScratchVector<char> isSeenList;
    std::vector<int32_t>& seen = *seenList;
    std::vector<char>& isSeen = *isSeenList;
    isSeen.assign(static_cast<size_t>(n), 0);
    for (;;) {
        const int32_t start = pos;
        if (!below(pos)) break;
        int64_t iei = -1;
        const int32_t m = CHTTP2HeadersPDU::FindIEMbr(this, in, pos, iei, &seen);
        if (m < 0)
            throw CZuExceptionDV(val, ZuErr::unrecognizedParameters,
                                 "identifier length is variable, cannot show its exact value");
        const bool array = lists->isArray[static_cast<size_t>(m)] != 0;
        // A single IE seen before is no IE of this PDU here.
        if (!array && isSeen[static_cast<size_t>(m)])
            throw CZuExceptionDV(val, ZuErr::unrecognizedParameters,
                                 "identifier length is variable, cannot show its exact value");
        CZuDV* mv = sv->GetOrCreateSubVal(m, childFlags);
        if (held) held->push_back(m);
        if (array) {
            auto* av = static_cast<CZuDVArray*>(mv);
            const int32_t recStart = RecordStart(av, isSeen[static_cast<size_t>(m)] != 0, pos);
            CHTTP2HeadersPDU::DecodeIE(AppendElem(av), in, pos, opts | ZU_CODE_IN_TLV, pending);
            // The array class itself keeps the base's SetEncPos: a range that fits is stored
            // packed as SetEncPos stores it.
            if (typeid(*av) != typeid(CZuDVArray) || !av->StorePackedEncPos(recStart, pos - 1))
                av->SetEncPos(CZuDV::EncPos(recStart, pos - 1));
        } else {
            CHTTP2HeadersPDU::DecodeIE(mv, in, pos, opts | ZU_CODE_IN_TLV, pending);
        }
        seen.push_back(m);
        isSeen[static_cast<size_t>(m)] = 1;
        UpdateCondMbrs(sv, m, GetMbr(m));
        if (pos == start) break;
    }
    for (int32_t k : lists->mandatory) {
        if (isSeen[static_cast<size_t>(k)]) continue;
        const CMbr& mb = GetMbr(k);
        CZuDV* mv = sv->GetOrCreateSubVal(k, childFlags);
        MakeEmptyRawData(mb.pDTD, mv);
        if (!pending) pending = std::make_exception_ptr(CZuExceptionDV(val, ZuErr::mandatoryMemberMissing, mb.GetId()));
    }
    if (pending) std::rethrow_exception(pending);
    for (int32_t j = last + 1; j < n; ++j)
        if (CZuDV* mv = sv->GetMbrPlace(j)) mv->DecodeSpecific(in, pos, opts);
    return true;
}
