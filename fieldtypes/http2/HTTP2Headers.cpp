#include "fieldtypes/http2/HTTP2Headers.h"

#include "fieldtypes/http2/HPACKFirstOctet.h"
#include "fieldtypes/http2/HPACKPrefixInt.h"
#include "fieldtypes/http2/HPACKRenderedText.h"
#include "fieldtypes/http2/HPACKValueMemo.h"
#include "fieldtypes/http2/HTTP2BlockOrder.h"
#include "fieldtypes/http2/StampedMbrSite.h"
#include "fieldtypes/sizes/ConsistentTypes.h"

#include "datatypes/encoding/DecodeErrors.h"
#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ScratchList.h"
#include "datatypes/paths/ValRef.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/DecodingContext.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

using namespace fieldtypes;

namespace {

std::atomic<const CHTTP2Services*> g_services{nullptr};
std::atomic<bool> g_directDecode{true};

// The octets by which an encoded header block's output string grows.
constexpr int32_t kBlockGrowStep = 256;

// The member index that FindMbrIdx gives for the name on values of one type, kept per call site
// (fieldtypes/http2/StampedMbrSite.h).
using CSiteIdx = CStampedMbrSite;
int32_t SiteIdx(CSiteIdx& site, const CZuDVStructured* v, const char* name)
{
    return StampedMbrIdx(site, v, name);
}
// The present member of that name (null without one), its index found as above.
CZuDV* SiteSubVal(CSiteIdx& site, const CZuDVStructured* v, const char* name)
{
    const int32_t idx = v ? SiteIdx(site, v, name) : -1;
    return idx >= 0 ? v->GetSubVal(idx) : nullptr;
}

// The number of an integer or boolean value; 0 for none.
int64_t IntOf(const CZuDV* v)
{
    if (const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(v))) return i->IsUndefined() ? 0 : i->GetVal();
    if (const auto* b = ZuAsBooleanDV(const_cast<CZuDV*>(v))) return !b->IsUndefined() && b->GetVal() ? 1 : 0;
    return 0;
}

// The member of the MIME headers type named as the header, ASCII letters compared without case
// (the first such member; -1 when none). The type's member names are folded and measured once
// (the thread keeps the last type's, with the stamp of its member table), so that a name is
// compared only with those of its length.
class CMimeNames
{
public:
    // Makes the folded names those of the type as it stands: while the type keeps the stamp they
    // were learnt for, its members keep their names; with another stamp the names are compared
    // with those learnt.
    void Bind(const CZuDTDMembered* dtd)
    {
        if (dtd == nullptr) return;
        if (dtd == m_type && dtd->GetMbrStamp() == m_stamp) return;
        bool same = dtd == m_type && dtd->GetMbrCount() == m_count;
        for (int32_t i = 0; same && i < m_count; ++i) {
            const char* id = dtd->GetMbr(i).ident.GetIdText();
            same = std::strcmp(id ? id : "", m_ids[static_cast<size_t>(i)].c_str()) == 0;
        }
        if (!same) Learn(dtd);
        m_stamp = dtd->GetMbrStamp();
    }
    // The member for the name (the type bound again when another was bound since).
    int32_t Find(const CZuDTDMembered* dtd, std::string_view name)
    {
        if (dtd == nullptr || name.empty()) return -1;
        if (dtd != m_type) Bind(dtd);
        const auto n = static_cast<int32_t>(name.size());
        const char* p = name.data();
        // Only the names of the text's length are compared.
        if (n >= static_cast<int32_t>(m_first.size()) - 1) return -1;
        for (size_t k = m_first[static_cast<size_t>(n)]; k < m_first[static_cast<size_t>(n) + 1]; ++k) {
            const CName& c = m_names[k];
            int32_t i = 0;
            while (i < n && Fold(static_cast<unsigned char>(p[i])) == static_cast<unsigned char>(c.text[i]))
                ++i;
            if (i == n) return c.idx;
        }
        return -1;
    }

private:
    struct CName
    {
        std::string text;
        int32_t idx;
    };
    static unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
    void Learn(const CZuDTDMembered* dtd)
    {
        m_type = dtd;
        m_count = dtd->GetMbrCount();
        m_names.clear();
        m_ids.clear();
        for (int32_t i = 0; i < m_count; ++i) {
            const char* id = dtd->GetMbr(i).ident.GetIdText();
            m_ids.emplace_back(id ? id : "");
            std::string folded;
            for (; id && *id; ++id)
                folded += static_cast<char>(Fold(static_cast<unsigned char>(*id)));
            // The first member of a name is the one found.
            bool known = false;
            for (const CName& c : m_names)
                known = known || c.text == folded;
            if (!known && !folded.empty()) m_names.push_back({folded, i});
        }
        // The names ordered by length (the folded names differ, so the order among those of one
        // length does not matter), with where each length begins.
        std::stable_sort(m_names.begin(), m_names.end(),
                         [](const CName& a, const CName& b) { return a.text.size() < b.text.size(); });
        const size_t longest = m_names.empty() ? 0 : m_names.back().text.size();
        m_first.assign(longest + 2, 0);
        for (size_t len = 0, k = 0; len <= longest + 1; ++len) {
            while (k < m_names.size() && m_names[k].text.size() < len)
                ++k;
            m_first[len] = k;
        }
    }
    const CZuDTDMembered* m_type = nullptr;
    uint64_t m_stamp = 0;
    int32_t m_count = -1;
    std::vector<CName> m_names;
    // m_names[m_first[n]] .. m_names[m_first[n + 1] - 1] have n characters; one past the longest
    // length ends the table.
    std::vector<size_t> m_first{0};
    std::vector<std::string> m_ids;
};

// Sets a boolean or integer member, creating it.
void SetFlag(CZuDVStruct* conn, const char* name, int64_t v)
{
    const int32_t idx = conn->FindMbrIdx(name);
    if (idx < 0) return;
    CZuDV* m = conn->GetOrCreateSubVal(idx, MbrCreationFlags(conn));
    if (auto* b = ZuAsBooleanDV(m))
        b->SetVal(v != 0);
    else if (auto* i = ZuAsIntegerDV(m))
        i->SetVal(v);
}

CZuDV* Guarded(CZuDVStruct* conn)
{
    return conn->GetParent() ? conn->GetParent() : conn;
}

// The index key of a stream id in the record's "Streams" (a list with an index map).
int32_t StreamKey(int64_t streamId)
{
    const uint64_t h = static_cast<uint64_t>(streamId) * 0x9E3779B97F4A7C15ull;
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

int64_t StreamIdOf(const CZuDV* e)
{
    thread_local CSiteIdx idSite;
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(e));
    return st ? IntOf(SiteSubVal(idSite, st, "Stream Id")) : -1;
}

// The index of every entry made again (after a script changed the list).
void ReindexStreams(CConsistentArrayWithMapVal* streams)
{
    auto& map = streams->GetIndexMap();
    map.RemoveAll();
    if (static_cast<uint64_t>(map.GetHashTableSize()) * 2 < static_cast<uint64_t>(streams->GetSize()))
        map.InitHashTable(static_cast<int64_t>(streams->GetSize()) * 2 + 1);
    for (int32_t i = 0; i < streams->GetSize(); ++i)
        map.SetAt(StreamKey(StreamIdOf(streams->GetElement(i))), i);
    streams->SetIndexValid(TRUE);
}

// Removes entries [at, at + count) of the list, its index kept in step.
void RemoveStreams(CZuDVArray* streams, int32_t at, int32_t count)
{
    auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(streams);
    const bool valid = mapped && mapped->IsIndexValid();
    if (valid)
        for (int32_t i = at; i < at + count && i < streams->GetSize(); ++i)
            mapped->GetIndexMap().RemoveKey(StreamKey(StreamIdOf(streams->GetElement(i))));
    streams->RemoveAt(at, count);
    if (!valid) return;
    // The entries behind the removed ones moved down: their places are entered again.
    auto& map = mapped->GetIndexMap();
    for (int32_t i = at; i < streams->GetSize(); ++i)
        map.SetAt(StreamKey(StreamIdOf(streams->GetElement(i))), i);
    mapped->SetIndexValid(TRUE);
    // Ids that share a key keep one place: the index is made again.
    if (map.GetCount() != streams->GetSize()) ReindexStreams(mapped);
}

// The stream's entry in the record's "Streams" (created when asked; null when the record keeps no
// streams). Its index goes to at. A list with an index map is looked up by the stream id's key (the
// index made again when a script changed the list); another list is searched, newest first.
CZuDVStructured* StreamEntry(CZuDVStructured* record, int64_t streamId, bool create, int32_t* at = nullptr,
                             int32_t streamsIdx = -2)
{
    if (record == nullptr || streamId < 0) return nullptr;
    thread_local CSiteIdx streamsSite;
    // The caller may give the member "Streams" as it looked it up on the record.
    const int32_t idx = streamsIdx != -2 ? streamsIdx : SiteIdx(streamsSite, record, "Streams");
    if (idx < 0) return nullptr;
    auto* streams = ZuAsArrayDV(record->GetSubVal(idx));
    auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(streams);
    const int32_t key = StreamKey(streamId);
    bool scan = streams != nullptr && mapped == nullptr;
    if (mapped) {
        if (!mapped->IsIndexValid()) ReindexStreams(mapped);
        int32_t i = -1;
        if (mapped->GetIndexMap().Lookup(key, i)) {
            if (i >= 0 && i < streams->GetSize() && StreamIdOf(streams->GetElement(i)) == streamId) {
                if (at) *at = i;
                return ZuAsStructuredDV(streams->GetElement(i));
            }
            // Two ids sharing a key.
            scan = true;
        } else if (mapped->GetIndexMap().GetCount() < streams->GetSize()) {
            // Ids share keys: the index does not tell every id.
            scan = true;
        }
    }
    for (int32_t i = scan ? streams->GetSize() - 1 : -1; i >= 0; --i) {
        if (StreamIdOf(streams->GetElement(i)) == streamId) {
            if (at) *at = i;
            return ZuAsStructuredDV(streams->GetElement(i));
        }
    }
    if (!create) return nullptr;
    if (streams == nullptr) {
        streams = ZuAsArrayDV(record->GetOrCreateSubVal(idx, MbrCreationFlags(record)));
        mapped = dynamic_cast<CConsistentArrayWithMapVal*>(streams);
    }
    if (streams == nullptr) return nullptr;
    if (streams->GetSize() >= kHTTP2MaxStreamRecords) {
        ZuTrace("WARNING: HTTP/2 connection record, the oldest of %d stream records dropped", streams->GetSize());
        RemoveStreams(streams, 0, 1);
    }
    const bool wasValid = mapped && mapped->IsIndexValid();
    streams->SetSize(streams->GetSize() + 1);
    auto* e = ZuAsStructuredDV(streams->GetElement(streams->GetSize() - 1));
    if (e == nullptr) return nullptr;
    if (auto* id = ZuAsIntegerDV(e->CreateSubValByName("Stream Id", MbrCreationFlags(e)))) id->SetVal(streamId);
    e->CreateSubValByName("MIME Headers", MbrCreationFlags(e));
    if (wasValid) {
        // The append marked the list changed; its index was valid before and gains the new id.
        mapped->SetIndexValid(TRUE);
        auto& map = mapped->GetIndexMap();
        map.SetAt(key, streams->GetSize() - 1);
        if (static_cast<uint64_t>(map.GetCount()) > 2ull * map.GetHashTableSize()) ReindexStreams(mapped);
    }
    if (at) *at = streams->GetSize() - 1;
    return e;
}

// ZuHTTP2StreamMIMEHeaders, with the record's "Streams" as StreamEntry takes it.
CZuDVStructured* StreamMIMEHeaders(CZuDVStructured* record, int64_t streamId, int32_t streamsIdx)
{
    thread_local CSiteIdx site;
    return ZuAsStructuredDV(
        SiteSubVal(site, StreamEntry(record, streamId, false, nullptr, streamsIdx), "MIME Headers"));
}

void ClearMembers(CZuDVStructured* s)
{
    for (int32_t i = 0; s && i < s->GetMemberedDTD()->GetMbrCount(); ++i)
        if (s->GetSubVal(i)) s->DeleteSubVal(i);
}

} // namespace

namespace {
const CZuDTDStruct* g_mimeHeaders = nullptr;
} // namespace

CZuDVStructured* ZuHTTP2StreamMIMEHeaders(CZuDVStructured* record, int64_t streamId)
{
    return StreamMIMEHeaders(record, streamId, -2);
}

void ZuHTTP2EndStream(CZuDVStructured* record, int64_t streamId)
{
    int32_t at = -1;
    if (StreamEntry(record, streamId, false, &at) == nullptr) return;
    CZuChangeGuard guard(Guarded(static_cast<CZuDVStruct*>(record)), FALSE);
    RemoveStreams(ZuAsArrayDV(FindSubVal(record, "Streams")), at, 1);
}

void ZuSetHTTP2CurrentMIMEHeadersType(const CZuDTDStruct* type)
{
    g_mimeHeaders = type;
}

const CZuDTDStruct* ZuGetHTTP2CurrentMIMEHeadersType()
{
    return g_mimeHeaders;
}

void ZuSetHTTP2Services(const CHTTP2Services* services)
{
    g_services.store(services);
}

const CHTTP2Services* ZuGetHTTP2Services()
{
    return g_services.load();
}

// ---- header IE value and type

void CHTTP2HeaderVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVStruct::CopyValFrom(src, copyFlags);
    if (const auto* h = CHTTP2HeaderVal::From(src)) {
        m_resolved = h->m_resolved;
        m_received = h->m_received;
        m_bReceived = h->m_bReceived;
        m_nBlockIndex = h->m_nBlockIndex;
        m_nEarlierOctets = h->m_nEarlierOctets;
    }
}

std::unique_ptr<CZuDV> CHTTP2Header::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CHTTP2HeaderVal>(const_cast<CHTTP2Header*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CHTTP2Header::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD> CHTTP2ArbitraryHeader::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

std::unique_ptr<CZuDTD> CHTTP2TableUpdateHeader::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

const CHTTP2Header::CPlaces& CHTTP2Header::Places(const CZuDVStructured* val) const
{
    if (m_places.stamp.load(std::memory_order_acquire) != GetMbrStamp()) {
        m_places.index.store(GetMbrIdxByName("Index"), std::memory_order_relaxed);
        m_places.value.store(GetMbrIdxByName("Value"), std::memory_order_relaxed);
        m_places.presentation.store(FindMbrIdxCached(val, "Presentation"), std::memory_order_relaxed);
        m_places.indexing.store(FindMbrIdxCached(val, "Indexing"), std::memory_order_relaxed);
        m_places.stamp.store(GetMbrStamp(), std::memory_order_release);
    }
    return m_places;
}

// No condition holds while its controlling member is absent: the update removes every
// conditional member of ctrl that is present, and does nothing else. The places are looked at
// first (a new value has none of the conditional members).
[[gnu::noinline]] void CHTTP2Header::DropControlled(CZuDVStructured* sv, int32_t ctrl, const CMbr& m, bool placed) const
{
    const int32_t count = GetMbrCount();
    const int32_t places = placed ? sv->GetMbrPlaceCount() : 0;
    for (int32_t j : m.pAttrs->linked) {
        if (j < 0 || j >= count || (j < places ? sv->GetMbrPlace(j) : sv->GetSubVal(j)) == nullptr) continue;
        const CMbr& mj = GetMbr(j);
        if (mj.nKind == ZU_MBR_CONDITIONAL && mj.GetAttrs().nCtrlMbr == ctrl) sv->DeleteSubVal(j);
    }
}

CHTTP2Header::CompactCase CHTTP2Header::IndexedCase(const CZuDVStructured* sv, const CZuBitString& in, int32_t pos,
                                                    int64_t& index, int32_t& end) const
{
    // A fresh value of the header IE class, its decoding running (the members' change marks stop
    // at it), members made without defaults and with positions packed where they fit.
    if (!ZuAreHPACKCompactFieldsOn() || !CHTTP2HeadersPDU::DirectDecode() || typeid(*sv) != typeid(CHTTP2HeaderVal) ||
        sv->GetDTD() != this || !sv->IsSuspended() || sv->HasDeferredMbrs() || sv->HoldsRawData() || pos < 0 ||
        pos % 8 != 0)
        return CompactCase::none;
    if ((MbrCreationFlags(sv) & (ZU_DV_MBR_DEFAULTS | ZU_DV_FULL_ENCPOS | ZU_DV_SUSPENDED | ZU_DV_RECALC_PENDING)) ||
        CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth)
        return CompactCase::none;
    const int32_t n = GetMbrCount();
    if (sv->GetMbrPlaceCount() != n) return CompactCase::none;
    for (int32_t i = 0; i < n; ++i)
        if (sv->GetMbrPlace(i)) return CompactCase::none;
    // The indexed representation: its first bit set, the index in the 7 bits after it.
    UINT length = 0, firstBit = 0;
    const BYTE* data = in.GetDataAndLength(length, firstBit);
    if (static_cast<uint64_t>(pos) + 8 > length) return CompactCase::none;
    const BYTE first = firstBit == 0 ? data[pos / 8] : static_cast<BYTE>(in.GetBits(static_cast<UINT>(pos), 8, 0));
    if (!(first & 0x80)) return CompactCase::none;
    uint64_t v = 0;
    if (!PeekHPACKPrefixInt(7, in, pos + 1, v, &end) || v >= static_cast<uint64_t>(CHPACKIndexedMemo::kIndexes))
        return CompactCase::none;
    index = static_cast<int64_t>(v);
    switch (m_indexedMemo.Ask(*this, index)) {
    case CHPACKIndexedMemo::Answer::compact: return CompactCase::compact;
    case CHPACKIndexedMemo::Answer::unknown: return CompactCase::learn;
    default: return CompactCase::none;
    }
}

bool CHTTP2Header::MadeAsCompact(const CZuDVStructured* sv, int32_t start, int32_t end, int64_t index) const
{
    const int32_t indexIdx = GetMbrIdxByName("Index");
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CZuDV* m = sv->GetMbrPlace(i);
        if ((m != nullptr) != (i == 0 || i == indexIdx)) return false;
        if (m == nullptr) continue;
        if (m->Kind() != ZuDVKind::integer || &typeid(*m) != &typeid(CZuDVInteger)) return false;
        const auto* iv = static_cast<const CZuDVInteger*>(m);
        const int32_t from = i == 0 ? start : start + 1;
        const int32_t to = i == 0 ? start : end - 1;
        int32_t packedFirst = -1, packedLast = -1;
        if (iv->CZuDVInteger::IsUndefined() || iv->CZuDVInteger::DoGetVal() != (i == 0 ? 1 : index) ||
            !iv->GetPackedEncPos(packedFirst, packedLast) || packedFirst != from || packedLast != to ||
            ZuHoldsPseudoSubVals(iv))
            return false;
    }
    return true;
}

void CHTTP2Header::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    auto* sv = static_cast<CZuDVStructured*>(val);
    int64_t compactIndex = -1;
    int32_t compactEnd = -1;
    const CompactCase compact = IndexedCase(sv, in, pos, compactIndex, compactEnd);
    if (compact == CompactCase::compact) {
        sv->DeferMbrs(std::make_unique<CHPACKIndexedField>(0, Places(sv).index.load(std::memory_order_relaxed), pos,
                                                           compactEnd, compactIndex, MbrCreationFlags(sv)));
        // What the members' change marks would have done: the IE, whose decoding runs, hears of
        // them when it ends; when it is not the value of the innermost marking decoding, the
        // cached encodings up to the root go now.
        if (sv != CZuMarkedDecodeScope::Innermost()) sv->DropEncCachesToRoot();
        pos = compactEnd;
        ZuCountHPACKCompactField();
        return;
    }
    CZuExceptions* learnErrors = compact == CompactCase::learn ? ZuGetDecodeErrors() : nullptr;
    const int32_t learnErrorsBefore = learnErrors ? learnErrors->GetSize() : 0;
    const CPlaces& places = Places(sv);
    const int32_t indexIdx = places.index.load(std::memory_order_relaxed);
    const DWORD childFlags = MbrCreationFlags(sv);
    const int32_t intIdx = indexIdx >= 0 ? indexIdx : places.value.load(std::memory_order_relaxed);
    const int32_t start = pos;
    const bool direct = CHTTP2HeadersPDU::DirectDecode();
    // The value classes that answer GetSubVal from their member places.
    const bool placed = typeid(*sv) == typeid(CHTTP2HeaderVal) || typeid(*sv) == typeid(CZuDVStruct);
    // The value's membered type: this type when the value is of it.
    const CZuDTDMembered* typeDTD = sv->GetDTD() == this ? this : sv->GetMemberedDTD();
    CZuPlainIntegerSource source(in);
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CMbr& m = GetMbr(i);
        CZuDV* mv = m.nKind == ZU_MBR_MANDATORY            ? sv->GetOrCreateSubVal(i, childFlags)
                    : placed && i < sv->GetMbrPlaceCount() ? sv->GetMbrPlace(i)
                                                           : sv->GetSubVal(i);
        if (mv != nullptr) {
            if (i == intIdx) {
                // The prefix is what the pattern bits before it left of the octet.
                const int32_t used = pos - start;
                const int32_t prefix = indexIdx >= 0 ? 8 - used : 5;
                if (prefix < 1 || prefix > 8)
                    throw CZuExceptionDV(mv, ZuErr::genericEncoding, "failed to decode huffman-encoded integer");
                const int32_t before = pos;
                uint64_t v = 0;
                if (!ReadHPACKShortPrefixInt(prefix, in, pos, v)) v = ReadHPACKPrefixInt(mv, prefix, in, pos);
                if (auto* iv = ZuAsIntegerDV(mv)) SetDecodedHPACKInt(iv, static_cast<int64_t>(v));
                // The integer class itself keeps the base's SetEncPos: a range that fits is stored
                // packed as SetEncPos stores it.
                if (typeid(*mv) != typeid(CZuDVInteger) || !mv->StorePackedEncPos(before, pos - 1))
                    mv->SetEncPos(CZuDV::EncPos(before, pos - 1));
                source.Forget();
            } else if (mv->GetDTD()->AsTextType() != nullptr) {
                // A header value typed by its grammar rule reads its HPACK string and then the
                // text (the text kinds decode through their own entry). A text that the grammar
                // rejects goes to the error list of the running decoding, the value keeping it.
                // The text as received stays with the IE for the resolution. A literal that
                // was read cleanly before is copied from that reading.
                const int32_t before = pos;
                auto* hv = CHTTP2HeaderVal::From(sv);
                CString received;
                bool hasReceived = false;
                int32_t recalled = m_valueMemo.Recall(in, before, opts, mv, received, hasReceived);
                if (recalled >= 0) {
                    pos = recalled;
                    if (hv && hasReceived) hv->SetReceivedValue(received);
                } else {
                    // A number may be copied from a reading of another one of its shape: its text
                    // as received is read first where that reads no value (and traces nothing).
                    const CHTTP2Services* services = ZuGetHTTP2Services();
                    if (hv && services && services->ReadLiteralText(mv->GetDTD(), in, before, received) &&
                        services->ReadsNumbersAlike(mv->GetDTD(), received.GetLength()))
                        recalled = m_valueMemo.RecallNumber(in, before, opts, mv, received);
                    if (recalled >= 0) {
                        pos = recalled;
                        hv->SetReceivedValue(received);
                    } else {
                        auto keepReceived = [&] {
                            if (hv && services && services->ReceivedText(mv->GetDTD(), in, before, received)) {
                                hv->SetReceivedValue(received);
                                hasReceived = true;
                            }
                        };
                        CZuExceptions* errors = ZuGetDecodeErrors();
                        const int32_t errorsBefore = errors ? errors->GetSize() : 0;
                        try {
                            mv->GetDTD()->Decode(mv, in, pos, errors, opts);
                        } catch (CExceptionEx& e) {
                            ZuStampExceptionPath(mv, e);
                            keepReceived();
                            throw;
                        }
                        keepReceived();
                        if ((errors ? errors->GetSize() : 0) == errorsBefore)
                            m_valueMemo.Remember(in, before, pos, opts, mv, hasReceived ? &received : nullptr,
                                                 hasReceived &&
                                                     services->ReadsNumbersAlike(mv->GetDTD(), received.GetLength()));
                    }
                }
                source.Forget();
            } else if (const ZuPlainIntegerResult r = ZuDecodePlainIntegerFrom(mv, source, pos);
                       r != ZuPlainIntegerResult::decoded) {
                // A pattern bit is a plain integer read in place, as the decoding entry reads it
                // first; anything else takes the entry. Anything but a reading marked without a
                // call may have changed the bits' data: they are asked again.
                source.Forget();
                if (r == ZuPlainIntegerResult::notTaken) mv->DecodeSpecific(in, pos, opts);
            }
        }
        // Only members with linked members control others; the direct decoding takes the answers
        // remembered for the member's value.
        if (m.pAttrs && !m.pAttrs->linked.empty()) {
            source.Forget();
            if (!direct)
                UpdateCondMbrs(sv, i);
            else if (mv == nullptr && typeDTD == this) {
                // A value that has none of the linked members (a new one) has nothing to drop.
                bool anyLinked = !placed;
                for (int32_t j : m.pAttrs->linked)
                    anyLinked = anyLinked || j < 0 || j >= sv->GetMbrPlaceCount() || sv->GetMbrPlace(j) != nullptr;
                if (anyLinked) DropControlled(sv, i, m, placed);
            } else
                m_condMemo.Update(sv, typeDTD, i, placed);
        }
    }
    if (compact == CompactCase::learn)
        m_indexedMemo.Learn(*this, compactIndex,
                            pos == compactEnd && (learnErrors ? learnErrors->GetSize() : 0) == learnErrorsBefore &&
                                MadeAsCompact(sv, start, compactEnd, compactIndex));
}

void CHTTP2Header::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    const auto* sv = static_cast<const CZuDVStructured*>(val);
    const CPlaces& places = Places(sv);
    const int32_t indexIdx = places.index.load(std::memory_order_relaxed);
    const int32_t valueIdx = places.value.load(std::memory_order_relaxed);
    const int32_t intIdx = indexIdx >= 0 ? indexIdx : valueIdx;
    // The member places are read directly (the header's members are its places).
    const int32_t placeCount = sv->GetMbrPlaceCount();
    auto member = [sv, placeCount](int32_t idx) {
        return idx < placeCount ? sv->GetMbrPlace(idx) : sv->GetSubVal(idx);
    };
    auto sub = [&member](int32_t idx) { return idx >= 0 ? member(idx) : nullptr; };
    int32_t prefix = 5;
    if (indexIdx >= 0) {
        if (IntOf(sub(places.presentation.load(std::memory_order_relaxed))) != 0)
            prefix = 7;
        else if (IntOf(sub(places.indexing.load(std::memory_order_relaxed))) != 0)
            prefix = 6;
        else
            prefix = 4;
    }
    // The pattern bits and a prefix integer that fits its prefix make one write.
    CHPACKFirstOctetWriter first(out, opts);
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CZuDV* mv = member(i);
        if (mv == nullptr) continue;
        if (i == intIdx) {
            const auto value = static_cast<uint64_t>(IntOf(mv));
            if (first.AddPrefixInt(value, prefix)) continue;
            first.Flush();
            WriteHPACKPrefixInt(value, prefix, out);
        } else if (!first.AddPatternBits(mv)) {
            first.Flush();
            // A grammar-typed value writes its literal from its kept rendering while unchanged.
            if (i != valueIdx || !EncodeHPACKTextValue(mv, out, opts)) mv->EncodeSpecific(out, opts);
        }
    }
    first.Flush();
}

void CHTTP2Header::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CZuDTDStruct::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & (0x10 | 0x80)) return;
    try {
        const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(val));
        const CZuDV* presentation = FindSubVal(sv, "Presentation");
        if (presentation == nullptr) return;
        if (IntOf(presentation) != 1 || IntOf(FindSubVal(sv, "Index")) < 62) return;
        if (!text.IsEmpty()) text += " ";
        const auto* hv = CHTTP2HeaderVal::From(val);
        const CString resolved = hv ? hv->GetResolvedText() : CString();
        text += "dynamic value: ";
        text += resolved.IsEmpty() ? CString("unknown") : resolved;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
    }
}

// ---- headers PDU

CHTTP2HeadersPDU::CHTTP2HeadersPDU(DWORD flags) : CTLVPDU(flags) {}

void CHTTP2HeadersPDU::SetDirectDecode(bool on)
{
    g_directDecode.store(on);
}

bool CHTTP2HeadersPDU::DirectDecode()
{
    return g_directDecode.load();
}

std::unique_ptr<CZuDTD> CHTTP2HeadersPDU::Clone(BOOL deep) const
{
    std::unique_ptr<CHTTP2HeadersPDU> copy(new CHTTP2HeadersPDU(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        copy->ReRegisterDeep();
    }
    return copy;
}

void CHTTP2HeadersPDU::RegisterMbr(CZuDTDMembered* owner, CZuDTD* type, BOOL isIE)
{
    CTLVPDU::RegisterMbr(owner, type, isIE);
    if (!isIE || type == nullptr) return;
    const int32_t idx = owner->GetMbrCount();
    const CZuDTD* entry = type->AsArray() ? type->AsArray()->GetElementDTD() : type;
    if (dynamic_cast<const CHTTP2ArbitraryHeader*>(entry)) {
        m_nArbitraryIdx = idx;
        m_bEntriesRegistered = true;
        return;
    }
    if (dynamic_cast<const CHTTP2TableUpdateHeader*>(entry)) {
        m_nTableUpdateIdx = idx;
        m_bEntriesRegistered = true;
        return;
    }
    const auto* header = dynamic_cast<const CHTTP2Header*>(entry);
    if (header == nullptr) return;
    const int32_t p = header->GetMbrIdxByName("Presentation");
    const int32_t k = header->GetMbrIdxByName("Index");
    if (p < 0 || k < 0) return;
    const auto* presentation = const_cast<CZuDTD*>(header->GetMbr(p).pDTD)->AsInteger();
    const auto* index = const_cast<CZuDTD*>(header->GetMbr(k).pDTD)->AsInteger();
    if (presentation == nullptr || index == nullptr || presentation->GetNamedValCount() == 0) return;
    const bool indexed = IntOf(presentation->GetNamedVal(0).GetVal()) != 0;
    auto& entries = indexed ? m_indexedIE : m_literalIE;
    for (int32_t i = 0; i < index->GetNamedValCount(); ++i) {
        const int64_t v = IntOf(index->GetNamedVal(i).GetVal());
        if (v >= 1 && v < static_cast<int64_t>(kStaticSlots) && entries[static_cast<size_t>(v)] < 0)
            entries[static_cast<size_t>(v)] = idx;
    }
    m_bEntriesRegistered = true;
}

int32_t CHTTP2HeadersPDU::FindIEMbr(const CZuDTDMembered* owner, const CZuBitString& in, int32_t pos, int64_t& iei,
                                    const std::vector<int32_t>* seen) const
{
    if (!m_bEntriesRegistered) return CTLVPDU::FindIEMbr(owner, in, pos, iei, seen);
    iei = -1;
    UINT length = 0;
    const BYTE* data = in.GetDataAndLength(length);
    if (pos < 0 || static_cast<uint64_t>(pos) + 8 > length) return -1;
    // The octet at the position, read in place when it stands on an octet of the data.
    const uint32_t at = static_cast<uint32_t>(pos) + in.GetFirstBit();
    const DWORD first = at % 8 == 0 ? data[at / 8] : static_cast<DWORD>(in.GetBits(static_cast<UINT>(pos), 8, 0));
    int32_t prefix = 4;
    bool indexed = false;
    if (first & 0x80) {
        indexed = true;
        prefix = 7;
    } else if (first & 0x40) {
        prefix = 6;
    } else if (first & 0x20) {
        return m_nTableUpdateIdx;
    }
    uint64_t index = 0;
    int32_t after = pos;
    // An index that cannot be read goes to the arbitrary entry, whose decoding reports it.
    if (!ReadHPACKShortPrefixInt(prefix, in, after, index) && !PeekHPACKPrefixInt(prefix, in, pos, index))
        return m_nArbitraryIdx;
    iei = static_cast<int64_t>(index);
    if (index == 0 || index >= kStaticSlots) return m_nArbitraryIdx;
    const int32_t entry = (indexed ? m_indexedIE : m_literalIE)[index];
    if (entry < 0) return m_nArbitraryIdx;
    if (seen && std::find(seen->begin(), seen->end(), entry) != seen->end()) return m_nArbitraryIdx;
    return entry;
}

void CHTTP2HeadersPDU::RecordFrameMbrs()
{
    m_nFlagsIdx = GetMbrIdxByName("Flags");
    m_nPadLengthIdx = GetMbrIdxByName("Pad Length");
    if (m_nPadLengthIdx >= 0)
        AddFlags(ZU_TLV_LAST_NOT_TLV);
    else
        SetFlags(GetFlags() & ~ZU_TLV_LAST_NOT_TLV);
    m_bEndStream = false;
    if (m_nFlagsIdx >= 0)
        if (const CZuDTDMembered* f = GetMbr(m_nFlagsIdx).pDTD->AsMembered())
            m_bEndStream = f->GetMbrIdxByName("End Stream") >= 0;
}

bool CHTTP2HeadersPDU::EncodeJoinedFragment(const CZuDVStructured* sv, CZuBitString& out, DWORD opts) const
{
    const int32_t first = GetFirstIEIdx();
    const int32_t last = std::min(GetLastIEIdx() == -1 ? GetMbrCount() - 1 : GetLastIEIdx(), GetMbrCount() - 1);
    if (first < 0) return false;
    // The header fields, those of the joined block by their place in it, fields added since after
    // them.
    std::vector<std::pair<int32_t, const CZuDV*>> fields;
    int32_t earlier = -1;
    for (int32_t i = first; i <= last; ++i) {
        const CZuDV* m = sv->GetSubVal(i);
        const auto* list = ZuAsArrayDV(const_cast<CZuDV*>(m));
        for (int32_t k = 0; m && k < (list ? list->GetSize() : 1); ++k) {
            const CZuDV* ie = list ? list->GetElement(k) : m;
            const auto* hv = CHTTP2HeaderVal::From(ie);
            if (hv && hv->GetBlockIndex() >= 0) {
                earlier = std::max(earlier, hv->GetEarlierOctets());
                fields.emplace_back(hv->GetBlockIndex(), ie);
            } else if (ie) {
                fields.emplace_back(INT32_MAX, ie);
            }
        }
    }
    if (earlier <= 0) return false;
    for (int32_t i = 0; i < first; ++i)
        if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(out, opts);
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    CZuBitString block;
    for (const auto& f : fields)
        f.second->EncodeSpecific(block, opts);
    const UINT skip = 8 * static_cast<UINT>(earlier);
    if (block.GetLengthInBits() > skip) {
        CZuBitString own;
        block.ExtractBits(skip, own, block.GetLengthInBits() - skip);
        out += own;
    }
    for (int32_t i = last + 1; i < GetMbrCount(); ++i)
        if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(out, opts);
    return true;
}

void CHTTP2HeadersPDU::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    // A plain output string grows in steps of a typical block, not octet by octet from empty.
    if (typeid(out) == typeid(CZuBitString) && out.GetParent() == nullptr)
        out.SetBitLength(out.GetLengthInBits(), 8 * kBlockGrowStep);
    const auto* sv = static_cast<const CZuDVStruct*>(val);
    const int32_t first = GetFirstIEIdx();
    // A CONTINUATION that ended a joined block (the frames that begin blocks have a pad length).
    if (m_nPadLengthIdx < 0 && first >= 0 && EncodeJoinedFragment(sv, out, opts)) return;
    if ((opts & ZU_CODE_PRESERVE) && first >= 0 && !(val->GetFlags() & ZU_DV_RANDOM) && sv->GetExtVal() == nullptr &&
        (GetFlags() & (ZU_TLV_ANY_ORDER | ZU_TLV_REORDER))) {
        fieldtypes::EncodeHTTP2BlockWithPlan(*this, sv, out, opts);
        return;
    }
    const CZuDV* updates = m_nTableUpdateIdx >= 0 ? sv->GetSubVal(m_nTableUpdateIdx) : nullptr;
    if (updates == nullptr || first < 0 || m_nTableUpdateIdx <= first || (opts & ZU_CODE_PRESERVE) ||
        (val->GetFlags() & ZU_DV_RANDOM) || sv->GetExtVal() != nullptr) {
        CTLVPDU::EncodeValSpecific(val, out, opts);
        return;
    }
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        if (i == first) updates->EncodeSpecific(out, opts);
        if (i == m_nTableUpdateIdx) continue;
        if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(out, opts);
    }
}

void CHTTP2HeadersPDU::DecodeIE(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                                std::exception_ptr& firstError) const
{
    try {
        val->DecodeSpecific(in, pos, opts);
    } catch (const CExceptionEx& e) {
        const CArrayEx<CString>& path = e.GetPath();
        if (path.IsEmpty() || path[path.GetSize() - 1].CompareNoCase("Value") != 0) throw;
        if (IsInsufficientData(e) && pos >= 0 && static_cast<UINT>(pos) >= in.GetLengthInBits()) throw;
        if (!firstError) firstError = std::current_exception();
    }
}

CHTTP2HeadersPDU::CBlockSplit CHTTP2HeadersPDU::SplitBlock(CZuDVStructured* sv, const CZuBitString& in,
                                                           int32_t readFrom, int32_t readPos, DWORD opts,
                                                           CZuDVStruct* conn, int32_t perPCO, UINT blockEnd) const
{
    CBlockSplit split;
    const int32_t firstIE = GetFirstIEIdx();
    thread_local CSiteIdx pendingSite;
    const int32_t pendingIdx = conn ? SiteIdx(pendingSite, conn, "Pending Header Block") : -1;
    if (firstIE < 0 || m_nFlagsIdx < 0 || pendingIdx < 0 || perPCO) return split;
    // The frame fields before the block, read ahead (those not read yet).
    const DWORD childFlags = MbrCreationFlags(sv);
    int32_t p = readPos;
    try {
        for (int32_t i = readFrom; i < firstIE; ++i) {
            const CMbr& m = GetMbr(i);
            CZuDV* mv = m.nKind == ZU_MBR_MANDATORY ? sv->GetOrCreateSubVal(i, childFlags) : sv->GetSubVal(i);
            if (mv) mv->DecodeSpecific(in, p, opts);
            UpdateCondMbrs(sv, i);
        }
    } catch (const CExceptionEx&) {
        return split;
    }
    if (static_cast<UINT>(p) > blockEnd) return split;
    split.readNext = firstIE;
    split.readEnd = p;
    const auto* flags = ZuAsStructuredDV(sv->GetSubVal(m_nFlagsIdx));
    thread_local CSiteIdx endHeadersSite, streamIdSite;
    const CZuDV* endHeadersFlag = SiteSubVal(endHeadersSite, flags, "End Headers");
    if (endHeadersFlag == nullptr) return split;
    const bool endHeaders = IntOf(endHeadersFlag) != 0;
    int64_t streamId = -1;
    split.streamIdIdx = SiteIdx(streamIdSite, sv, "Stream Identifier");
    if (const auto* id = ZuAsIntegerDV(split.streamIdIdx >= 0 ? sv->GetSubVal(split.streamIdIdx) : nullptr))
        if (!id->IsUndefined()) streamId = id->GetVal();
    // HEADERS and PUSH_PROMISE (the frames with a pad length) begin a block, CONTINUATION goes on.
    const bool begins = m_nPadLengthIdx >= 0;
    CZuChangeGuard guard(Guarded(conn), FALSE);
    auto* pending = ZuAsOctetStrDV(conn->GetSubVal(pendingIdx));
    if (pending && (begins || IntOf(FindSubVal(conn, "Pending Stream Id")) != streamId)) {
        ZuTrace("WARNING: HTTP/2 header block of stream %lld ended without END_HEADERS; its fragments are dropped",
                static_cast<long long>(IntOf(FindSubVal(conn, "Pending Stream Id"))));
        conn->DeleteSubVal(pendingIdx);
        pending = nullptr;
    }
    if (!begins && pending == nullptr) return split;
    split.blockStart = p;
    // The frame's fragment, taken only where it is kept or joined.
    auto fragmentOf = [&in, p, blockEnd] {
        CZuBitString fragment;
        in.ExtractBits(static_cast<UINT>(p), fragment, blockEnd - static_cast<UINT>(p));
        return fragment;
    };
    if (!endHeaders) {
        if (pending == nullptr) {
            pending = ZuAsOctetStrDV(conn->GetOrCreateSubVal(pendingIdx, MbrCreationFlags(conn)));
            if (pending == nullptr) return split;
            pending->SetBitLength(0);
            SetFlag(conn, "Pending Stream Id", streamId);
            bool endStream = false;
            if (const CZuDV* es = FindSubVal(flags, "End Stream")) endStream = IntOf(es) != 0;
            SetFlag(conn, "Pending End Stream", endStream ? 1 : 0);
        }
        *pending += fragmentOf();
        split.held = true;
        return split;
    }
    if (pending == nullptr) {
        // A whole block: nothing held, nothing joined.
        split.blockStart = -1;
        return split;
    }
    split.joined += *pending;
    split.joined += fragmentOf();
    split.endStream = IntOf(FindSubVal(conn, "Pending End Stream")) != 0;
    conn->DeleteSubVal(pendingIdx);
    return split;
}

void CHTTP2HeadersPDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    auto* sv = static_cast<CZuDVStructured*>(val);
    const DWORD childFlags = MbrCreationFlags(sv);
    const bool hasIEs = GetFirstIEIdx() != -1;

    // The frame fields up to the pad length, read ahead without moving the position.
    int64_t padLen = 0;
    bool endStream = false;
    // Where the data after "Pad Length" begin: the padding must fit in what is left from there.
    int32_t afterPadLength = pos;
    // The frame fields read ahead: those before aheadNext, ending at aheadPos.
    int32_t aheadNext = 0, aheadPos = pos;
    const int32_t lastFrameMbr = m_nPadLengthIdx >= 0 ? m_nPadLengthIdx : m_nFlagsIdx;
    if (lastFrameMbr >= 0 && (m_nPadLengthIdx >= 0 || m_bEndStream)) {
        int32_t p = pos;
        try {
            for (int32_t i = 0; i <= lastFrameMbr; ++i) {
                const CMbr& m = GetMbr(i);
                CZuDV* mv = m.nKind == ZU_MBR_MANDATORY ? sv->GetOrCreateSubVal(i, childFlags) : sv->GetSubVal(i);
                if (mv) mv->DecodeSpecific(in, p, opts);
                UpdateCondMbrs(sv, i, m);
            }
            afterPadLength = p;
            aheadNext = lastFrameMbr + 1;
            aheadPos = p;
        } catch (const CExceptionEx&) {
            // The TLV decoding below reads these fields again and reports what is wrong.
        }
        // The pad length is the size of "Padding" when its size follows "Pad Length", else the
        // number read.
        if (m_nPadLengthIdx >= 0) {
            const auto* padding = ZuAsSizedDV(sv->GetSubVal(GetMbrCount() - 1));
            if (padding && padding->GetSize() > 0)
                padLen = padding->GetSize();
            else if (const CZuDV* pl = sv->GetSubVal(m_nPadLengthIdx))
                padLen = std::max<int64_t>(IntOf(pl), 0);
        }
        thread_local CSiteIdx endStreamSite;
        if (m_bEndStream && m_nFlagsIdx >= 0)
            if (const CZuDV* es = SiteSubVal(endStreamSite, ZuAsStructuredDV(sv->GetSubVal(m_nFlagsIdx)), "End Stream"))
                endStream = IntOf(es) != 0;
    }

    // The connection direction.
    const CHTTP2Services* services = g_services.load();
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    if (ctx == nullptr) perPCO = 0;
    CZuDVStruct* conn = nullptr;
    if (services && ctx && !perPCO && (m_nPadLengthIdx >= 0 || m_bEndStream || hasIEs))
        conn = services->HTTP2_GetConnection(ctx, perPCO, GetCurrentPDUNode(), TRUE);

    // A new header block after an ended stream starts without current MIME headers.
    thread_local CSiteIdx endOfStreamSite;
    if (m_nPadLengthIdx >= 0 && conn && IntOf(SiteSubVal(endOfStreamSite, conn, "EndOfStream")) != 0) {
        CZuChangeGuard guard(Guarded(conn), FALSE);
        if (auto* mime = ZuAsStructuredDV(FindSubVal(conn, "Current MIME Headers")))
            for (int32_t i = 0; i < mime->GetMemberedDTD()->GetMbrCount(); ++i)
                if (mime->GetSubVal(i)) mime->DeleteSubVal(i);
        SetFlag(conn, "EndOfStream", 0);
    }

    // Padding: the header block ends before the pad octets.
    const UINT total = in.GetLengthInBits();
    bool padded = padLen > 0;
    if (padded && static_cast<int64_t>(afterPadLength) + padLen * 8 > static_cast<int64_t>(total)) {
        ZuTrace("WARNING: pos + padLen*8 > bs.GetLengthInBits()");
        padded = false;
    }
    const UINT blockEnd = padded ? total - static_cast<UINT>(padLen * 8) : total;

    // A header block split over HEADERS or PUSH_PROMISE and CONTINUATION frames (RFC 7540
    // section 4.3) is one block: the fragments wait in the record until END_HEADERS, and the
    // frame with END_HEADERS decodes the joined block.
    if (aheadNext > GetFirstIEIdx()) {
        aheadNext = 0;
        aheadPos = pos;
    }
    const CBlockSplit split = SplitBlock(sv, in, aheadNext, aheadPos, opts, conn, perPCO, blockEnd);
    if (split.held) {
        // A fragment: the frame shows its octets undecoded after its fields, inside its length;
        // the padding after it is read as in a whole block.
        if (!padded) {
            CZuBitString reduced;
            in.ExtractBits(0, reduced, static_cast<UINT>(split.blockStart));
            CTLVPDU::DecodeValSpecific(val, reduced, pos, opts);
        } else {
            // The fields before the block, from the whole frame: "Pad Length" looks for its
            // padding in it.
            int32_t p = pos;
            for (int32_t i = 0; i < GetFirstIEIdx(); ++i) {
                const CMbr& m = GetMbr(i);
                CZuDV* mv = m.nKind == ZU_MBR_MANDATORY ? sv->GetOrCreateSubVal(i, childFlags) : sv->GetSubVal(i);
                if (mv) mv->DecodeSpecific(in, p, opts);
                UpdateCondMbrs(sv, i);
            }
            CZuDV* padding = sv->GetOrCreateSubVal(GetMbrCount() - 1, childFlags);
            if (auto* sized = ZuAsSizedDV(padding))
                if (sized->GetSize() != padLen) sized->SetSize(static_cast<int32_t>(padLen));
            p = static_cast<int32_t>(blockEnd);
            padding->DecodeSpecific(in, p, opts);
        }
        CZuBitString fragment;
        in.ExtractBits(static_cast<UINT>(split.blockStart), fragment, blockEnd - static_cast<UINT>(split.blockStart));
        sv->SetStraylerBits(fragment, 0, FALSE, 0, split.blockStart);
        pos = static_cast<int32_t>(total);
        return;
    }

    std::exception_ptr held;
    // The IE members that a direct decoding left with values.
    CZuScratchVector<int32_t> heldList;
    bool heldKnown = false;
    try {
        if (split.joined.GetLengthInBits() > 0) {
            // The frame's fields with the joined block; a frame "Length" is made to cover it
            // while the block decodes, and shows the frame's own length afterwards.
            CZuBitString whole;
            in.ExtractBits(0, whole, static_cast<UINT>(split.blockStart));
            const bool lengthFirst = GetMbrCount() > 0 && GetMbr(0).GetId() == "Length" && split.blockStart >= 72;
            const UINT joinedOctets = split.joined.GetLengthInBits() / 8;
            if (lengthFirst) whole.SetBits(0, (static_cast<UINT>(split.blockStart) - 72) / 8 + joinedOctets, 24, 0);
            whole += split.joined;
            int32_t p = pos;
            CTLVPDU::DecodeValSpecific(val, whole, p, opts);
            if (lengthFirst)
                if (auto* length = ZuAsIntegerDV(sv->GetSubVal(0))) length->SetVal(total / 8 - 9);
            pos = static_cast<int32_t>(total);
        } else if (padded) {
            CZuOctetString view;
            in.ExtractBits(0, view, blockEnd);
            // "Pad Length" looks for its padding behind it: in the view without the padding it
            // reads 0 when the padding is longer than the block, and gets its number back after.
            const bool padBeyondBlock = afterPadLength >= pos + 8 && static_cast<int64_t>(afterPadLength) + padLen * 8 >
                                                                         static_cast<int64_t>(blockEnd);
            if (padBeyondBlock) view.SetBits(static_cast<UINT>(afterPadLength - 8), 0, 8, 0);
            CTLVPDU::DecodeValSpecific(val, view, pos, opts);
            if (padBeyondBlock)
                if (auto* pl = ZuAsIntegerDV(sv->GetSubVal(m_nPadLengthIdx))) pl->SetVal(padLen);
            CZuDV* padding = sv->GetOrCreateSubVal(GetMbrCount() - 1, childFlags);
            if (auto* sized = ZuAsSizedDV(padding))
                if (sized->GetSize() != padLen) sized->SetSize(static_cast<int32_t>(padLen));
            pos = static_cast<int32_t>(blockEnd);
            padding->DecodeSpecific(in, pos, opts);
        } else {
            // The frame fields read ahead stand as the block's decoding would read them (the
            // same data, mandatory single members): the decoding goes on behind them.
            int32_t from = split.readNext >= 0 ? split.readNext : aheadNext;
            const int32_t fromPos = split.readNext >= 0 ? split.readEnd : aheadPos;
            for (int32_t i = 0; i < from; ++i)
                if (GetMbr(i).nKind == ZU_MBR_OPTIONAL || GetMbr(i).pDTD->AsArray()) from = 0;
            if (from > 0 && from <= GetFirstIEIdx() && g_directDecode.load(std::memory_order_relaxed)) {
                pos = fromPos;
                if (from != GetFirstIEIdx() || !DecodeIEsDirect(val, in, pos, opts, &*heldList, &heldKnown))
                    DecodeValFrom(val, in, pos, opts, from);
            } else {
                CTLVPDU::DecodeValSpecific(val, in, pos, opts);
            }
        }
    } catch (const CExceptionEx&) {
        held = std::current_exception();
    }

    int64_t streamId = -1;
    thread_local CSiteIdx streamIdSite;
    // The member that the split looked up, when it did (the type is the same).
    const int32_t streamIdIdx =
        split.streamIdIdx != -2 ? split.streamIdIdx : SiteIdx(streamIdSite, sv, "Stream Identifier");
    if (const auto* id = ZuAsIntegerDV(streamIdIdx >= 0 ? sv->GetSubVal(streamIdIdx) : nullptr))
        if (!id->IsUndefined()) streamId = id->GetVal();
    // The joined block ends the stream when the frame that began it said so.
    if (split.joined.GetLengthInBits() > 0) endStream = split.endStream;
    if (services && hasIEs)
        ResolveHeaders(sv, conn, ctx, perPCO, *services, opts, streamId, heldKnown ? &*heldList : nullptr);
    // The joined block was decoded behind this frame's fields: its values' positions map back to
    // the frames (after the resolution, which takes the fields in the block's order).
    if (split.joined.GetLengthInBits() > 0) {
        // The fields' order in the block first: their places in the frame no longer tell it.
        std::vector<std::pair<int32_t, CHTTP2HeaderVal*>> fields;
        for (int32_t i = GetFirstIEIdx(); i >= 0 && i < GetMbrCount(); ++i) {
            CZuDV* m = sv->GetSubVal(i);
            auto* list = ZuAsArrayDV(m);
            for (int32_t k = 0; m && k < (list ? list->GetSize() : 1); ++k) {
                CZuDV* ie = list ? list->GetElement(k) : m;
                if (auto* hv = CHTTP2HeaderVal::From(ie))
                    fields.emplace_back(ie->HasEncPos() ? ie->GetEncPos().valuePos.first : -1, hv);
            }
        }
        std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const int32_t earlier =
            static_cast<int32_t>(split.joined.GetLengthInBits()) - static_cast<int32_t>(blockEnd - split.blockStart);
        for (size_t k = 0; k < fields.size(); ++k) {
            fields[k].second->SetBlockIndex(static_cast<int32_t>(k));
            fields[k].second->SetEarlierOctets(earlier / 8);
        }
        const int32_t from = split.blockStart + earlier;
        // Those that begin in this frame's fragment move back to their offsets in this frame;
        // those that begin before it lie in earlier frames and have no place in this one.
        for (int32_t i = GetFirstIEIdx(); i >= 0 && i < GetMbrCount(); ++i)
            if (CZuDV* m = sv->GetSubVal(i)) ShiftEncPositions(m, -earlier, from);
    }

    if (endStream && conn) {
        CZuChangeGuard guard(Guarded(conn), FALSE);
        SetFlag(conn, "EndOfStream", 1);
        // No body follows on the stream: its entry goes.
        ZuHTTP2EndStream(conn, streamId);
    }
    if (held) std::rethrow_exception(held);
}

void CHTTP2HeadersPDU::ResolveHeaders(CZuDVStructured* sv, CZuDVStruct* conn, CZuDV* encoco, int32_t perPCO,
                                      const CHTTP2Services& services, DWORD opts, int64_t streamId,
                                      const std::vector<int32_t>* held) const
{
    // The header IEs in wire order, each with the members that the resolution reads. The order
    // is ZuCompareByEncPos's (positioned IEs by their first bit, after those without a position,
    // which keep their member order), each IE's key taken once.
    struct CFound
    {
        CZuDVStructured* ie;
        CHPACKResolution::CIEMembers members;
        bool positioned;
        int32_t at;
    };
    // The thread's working lists: a block's resolution allocates nothing for them once they grew.
    CZuScratchVector<CFound> foundList;
    std::vector<CFound>& found = *foundList;
    const int32_t last = std::min(GetLastIEIdx() == -1 ? GetMbrCount() - 1 : GetLastIEIdx(), GetMbrCount() - 1);
    {
        std::lock_guard<std::mutex> hold(m_ieMembers.lock);
        auto& known = m_ieMembers.byMember;
        if (known.size() != static_cast<size_t>(GetMbrCount())) known.assign(static_cast<size_t>(GetMbrCount()), {});
        auto add = [&](int32_t i, CZuDVStructured* ie) {
            auto& k = known[static_cast<size_t>(i)];
            if (!k.first) k = {true, CHPACKResolution::MembersOf(ie)};
            const bool positioned = ie->HasEncPos() != 0;
            // A packed position is read without making a position record.
            int32_t packedFirst = -1, packedLast = -1;
            const int32_t at = !positioned                                    ? ie->GetIdxInParent()
                               : ie->GetPackedEncPos(packedFirst, packedLast) ? packedFirst
                                                                              : ie->GetEncPos().valuePos.first;
            found.push_back({ie, k.second, positioned, at});
        };
        // A value of the structure class itself holds its members in its places.
        const bool places = typeid(*sv) == typeid(CZuDVStruct) && last < sv->GetMbrPlaceCount();
        auto addMember = [&](int32_t i) {
            CZuDV* m = places ? sv->GetMbrPlace(i) : sv->GetSubVal(i);
            if (m == nullptr) return;
            if (auto* arr = ZuAsArrayDV(m)) {
                for (int32_t k = 0; k < arr->GetSize(); ++k)
                    if (auto* e = ZuAsStructuredDV(arr->GetElement(k))) add(i, e);
            } else if (auto* s = ZuAsStructuredDV(m)) {
                add(i, s);
            }
        };
        const int32_t first = GetFirstIEIdx();
        if (held && first >= 0) {
            // Only the members that can hold values, in member order, each once; the members
            // after the header IEs as always.
            const int32_t ieEnd = GetMbrCount() - ((GetFlags() & ZU_TLV_LAST_NOT_TLV) ? 1 : 0);
            const int32_t heldEnd = std::min(last + 1, ieEnd);
            constexpr int32_t kMaskBits = 128;
            if (heldEnd - first <= kMaskBits) {
                // A usual block's members fit a mask: marked, then taken in member order.
                uint64_t mask[kMaskBits / 64] = {};
                for (int32_t i : *held)
                    if (i >= first && i < heldEnd) mask[(i - first) / 64] |= uint64_t{1} << ((i - first) % 64);
                for (int32_t w = 0; w < kMaskBits / 64; ++w)
                    for (uint64_t rest = mask[w]; rest != 0; rest &= rest - 1)
                        addMember(first + 64 * w + __builtin_ctzll(rest));
            } else {
                CZuScratchVector<int32_t> orderList;
                std::vector<int32_t>& order = *orderList;
                order.assign(held->begin(), held->end());
                std::sort(order.begin(), order.end());
                order.erase(std::unique(order.begin(), order.end()), order.end());
                for (int32_t i : order)
                    if (i >= first && i < heldEnd) addMember(i);
            }
            for (int32_t i = std::max(first, ieEnd); i <= last; ++i)
                addMember(i);
        } else {
            for (int32_t i = first; i >= 0 && i <= last; ++i)
                addMember(i);
        }
    }
    auto before = [](const CFound& a, const CFound& b) {
        return a.positioned != b.positioned ? !a.positioned : a.at < b.at;
    };
    // A block's IEs stand nearly in order: a stable insertion sort puts a usual block in order
    // without the buffer a stable sort takes; long blocks take the stable sort.
    if (found.size() <= 64) {
        for (size_t i = 1; i < found.size(); ++i)
            for (size_t j = i; j > 0 && before(found[j], found[j - 1]); --j)
                std::swap(found[j], found[j - 1]);
    } else {
        std::stable_sort(found.begin(), found.end(), before);
    }
    CZuScratchVector<CZuDVStructured*> ieList;
    CZuScratchVector<CHPACKResolution::CIEMembers> memberList;
    std::vector<CZuDVStructured*>& ies = *ieList;
    std::vector<CHPACKResolution::CIEMembers>& members = *memberList;
    ies.reserve(found.size());
    members.reserve(found.size());
    for (const CFound& f : found) {
        ies.push_back(f.ie);
        members.push_back(f.members);
    }

    // Dynamic references read the direction's table, also when nothing may change.
    const CZuDVStructured* table = conn;
    if (table == nullptr && encoco) table = services.HTTP2_GetConnection(encoco, perPCO, GetCurrentPDUNode(), FALSE);

    CHPACKResolution::CHooks hooks;
    hooks.staticNameText = [](const void* context, int64_t index) {
        return static_cast<const CHTTP2Services*>(context)->StaticNameText(index);
    };
    hooks.staticNameContext = &services;
    // The received text and a character string's octets are read where they stand.
    struct CValueTextContext
    {
        const CHTTP2Services* services;
        DWORD opts;
    } const valueTextContext{&services, opts};
    hooks.valueText = [](const void* context, const CZuDV* v, CString& text) -> std::string_view {
        const auto& c = *static_cast<const CValueTextContext*>(context);
        if (const auto* hv = CHTTP2HeaderVal::From(v->GetParent()))
            if (const CString* received = hv->GetReceivedValue()) return received->view();
        if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return CHPACKResolution::StrView(cs->GetChars());
        text.Empty();
        if (c.services->IsTextType(v->GetDTD())) {
            try {
                if (!c.services->EncodeText(v, text, c.opts | 0xF)) text.Empty();
            } catch (const CExceptionEx&) {
                text.Empty();
            }
        }
        return text.view();
    };
    hooks.valueTextContext = &valueTextContext;
    // The MIME headers that the body decoders need.
    thread_local CSiteIdx mimeIdxSite, streamsSite;
    const int32_t mimeIdx = conn ? SiteIdx(mimeIdxSite, conn, "Current MIME Headers") : -1;
    auto* mime = mimeIdx >= 0 ? ZuAsStructuredDV(conn->GetSubVal(mimeIdx)) : nullptr;
    const CZuDTDMembered* mimeType =
        mimeIdx >= 0 ? conn->GetMemberedDTD()->GetMbr(mimeIdx).pDTD->AsMembered() : nullptr;
    thread_local CMimeNames mimeNames;
    mimeNames.Bind(mimeType);
    // With streams kept apart, "Current MIME Headers" is made the stream's own set after the walk:
    // the headers go only into the stream's set, and those this block took count as present.
    const int32_t streamsIdx = conn && mimeIdx >= 0 ? SiteIdx(streamsSite, conn, "Streams") : -1;
    const bool perStream = streamsIdx >= 0;
    CZuScratchVector<char> takenList;
    std::vector<char>& taken = *takenList;
    taken.assign(mimeType ? static_cast<size_t>(mimeType->GetMbrCount()) : 0, 0);
    // The stream's own MIME headers, looked up (and made) once a block: nothing else changes the
    // record's streams while the block resolves.
    CZuDVStructured* ownMime = nullptr;
    bool ownLooked = false;
    auto ownSet = [&]() {
        if (!ownLooked) {
            thread_local CSiteIdx ownSite;
            ownMime = ZuAsStructuredDV(
                SiteSubVal(ownSite, StreamEntry(conn, streamId, true, nullptr, streamsIdx), "MIME Headers"));
            ownLooked = true;
        }
        return ownMime;
    };
    auto collectMime = [&](CZuDVStructured* ie, std::string_view name, std::string_view valueText) {
        const int32_t k = mimeNames.Find(mimeType, name);
        if (k < 0) return;
        const CString value(valueText);
        CZuChangeGuard guard(Guarded(conn), FALSE);
        if (mime == nullptr) mime = ZuAsStructuredDV(conn->GetOrCreateSubVal(mimeIdx, MbrCreationFlags(conn)));
        if (mime == nullptr) return;
        const bool present = mime->GetSubVal(k) != nullptr || taken[static_cast<size_t>(k)];
        if (present && CZuDVRef(ie).Validate(0) != nullptr) return;
        std::unique_ptr<CZuDV> fresh = mimeType->GetMbr(k).pDTD->CreateDV(MbrCreationFlags(mime), nullptr, -1);
        bool ok = false;
        try {
            ok = services.DecodeText(fresh.get(), value, opts) != 0;
        } catch (const CExceptionEx&) {
            ok = false;
        }
        if (!ok) return;
        if (perStream)
            taken[static_cast<size_t>(k)] = 1;
        else
            mime->GetOrCreateSubVal(k, MbrCreationFlags(mime))->CopyFrom(fresh.get(), ZU_COPY_EXACT);
        if (auto* own = ownSet())
            own->GetOrCreateSubVal(k, MbrCreationFlags(own))->CopyFrom(fresh.get(), ZU_COPY_EXACT);
    };

    auto afterField = [&](CZuDVStructured* ie, std::string_view name, std::string_view value) {
        if (conn == nullptr) return;
        try {
            collectMime(ie, name, value);
        } catch (const CExceptionEx&) {
            // A header whose value cannot be taken leaves the current MIME headers as they are.
        }
    };
    hooks.afterField = [](void* context, CZuDVStructured* ie, std::string_view name, std::string_view value) {
        (*static_cast<decltype(afterField)*>(context))(ie, name, value);
    };
    hooks.afterFieldContext = &afterField;

    CZuScratchVector<CString> resolvedList;
    std::vector<CString>& resolved = *resolvedList;
    const CHTTP2Services* svc = &services;
    CHPACKResolution::Walk(
        ies, conn, table, [svc](int64_t i) { return svc->StaticName(i); }, resolved, &hooks, &members);
    for (size_t i = 0; i < ies.size() && i < resolved.size(); ++i)
        if (!resolved[i].IsEmpty())
            if (auto* hv = CHTTP2HeaderVal::From(ies[i])) hv->SetResolvedText(std::move(resolved[i]));

    // With streams kept apart, "Current MIME Headers" shows those of this block's stream.
    if (perStream) {
        CZuChangeGuard guard(Guarded(conn), FALSE);
        if (mime == nullptr) mime = ZuAsStructuredDV(conn->GetOrCreateSubVal(mimeIdx, MbrCreationFlags(conn)));
        ClearMembers(mime);
        if (const CZuDVStructured* own = ownMime ? ownMime : StreamMIMEHeaders(conn, streamId, streamsIdx))
            for (int32_t k = 0; mime && k < own->GetMemberedDTD()->GetMbrCount(); ++k)
                if (const CZuDV* m = own->GetSubVal(k))
                    mime->GetOrCreateSubVal(k, MbrCreationFlags(mime))->CopyFrom(m, ZU_COPY_EXACT);
    }
}

template <> void CWrapInLen<CHTTP2HeadersPDU>::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    const UINT start = out.GetLengthInBits();
    CWrappedInLen::EncodeValSpecific(val, out, flags);
    // The fragment of a block that goes on in CONTINUATION frames is the frame's trailing stray
    // data, which the length wrapper writes last: on the wire it stands before the padding.
    const CZuDV* stray = val->GetPseudoSubVal(ZU_IDX_STRAY);
    const int32_t padIdx = GetMbrCount() - 1;
    if (stray == nullptr || GetPadLengthIdx() < 0 || padIdx < 0) return;
    const auto* sv = static_cast<const CZuDVStructured*>(val);
    const CZuDV* padding = padIdx < sv->GetSubValCount() ? sv->GetSubValAt(padIdx) : nullptr;
    if (padding == nullptr) return;
    CZuBitString padBits, strayBits;
    padding->EncodeSpecific(padBits, flags);
    stray->EncodeSpecific(strayBits, flags);
    const UINT tail = padBits.GetLengthInBits() + strayBits.GetLengthInBits();
    const UINT end = out.GetLengthInBits();
    if (padBits.GetLengthInBits() == 0 || tail > end - start) return;
    out.SetBitLength(end - tail);
    out += strayBits;
    out += padBits;
}