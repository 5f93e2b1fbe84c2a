#include "transport/tls/TLSConnections.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/tls/RecordLists.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "foundation/trace/Trace.h"
#include "stack/model/RegistryGeneration.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRef.h"
#include "transport/fieldtypes/SocketAddressType.h"
#include "transport/net/ValueAccess.h"
#include "transport/tls/TLSValueNumbers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>

using fieldtypes::CTLSConnView;
using fieldtypes::FindSubVal;
using fieldtypes::MbrCreationFlags;
using tlsvalues::IntOr;

namespace {

// The lower PDU types that tell where a record's addresses come from.
enum class ZuLowerType
{
    tcpFrame,
    udpFrame,
    ipv4Frame,
    ipv6Frame,
    eapRequest,
    eapResponse,
    dataIndication,
    count
};

const char* const kLowerTypeNames[][2] = {{"TCP", "Frame"},
                                          {"UDP", "Frame"},
                                          {"IPv4", "Frame"},
                                          {"IPv6", "Frame"},
                                          {"EAP", "Request"},
                                          {"EAP", "Response"},
                                          {"TCP/IP Control", "Data Indication"}};
static_assert(std::size(kLowerTypeNames) == static_cast<size_t>(ZuLowerType::count));

// The lower types as the current registry names them, resolved once per registry and registry
// generation (this thread's copy): every record asks for them.
const CZuDTD* const* LowerTypes()
{
    struct CResolved
    {
        const CZuDataTypeRegistry* registry = nullptr;
        uint64_t generation = 0;
        const CZuDTD* types[static_cast<size_t>(ZuLowerType::count)] = {};
    };
    thread_local CResolved t_resolved;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const uint64_t generation = ZuGetRegistryGeneration();
    if (t_resolved.registry != registry || t_resolved.generation != generation) {
        const CZuDataTypeRef root(registry);
        for (size_t i = 0; i < std::size(kLowerTypeNames); ++i)
            t_resolved.types[i] = root.Child(kLowerTypeNames[i][0]).Child(kLowerTypeNames[i][1]).GetType();
        t_resolved.registry = registry;
        t_resolved.generation = generation;
    }
    return t_resolved.types;
}

bool IsType(const CZuDTD* const* types, const CZuDV* v, ZuLowerType which)
{
    const CZuDTD* t = types[static_cast<size_t>(which)];
    return t != nullptr && v->GetDTD() == t;
}

bool IsType(const CZuDV* v, ZuLowerType which)
{
    return IsType(LowerTypes(), v, which);
}

std::unique_ptr<CZuDV> NewSockAddr()
{
    return ZuGetSocketAddressType()->CreateDV(0, nullptr, -1);
}

void CopyAddress(CZuDV* sockAddr, const CZuDV* address)
{
    if (const auto* s = dynamic_cast<const CZuBitString*>(address))
        ZuSetMbrOctets(sockAddr, "IP Address", s->GetData(), s->GetLengthInBytes());
}

void SetEapAddress(CZuDV* sockAddr, int64_t port)
{
    static const BYTE kAny[4] = {0, 0, 0, 0};
    ZuSetMbrInt(sockAddr, "Family", 2);
    ZuSetMbrOctets(sockAddr, "IP Address", kAny, 4);
    ZuSetMbrInt(sockAddr, "Port", port);
}

// A member of a value read by the connection code (the member indexes of the types are remembered).
const CZuDV* AddrMbr(const CZuDV* sockAddr, const char* name)
{
    return FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(sockAddr)), name);
}

// The index of a member that one place of the connection code reads on every record, remembered
// there for the last type it met; it counts only while the member at the index has the name, as
// in FindMbrIdxCached, which finds it otherwise. The name is compared as text only when the
// member's name is no longer the text it was when the index was found.
struct CMbrSlot
{
    const CZuDTDMembered* type = nullptr;
    const char* text = nullptr;
    int32_t idx = -1;
};

CZuDV* SlotMbr(const CZuDVStructured* v, const char* name, CMbrSlot& slot)
{
    if (v == nullptr) return nullptr;
    const CZuDTD* t = v->GetDTD();
    const CZuDTDMembered* m = t ? t->AsMembered() : nullptr;
    if (m == nullptr) return FindSubVal(v, name);
    if (slot.type == m && slot.idx < m->GetMbrCount()) {
        const char* text = m->GetMbr(slot.idx).ident.GetIdText();
        if (text == slot.text || std::strcmp(text, name) == 0) return v->GetSubVal(slot.idx);
    }
    const int32_t idx = fieldtypes::FindMbrIdxCached(v, name);
    if (idx < 0 || idx >= m->GetMbrCount() || std::strcmp(m->GetMbr(idx).ident.GetIdText(), name) != 0) {
        slot.type = nullptr;
        return idx >= 0 ? v->GetSubVal(idx) : nullptr;
    }
    slot.type = m;
    slot.idx = idx;
    slot.text = m->GetMbr(idx).ident.GetIdText();
    return v->GetSubVal(slot.idx);
}

const CZuDV* SlotMbr(const CZuDV* v, const char* name, CMbrSlot& slot)
{
    return SlotMbr(ZuAsStructuredDV(const_cast<CZuDV*>(v)), name, slot);
}

// The remembered member indexes of this thread's connection code.
struct CMbrSlots
{
    CMbrSlot connections, clientAddress, serverAddress, srcAddress, dstAddress, srcPort, dstPort;
};
thread_local CMbrSlots t_slots;

// The socket addresses made here and those of the connection records are of different types
// whose members come in another order: they are copied and compared member by member, by name.
const char* const kAddressNumbers[] = {"Family", "Port", "ScopeID"};

// The bits of a bit or octet string value, told by its kind first (a cross cast is dear on
// every record).
const CZuBitString* BitsOf(const CZuDV* v)
{
    if (const CZuBitString* b = ZuAsBitsDV(v)) return b;
    return dynamic_cast<const CZuBitString*>(v);
}

const CZuBitString* AddressOctets(const CZuDV* sockAddr)
{
    return BitsOf(AddrMbr(sockAddr, "IP Address"));
}

// A connection record of the "Connections" array, taken without a cross cast where the element
// is exactly a structure.
CZuDVStruct* AsConnection(CZuDV* v)
{
    if (v != nullptr && typeid(*v) == typeid(CZuDVStruct)) return static_cast<CZuDVStruct*>(v);
    return dynamic_cast<CZuDVStruct*>(v);
}

// The member indexes of the socket-address numbers and octets in a socket-address type, found by
// name once per type (this thread's few last types, kept for one registry generation); each use
// checks that the member at the index still has the name.
const char* const kEndpointMembers[] = {"Family", "Port", "ScopeID", "IP Address"};

const int32_t* EndpointLayout(const CZuDVStructured* v)
{
    struct CLayout
    {
        const CZuDTD* type = nullptr;
        uint64_t generation = 0;
        int32_t idx[std::size(kEndpointMembers)] = {};
        // The members' names when the indexes were found (compared by address first).
        const char* text[std::size(kEndpointMembers)] = {};
    };
    thread_local CLayout t_layouts[4];
    thread_local size_t t_next = 0;
    const CZuDTD* type = v->GetDTD();
    const CZuDTDMembered* m = type ? type->AsMembered() : nullptr;
    if (m == nullptr) return nullptr;
    const uint64_t generation = ZuGetRegistryGeneration();
    const auto named = [m](int32_t idx, const char* name, const char* text) {
        if (idx < 0) return true;
        if (idx >= m->GetMbrCount()) return false;
        const char* now = m->GetMbr(idx).ident.GetIdText();
        return now == text || std::strcmp(now, name) == 0;
    };
    for (const CLayout& l : t_layouts) {
        if (l.type != type || l.generation != generation) continue;
        bool same = true;
        for (size_t k = 0; same && k < std::size(kEndpointMembers); ++k)
            same = named(l.idx[k], kEndpointMembers[k], l.text[k]);
        if (same) return l.idx;
    }
    CLayout& l = t_layouts[t_next];
    t_next = (t_next + 1) % std::size(t_layouts);
    for (size_t k = 0; k < std::size(kEndpointMembers); ++k) {
        l.idx[k] = fieldtypes::FindMbrIdxCached(v, kEndpointMembers[k]);
        // An index that does not name the member is not kept: the look-up by name stays.
        if (!named(l.idx[k], kEndpointMembers[k], nullptr)) {
            l.type = nullptr;
            return nullptr;
        }
        l.text[k] = l.idx[k] >= 0 ? m->GetMbr(l.idx[k]).ident.GetIdText() : nullptr;
    }
    l.type = type;
    l.generation = generation;
    return l.idx;
}

void CopyAddressMembers(CZuDV* to, const CZuDV* from)
{
    for (const char* n : kAddressNumbers)
        if (const CZuDV* v = AddrMbr(from, n); v && ZuHasMbrDecl(to, n)) ZuSetMbrInt(to, n, IntOr(v));
    if (const CZuBitString* ip = AddressOctets(from))
        ZuSetMbrOctets(to, "IP Address", ip->GetData(), ip->GetLengthInBytes());
}

// A socket address as the connection code compares it: the numbers (0 when absent) and the
// address octets (null when absent), read from a value or from the lower PDUs of a message.
struct CEndpoint
{
    int64_t family = 0, port = 0, scope = 0;
    const CZuBitString* ip = nullptr;
};

CEndpoint EndpointOf(const CZuDV* sockAddr)
{
    CEndpoint e;
    const auto* st = ZuAsStructuredDV(const_cast<CZuDV*>(sockAddr));
    if (const int32_t* idx = st ? EndpointLayout(st) : nullptr) {
        const auto at = [st](int32_t i) { return i >= 0 ? st->GetSubVal(i) : nullptr; };
        e.family = IntOr(at(idx[0]));
        e.port = IntOr(at(idx[1]));
        e.scope = IntOr(at(idx[2]));
        e.ip = BitsOf(at(idx[3]));
        return e;
    }
    e.family = IntOr(AddrMbr(sockAddr, "Family"));
    e.port = IntOr(AddrMbr(sockAddr, "Port"));
    e.scope = IntOr(AddrMbr(sockAddr, "ScopeID"));
    e.ip = AddressOctets(sockAddr);
    return e;
}

bool Equal(const CEndpoint& a, const CEndpoint& b)
{
    if (a.family != b.family || a.port != b.port || a.scope != b.scope) return false;
    if (a.ip == nullptr || b.ip == nullptr) return a.ip == b.ip;
    return a.ip->GetLengthInBytes() == b.ip->GetLengthInBytes() &&
           std::memcmp(a.ip->GetData(), b.ip->GetData(), a.ip->GetLengthInBytes()) == 0;
}

bool Equal(const CZuDV* record, const CEndpoint& e)
{
    return record != nullptr && Equal(EndpointOf(record), e);
}

// A hash of a socket address: family, port and address octets (eight at a time).
uint64_t AddressKey(const CEndpoint& e)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t word) {
        h ^= word;
        h *= 1099511628211ull;
        h ^= h >> 29;
    };
    mix(static_cast<uint64_t>(e.family));
    mix(static_cast<uint64_t>(e.port));
    if (e.ip) {
        const BYTE* p = e.ip->GetData();
        const UINT n = e.ip->GetLengthInBytes();
        mix(n);
        for (UINT i = 0; i < n; i += 8) {
            uint64_t w = 0;
            std::memcpy(&w, p + i, std::min<UINT>(8, n - i));
            mix(w);
        }
    }
    return h;
}

// The endpoints of a message over TCP or UDP over IPv4 or IPv6, read from the lower PDUs as
// they stand, equal to the socket addresses GetSrcAndDst makes of them; false for every other
// stack below (EAP, a data indication, an address of another length), left to GetSrcAndDst.
bool PlainEndpoints(CZuPDUNode* node, CEndpoint& src, CEndpoint& dst)
{
    const CZuDTD* const* types = LowerTypes();
    for (CZuPDUNode* n = node; n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr) continue;
        if (!IsType(types, v, ZuLowerType::tcpFrame) && !IsType(types, v, ZuLowerType::udpFrame)) {
            if (IsType(types, v, ZuLowerType::eapRequest) || IsType(types, v, ZuLowerType::eapResponse) ||
                IsType(types, v, ZuLowerType::dataIndication))
                return false;
            continue;
        }
        CZuPDUNode* p = n->GetParent();
        const CZuDV* ip = p ? p->GetValue() : nullptr;
        const bool v4 = ip != nullptr && IsType(types, ip, ZuLowerType::ipv4Frame);
        if (!v4 && (ip == nullptr || !IsType(types, ip, ZuLowerType::ipv6Frame))) return false;
        const UINT bits = v4 ? 32 : 128;
        const auto* from = BitsOf(SlotMbr(ip, "Source Address", t_slots.srcAddress));
        const auto* to = BitsOf(SlotMbr(ip, "Destination Address", t_slots.dstAddress));
        if (from == nullptr || to == nullptr || from->GetLengthInBits() != bits || to->GetLengthInBits() != bits)
            return false;
        src.port = IntOr(SlotMbr(v, "Source Port", t_slots.srcPort));
        dst.port = IntOr(SlotMbr(v, "Destination Port", t_slots.dstPort));
        if (src.port < 0 || src.port > 0xFFFF || dst.port < 0 || dst.port > 0xFFFF) return false;
        src.family = dst.family = v4 ? 2 : 23;
        src.scope = dst.scope = 0;
        src.ip = from;
        dst.ip = to;
        return true;
    }
    return false;
}

// A hash of a connection's client and server address, from the hashes of both.
uint64_t PairKey(uint64_t client, uint64_t server)
{
    return client ^ (server + 0x9E3779B97F4A7C15ull + (client << 6) + (client >> 2));
}

uint64_t PairKey(const CEndpoint& client, const CEndpoint& server)
{
    return PairKey(AddressKey(client), AddressKey(server));
}

// The connection records of a "Connections" list by the pair of their client and server
// addresses, kept by the list value (fieldtypes/tls/RecordLists.h). A record without both
// addresses is in no chain: it matches no message.
class CConnectionIndex final : public fieldtypes::CRecordIndex
{
protected:
    bool KeyOf(const CZuDV* element, uint64_t& key) const override
    {
        const auto* c = ZuAsStructuredDV(const_cast<CZuDV*>(element));
        const CZuDV* client = c ? SlotMbr(c, "Client Address", t_slots.clientAddress) : nullptr;
        const CZuDV* server = c ? SlotMbr(c, "Server Address", t_slots.serverAddress) : nullptr;
        if (client == nullptr || server == nullptr) return false;
        key = PairKey(EndpointOf(client), EndpointOf(server));
        return true;
    }
};

bool IsConnection(CZuDVStruct* c, const CEndpoint& client, const CEndpoint& server)
{
    return c != nullptr && Equal(SlotMbr(c, "Client Address", t_slots.clientAddress), client) &&
           Equal(SlotMbr(c, "Server Address", t_slots.serverAddress), server);
}

// The last record of the list (in its order) between the two ends, in either direction (dir 1:
// the source is its client; the same record both ways: 1), by the list's index; null when none.
CZuDVStruct* FindIndexed(CZuDVArray* conns, CConnectionIndex& index, const CEndpoint& src, const CEndpoint& dst,
                         BOOL& dir)
{
    const uint64_t srcKey = AddressKey(src), dstKey = AddressKey(dst);
    for (int attempt = 0; attempt < 2; ++attempt) {
        index.Sync(conns);
        int32_t best = -1;
        bool stale = false;
        for (const bool srcIsClient : {true, false}) {
            const CEndpoint& client = srcIsClient ? src : dst;
            const CEndpoint& server = srcIsClient ? dst : src;
            const uint64_t key = srcIsClient ? PairKey(srcKey, dstKey) : PairKey(dstKey, srcKey);
            // The chain runs from the highest position down: its first match is the last one.
            for (int32_t p = index.First(key); !stale && p > best; p = index.Next(p)) {
                stale = !index.Holds(conns, p);
                if (!stale && IsConnection(AsConnection(conns->GetElement(p)), client, server)) {
                    best = p;
                    dir = srcIsClient ? 1 : 0;
                    break;
                }
            }
        }
        // A position whose element is not the one indexed: elements were removed where the list
        // could not tell (a removal straight through the sized-value functions). Taken in anew.
        if (!stale) return best >= 0 ? AsConnection(conns->GetElement(best)) : nullptr;
        index.ElementsReplacedFrom(0);
    }
    return nullptr;
}

// The same by comparing every record, for a list that keeps no index (one of a type made
// elsewhere than in the TLS definitions).
CZuDVStruct* FindByScan(CZuDVArray* conns, const CEndpoint& src, const CEndpoint& dst, BOOL& dir)
{
    CZuDVStruct* found = nullptr;
    for (int32_t i = 0; i < conns->GetSize(); ++i) {
        auto* c = AsConnection(conns->GetElement(i));
        if (IsConnection(c, src, dst)) {
            found = c;
            dir = 1;
        } else if (IsConnection(c, dst, src)) {
            found = c;
            dir = 0;
        }
    }
    return found;
}

} // namespace

bool GetSrcAndDst(CZuPDUNode* node, std::unique_ptr<CZuDV>& src, std::unique_ptr<CZuDV>& dst)
{
    src = NewSockAddr();
    dst = NewSockAddr();
    for (CZuPDUNode* n = node; n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr) continue;
        if (IsType(v, ZuLowerType::tcpFrame) || IsType(v, ZuLowerType::udpFrame)) {
            ZuSetMbrInt(src.get(), "Port", IntOr(AddrMbr(v, "Source Port")));
            ZuSetMbrInt(dst.get(), "Port", IntOr(AddrMbr(v, "Destination Port")));
            CZuPDUNode* p = n->GetParent();
            const CZuDV* ip = p ? p->GetValue() : nullptr;
            const int64_t family = ip == nullptr                        ? 0
                                   : IsType(ip, ZuLowerType::ipv4Frame) ? 2
                                   : IsType(ip, ZuLowerType::ipv6Frame) ? 23
                                                                        : 0;
            if (family != 0) {
                ZuSetMbrInt(src.get(), "Family", family);
                ZuSetMbrInt(dst.get(), "Family", family);
                CopyAddress(src.get(), AddrMbr(ip, "Source Address"));
                CopyAddress(dst.get(), AddrMbr(ip, "Destination Address"));
                return true;
            }
            if (p == nullptr) break;
            n = p;
            continue;
        }
        const bool request = IsType(v, ZuLowerType::eapRequest);
        if (request || IsType(v, ZuLowerType::eapResponse)) {
            SetEapAddress(src.get(), request ? 0 : 1);
            SetEapAddress(dst.get(), request ? 1 : 0);
            return true;
        }
        if (IsType(v, ZuLowerType::dataIndication)) {
            const CZuDV* local = ZuMbr(v, "Local Address");
            const CZuDV* remote = ZuMbr(v, "Remote Address");
            if (local && remote) {
                CopyAddressMembers(src.get(), local);
                CopyAddressMembers(dst.get(), remote);
                return true;
            }
        }
    }
    src.reset();
    dst.reset();
    return false;
}

bool HasSrcAndDst(CZuPDUNode* node)
{
    CEndpoint src, dst;
    if (node != nullptr && PlainEndpoints(node, src, dst)) return true;
    std::unique_ptr<CZuDV> s, d;
    return GetSrcAndDst(node, s, d);
}

CZuDVStruct* TLS_LookUpConnection(CZuDV* encoco, BOOL any, CZuPDUNode* node, BOOL create, BOOL srcIsClient, BOOL* out)
{
    auto* ctx = ZuAsStructuredDV(encoco);
    auto* conns = ZuAsArrayDV(SlotMbr(ctx, "Connections", t_slots.connections));
    if (any) {
        if (out) *out = static_cast<BOOL>(IntOr(ZuMbr(encoco, "Client")) != 0);
        return conns && conns->GetSize() ? AsConnection(conns->GetElement(0)) : nullptr;
    }
    // The endpoints straight from the lower PDUs where they are TCP or UDP over IP (every
    // record of a capture asks), else from the socket-address values made of them.
    CEndpoint srcEnd, dstEnd;
    std::unique_ptr<CZuDV> src, dst;
    if (node == nullptr || !PlainEndpoints(node, srcEnd, dstEnd)) {
        if (node == nullptr || !GetSrcAndDst(node, src, dst)) {
            ZuTrace("CPr_IP::TLS_GetConnection(), !lowerPDUs || !GetSrcAndDst()");
            return nullptr;
        }
        srcEnd = EndpointOf(src.get());
        dstEnd = EndpointOf(dst.get());
    }
    if (ctx == nullptr) return nullptr;
    CZuDVStruct* found = nullptr;
    BOOL dir = 0;
    if (conns != nullptr) {
        fieldtypes::CIndexedRecordList* indexed = fieldtypes::IndexedRecordList(conns);
        found = indexed ? FindIndexed(conns, indexed->Index<CConnectionIndex>(), srcEnd, dstEnd, dir)
                        : FindByScan(conns, srcEnd, dstEnd, dir);
    }
    if (found) {
        if (out) *out = dir;
        return found;
    }
    if (create) {
        if (!src && !GetSrcAndDst(node, src, dst)) return nullptr;
        if (conns == nullptr) {
            const int32_t idx = ctx->FindMbrIdx("Connections");
            if (idx < 0) return nullptr;
            conns = ZuAsArrayDV(ctx->GetOrCreateSubVal(idx, MbrCreationFlags(ctx)));
            if (conns == nullptr) return nullptr;
        }
        CZuChangeGuard guard(conns, TRUE);
        auto* c = dynamic_cast<CZuDVStruct*>(CTLSConnView::AppendElement(conns));
        if (c == nullptr) return nullptr;
        CZuDV* client = c->CreateSubValByName("Client Address", MbrCreationFlags(c));
        CZuDV* server = c->CreateSubValByName("Server Address", MbrCreationFlags(c));
        if (client) CopyAddressMembers(client, srcIsClient ? src.get() : dst.get());
        if (server) CopyAddressMembers(server, srcIsClient ? dst.get() : src.get());
        if (out) *out = srcIsClient;
        return c;
    }
    if (conns && conns->GetSize()) ZuTrace("WARNING: CPr_IP::TLS_GetConnection(), !conn");
    return nullptr;
}

namespace {

// The exact copy of a connection record into the fresh element of a message's context, made
// without a change guard, a marking and the pseudo-value and position steps per member: what
// d->CopyFrom(s, ZU_COPY_EXACT) leaves, for the value classes and states whose copy it knows.
// Anything else is copied by CopyFrom itself.

enum class ZuCopyShape
{
    general,
    scalar,
    octets,
    structure
};

bool HoldsPseudoVals(const CZuDV* v)
{
    return v->GetPseudoSubVal(ZU_IDX_RAW_DATA) || v->GetPseudoSubVal(ZU_IDX_STRAY) ||
           v->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END);
}

// The shape of the copy from s into d: both of one built-in class (told by identity, as a class
// of another layer may override what is skipped) and one descriptor without table constraints
// (whose marking would conform other values), s without raw or stray data, d as its creation
// leaves it (no full position, cache, count or pseudo values, not suspended).
ZuCopyShape CopyShape(const CZuDV* d, const CZuDV* s)
{
    // The kind code picks the one class that can take the shape (a compare of class identities
    // that differ reads their names).
    ZuCopyShape shape = ZuCopyShape::general;
    const std::type_info* c = nullptr;
    switch (s->Kind()) {
    case ZuDVKind::integer:
        shape = ZuCopyShape::scalar;
        c = &typeid(CZuDVInteger);
        break;
    case ZuDVKind::boolean:
        shape = ZuCopyShape::scalar;
        c = &typeid(CZuDVBoolean);
        break;
    case ZuDVKind::octetStr:
        shape = ZuCopyShape::octets;
        // The addresses of a connection are of the IP-address class, which adds only its text
        // forms to the octet-string class: its copy and marking are those of the octet string.
        c = typeid(*s) == typeid(CIPAddressVal) ? &typeid(CIPAddressVal) : &typeid(CZuDVOctetStr);
        break;
    case ZuDVKind::structure:
        shape = ZuCopyShape::structure;
        c = &typeid(CZuDVStruct);
        break;
    default: return ZuCopyShape::general;
    }
    if (typeid(*s) != *c || typeid(*d) != *c || d->GetDTD() != s->GetDTD()) return ZuCopyShape::general;
    if ((d->GetFlags() & (ZU_DV_FULL_ENCPOS | ZU_DV_SUSPENDED | ZU_DV_RECALC_PENDING)) || d->GetEncCache() ||
        d->GetEncCount() != 0 || HoldsPseudoVals(d) || HoldsPseudoVals(s) || d->GetDTD()->GetLastTableDC())
        return ZuCopyShape::general;
    if (shape == ZuCopyShape::octets && static_cast<const CZuDVOctetStr*>(s)->HasFields()) return ZuCopyShape::general;
    if (shape == ZuCopyShape::structure && static_cast<const CZuDVStruct*>(d)->GetStructDTD()->IsExtensible())
        return ZuCopyShape::general;
    return shape;
}

// The encoding state (cache and position) and the sender options, as the copy leaves them.
void CopyEncStateAndSender(CZuDV* d, const CZuDV* s)
{
    if (const CZuDV::CEncCache* cache = s->GetEncCache()) d->SetEncCache(cache->Clone());
    int32_t first = -1;
    int32_t last = -1;
    if (!s->GetPackedEncPos(first, last))
        d->SetEncPos(s->GetEncPos());
    else if (first == -1 && last == -1)
        d->ClearPackedEncPos();
    else if (!d->StorePackedEncPos(first, last))
        d->SetEncPos(CZuDV::EncPos(first, last));
    d->SetOptFlags(s->GetSenderFlags() << 4);
    d->CopySenderOpts(s);
}

// The exact value copy of an integer or a boolean of its built-in class (the shape has told the
// classes of both): what their CopyValFrom does, without its cross cast. False: not one of them.
bool CopyScalar(CZuDV* d, const CZuDV* s)
{
    const bool defined = (s->GetFlags() & ZU_DV_DEFINED) != 0;
    if (s->Kind() == ZuDVKind::integer) {
        const auto* from = static_cast<const CZuDVInteger*>(s);
        if (!defined)
            d->ClearFlags(ZU_DV_DEFINED);
        else
            static_cast<CZuDVInteger*>(d)->StorePlainVal(from->CZuDVInteger::DoGetVal());
        return true;
    }
    if (s->Kind() == ZuDVKind::boolean) {
        const auto* from = static_cast<const CZuDVBoolean*>(s);
        if (!defined)
            d->ClearFlags(ZU_DV_DEFINED);
        else
            static_cast<CZuDVBoolean*>(d)->CZuDVBoolean::DoSetVal(from->CZuDVBoolean::DoGetVal());
        return true;
    }
    return false;
}

void CopyRecordMember(CZuDV* d, const CZuDV* s);

// The members of a structure: those of the source, in their places, the others absent.
void CopyRecordMembers(CZuDVStruct* d, const CZuDVStruct* s)
{
    const int32_t n = std::min(d->GetMbrPlaceCount(), s->GetMbrPlaceCount());
    const DWORD childFlags = d->GetFlags() & ZU_DV_CHILD_FLAGS;
    for (int32_t i = 0; i < n; ++i) {
        const CZuDV* sv = s->GetMbrPlace(i);
        if (!sv) {
            if (d->GetMbrPlace(i)) d->DeleteSubVal(i);
            continue;
        }
        if (CZuDV* had = d->GetMbrPlace(i))
            had->CopyFrom(sv, ZU_COPY_EXACT);
        else
            CopyRecordMember(d->GetOrCreateSubVal(i, childFlags), sv);
    }
}

// A value whose parent is a structure being copied here (suspended, not the value of a running
// marking decoding). A leaf's marking would drop the encodings from its parent up to the root:
// its parent drops them itself when it is marked, and holds none before.
void CopyRecordMember(CZuDV* d, const CZuDV* s)
{
    switch (CopyShape(d, s)) {
    case ZuCopyShape::general: d->CopyFrom(s, ZU_COPY_EXACT); return;
    case ZuCopyShape::scalar:
    case ZuCopyShape::octets:
        d->AddFlags(ZU_DV_SUSPENDED);
        if (s->Kind() == ZuDVKind::octetStr || !CopyScalar(d, s)) d->CopyValFrom(s, ZU_COPY_EXACT);
        d->ClearFlags(ZU_DV_SUSPENDED);
        d->AddFlags(ZU_DV_CHANGED);
        CopyEncStateAndSender(d, s);
        return;
    case ZuCopyShape::structure: {
        auto* ds = static_cast<CZuDVStruct*>(d);
        CZuDV* parent = ds->GetParent();
        // Below the value of a running marking decoding the leaves' markings would drop more.
        if (parent == CZuMarkedDecodeScope::Innermost()) {
            d->CopyFrom(s, ZU_COPY_EXACT);
            return;
        }
        ds->AddFlags(ZU_DV_SUSPENDED);
        CopyRecordMembers(ds, static_cast<const CZuDVStruct*>(s));
        ds->ClearFlags(ZU_DV_SUSPENDED);
        ds->AddFlags(ZU_DV_CHANGED);
        // Its parent is suspended: the marking drops the encodings from the parent up.
        parent->DropEncCachesToRoot();
        CopyEncStateAndSender(ds, s);
        return;
    }
    }
}

} // namespace

void ZuCopyConnectionRecord(CZuDV* d, const CZuDV* s)
{
    const CZuDV* parent = d->GetParent();
    if (!s || !parent || !parent->IsSuspended() || CopyShape(d, s) != ZuCopyShape::structure) {
        d->CopyFrom(s, ZU_COPY_EXACT);
        return;
    }
    CopyRecordMember(d, s);
}

void TLS_SetEncocoConnection(CZuDV* encoco, CZuPDUNode* node, CZuDV* target)
{
    BOOL out = 0;
    CZuDVStruct* c = TLS_LookUpConnection(encoco, FALSE, node, FALSE, FALSE, &out);
    auto* t = ZuAsStructuredDV(target);
    if (t == nullptr) return;
    if (c != nullptr) {
        const int32_t idx = t->FindMbrIdx("Connections");
        auto* conns = idx >= 0 ? ZuAsArrayDV(t->GetOrCreateSubVal(idx, MbrCreationFlags(t))) : nullptr;
        if (conns) {
            CZuChangeGuard guard(conns, TRUE);
            if (conns->GetSize() < 1) conns->SetSize(1);
            ZuCopyConnectionRecord(conns->GetElement(0), c);
        }
    }
    // "Client" as ZuSetMbrInt sets it, the number told by its kind code first (a failed cross cast
    // is dear, and every record of a split context sets it).
    const int64_t client = c != nullptr ? out : 0;
    CZuDV* m = t->CreateSubValByName("Client", 0);
    if (auto* i = ZuAsIntegerDV(m))
        i->SetVal(client);
    else if (auto* b = ZuAsBooleanDV(m))
        b->SetVal(client != 0);
    else
        ZuSetMbrInt(target, "Client", client);
}

bool IsTLS13(const CZuDVStruct* connection)
{
    const CZuDV* v = FindSubVal(connection, "Version");
    if (v == nullptr) return false;
    const int64_t ver = IntOr(v);
    return ver == 772 || (ver >= 32526 && ver <= 32540);
}

CGcryptSSLCipher* GetTLSSSLCipher()
{
    return ZuGetTLSRecordCipher();
}

namespace {
CZuDVStruct* HookLookUp(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create, BOOL* writtenByClient)
{
    return TLS_LookUpConnection(encoco, perPCO != 0, node, create, TRUE, writtenByClient);
}
} // namespace

void ZuInstallTLSConnectionHook()
{
    ZuSetTLSGetConnectionHook(&HookLookUp);
}
