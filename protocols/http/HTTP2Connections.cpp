#include "protocols/http/HTTP2Connections.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/model/MbrSite.h"
#include "fieldtypes/http2/HTTP2Headers.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/trace/Trace.h"
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HPACKStaticTable.h"
#include "text/text.h"
#include "transport/tls/TLSConnections.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <list>
#include <typeinfo>
#include <unordered_map>
#include <vector>

using namespace fieldtypes;

namespace http2conn {

namespace {

CZuDVArray* ConnectionsOf(CZuDV* context, bool create)
{
    auto* ctx = ZuAsStructuredDV(context);
    if (ctx == nullptr) return nullptr;
    // FindSubVal's member, its place kept for the context's type.
    thread_local CZuMbrSite site;
    const int32_t at = ZuMbrSiteIdx(site, ctx->GetMemberedDTD(), "Connections",
                                    [ctx] { return FindMbrIdxCached(ctx, "Connections"); });
    if (auto* conns = ZuAsArrayDV(at >= 0 ? ctx->GetSubVal(at) : nullptr)) return conns;
    if (!create) return nullptr;
    const int32_t idx = ctx->FindMbrIdx("Connections");
    return idx >= 0 ? ZuAsArrayDV(ctx->GetOrCreateSubVal(idx, MbrCreationFlags(ctx))) : nullptr;
}

std::atomic<int32_t> g_hashBits{64};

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
    uint64_t Hash() const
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
        const int32_t bits = g_hashBits.load(std::memory_order_relaxed);
        return bits >= 64 ? h : h & ((uint64_t{1} << bits) - 1);
    }
};

const char* const kAddressNumbers[] = {"Family", "Port", "ScopeID"};

using CSite = CZuMbrSite;

// FindSubVal's member and place, the place kept at the site.
int32_t PlacedIdx(CSite& site, const CZuDVStructured* st, const char* name)
{
    return ZuMbrSiteIdx(site, st->GetMemberedDTD(), name, [st, name] { return FindMbrIdxCached(st, name); });
}
CZuDV* PlacedSubVal(CSite& site, const CZuDVStructured* st, const char* name)
{
    const int32_t idx = st ? PlacedIdx(site, st, name) : -1;
    return idx >= 0 ? st->GetSubVal(idx) : nullptr;
}

int64_t IntMbr(const CZuDVStructured* st, const char* name, CSite& site)
{
    const int32_t idx = st ? PlacedIdx(site, st, name) : -1;
    const CZuDV* m = idx >= 0 ? st->GetSubVal(idx) : nullptr;
    if (m == nullptr && idx >= 0) m = st->GetSubValDefault(idx);
    const auto* i = ZuAsIntegerDV(const_cast<CZuDV*>(m));
    return i && !i->IsUndefined() ? i->GetVal() : 0;
}

// The places of the members of a socket address that ReadAddress reads, kept per call site: the
// look-up's socket addresses and the records' are of other types.
struct CAddressSites
{
    CSite family, port, scope, ip;
};

// One side's numbers and octets; the octets of both sides have one length (-1: no octets).
bool ReadAddress(const CZuDV* sockAddr, int64_t& family, int64_t& port, int64_t& scope, std::array<uint8_t, 16>& octets,
                 int32_t& length, bool first, CAddressSites& sites)
{
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(sockAddr));
    if (st == nullptr) return false;
    family = IntMbr(st, "Family", sites.family);
    port = IntMbr(st, "Port", sites.port);
    scope = IntMbr(st, "ScopeID", sites.scope);
    const CZuDV* ip = PlacedSubVal(sites.ip, st, "IP Address");
    const CZuBitString* bits = ZuAsBitsDV(ip);
    if (bits == nullptr) bits = dynamic_cast<const CZuBitString*>(ip);
    const int32_t n = bits ? static_cast<int32_t>(bits->GetLengthInBytes()) : -1;
    if (n > 16 || (!first && n != length)) return false;
    length = n;
    if (n > 0) std::memcpy(octets.data(), bits->GetData(), static_cast<size_t>(n));
    return true;
}

bool KeyOfPair(const CZuDV* source, const CZuDV* destination, CAddressKey& k, CAddressSites& sites)
{
    int64_t dstFamily = 0;
    return ReadAddress(source, k.family, k.srcPort, k.srcScope, k.src, k.length, true, sites) &&
           ReadAddress(destination, dstFamily, k.dstPort, k.dstScope, k.dst, k.length, false, sites) &&
           dstFamily == k.family;
}

// The key of a look-up's socket addresses.
bool KeyOfPair(const CZuDV* source, const CZuDV* destination, CAddressKey& k)
{
    thread_local CAddressSites sites;
    return KeyOfPair(source, destination, k, sites);
}

bool KeyOfRecord(const CZuDV* record, CAddressKey& k)
{
    thread_local CSite addressesSite, sourceSite, destinationSite;
    thread_local CAddressSites sites;
    const auto* addresses =
        ZuAsStructuredDV(PlacedSubVal(addressesSite, ZuAsStructuredDV(const_cast<CZuDV*>(record)), "Addresses"));
    return addresses && KeyOfPair(PlacedSubVal(sourceSite, addresses, "Source"),
                                  PlacedSubVal(destinationSite, addresses, "Destination"), k, sites);
}

bool Matches(const CZuDV* record, const CAddressKey& key)
{
    CAddressKey k;
    return KeyOfRecord(record, k) && k == key;
}

// The index of a "Connections" list by the hash of each record's addresses. A record without
// readable addresses is in no chain (no look-up finds it, as no search would).
class CAddressIndex final : public fieldtypes::CRecordIndex
{
protected:
    bool KeyOf(const CZuDV* element, uint64_t& key) const override
    {
        CAddressKey k;
        if (!KeyOfRecord(element, k)) return false;
        key = k.Hash();
        return true;
    }
};

// The list value when it is of the kind that keeps an index, else null.
CConnectionListVal* IndexedList(CZuDVArray* conns)
{
    return conns && typeid(*conns) == typeid(CConnectionListVal) ? static_cast<CConnectionListVal*>(conns) : nullptr;
}

// The place of the last record whose addresses are the key's, through the index (-1: none).
int32_t FindIndexed(CZuDVArray* conns, CConnectionListVal& list, const CAddressKey& pair)
{
    CAddressIndex& index = list.Index<CAddressIndex>();
    const uint64_t key = pair.Hash();
    for (int attempt = 0; attempt < 2; ++attempt) {
        index.Sync(conns);
        bool stale = false;
        // The chain runs from the highest place down, so its first match is the last record;
        // directions whose hashes are equal share a chain and are told apart by their addresses.
        for (int32_t p = index.First(key); p >= 0; p = index.Next(p)) {
            if (!index.Holds(conns, p)) {
                stale = true;
                break;
            }
            if (Matches(conns->GetElement(p), pair)) return p;
        }
        if (!stale) return -1;
        // The list lost elements where it could not tell (straight through the sized-value
        // functions): it is taken in anew.
        index.ElementsReplacedFrom(0);
    }
    return -1;
}

// CreateSubValByName's member (the name's place kept as above).
CZuDV* MadeSubVal(CSite& site, CZuDVStructured* v, const char* name)
{
    const CZuDTDMembered* t = v->GetMemberedDTD();
    const int32_t idx = ZuMbrSiteIdx(site, t, name, [t, name] { return t ? t->GetMbrIdxByName(name) : -1; });
    return idx >= 0 ? v->GetOrCreateSubVal(idx, MbrCreationFlags(v)) : v->CreateSubValByName(name, MbrCreationFlags(v));
}
// Whether FindMbrIdx finds the member (its place kept as above).
bool HasMbr(CSite& site, const CZuDVStructured* v, const char* name)
{
    return ZuMbrSiteIdx(site, v->GetMemberedDTD(), name, [v, name] { return v->FindMbrIdx(name); }) >= 0;
}

// A record's socket address from the look-up's, member by member by name ("Family", "Port",
// "ScopeID", then "IP Address"), the places of the names kept per type.
void CopyAddress(CZuDVStructured* to, const CZuDV* from)
{
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(from));
    if (to == nullptr || st == nullptr) return;
    static const char* const kNames[] = {kAddressNumbers[0], kAddressNumbers[1], kAddressNumbers[2], "IP Address"};
    constexpr size_t kCount = std::size(kNames);
    thread_local CSite fromSites[kCount], findSites[kCount], makeSites[kCount];
    const CZuDTDMembered* fromType = st->GetMemberedDTD();
    const CZuDTDMembered* toType = to->GetMemberedDTD();
    for (size_t i = 0; i < kCount; ++i) {
        const char* name = kNames[i];
        // As FindSubVal reads the look-up's member, FindMbrIdx asks whether the record has one and
        // CreateSubValByName makes it.
        const int32_t at =
            ZuMbrSiteIdx(fromSites[i], fromType, name, [st, name] { return FindMbrIdxCached(st, name); });
        const CZuDV* v = at >= 0 ? st->GetSubVal(at) : nullptr;
        if (v == nullptr || ZuMbrSiteIdx(findSites[i], toType, name, [to, name] { return to->FindMbrIdx(name); }) < 0)
            continue;
        const int32_t made = ZuMbrSiteIdx(makeSites[i], toType, name,
                                          [toType, name] { return toType ? toType->GetMbrIdxByName(name) : -1; });
        CZuDV* m = made >= 0 ? to->GetOrCreateSubVal(made, MbrCreationFlags(to))
                             : to->CreateSubValByName(name, MbrCreationFlags(to));
        m->CopyFrom(v, ZU_COPY_EXACT);
    }
}

// The order in which the records of a "Connections" value were last used, to drop the least
// recently used one when the context is full: a list of the records, least recently used first,
// each with the place where it was last used, and where each record stands in the list. Kept
// beside the values (they carry no such member); a record that a script put in the array is taken
// in when the list no longer counts the array's records, as not used yet.
struct CUseOrder
{
    struct CUse
    {
        const CZuDV* record;
        int32_t place;
    };
    std::list<CUse> uses;
    std::unordered_map<const CZuDV*, std::list<CUse>::iterator> where;
};
thread_local std::unordered_map<const CZuDV*, CUseOrder> t_useOrder;
std::atomic<int32_t> g_cap{kMaxConnections};

// The entry of the array touched last (entries stay where they are until the map is cleared).
thread_local const CZuDV* t_lastTouched = nullptr;
thread_local CUseOrder* t_lastOrder = nullptr;

CUseOrder& UseOrderOf(const CZuDVArray* conns)
{
    if (conns == t_lastTouched) return *t_lastOrder;
    if (t_useOrder.size() > 256 && t_useOrder.find(conns) == t_useOrder.end()) t_useOrder.clear();
    CUseOrder* at = &t_useOrder[conns];
    t_lastTouched = conns;
    t_lastOrder = at;
    return *at;
}

// The list made to hold exactly the array's records: those it lost first, in their order in the
// array, then the others in their order of use.
void Resync(const CZuDVArray* conns, CUseOrder& order)
{
    std::unordered_map<const CZuDV*, int32_t> held;
    held.reserve(static_cast<size_t>(conns->GetSize()));
    for (int32_t i = 0; i < conns->GetSize(); ++i)
        held.emplace(conns->GetElement(i), i);
    for (auto it = order.uses.begin(); it != order.uses.end();) {
        const auto h = held.find(it->record);
        if (h == held.end()) {
            order.where.erase(it->record);
            it = order.uses.erase(it);
            continue;
        }
        it->place = h->second;
        ++it;
    }
    auto front = order.uses.begin();
    for (int32_t i = 0; i < conns->GetSize(); ++i) {
        const CZuDV* record = conns->GetElement(i);
        if (order.where.find(record) == order.where.end())
            order.where.emplace(record, order.uses.insert(front, CUseOrder::CUse{record, i}));
    }
}

void Touch(const CZuDVArray* conns, int32_t i)
{
    if (i < 0 || i >= conns->GetSize()) return;
    CUseOrder& order = UseOrderOf(conns);
    // Records that went without a drop (a script's change) leave their uses behind.
    if (order.where.size() > 2 * static_cast<size_t>(conns->GetSize()) + 64) Resync(conns, order);
    const CZuDV* record = conns->GetElement(i);
    const auto found = order.where.find(record);
    if (found == order.where.end()) {
        order.where.emplace(record, order.uses.insert(order.uses.end(), CUseOrder::CUse{record, i}));
        return;
    }
    found->second->place = i;
    order.uses.splice(order.uses.end(), order.uses, found->second);
}

// The place of a record of the list: where it was last used, else anywhere (after a script's
// change); -1 when the array does not hold it.
int32_t PlaceOf(const CZuDVArray* conns, const CUseOrder::CUse& use)
{
    if (use.place < conns->GetSize() && conns->GetElement(use.place) == use.record) return use.place;
    for (int32_t i = 0; i < conns->GetSize(); ++i)
        if (conns->GetElement(i) == use.record) return i;
    return -1;
}

// Drops the least recently used record and gives its place to a new one, made as an appended
// element is: the other records stay where they are, and the index takes in only that place. The
// place.
int32_t ReplaceLeastRecentlyUsed(CZuDVArray* conns)
{
    CUseOrder& order = UseOrderOf(conns);
    if (order.where.size() != static_cast<size_t>(conns->GetSize())) Resync(conns, order);
    int32_t oldest = -1;
    while (oldest < 0 && !order.uses.empty()) {
        oldest = PlaceOf(conns, order.uses.front());
        if (oldest < 0) {
            order.where.erase(order.uses.front().record);
            order.uses.pop_front();
        }
    }
    if (oldest < 0) oldest = 0;
    const CZuDV* record = conns->GetElement(oldest);
    if (const auto found = order.where.find(record); found != order.where.end()) {
        order.uses.erase(found->second);
        order.where.erase(found);
    }
    CZuDTDArray* type = conns->GetDTD()->AsArray();
    conns->Elements()[oldest] = type->GetElementDTD()->CreateDV(conns->GetChildFlags(), conns, oldest);
    // The element is replaced where the list cannot see it: its index takes the place in again.
    if (auto* list = IndexedList(conns)) list->NoteChanged(oldest);
    conns->MarkChanged(1);
    ZuTrace("WARNING: HTTP connection records, the least recently used one dropped: the context holds %d records",
            conns->GetSize());
    return oldest;
}

// The last look-ups of this thread, so that the next frame of a direction looked up lately finds
// its record without making socket address values. The transport value of the frame's lower PDUs
// (after values of types that the full look-up passes over) and its parent give the addresses as
// their "Source Port", "Destination Port", "Source Address" and "Destination Address"; which types
// do, and with which family, is learnt from full look-ups that read the same. A remembered record
// counts only while it stands at its place in the unchanged array and holds these addresses. The
// member indexes of the types are kept with them. The records of the last few directions are kept
// (the two directions of a connection, or a few connections, take turns), the one used last first.
struct CLastLookUp
{
    struct CEntry
    {
        const CZuDV* context = nullptr;
        const CZuDVArray* conns = nullptr;
        const CZuDV* record = nullptr;
        // The record as the structure that the look-up gave.
        CZuDVStruct* recordStruct = nullptr;
        int32_t size = -1, index = -1;
        CAddressKey key;
    };
    static constexpr size_t kEntries = 8;
    std::array<CEntry, kEntries> entries;
    struct CPair
    {
        const CZuDTD* transport;
        const CZuDTD* network;
        int64_t family;
        int32_t srcPort, dstPort, srcAddr, dstAddr;
    };
    std::vector<CPair> pairs;
    std::vector<const CZuDTD*> passed;
    // The record's types and the indexes of "Addresses", "Source", "Destination" and of the
    // socket address's "Family", "Port", "ScopeID", "IP Address".
    const CZuDTD* recordType = nullptr;
    const CZuDTD* addressesType = nullptr;
    const CZuDTD* sockAddrType = nullptr;
    int32_t addresses = -1, source = -1, destination = -1;
    int32_t number[3] = {-1, -1, -1};
    int32_t ip = -1;

    void Forget()
    {
        for (CEntry& e : entries)
            e = CEntry();
    }
    // Puts the entry first, the others after it in their order; the last one goes when all are
    // taken. An entry of the same record in the same context is replaced.
    void Keep(const CEntry& entry)
    {
        size_t at = kEntries - 1;
        for (size_t i = 0; i < kEntries; ++i)
            if (entries[i].record == nullptr ||
                (entries[i].record == entry.record && entries[i].context == entry.context)) {
                at = i;
                break;
            }
        for (size_t i = at; i > 0; --i)
            entries[i] = entries[i - 1];
        entries[0] = entry;
    }
};
thread_local CLastLookUp t_last;

bool Known(const std::vector<const CZuDTD*>& types, const CZuDTD* t)
{
    return std::find(types.begin(), types.end(), t) != types.end();
}

const CZuDV* Sub(const CZuDV* v, int32_t idx)
{
    const auto* st = static_cast<const CZuDVStructured*>(v);
    return idx >= 0 ? st->GetSubVal(idx) : nullptr;
}

bool Octets(const CZuDV* bitsVal, std::array<uint8_t, 16>& out, int32_t& length, bool first)
{
    const CZuBitString* bits = ZuAsBitsDV(bitsVal);
    if (bits == nullptr) bits = dynamic_cast<const CZuBitString*>(bitsVal);
    if (bits == nullptr || bits->GetLengthInBits() % 8 != 0) return false;
    const int32_t n = static_cast<int32_t>(bits->GetLengthInBytes());
    if (n > 16 || (!first && n != length)) return false;
    length = n;
    std::memcpy(out.data(), bits->GetData(), static_cast<size_t>(n));
    return true;
}

int32_t MbrIdx(const CZuDV* v, const char* name)
{
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(v));
    return st ? FindMbrIdxCached(st, name) : -1;
}

// The transport value of the node's values (after those of types passed over) and its parent.
bool NodeValues(CZuPDUNode* node, const CZuDV*& transport, const CZuDV*& network, std::vector<const CZuDTD*>* passed,
                const std::vector<CLastLookUp::CPair>* pairs)
{
    for (CZuPDUNode* n = node; n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr) continue;
        const bool isTransport =
            pairs ? std::any_of(pairs->begin(), pairs->end(),
                                [&](const CLastLookUp::CPair& p) { return p.transport == v->GetDTD(); })
                  : MbrIdx(v, "Source Port") >= 0 && MbrIdx(v, "Destination Port") >= 0;
        if (!isTransport) {
            if (passed) passed->push_back(v->GetDTD());
            if (pairs && !Known(t_last.passed, v->GetDTD())) return false;
            continue;
        }
        CZuPDUNode* p = n->GetParent();
        network = p ? p->GetValue() : nullptr;
        transport = v;
        return network != nullptr;
    }
    return false;
}

bool NodeKey(const CZuDV* transport, const CZuDV* network, const CLastLookUp::CPair& p, CAddressKey& k)
{
    const auto* srcPort = ZuAsIntegerDV(const_cast<CZuDV*>(Sub(transport, p.srcPort)));
    const auto* dstPort = ZuAsIntegerDV(const_cast<CZuDV*>(Sub(transport, p.dstPort)));
    if (srcPort == nullptr || dstPort == nullptr || srcPort->IsUndefined() || dstPort->IsUndefined()) return false;
    k.family = p.family;
    k.srcPort = srcPort->GetVal();
    k.dstPort = dstPort->GetVal();
    return Octets(Sub(network, p.srcAddr), k.src, k.length, true) &&
           Octets(Sub(network, p.dstAddr), k.dst, k.length, false);
}

// The record's addresses through the kept indexes: they hold exactly the key.
bool RecordHolds(const CLastLookUp& m, const CZuDV* record, const CAddressKey& key)
{
    if (record->GetDTD() != m.recordType) return false;
    const CZuDV* addresses = Sub(record, m.addresses);
    if (addresses == nullptr || addresses->GetDTD() != m.addressesType) return false;
    int64_t numbers[2][3];
    std::array<uint8_t, 16> octets[2] = {};
    int32_t length = -1;
    for (int side = 0; side < 2; ++side) {
        const CZuDV* a = Sub(addresses, side == 0 ? m.source : m.destination);
        if (a == nullptr || a->GetDTD() != m.sockAddrType) return false;
        const auto* st = static_cast<const CZuDVStructured*>(a);
        for (int i = 0; i < 3; ++i) {
            const CZuDV* v = Sub(a, m.number[i]);
            if (v == nullptr && m.number[i] >= 0) v = st->GetSubValDefault(m.number[i]);
            const auto* iv = ZuAsIntegerDV(const_cast<CZuDV*>(v));
            numbers[side][i] = iv && !iv->IsUndefined() ? iv->GetVal() : 0;
        }
        const CZuDV* ip = Sub(a, m.ip);
        if (ip == nullptr) {
            if (side == 1 ? length != -1 : false) return false;
            continue;
        }
        if (!Octets(ip, octets[side], length, side == 0)) return false;
    }
    CAddressKey k;
    k.family = numbers[0][0];
    k.srcPort = numbers[0][1];
    k.srcScope = numbers[0][2];
    k.dstPort = numbers[1][1];
    k.dstScope = numbers[1][2];
    k.length = length;
    k.src = octets[0];
    k.dst = octets[1];
    return numbers[1][0] == k.family && k == key;
}

// The remembered record when the node gives the remembered addresses of one.
CZuDVStruct* LastRecord(CZuDV* context, CZuPDUNode* node)
{
    CLastLookUp& m = t_last;
    bool any = false;
    for (const CLastLookUp::CEntry& e : m.entries)
        any = any || (e.record != nullptr && e.context == context);
    if (!any) return nullptr;
    CZuDVArray* conns = ConnectionsOf(context, false);
    if (conns == nullptr) return nullptr;
    const CZuDV* transport = nullptr;
    const CZuDV* network = nullptr;
    if (!NodeValues(node, transport, network, nullptr, &m.pairs)) return nullptr;
    const auto pair = std::find_if(m.pairs.begin(), m.pairs.end(), [&](const CLastLookUp::CPair& p) {
        return p.transport == transport->GetDTD() && p.network == network->GetDTD();
    });
    CAddressKey k;
    if (pair == m.pairs.end() || !NodeKey(transport, network, *pair, k)) return nullptr;
    for (size_t i = 0; i < CLastLookUp::kEntries; ++i) {
        const CLastLookUp::CEntry& e = m.entries[i];
        if (e.record == nullptr || e.context != context || conns != e.conns || conns->GetSize() != e.size ||
            !(k == e.key) || conns->GetElement(e.index) != e.record || !RecordHolds(m, e.record, k))
            continue;
        CZuDVStruct* record = e.recordStruct;
        const int32_t index = e.index;
        if (i > 0) {
            const CLastLookUp::CEntry hit = e;
            m.Keep(hit);
        }
        Touch(conns, index);
        // The element is the remembered record itself.
        return record;
    }
    return nullptr;
}

// Remembers a full look-up, learning the node's types when the node gives what it found. key:
// the addresses of source and destination as KeyOfPair reads them (read here when null).
void Remember(CZuDV* context, CZuPDUNode* node, const CZuDV* source, const CZuDV* destination, CZuDVStruct* record,
              const CAddressKey* key = nullptr, int32_t at = -1)
{
    CLastLookUp& m = t_last;
    // Nothing found: the look-ups remembered are forgotten.
    if (record == nullptr) {
        m.Forget();
        return;
    }
    CZuDVArray* conns = ConnectionsOf(context, false);
    CAddressKey full, fromNode;
    if (conns == nullptr) return;
    if (key)
        full = *key;
    else if (!KeyOfPair(source, destination, full))
        return;
    if (full.srcScope || full.dstScope) return;
    // The record's place as the look-up found it, else searched.
    int32_t index = at >= 0 && at < conns->GetSize() && conns->GetElement(at) == record ? at : -1;
    for (int32_t i = conns->GetSize() - 1; i >= 0 && index < 0; --i)
        if (conns->GetElement(i) == record) index = i;
    const CZuDV* transport = nullptr;
    const CZuDV* network = nullptr;
    std::vector<const CZuDTD*> passed;
    if (index < 0 || !NodeValues(node, transport, network, &passed, nullptr)) return;
    // The member indexes of types learnt before are theirs still (a finished type keeps its
    // members).
    const auto learnt = std::find_if(m.pairs.begin(), m.pairs.end(), [&](const CLastLookUp::CPair& p) {
        return p.transport == transport->GetDTD() && p.network == network->GetDTD();
    });
    CLastLookUp::CPair pair = learnt != m.pairs.end() ? *learnt
                                                      : CLastLookUp::CPair{transport->GetDTD(),
                                                                           network->GetDTD(),
                                                                           full.family,
                                                                           MbrIdx(transport, "Source Port"),
                                                                           MbrIdx(transport, "Destination Port"),
                                                                           MbrIdx(network, "Source Address"),
                                                                           MbrIdx(network, "Destination Address")};
    pair.family = full.family;
    if (pair.srcAddr < 0 || pair.dstAddr < 0 || !NodeKey(transport, network, pair, fromNode) || !(fromNode == full))
        return;
    // The record's member indexes.
    const CZuDV* addresses = FindSubVal(record, "Addresses");
    const CZuDV* src = addresses ? FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(addresses)), "Source") : nullptr;
    const CZuDV* dst = addresses ? FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(addresses)), "Destination") : nullptr;
    if (src == nullptr || dst == nullptr || src->GetDTD() != dst->GetDTD()) return;
    if (m.recordType != record->GetDTD() || m.addressesType != addresses->GetDTD() || m.sockAddrType != src->GetDTD()) {
        m.recordType = record->GetDTD();
        m.addressesType = addresses->GetDTD();
        m.sockAddrType = src->GetDTD();
        m.addresses = MbrIdx(record, "Addresses");
        m.source = MbrIdx(addresses, "Source");
        m.destination = MbrIdx(addresses, "Destination");
        for (int i = 0; i < 3; ++i)
            m.number[i] = MbrIdx(src, kAddressNumbers[i]);
        m.ip = MbrIdx(src, "IP Address");
    }
    if (!RecordHolds(m, record, full)) return;
    const auto known = std::find_if(m.pairs.begin(), m.pairs.end(), [&](const CLastLookUp::CPair& p) {
        return p.transport == pair.transport && p.network == pair.network;
    });
    if (known != m.pairs.end() && known->family != full.family) return;
    if (known == m.pairs.end()) {
        if (m.pairs.size() >= 16) m.pairs.clear();
        m.pairs.push_back(pair);
    }
    for (const CZuDTD* t : passed)
        if (!Known(m.passed, t)) {
            if (m.passed.size() >= 64) m.passed.clear();
            m.passed.push_back(t);
        }
    CLastLookUp::CEntry e;
    e.context = context;
    e.conns = conns;
    e.size = conns->GetSize();
    e.index = index;
    e.key = full;
    e.record = record;
    e.recordStruct = record;
    m.Keep(e);
}

} // namespace

int32_t SetConnectionCap(int32_t cap)
{
    return g_cap.exchange(cap < 1 ? 1 : cap);
}

int32_t SetAddressHashBits(int32_t bits)
{
    return g_hashBits.exchange(bits < 0 ? 0 : bits > 64 ? 64 : bits);
}

std::unique_ptr<CZuDV> CConnectionList::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CConnectionListVal>(const_cast<CConnectionList*>(this), creationFlags, parent, idx);
}

// A decoded list holds other elements than before, also where its size stayed.
void CConnectionList::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CConsistentArrayWithMap::DecodeValSpecific(val, bits, pos, opts);
    if (CConnectionListVal* list = IndexedList(ZuAsArrayDV(val))) list->NoteReplacedFrom(0);
}

std::unique_ptr<CZuDTD> CConnectionList::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

namespace {

// The look-up of the socket addresses whose key is pair.
CZuDVStruct* FindConnectionByKey(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create,
                                 const CAddressKey& pair, int32_t* at = nullptr)
{
    CZuDVArray* conns = ConnectionsOf(context, create != 0);
    if (conns == nullptr) return nullptr;
    int32_t found = -1;
    if (CConnectionListVal* list = IndexedList(conns)) {
        found = FindIndexed(conns, *list, pair);
    } else {
        // A list of another kind (made by a script's own type): every record, the last match.
        for (int32_t i = conns->GetSize() - 1; i >= 0; --i)
            if (Matches(conns->GetElement(i), pair)) {
                found = i;
                break;
            }
    }
    if (found >= 0) {
        Touch(conns, found);
        if (at) *at = found;
        return dynamic_cast<CZuDVStruct*>(conns->GetElement(found));
    }
    if (!create) return nullptr;

    CZuChangeGuard guard(conns, FALSE);
    // The new record: appended, or in the place of the least recently used one when the context
    // is full. Its members are made under the guard: the index reads its addresses when it takes
    // the place in, at the next look-up.
    int32_t n = conns->GetSize();
    if (n >= g_cap.load())
        n = ReplaceLeastRecentlyUsed(conns);
    else
        conns->SetSize(n + 1);
    auto* record = dynamic_cast<CZuDVStruct*>(conns->GetElement(n));
    if (record == nullptr) return nullptr;
    // The members are made by name, their places kept per record type.
    thread_local CSite addressesSite, sourceSite, destinationSite, mimeFound, mimeMade, eosFound, eosMade, tableSite,
        insertsFound, insertsMade;
    auto* addresses = ZuAsStructuredDV(MadeSubVal(addressesSite, record, "Addresses"));
    if (addresses) {
        CopyAddress(ZuAsStructuredDV(MadeSubVal(sourceSite, addresses, "Source")), source);
        CopyAddress(ZuAsStructuredDV(MadeSubVal(destinationSite, addresses, "Destination")), destination);
    }
    // The other members start as their defaults: no MIME headers, no end of stream, no entries,
    // no inserts (an HTTP/3 record has no MIME headers or end of stream of its own).
    if (HasMbr(mimeFound, record, "Current MIME Headers")) MadeSubVal(mimeMade, record, "Current MIME Headers");
    if (HasMbr(eosFound, record, "EndOfStream"))
        if (auto* eos = ZuAsBooleanDV(MadeSubVal(eosMade, record, "EndOfStream"))) eos->SetVal(FALSE);
    MadeSubVal(tableSite, record, "Dynamic Table");
    // An HTTP/3 record counts the inserts of its direction from 0.
    if (HasMbr(insertsFound, record, "Insert Count"))
        if (auto* inserts = ZuAsIntegerDV(MadeSubVal(insertsMade, record, "Insert Count"))) inserts->SetVal(0);
    Touch(conns, n);
    if (at) *at = n;
    return record;
}

} // namespace

CZuDVStruct* FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create)
{
    CAddressKey pair;
    if (source == nullptr || destination == nullptr || !KeyOfPair(source, destination, pair)) return nullptr;
    return FindConnectionByKey(context, source, destination, create, pair);
}

CZuDVStruct* GetConnection(CZuDV* context, BOOL any, CZuPDUNode* lowerPDUs, BOOL create)
{
    if (any) {
        CZuDVArray* conns = ConnectionsOf(context, false);
        return conns && conns->GetSize() ? dynamic_cast<CZuDVStruct*>(conns->GetElement(0)) : nullptr;
    }
    if (lowerPDUs != nullptr)
        if (CZuDVStruct* last = LastRecord(context, lowerPDUs)) return last;
    std::unique_ptr<CZuDV> src, dst;
    if (lowerPDUs == nullptr || !GetSrcAndDst(lowerPDUs, src, dst)) {
        ZuTrace("CPr_HTTP::HTTP2_GetConnection(), !lowerPDUs || !GetSrcAndDst()");
        return nullptr;
    }
    // The key is read once for the look-up and for remembering it.
    CAddressKey key;
    if (!src || !dst || !KeyOfPair(src.get(), dst.get(), key)) {
        // Nothing found: the last look-up is forgotten.
        Remember(context, lowerPDUs, src.get(), dst.get(), nullptr);
        return nullptr;
    }
    int32_t at = -1;
    CZuDVStruct* record = FindConnectionByKey(context, src.get(), dst.get(), create, key, &at);
    Remember(context, lowerPDUs, src.get(), dst.get(), record, &key, at);
    return record;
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

// The longest text whose string literal is written without a character string value.
constexpr int32_t kDirectLiteralChars = 0x10000;

// The character set of the text type when it is the HPACK character string itself (the shared
// one, as a rule), else null.
const CHPACKCharStr* HPACKCharSet(const CZuTextType* type)
{
    const CZuDTD* chars = type->GetCharSet();
    if (chars == nullptr) return nullptr;
    if (const CHPACKCharStr* shared = CHPACKCharStr::Default(); chars == shared) return shared;
    return typeid(*chars) == typeid(CHPACKCharStr) ? dynamic_cast<const CHPACKCharStr*>(chars) : nullptr;
}

// The flags of a text type's own Encode for the flags its encoding entry passes on.
DWORD TextMethodFlags(DWORD flags)
{
    return (flags & ZU_TXT_METHOD_MASK) == 0 ? (flags & ~0xBu) | ZU_TXT_METHOD_TEXT : flags;
}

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
    const char* StaticNameText(int64_t index) const override
    {
        return index >= 1 && index <= 61 ? hpack_static_table[index - 1].name : nullptr;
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
    BOOL RenderValueText(const CZuDV* val, CZuCharString& out, DWORD flags) const override
    {
        const CZuTextType* type = const_cast<CZuDTD*>(val->GetDTD())->AsTextType();
        if (type == nullptr) return FALSE;
        type->EncodeTextOf(val, out, TextMethodFlags(flags));
        return TRUE;
    }
    BOOL EncodeValueText(const CZuDV* val, const CZuCharString& text, CZuBitString& out, DWORD flags) const override
    {
        const CZuTextType* type = const_cast<CZuDTD*>(val->GetDTD())->AsTextType();
        if (type == nullptr) return FALSE;
        flags = TextMethodFlags(flags);
        // A string literal of the HPACK character string is written from the text directly, as
        // the character string's own encoding writes it (a text of this length needs no
        // large-value check, and no stray data follows the value).
        const CHPACKCharStr* literal = HPACKCharSet(type);
        if (literal != nullptr && text.GetLength() <= kDirectLiteralChars &&
            val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END) == nullptr) {
            const DWORD options = (flags & ZU_TXT_KEEP_FORM) ? (val->GetSenderFlags() << 4) : 0;
            literal->EncodeChars(val, text, options, out);
            return TRUE;
        }
        type->EncodeTextBits(val, text, out, flags);
        return TRUE;
    }
    int32_t PlainLiteralOf(const CZuDV* val, DWORD opts, DWORD& options, CZuCharString& chars) const override
    {
        // As the value's own encoding: the character string's EncodeValSpecific.
        const CZuDTD* dtd = val->GetDTD();
        if (typeid(*dtd) != typeid(CHPACKCharStr) || val->GetRawData() != nullptr) return 0;
        const auto* cv = dynamic_cast<const CZuDVCharStr*>(val);
        if (cv == nullptr) return 0;
        options = (opts & ZU_HPACK_KEEP_FORM) ? (val->GetSenderFlags() << 4) : (opts & 0xFF0);
        chars = cv->GetChars();
        return dynamic_cast<const CHPACKCharStr*>(dtd)->GetPrefix();
    }
    int32_t TextLiteralOf(const CZuDV* val, const CZuCharString& text, DWORD flags, DWORD& options) const override
    {
        // The direct case of EncodeValueText.
        const CZuTextType* type = const_cast<CZuDTD*>(val->GetDTD())->AsTextType();
        if (type == nullptr) return 0;
        flags = TextMethodFlags(flags);
        const CHPACKCharStr* literal = HPACKCharSet(type);
        if (literal == nullptr || text.GetLength() > kDirectLiteralChars ||
            val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END) != nullptr)
            return 0;
        options = (flags & ZU_TXT_KEEP_FORM) ? (val->GetSenderFlags() << 4) : 0;
        return literal->GetPrefix();
    }
    int64_t CodeLiteral(int32_t prefix, const uint8_t* chars, uint64_t length, DWORD options, uint8_t* to,
                        uint64_t room) const override
    {
        return CHPACKCharStr::CodeOctets(prefix, chars, length, options, to, room);
    }
    bool ReadsNumbersAlike(const CZuDTD* textType, int32_t digits) const override
    {
        // The integer kind itself (no kind of its own overrides the reading): after no leading
        // elements it reads the digits into the number, keeps no form for a number without
        // leading zeros and reads no trailing elements.
        if (textType == nullptr || typeid(*textType) != typeid(CZuTextTypeInteger) || digits < 1) return false;
        // The class being known, its integer base leads to it without a search.
        const CZuDTDInteger* integer = const_cast<CZuDTD*>(textType)->AsInteger();
        const auto* type = integer ? static_cast<const CZuTextTypeInteger*>(integer) : nullptr;
        return type && type->GetBase() == 10 && static_cast<uint32_t>(digits) <= type->GetMaxDigits() &&
               digits >= type->GetMinDigits() && type->GetElemCount() == 0 && !type->IsConfinedToNamed() &&
               type->GetBitWidth() == 64 && type->GetSetCount() == 0 && type->GetLastTableDC() == nullptr &&
               HPACKCharSet(type) != nullptr;
    }
    BOOL ReadLiteralText(const CZuDTD* textType, const CZuBitString& in, int32_t pos, CString& out) const override
    {
        const CZuTextType* type = textType ? const_cast<CZuDTD*>(textType)->AsTextType() : nullptr;
        const CZuDTD* chars = type ? type->GetCharSet() : nullptr;
        // The HPACK string literal itself is read without a value where its decoding would
        // succeed (a decoding one level too deep, or one that fails and traces, takes the value).
        if (chars == nullptr || CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth) return FALSE;
        const CHPACKCharStr* shared = CHPACKCharStr::Default();
        const CHPACKCharStr* literal = chars == shared ? shared
                                       : typeid(*chars) == typeid(CHPACKCharStr)
                                           ? dynamic_cast<const CHPACKCharStr*>(chars)
                                           : nullptr;
        return literal && literal->ReadText(in, pos, out);
    }
    BOOL ReceivedText(const CZuDTD* textType, const CZuBitString& in, int32_t pos, CString& out) const override
    {
        const CZuTextType* type = textType ? const_cast<CZuDTD*>(textType)->AsTextType() : nullptr;
        const CZuDTD* chars = type ? type->GetCharSet() : nullptr;
        if (chars == nullptr) return FALSE;
        if (ReadLiteralText(textType, in, pos, out)) return TRUE;
        std::unique_ptr<CZuDV> literal = chars->CreateDV(0, nullptr, -1);
        try {
            chars->Decode(literal.get(), in, pos, nullptr, 0);
        } catch (const CExceptionEx&) {
            return FALSE;
        }
        const auto* cs = ZuAsCharStrDV(literal.get());
        if (cs == nullptr) return FALSE;
        out = cs->GetChars().GetStr();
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
