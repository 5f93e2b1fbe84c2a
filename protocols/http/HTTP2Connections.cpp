#include "protocols/http/HTTP2Connections.h"

#include "fieldtypes/http2/HTTP2Headers.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HPACKStaticTable.h"
#include "text/text.h"
#include "transport/tls/TLSConnections.h"

#include <atomic>
#include <unordered_map>
#include <vector>

using namespace fieldtypes;

namespace http2conn {

namespace {

CZuDVArray* ConnectionsOf(CZuDV* context, bool create)
{
    auto* ctx = ZuAsStructuredDV(context);
    if (ctx == nullptr) return nullptr;
    if (auto* conns = ZuAsArrayDV(FindSubVal(ctx, "Connections"))) return conns;
    if (!create) return nullptr;
    const int32_t idx = ctx->FindMbrIdx("Connections");
    return idx >= 0 ? ZuAsArrayDV(ctx->GetOrCreateSubVal(idx, MbrCreationFlags(ctx))) : nullptr;
}

int32_t KeyOf(const CZuDV* source, const CZuDV* destination)
{
    const uint64_t h = source->GetHash() * 0x9E3779B97F4A7C15ull ^ destination->GetHash();
    return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

bool Matches(const CZuDV* record, const CZuDV* source, const CZuDV* destination)
{
    const auto* addresses = ZuAsStructuredDV(FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(record)), "Addresses"));
    const CZuDV* s = FindSubVal(addresses, "Source");
    const CZuDV* d = FindSubVal(addresses, "Destination");
    return s && d && s->IsEqualTo(source, 0) && d->IsEqualTo(destination, 0);
}

int32_t KeyOfRecord(const CZuDV* record)
{
    const auto* addresses = ZuAsStructuredDV(FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(record)), "Addresses"));
    const CZuDV* s = FindSubVal(addresses, "Source");
    const CZuDV* d = FindSubVal(addresses, "Destination");
    return s && d ? KeyOf(s, d) : 0;
}

// The order in which the records of a "Connections" value were last used, to drop the least
// recently used one when the context is full. Kept beside the values (they carry no such member);
// a stale entry only makes the choice less exact.
struct CUseOrder
{
    uint64_t clock = 0;
    std::vector<uint64_t> stamps;
};
thread_local std::unordered_map<const CZuDV*, CUseOrder> t_useOrder;
std::atomic<int32_t> g_cap{kMaxConnections};

void Touch(const CZuDVArray* conns, int32_t i)
{
    if (t_useOrder.size() > 256 && t_useOrder.find(conns) == t_useOrder.end()) t_useOrder.clear();
    CUseOrder& order = t_useOrder[conns];
    if (order.stamps.size() != static_cast<size_t>(conns->GetSize()))
        order.stamps.resize(static_cast<size_t>(conns->GetSize()), 0);
    if (i >= 0 && static_cast<size_t>(i) < order.stamps.size()) order.stamps[static_cast<size_t>(i)] = ++order.clock;
}

// Drops the least recently used record; the index is made again on the next look-up.
void DropLeastRecentlyUsed(CZuDVArray* conns)
{
    CUseOrder& order = t_useOrder[conns];
    order.stamps.resize(static_cast<size_t>(conns->GetSize()), 0);
    size_t oldest = 0;
    for (size_t i = 1; i < order.stamps.size(); ++i)
        if (order.stamps[i] < order.stamps[oldest]) oldest = i;
    conns->RemoveAt(static_cast<int32_t>(oldest), 1);
    order.stamps.erase(order.stamps.begin() + static_cast<std::ptrdiff_t>(oldest));
    if (auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(conns)) mapped->SetIndexValid(FALSE);
    ZuTrace("WARNING: HTTP connection records, the least recently used one dropped: the context holds %d records",
            conns->GetSize());
}

// Makes the index of every record again.
void Reindex(CConsistentArrayWithMapVal* conns)
{
    auto& map = conns->GetIndexMap();
    map.RemoveAll();
    for (int32_t i = 0; i < conns->GetSize(); ++i)
        map.SetAt(KeyOfRecord(conns->GetElement(i)), i);
    conns->SetIndexValid(TRUE);
}

} // namespace

int32_t SetConnectionCap(int32_t cap)
{
    return g_cap.exchange(cap < 1 ? 1 : cap);
}

CZuDVStruct* FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create)
{
    if (source == nullptr || destination == nullptr) return nullptr;
    CZuDVArray* conns = ConnectionsOf(context, create != 0);
    if (conns == nullptr) return nullptr;
    auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(conns);
    int32_t found = -1;
    const int32_t key = KeyOf(source, destination);
    if (mapped) {
        if (!mapped->IsIndexValid()) Reindex(mapped);
        int32_t at = -1;
        if (mapped->GetIndexMap().Lookup(key, at) && at >= 0 && at < conns->GetSize() &&
            Matches(conns->GetElement(at), source, destination))
            found = at;
    }
    // Without an index, or when two address pairs share a key: every record, the last match.
    if (found < 0 &&
        (!mapped || mapped->GetIndexMap().GetCount() < conns->GetSize() || mapped->GetIndexMap().Lookup(key, found))) {
        found = -1;
        for (int32_t i = conns->GetSize() - 1; i >= 0; --i)
            if (Matches(conns->GetElement(i), source, destination)) {
                found = i;
                break;
            }
    }
    if (found >= 0) {
        Touch(conns, found);
        return dynamic_cast<CZuDVStruct*>(conns->GetElement(found));
    }
    if (!create) return nullptr;

    CZuChangeGuard guard(conns, FALSE);
    if (conns->GetSize() >= g_cap.load()) DropLeastRecentlyUsed(conns);
    const int32_t n = conns->GetSize();
    conns->SetSize(n + 1);
    auto* record = dynamic_cast<CZuDVStruct*>(conns->GetElement(n));
    if (record == nullptr) return nullptr;
    auto* addresses = ZuAsStructuredDV(record->CreateSubValByName("Addresses", MbrCreationFlags(record)));
    if (addresses) {
        addresses->CreateSubValByName("Source", MbrCreationFlags(addresses))->CopyFrom(source, ZU_COPY_EXACT);
        addresses->CreateSubValByName("Destination", MbrCreationFlags(addresses))->CopyFrom(destination, ZU_COPY_EXACT);
    }
    // The other members start as their defaults: no MIME headers, no end of stream, no entries
    // (an HTTP/3 record has no MIME headers or end of stream of its own).
    if (record->FindMbrIdx("Current MIME Headers") >= 0)
        record->CreateSubValByName("Current MIME Headers", MbrCreationFlags(record));
    if (record->FindMbrIdx("EndOfStream") >= 0)
        if (auto* eos = ZuAsBooleanDV(record->CreateSubValByName("EndOfStream", MbrCreationFlags(record))))
            eos->SetVal(FALSE);
    record->CreateSubValByName("Dynamic Table", MbrCreationFlags(record));
    if (mapped) {
        if (!mapped->IsIndexValid())
            Reindex(mapped);
        else
            mapped->GetIndexMap().SetAt(key, n);
        auto& map = mapped->GetIndexMap();
        if (static_cast<uint64_t>(map.GetCount()) > 5ull * map.GetHashTableSize()) {
            // A bigger bucket table: the entries are entered again.
            map.RemoveAll();
            map.InitHashTable(static_cast<int64_t>(map.GetHashTableSize()) * 4 + 1);
            Reindex(mapped);
        }
    }
    Touch(conns, n);
    return record;
}

CZuDVStruct* GetConnection(CZuDV* context, BOOL any, CZuPDUNode* lowerPDUs, BOOL create)
{
    if (any) {
        CZuDVArray* conns = ConnectionsOf(context, false);
        return conns && conns->GetSize() ? dynamic_cast<CZuDVStruct*>(conns->GetElement(0)) : nullptr;
    }
    std::unique_ptr<CZuDV> src, dst;
    if (lowerPDUs == nullptr || !GetSrcAndDst(lowerPDUs, src, dst)) {
        ZuTrace("CPr_HTTP::HTTP2_GetConnection(), !lowerPDUs || !GetSrcAndDst()");
        return nullptr;
    }
    return FindConnection(context, src.get(), dst.get(), create);
}

void ExtractConnection(CZuDV* context, const CArrayEx<CZuDV*>&, CZuPDUNode* lowerPDUs, CZuDV* messageContext)
{
    CZuDVStruct* record = GetConnection(context, FALSE, lowerPDUs, FALSE);
    if (record == nullptr) return;
    CZuDVArray* conns = ConnectionsOf(messageContext, true);
    if (conns == nullptr) return;
    CZuChangeGuard guard(conns, FALSE);
    if (conns->GetSize() < 1) conns->SetSize(1);
    conns->GetElement(0)->CopyFrom(record, ZU_COPY_EXACT);
}

namespace {

class CServices : public CHTTP2Services
{
public:
    CZuDVStruct* HTTP2_GetConnection(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create) const override
    {
        return GetConnection(encoco, perPCO != 0, node, create);
    }
    CString StaticName(int64_t index) const override
    {
        return index >= 1 && index <= 61 ? CString(hpack_static_table[index - 1].name) : CString();
    }
    BOOL IsTextType(const CZuDTD* dtd) const override
    {
        return dtd != nullptr && const_cast<CZuDTD*>(dtd)->AsTextType() != nullptr;
    }
    BOOL EncodeText(const CZuDV* val, CString& out, DWORD flags) const override
    {
        // A lenient value that its grammar rejected holds the received text as raw data.
        const CZuDV* raw = val->GetRawData();
        const CZuDV* from = raw && const_cast<CZuDTD*>(raw->GetDTD())->AsTextType() ? raw : val;
        const CZuTextType* type = const_cast<CZuDTD*>(from->GetDTD())->AsTextType();
        if (type == nullptr) return FALSE;
        CZuCharString text;
        CZuTextType::ErrorTrace trace;
        if (!type->EncodeText(from, text, trace, flags)) return FALSE;
        out = text.GetStr();
        return TRUE;
    }
    BOOL DecodeText(CZuDV* val, const CString& text, DWORD flags) const override
    {
        if (const CZuTextType* type = const_cast<CZuDTD*>(val->GetDTD())->AsTextType()) {
            CZuTextType::ErrorTrace trace;
            int32_t pos = 0;
            const CZuCharString chars(text);
            return DecodeTextAt(type, val, chars, pos, trace, -1, flags) && pos == chars.GetLength();
        }
        if (auto* cs = ZuAsCharStrDV(val)) {
            cs->SetChars(CZuCharString(text));
            return TRUE;
        }
        return FALSE;
    }
};

CServices g_services;

} // namespace

void InstallHTTP2Services()
{
    ZuSetHTTP2Services(&g_services);
}

} // namespace http2conn

void HTTPConnectionEncocoCallback(CZuDV* context, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* lowerPDUs,
                                  CZuDV* messageContext)
{
    http2conn::ExtractConnection(context, decoded, lowerPDUs, messageContext);
}
