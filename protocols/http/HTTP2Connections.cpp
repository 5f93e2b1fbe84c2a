#include "protocols/http/HTTP2Connections.h"

#include "fieldtypes/http2/HTTP2Headers.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HPACKStaticTable.h"
#include "text/text.h"
#include "transport/tls/TLSConnections.h"

#include <array>
#include <atomic>
#include <cstring>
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

// The socket addresses of a direction as numbers and octets. They are read by member name: the
// socket addresses of a look-up and those of the records are of types whose members come in
// another order. A member that is absent reads as its default (or 0).
struct CAddressKey
{
    int64_t family = 0, srcPort = 0, dstPort = 0, srcScope = 0, dstScope = 0;
    int32_t length = -1;
    std::array<uint8_t, 16> src{}, dst{};
    bool operator==(const CAddressKey& o) const
    {
        return family == o.family && srcPort == o.srcPort && dstPort == o.dstPort && srcScope == o.srcScope &&
               dstScope == o.dstScope && length == o.length && src == o.src && dst == o.dst;
    }
    int32_t Hash() const
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        for (int64_t v : {family, srcPort, dstPort, srcScope, dstScope, static_cast<int64_t>(length)})
            mix(static_cast<uint64_t>(v));
        for (size_t i = 0; i < 16; ++i)
            mix(static_cast<uint64_t>(src[i]) << 8 | dst[i]);
        return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
    }
};

const char* const kAddressNumbers[] = {"Family", "Port", "ScopeID"};

int64_t IntMbr(const CZuDVStructured* st, const char* name)
{
    const CZuDV* m = FindSubVal(st, name);
    if (m == nullptr && st != nullptr)
        if (const int32_t idx = FindMbrIdxCached(st, name); idx >= 0) m = st->GetSubValDefault(idx);
    const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(m));
    return i && !i->IsUndefined() ? i->GetVal() : 0;
}

// One side's numbers and octets; the octets of both sides have one length (-1: no octets).
bool ReadAddress(const CZuDV* sockAddr, int64_t& family, int64_t& port, int64_t& scope, std::array<uint8_t, 16>& octets,
                 int32_t& length, bool first)
{
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(sockAddr));
    if (st == nullptr) return false;
    family = IntMbr(st, "Family");
    port = IntMbr(st, "Port");
    scope = IntMbr(st, "ScopeID");
    const auto* bits = dynamic_cast<const CZuBitString*>(FindSubVal(st, "IP Address"));
    const int32_t n = bits ? static_cast<int32_t>(bits->GetLengthInBytes()) : -1;
    if (n > 16 || (!first && n != length)) return false;
    length = n;
    if (n > 0) std::memcpy(octets.data(), bits->GetData(), static_cast<size_t>(n));
    return true;
}

bool KeyOfPair(const CZuDV* source, const CZuDV* destination, CAddressKey& k)
{
    int64_t dstFamily = 0;
    return ReadAddress(source, k.family, k.srcPort, k.srcScope, k.src, k.length, true) &&
           ReadAddress(destination, dstFamily, k.dstPort, k.dstScope, k.dst, k.length, false) && dstFamily == k.family;
}

bool KeyOfRecord(const CZuDV* record, CAddressKey& k)
{
    const auto* addresses = ZuAsStructuredDV(FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(record)), "Addresses"));
    return addresses && KeyOfPair(FindSubVal(addresses, "Source"), FindSubVal(addresses, "Destination"), k);
}

bool Matches(const CZuDV* record, const CAddressKey& key)
{
    CAddressKey k;
    return KeyOfRecord(record, k) && k == key;
}

// A record's socket address from the look-up's, member by member by name.
void CopyAddress(CZuDVStructured* to, const CZuDV* from)
{
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(from));
    if (to == nullptr || st == nullptr) return;
    for (const char* name : kAddressNumbers)
        if (const CZuDV* v = FindSubVal(st, name); v && to->FindMbrIdx(name) >= 0)
            to->CreateSubValByName(name, MbrCreationFlags(to))->CopyFrom(v, ZU_COPY_EXACT);
    if (const CZuDV* ip = FindSubVal(st, "IP Address"); ip && to->FindMbrIdx("IP Address") >= 0)
        to->CreateSubValByName("IP Address", MbrCreationFlags(to))->CopyFrom(ip, ZU_COPY_EXACT);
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
    for (int32_t i = 0; i < conns->GetSize(); ++i) {
        CAddressKey k;
        map.SetAt(KeyOfRecord(conns->GetElement(i), k) ? k.Hash() : 0, i);
    }
    conns->SetIndexValid(TRUE);
}

} // namespace

int32_t SetConnectionCap(int32_t cap)
{
    return g_cap.exchange(cap < 1 ? 1 : cap);
}

CZuDVStruct* FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create)
{
    CAddressKey pair;
    if (source == nullptr || destination == nullptr || !KeyOfPair(source, destination, pair)) return nullptr;
    CZuDVArray* conns = ConnectionsOf(context, create != 0);
    if (conns == nullptr) return nullptr;
    auto* mapped = dynamic_cast<CConsistentArrayWithMapVal*>(conns);
    int32_t found = -1;
    const int32_t key = pair.Hash();
    if (mapped) {
        if (!mapped->IsIndexValid()) Reindex(mapped);
        int32_t at = -1;
        if (mapped->GetIndexMap().Lookup(key, at) && at >= 0 && at < conns->GetSize() &&
            Matches(conns->GetElement(at), pair))
            found = at;
    }
    // Without an index, or when two address pairs share a key: every record, the last match.
    if (found < 0 &&
        (!mapped || mapped->GetIndexMap().GetCount() < conns->GetSize() || mapped->GetIndexMap().Lookup(key, found))) {
        found = -1;
        for (int32_t i = conns->GetSize() - 1; i >= 0; --i)
            if (Matches(conns->GetElement(i), pair)) {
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
        CopyAddress(ZuAsStructuredDV(addresses->CreateSubValByName("Source", MbrCreationFlags(addresses))), source);
        CopyAddress(ZuAsStructuredDV(addresses->CreateSubValByName("Destination", MbrCreationFlags(addresses))),
                    destination);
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
