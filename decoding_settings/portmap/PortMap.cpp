#include "decoding_settings/portmap/PortMap.h"

#include <algorithm>

namespace {

bool DefaultDecodable(int32_t p)
{
    switch (p) {
    case IPP_SIGTRAN_OBSOLETE:
    case IPP_ALL_PACKETS:
    case IPP_DNS:
    case IPP_NTP:
    case IPP_MDNS:
    case IPP_STATEFUL_DNS:
    case IPP_TCP_DNS_OBSOLETE:
    case IPP_LLMNR: return true;
    default: return false;
    }
}

ZuDecodableIPProtocolFn g_decodable = nullptr;

// The upper end of a range: m_max, or m_min for a single port.
inline int32_t High(const IPPortRange& r)
{
    return r.m_max < 0 ? r.m_min : r.m_max;
}

// Whether the stored item conflicts with the new one (the stored one must be enabled).
bool Conflicts(const IPPortMapItem& stored, const IPPortMapItem& item)
{
    return stored.m_Enabled && stored.m_Odd == item.m_Odd && stored.m_Even == item.m_Even &&
           stored.m_Priority == item.m_Priority && stored.Overlaps(item);
}

} // namespace

bool ZuIsDecodableIPProtocol(int32_t protocol)
{
    return g_decodable ? g_decodable(protocol) : DefaultDecodable(protocol);
}

void ZuSetDecodableIPProtocolHook(ZuDecodableIPProtocolFn fn)
{
    g_decodable = fn;
}

// ---- Items ----

bool IPPortMapItem::MatchesPort(int32_t port) const
{
    if (!m_Enabled || port == 0) return false;
    for (const IPPortRange& r : m_Ports) {
        if (r.m_min == 0) continue;
        if (r.m_min <= port && port <= High(r)) {
            if (m_Odd && (port & 1) == 0) continue;
            if (m_Even && (port & 1) != 0) continue;
            return true;
        }
    }
    return false;
}

bool IPPortMapItem::Overlaps(const IPPortMapItem& other) const
{
    for (const IPPortRange& a : m_Ports) {
        if (a.m_min <= 0) continue;
        for (const IPPortRange& b : other.m_Ports) {
            if (b.m_min <= 0) continue;
            if (High(a) >= b.m_min && High(b) >= a.m_min) return true;
        }
    }
    return false;
}

bool IPPortMapItem::AllowsAuto(int32_t protocol)
{
    switch (protocol) {
    case IPP_RTCP:
    case IPP_RTP:
    case IPP_H245:
    case IPP_IUUP:
    case IPP_MSRP:
    case IPP_FTP_DATA: return true;
    default: return false;
    }
}

// ---- One map ----

IPPortMap& IPPortMap::operator=(const IPPortMap& other)
{
    if (this == &other) return *this;
    RemoveAll();
    InitHashTable(other.GetCount());
    POSITION pos = other.GetStartPosition();
    while (pos) {
        const CAssoc* a = other.PGetNextAssoc(pos);
        (*this)[a->key] = a->value;
    }
    m_AutoProtocols = other.m_AutoProtocols;
    return *this;
}

void IPPortMap::SetItem(int32_t protocol, const IPPortMapItem& item, bool rebuild)
{
    (*this)[protocol] = item;
    if (rebuild) RebuildAutoProtocols();
}

int32_t IPPortMap::FindProtocol(int32_t port1, int32_t port2, int32_t* bestPriority) const
{
    // The answer of walking protocols 0 to 108 in ascending order and taking a strictly higher
    // priority: the highest priority wins, among equal ones the lowest protocol. Walking the
    // (few) items gives the same answer without a look-up per protocol.
    int32_t best = INT_MIN;
    int32_t result = IPP_NONE;
    bool found = false;
    POSITION pos = GetStartPosition();
    while (pos) {
        const CAssoc* a = PGetNextAssoc(pos);
        const IPPortMapItem& item = a->value;
        if (a->key < 0 || a->key >= kIPProtocolCount) continue;
        if (!item.MatchesPort(port1) && !item.MatchesPort(port2)) continue;
        if (item.m_Priority > best || (found && item.m_Priority == best && a->key < result)) {
            found = true;
            best = item.m_Priority;
            result = a->key;
        }
    }
    if (bestPriority) *bestPriority = best;
    return result;
}

void IPPortMap::RebuildAutoProtocols()
{
    m_AutoProtocols.RemoveAll();
    POSITION pos = GetStartPosition();
    while (pos) {
        const CAssoc* a = PGetNextAssoc(pos);
        const IPPortMapItem& item = a->value;
        if (!IPPortMapItem::AllowsAuto(item.proto) || !item.m_Enabled) continue;
        for (const IPPortRange& r : item.m_Ports) {
            if (r.m_min == -1) break;
            if (r.m_min == 0) {
                m_AutoProtocols.Add(a->key);
                break;
            }
        }
    }
}

void IPPortMap::Clear()
{
    RemoveAll();
    m_AutoProtocols.RemoveAll();
}

CArrayEx<int32_t> IPPortMap::SortedProtocols() const
{
    CArrayEx<int32_t> keys;
    POSITION pos = GetStartPosition();
    while (pos)
        keys.Add(PGetNextAssoc(pos)->key);
    std::sort(keys.GetData(), keys.GetData() + keys.GetSize());
    return keys;
}

// ---- The set ----

bool IPPortMapSet::SameItems(const IPPortMapSet& other) const
{
    for (int t = 0; t < kIPPortMapCount; ++t) {
        if (m_Maps[t].GetCount() != other.m_Maps[t].GetCount()) return false;
        POSITION pos = m_Maps[t].GetStartPosition();
        while (pos) {
            const auto* a = m_Maps[t].PGetNextAssoc(pos);
            IPPortMapItem item;
            if (!other.m_Maps[t].Lookup(a->key, item) || !(item == a->value)) return false;
        }
    }
    return true;
}

void ZuMergePortMaps(IPPortMapSet& set, const IPPortMapSet& source)
{
    for (int t = 0; t < kIPPortMapCount; ++t) {
        POSITION pos = source[t].GetStartPosition();
        while (pos) {
            const auto* a = source[t].PGetNextAssoc(pos);
            set[t].SetItem(a->key, a->value, true);
        }
    }
}

bool ZuLookupPortItem(const IPPortMapSet& set, int transport, int32_t protocol, IPPortMapItem& item)
{
    if (transport < 0 || transport >= kIPPortMapCount) return false;
    return set[transport].Lookup(protocol, item);
}

void ZuSetPortItem(IPPortMapSet& set, int transport, int32_t protocol, const IPPortMapItem& item)
{
    if (transport < 0 || transport >= kIPPortMapCount) return;
    set[transport].SetItem(protocol, item, true);
}

const IPPortMapItem* ZuFindPortConflict(const IPPortMapSet& set, int transport, const IPPortMapItem& item,
                                        int* foundTransport)
{
    if (transport < 0 || transport >= kIPPortMapCount) return nullptr;
    auto search = [&](int t, bool sameProtocolCounts) -> const IPPortMapItem* {
        POSITION pos = set[t].GetStartPosition();
        while (pos) {
            const auto* a = set[t].PGetNextAssoc(pos);
            if (!sameProtocolCounts && a->key == item.proto) continue;
            if (Conflicts(a->value, item)) {
                if (foundTransport) *foundTransport = t;
                return &a->value;
            }
        }
        return nullptr;
    };
    if (const IPPortMapItem* hit = search(transport, false)) return hit;
    if (transport == IPT_TCP) return search(IPT_TLS, true);
    if (transport == IPT_TLS) return search(IPT_TCP, true);
    return nullptr;
}

int32_t ZuFindIPProtocol(const IPPortMapSet& set, int& transport, int32_t port1, int32_t port2)
{
    int32_t best = INT_MIN;
    int32_t result = IPP_NONE;
    const int t = transport;
    if (t >= IPT_UDP && t <= IPT_TLS) {
        int32_t priority = INT_MIN;
        const int32_t p = set[t].FindProtocol(port1, port2, &priority);
        if (p != IPP_NONE && priority > best) {
            best = priority;
            result = p;
        }
        if (t == IPT_TCP) {
            const int32_t q = set[IPT_TLS].FindProtocol(port1, port2, &priority);
            if (q != IPP_NONE && priority > best) {
                best = priority;
                result = q;
                transport = IPT_TLS;
            }
        }
    }
    return result == IPP_NONE ? IPP_ALL_PACKETS : result;
}

const CArrayEx<int>& ZuGetAutoProtocols(const IPPortMapSet& set, int transport)
{
    return set[transport].m_AutoProtocols;
}

IPPortMap& ZuGetPortMap(IPPortMapSet& set, int transport)
{
    return set[transport];
}

const char* ZuGetTransportName(int transport)
{
    switch (transport) {
    case IPT_UDP: return "UDP";
    case IPT_TCP: return "TCP";
    case IPT_SCTP: return "SCTP";
    case IPT_TLS: return "TLS";
    case IPT_ANY: return "Any";
    default: return "";
    }
}

int ZuIPTransportFromIPProto(int ipProtocol)
{
    switch (ipProtocol) {
    case 17: return IPT_UDP;
    case 6: return IPT_TCP;
    case 132: return IPT_SCTP;
    default: return IPT_NONE;
    }
}
