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
    m_Index = other.m_Index;
    m_IndexValid = other.m_IndexValid;
    return *this;
}

void IPPortMap::SetItem(int32_t protocol, const IPPortMapItem& item, bool rebuild)
{
    (*this)[protocol] = item;
    if (rebuild) RebuildAutoProtocols();
}

int32_t IPPortMap::FindProtocolByItems(int32_t port1, int32_t port2, int32_t* bestPriority) const
{
    // The answer of walking protocols 0 to 108 in ascending order and taking a strictly higher
    // priority: the highest priority wins, among equal ones the lowest protocol.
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

int32_t IPPortMap::FindProtocol(int32_t port1, int32_t port2, int32_t* bestPriority) const
{
    if (!m_IndexValid) return FindProtocolByItems(port1, port2, bestPriority);
    const CWinner a = Winner(port1);
    const CWinner b = Winner(port2);
    CWinner w = a;
    if (b.proto >= 0 && (w.proto < 0 || b.priority > w.priority || (b.priority == w.priority && b.proto < w.proto)))
        w = b;
    if (bestPriority) *bestPriority = w.proto < 0 ? INT_MIN : w.priority;
    return w.proto < 0 ? IPP_NONE : w.proto;
}

IPPortMap::CWinner IPPortMap::Winner(int32_t port) const
{
    if (port == 0) return CWinner();
    const auto& starts = m_Index.m_Starts;
    const auto it = std::upper_bound(starts.begin(), starts.end(), static_cast<int64_t>(port));
    if (it == starts.begin()) return CWinner();
    const size_t i = static_cast<size_t>(it - starts.begin()) - 1;
    if (i >= m_Index.m_Odd.size()) return CWinner();
    return (port & 1) ? m_Index.m_Odd[i] : m_Index.m_Even[i];
}

void IPPortMap::RebuildIndex()
{
    m_Index = CLookupIndex();
    struct Span
    {
        int64_t lo, hi;
        int32_t proto, priority;
        bool odd, even;
    };
    std::vector<Span> spans;
    std::vector<int64_t> points;
    POSITION pos = GetStartPosition();
    while (pos) {
        const CAssoc* a = PGetNextAssoc(pos);
        const IPPortMapItem& item = a->value;
        if (!item.m_Enabled || a->key < 0 || a->key >= kIPProtocolCount || item.m_Priority == INT_MIN) continue;
        for (const IPPortRange& r : item.m_Ports) {
            if (r.m_min == 0) continue;
            const int64_t lo = r.m_min, hi = High(r);
            if (hi < lo || hi < 1) continue;
            spans.push_back({lo, hi, a->key, item.m_Priority, item.m_Odd, item.m_Even});
            points.push_back(lo);
            points.push_back(hi + 1);
        }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto better = [](const CWinner& w, int32_t proto, int32_t priority) {
        return w.proto < 0 || priority > w.priority || (priority == w.priority && proto < w.proto);
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const int64_t start = points[i];
        CWinner odd, even;
        for (const Span& s : spans) {
            if (s.lo > start || s.hi < start) continue;
            if (!s.even && better(odd, s.proto, s.priority)) odd = {s.proto, s.priority};
            if (!s.odd && better(even, s.proto, s.priority)) even = {s.proto, s.priority};
        }
        m_Index.m_Starts.push_back(start);
        m_Index.m_Odd.push_back(odd);
        m_Index.m_Even.push_back(even);
    }
    // The ports after the last range belong to nobody.
    if (!points.empty()) {
        m_Index.m_Starts.push_back(points.back());
        m_Index.m_Odd.push_back(CWinner());
        m_Index.m_Even.push_back(CWinner());
    }
    m_IndexValid = true;
}

void IPPortMap::RebuildAutoProtocols()
{
    RebuildIndex();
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
    RebuildIndex();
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
