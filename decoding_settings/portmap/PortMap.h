// The port map: which application protocol decodes a captured IP packet, from the packet's
// transport and its two port numbers. A set holds five maps, one per transport (UDP, TCP, SCTP,
// TLS and Any); each map holds per protocol one item of up to 16 port ranges with odd/even
// postfixes and a priority. The TLS map is searched beside the TCP map for TCP packets.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/Map2012.h"
#include "platform/String.h"

class CZuFieldArchive;

#include <climits>
#include <cstdint>
#include <vector>

// The transport of a map and of a default-table row.
enum IPTransport : int32_t
{
    IPT_UDP = 0,
    IPT_TCP = 1,
    IPT_SCTP = 2,
    IPT_TLS = 3,
    IPT_ANY = 4,
    IPT_NONE = 5, // no port transport (one obsolete table row); no map is kept for it
};
constexpr int kIPPortMapCount = 5;

// An index 0 to 108 into the default port table; the names of the rows this code uses.
enum IPProtocol : int32_t
{
    IPP_SIP = 0,
    IPP_SIGTRAN_OBSOLETE = 5,
    IPP_RTCP = 9,
    IPP_RTP = 10,
    IPP_ALL_PACKETS = 17,
    IPP_NONE = 26, // "None (Disable)": no protocol owns the ports
    IPP_H245 = 29,
    IPP_GRE_OBSOLETE = 32,
    IPP_DNS = 35,
    IPP_IUUP = 37,
    IPP_MSRP = 43,
    IPP_NTP = 53,
    IPP_MDNS = 85,
    IPP_STATEFUL_DNS = 92,
    IPP_TCP_DNS_OBSOLETE = 94,
    IPP_FTP_DATA = 106,
    IPP_LLMNR = 107,
};
constexpr int32_t kIPProtocolCount = 109;

// One range of ports: m_min -1 = free slot, 0 = "Auto" (learnt from signalling); m_max -1 = the
// single port m_min.
struct IPPortRange
{
    int32_t m_min = -1;
    int32_t m_max = -1;

    bool operator==(const IPPortRange&) const = default;

    // The binary form: "m_min", "m_max".
    bool SerializeFields(CZuFieldArchive& ar);
};

// What one protocol owns on one transport (a plain record, copied by value).
struct IPPortMapItem
{
    static constexpr int kRangeCount = 16;

    bool m_Enabled = false;
    bool m_Odd = false;
    bool m_Even = false;
    int32_t proto = -1;
    IPPortRange m_Ports[kRangeCount];
    int32_t m_Priority = 0;

    bool operator==(const IPPortMapItem&) const = default;

    // Enabled, the port is not 0, and a range other than "Auto" holds it (with odd/even).
    bool MatchesPort(int32_t port) const;
    // Some range above 0 of this item intersects some range above 0 of the other.
    bool Overlaps(const IPPortMapItem& other) const;
    // Whether the protocol may own port 0 ("Auto").
    static bool AllowsAuto(int32_t protocol);

    // The port-list text into the item (its proto must be set): false with the error text
    // when refused (the item must then not be stored). Never raises.
    static bool ParsePorts(IPPortMapItem& item, const char* text, CString& error);
    // The item's port list as text ("" for a disabled item).
    static CString FormatPorts(const IPPortMapItem& item);

    // The binary form, version 2 written (with odd, even and priority); version 1 read.
    bool SerializeFields(CZuFieldArchive& ar);
};

class IPPortMap : public CMapEx<int32_t, int32_t, IPPortMapItem, const IPPortMapItem&>
{
public:
    IPPortMap() = default;
    IPPortMap(const IPPortMap& other) : CMapEx() { *this = other; }
    // Empties this map, sizes its table for the other's count and copies the items and the
    // automatic protocols.
    IPPortMap& operator=(const IPPortMap& other);

    // Inserts or replaces the protocol's item; with rebuild, RebuildAutoProtocols.
    void SetItem(int32_t protocol, const IPPortMapItem& item, bool rebuild = true);
    // The protocol whose enabled item matches either port with the highest priority (among
    // equal priorities the lowest protocol); 26 and INT_MIN when none.
    int32_t FindProtocol(int32_t port1, int32_t port2, int32_t* bestPriority = nullptr) const;
    // The same answer found by walking the items (the look-up index's reference).
    int32_t FindProtocolByItems(int32_t port1, int32_t port2, int32_t* bestPriority = nullptr) const;
    // The enabled items of RTCP, RTP, H.245, IuUP, MSRP and FTP Data whose ranges start with
    // "Auto" (before the first free slot); also rebuilds the port look-up index.
    void RebuildAutoProtocols();
    // Empties the map and its automatic protocols.
    void Clear();
    // The protocols in ascending order (a deterministic walk for writers).
    CArrayEx<int32_t> SortedProtocols() const;
    // The binary form, version 1: the items in ascending protocol order.
    bool SerializeFields(CZuFieldArchive& ar);

    // Changes made past SetItem leave the derived data stale until RebuildAutoProtocols.
    IPPortMapItem& operator[](int32_t protocol)
    {
        m_IndexValid = false;
        return CMapEx::operator[](protocol);
    }
    void SetAt(int32_t protocol, const IPPortMapItem& item) { (*this)[protocol] = item; }
    bool RemoveKey(int32_t protocol)
    {
        m_IndexValid = false;
        return CMapEx::RemoveKey(protocol);
    }
    void RemoveAll()
    {
        m_IndexValid = false;
        CMapEx::RemoveAll();
    }

    CArrayEx<int> m_AutoProtocols; // derived, never stored

private:
    // The winner of each stretch of ports: m_Starts holds where each stretch begins (ascending);
    // per stretch the protocol (-1 none) and priority for odd and for even ports.
    struct CWinner
    {
        int32_t proto = -1;
        int32_t priority = INT_MIN;
    };
    struct CLookupIndex
    {
        std::vector<int64_t> m_Starts;
        std::vector<CWinner> m_Odd;
        std::vector<CWinner> m_Even;
    };
    void RebuildIndex();
    CWinner Winner(int32_t port) const;

    CLookupIndex m_Index;
    bool m_IndexValid = false;
};

// The five maps of a set, indexed by IPTransport 0 to 4.
class IPPortMapSet
{
public:
    IPPortMapSet() = default;
    IPPortMapSet(const IPPortMapSet&) = default;
    IPPortMapSet& operator=(const IPPortMapSet&) = default;

    IPPortMap& operator[](int transport) { return m_Maps[transport]; }
    const IPPortMap& operator[](int transport) const { return m_Maps[transport]; }
    // Same items (with priorities) in every map.
    bool SameItems(const IPPortMapSet& other) const;

private:
    IPPortMap m_Maps[kIPPortMapCount];
};

// Every item of every source map put (SetItem) into the same transport's map.
void ZuMergePortMaps(IPPortMapSet& set, const IPPortMapSet& source);
bool ZuLookupPortItem(const IPPortMapSet& set, int transport, int32_t protocol, IPPortMapItem& item);
void ZuSetPortItem(IPPortMapSet& set, int transport, int32_t protocol, const IPPortMapItem& item);
// The first stored item that conflicts with the given one on the transport (TCP also searches
// TLS and TLS also TCP, where the same protocol counts too), or null; foundTransport, when
// given, receives the map where it was found.
const IPPortMapItem* ZuFindPortConflict(const IPPortMapSet& set, int transport, const IPPortMapItem& item,
                                        int* foundTransport = nullptr);
// The protocol of a captured packet's ports: the transport's map and, for TCP, the TLS map
// (transport becomes TLS when it gave the answer); 17 ("All Packets") when none answers.
int32_t ZuFindIPProtocol(const IPPortMapSet& set, int& transport, int32_t port1, int32_t port2);
const CArrayEx<int>& ZuGetAutoProtocols(const IPPortMapSet& set, int transport);
IPPortMap& ZuGetPortMap(IPPortMapSet& set, int transport);

// "UDP", "TCP", "SCTP", "TLS", "Any"; "" for any other value.
const char* ZuGetTransportName(int transport);
// 17 gives UDP, 6 TCP, 132 SCTP, every other number IPT_NONE.
int ZuIPTransportFromIPProto(int ipProtocol);

// Whether packet decoding has a decoder for the protocol. The capture subsystem installs its
// answer at start-up, before the first port-map set is built; until then (and in tests) the
// decoders of this build answer: 5, 17, 35, 53, 85, 92, 94 and 107.
bool ZuIsDecodableIPProtocol(int32_t protocol);
using ZuDecodableIPProtocolFn = bool (*)(int32_t protocol);
void ZuSetDecodableIPProtocolHook(ZuDecodableIPProtocolFn fn);
