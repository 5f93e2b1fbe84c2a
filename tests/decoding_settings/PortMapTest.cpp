// The port map: item matching, conflicts, the look-up of captured packets with the TLS map and
// priorities, automatic protocols, and the default table and sets.
#include "decoding_settings/decoding_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

IPPortMapItem Item(int32_t proto, const char* ports, int32_t priority = 0, bool enabled = true)
{
    IPPortMapItem item;
    item.proto = proto;
    CString error;
    EXPECT_TRUE(IPPortMapItem::ParsePorts(item, ports, error)) << ports << ": " << error.GetString();
    item.m_Priority = priority;
    if (!enabled) item.m_Enabled = false;
    return item;
}

struct Put
{
    int transport;
    int32_t proto;
    const char* ports;
    int32_t priority;
};

IPPortMapSet MakeSet(const std::vector<Put>& items)
{
    IPPortMapSet set;
    for (const Put& p : items)
        ZuSetPortItem(set, p.transport, p.proto, Item(p.proto, p.ports, p.priority));
    return set;
}

} // namespace

TEST(PortMapTest, ItemMatchesPorts)
{
    struct Case
    {
        const char* ports;
        int32_t port;
        bool match;
    } cases[] = {
        {"7", 7, true},
        {"7", 8, false},
        {"7", 0, false},
        {"5000-6000", 5000, true},
        {"5000-6000", 6000, true},
        {"5000-6000", 6001, false},
        {"5000-6000 odd", 5001, true},
        {"5000-6000 odd", 5002, false},
        {"5000-6000 even", 5002, true},
        {"5000-6000 even", 4002, false},
        {"1, 3, 5-7", 6, true},
        {"1, 3, 5-7", 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, Item(IPP_DNS, c.ports).MatchesPort(c.port)) << c.ports << " / " << c.port;
    IPPortMapItem rtp = Item(IPP_RTP, "Auto");
    EXPECT_FALSE(rtp.MatchesPort(0));
    EXPECT_FALSE(rtp.MatchesPort(1));
    IPPortMapItem off = Item(IPP_DNS, "53", 0, false);
    EXPECT_FALSE(off.MatchesPort(53));
}

TEST(PortMapTest, LookupOfCapturedPackets)
{
    struct Case
    {
        std::vector<Put> items;
        int transport;
        int32_t port1, port2;
        int32_t protocol;
        int transportAfter;
    } cases[] = {
        {{}, IPT_UDP, 53, 1000, IPP_ALL_PACKETS, IPT_UDP},
        {{{IPT_UDP, IPP_DNS, "53", 0}}, IPT_UDP, 40000, 53, IPP_DNS, IPT_UDP},
        {{{IPT_UDP, IPP_DNS, "53", 0}}, IPT_TCP, 40000, 53, IPP_ALL_PACKETS, IPT_TCP},
        // TLS map answers for TCP and switches the transport.
        {{{IPT_TLS, IPP_DNS, "443", 0}}, IPT_TCP, 443, 5000, IPP_DNS, IPT_TLS},
        // Not for UDP.
        {{{IPT_TLS, IPP_DNS, "443", 0}}, IPT_UDP, 443, 5000, IPP_ALL_PACKETS, IPT_UDP},
        // Equal priority: the TCP answer stays.
        {{{IPT_TLS, IPP_DNS, "443", 0}, {IPT_TCP, IPP_NTP, "443", 0}}, IPT_TCP, 443, 5000, IPP_NTP, IPT_TCP},
        // A strictly higher TLS priority wins.
        {{{IPT_TLS, IPP_DNS, "443", 1}, {IPT_TCP, IPP_NTP, "443", 0}}, IPT_TCP, 443, 5000, IPP_DNS, IPT_TLS},
        // Priorities on one map; equal ones give the lowest protocol.
        {{{IPT_UDP, IPP_DNS, "5060", 0}, {IPT_UDP, IPP_NTP, "5060", 1}}, IPT_UDP, 5060, 1, IPP_NTP, IPT_UDP},
        {{{IPT_UDP, IPP_NTP, "5060", 0}, {IPT_UDP, IPP_DNS, "5060", 0}}, IPT_UDP, 5060, 1, IPP_DNS, IPT_UDP},
        // The Any map is never searched.
        {{{IPT_ANY, IPP_ALL_PACKETS, "1-65535", 5}, {IPT_UDP, IPP_DNS, "53", 0}},
         IPT_UDP,
         1,
         2,
         IPP_ALL_PACKETS,
         IPT_UDP},
        {{{IPT_UDP, IPP_DNS, "53", 0}}, IPT_ANY, 53, 53, IPP_ALL_PACKETS, IPT_ANY},
    };
    for (const Case& c : cases) {
        const IPPortMapSet set = MakeSet(c.items);
        int transport = c.transport;
        EXPECT_EQ(c.protocol, ZuFindIPProtocol(set, transport, c.port1, c.port2)) << c.port1 << "/" << c.port2;
        EXPECT_EQ(c.transportAfter, transport);
    }
    IPPortMap empty;
    int32_t best = 0;
    EXPECT_EQ(IPP_NONE, empty.FindProtocol(1, 2, &best));
    EXPECT_EQ(INT_MIN, best);
}

TEST(PortMapTest, Conflicts)
{
    struct Case
    {
        const char* stored;
        int32_t storedPriority;
        const char* added;
        int32_t addedPriority;
        bool conflict;
    } cases[] = {
        {"5060", 0, "5060", 0, true},
        {"5060", 0, "5060", 1, false},
        {"5000-6000 odd", 0, "5000-6000 even", 0, false},
        {"5000-6000 odd", 0, "5001", 0, false},
        {"5000-6000", 0, "4000-5000", 0, true},
        {"5000-6000", 0, "6001-7000", 0, false},
    };
    for (const Case& c : cases) {
        IPPortMapSet set = MakeSet({{IPT_UDP, IPP_DNS, c.stored, c.storedPriority}});
        const IPPortMapItem added = Item(IPP_NTP, c.added, c.addedPriority);
        EXPECT_EQ(c.conflict, ZuFindPortConflict(set, IPT_UDP, added) != nullptr) << c.stored << " vs " << c.added;
        // The same protocol never conflicts with itself on its own map.
        EXPECT_EQ(nullptr, ZuFindPortConflict(set, IPT_UDP, Item(IPP_DNS, c.stored, c.storedPriority)));
    }
    // "Auto" never conflicts; a disabled stored item neither.
    IPPortMapSet set = MakeSet({{IPT_UDP, IPP_RTP, "Auto", 0}});
    EXPECT_EQ(nullptr, ZuFindPortConflict(set, IPT_UDP, Item(IPP_RTCP, "Auto")));
    set[IPT_UDP].SetItem(IPP_DNS, Item(IPP_DNS, "53", 0, false));
    EXPECT_EQ(nullptr, ZuFindPortConflict(set, IPT_UDP, Item(IPP_NTP, "53")));
    // TCP and TLS see each other, where the same protocol counts too.
    IPPortMapSet tls = MakeSet({{IPT_TLS, IPP_DNS, "853", 0}});
    int found = -1;
    const IPPortMapItem* hit = ZuFindPortConflict(tls, IPT_TCP, Item(IPP_DNS, "853"), &found);
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(IPP_DNS, hit->proto);
    EXPECT_EQ(IPT_TLS, found);
    EXPECT_EQ(nullptr, ZuFindPortConflict(tls, IPT_UDP, Item(IPP_DNS, "853")));
}

TEST(PortMapTest, AutoProtocolsFollowSetItem)
{
    IPPortMapSet set;
    ZuSetPortItem(set, IPT_UDP, IPP_RTP, Item(IPP_RTP, "Auto"));
    ZuSetPortItem(set, IPT_UDP, IPP_RTCP, Item(IPP_RTCP, "5004, Auto"));
    ZuSetPortItem(set, IPT_UDP, IPP_DNS, Item(IPP_DNS, "53"));
    std::vector<int> autos;
    for (int64_t i = 0; i < ZuGetAutoProtocols(set, IPT_UDP).GetSize(); ++i)
        autos.push_back(ZuGetAutoProtocols(set, IPT_UDP)[i]);
    std::sort(autos.begin(), autos.end());
    EXPECT_EQ((std::vector<int>{IPP_RTCP, IPP_RTP}), autos);
    IPPortMapItem rtp;
    ASSERT_TRUE(ZuLookupPortItem(set, IPT_UDP, IPP_RTP, rtp));
    rtp.m_Enabled = false;
    ZuSetPortItem(set, IPT_UDP, IPP_RTP, rtp);
    ASSERT_EQ(1, ZuGetAutoProtocols(set, IPT_UDP).GetSize());
    EXPECT_EQ(IPP_RTCP, ZuGetAutoProtocols(set, IPT_UDP)[0]);
    // A copy keeps items, priorities and automatic protocols.
    IPPortMapSet copy;
    copy = set;
    EXPECT_TRUE(copy.SameItems(set));
    EXPECT_EQ(1, ZuGetAutoProtocols(copy, IPT_UDP).GetSize());
}

TEST(PortMapTest, TransportsAndNames)
{
    EXPECT_EQ(IPT_UDP, ZuIPTransportFromIPProto(17));
    EXPECT_EQ(IPT_TCP, ZuIPTransportFromIPProto(6));
    EXPECT_EQ(IPT_SCTP, ZuIPTransportFromIPProto(132));
    EXPECT_EQ(IPT_NONE, ZuIPTransportFromIPProto(1));
    EXPECT_STREQ("TLS", ZuGetTransportName(IPT_TLS));
    EXPECT_STREQ("Any", ZuGetTransportName(IPT_ANY));
    EXPECT_STREQ("", ZuGetTransportName(IPT_NONE));
    EXPECT_STREQ("", ZuGetTransportName(-1));
}

TEST(DefaultPortsTest, TableRows)
{
    const auto& table = ZuGetPortTable();
    ASSERT_EQ(109, table.GetSize());
    struct Row
    {
        int32_t p;
        const char* name;
        int lists;
    } rows[] = {{0, "SIP", 4},
                {17, "All Packets", 1},
                {26, "None (Disable)", 0},
                {32, "GRE/CDMA A8/CDMA A10 (obsolete)", 1},
                {35, "DNS", 2},
                {53, "NTP", 1},
                {79, "QUIC", 1},
                {80, "", 0},
                {85, "MDNS", 1},
                {92, "StatefulDNS", 1},
                {94, "tcpDNS (obsolete)", 2},
                {106, "FTP Data", 1},
                {107, "LLMNR", 2},
                {108, "DB-LSP-DISC", 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(CString(r.name), ZuGetIPProtocolName(r.p)) << r.p;
        EXPECT_EQ(r.lists, table[r.p].m_Transports.GetSize()) << r.p;
    }
    EXPECT_EQ(CString("80, 8080, 8081, 8088, 8443, 3128, 3132, 5985, 5986, 11371"),
              table[27].m_Transports[0].m_PortList);
    EXPECT_EQ(IPT_NONE, table[32].m_Transports[0].m_Transport);
    EXPECT_EQ(CString(""), ZuGetIPProtocolName(109));
}

TEST(DefaultPortsTest, DefaultSetHoldsTheDecodableProtocols)
{
    IPPortMapSet set;
    ZuResetPortMaps(set, true);
    struct Expect
    {
        int transport;
        int32_t proto;
        const char* ports;
    } expected[] = {{IPT_ANY, IPP_ALL_PACKETS, "1-65535"},
                    {IPT_UDP, IPP_DNS, "53"},
                    {IPT_TCP, IPP_DNS, "53"},
                    {IPT_UDP, IPP_NTP, "123"},
                    {IPT_UDP, IPP_MDNS, "5353"},
                    {IPT_TCP, IPP_STATEFUL_DNS, "853"},
                    {IPT_UDP, IPP_LLMNR, "5355"},
                    {IPT_TCP, IPP_LLMNR, "5355"}};
    int64_t count = 0;
    for (int t = 0; t < kIPPortMapCount; ++t)
        count += set[t].GetCount();
    EXPECT_EQ(8, count);
    for (const Expect& e : expected) {
        IPPortMapItem item;
        ASSERT_TRUE(ZuLookupPortItem(set, e.transport, e.proto, item)) << e.proto;
        EXPECT_TRUE(item.m_Enabled);
        EXPECT_EQ(0, item.m_Priority);
        EXPECT_EQ(CString(e.ports), IPPortMapItem::FormatPorts(item));
    }
    // Not decodable, obsolete (even 5 and 94, which are decodable) and "None" get nothing.
    for (int32_t p : {int32_t(IPP_SIP), int32_t(IPP_SIGTRAN_OBSOLETE), int32_t(IPP_TCP_DNS_OBSOLETE), int32_t(IPP_NONE),
                      int32_t(80)})
        for (int t = 0; t < kIPPortMapCount; ++t) {
            IPPortMapItem item;
            EXPECT_FALSE(ZuLookupPortItem(set, t, p, item)) << p;
        }
    // A reset drops user items.
    ZuSetPortItem(set, IPT_TCP, IPP_DNS, Item(IPP_DNS, "5353"));
    ZuSetPortItem(set, IPT_UDP, IPP_RTP, Item(IPP_RTP, "Auto"));
    ZuResetPortMaps(set, true);
    EXPECT_TRUE(set.SameItems(ZuGetDefaultPortMaps()));
    EXPECT_EQ(0, ZuGetAutoProtocols(set, IPT_UDP).GetSize());
    // The disabled form of the defaults.
    IPPortMapSet off;
    ZuResetPortMaps(off, false);
    IPPortMapItem dns;
    ASSERT_TRUE(ZuLookupPortItem(off, IPT_UDP, IPP_DNS, dns));
    EXPECT_TRUE(dns.m_Enabled) << "the parser enables a non-empty list";
}

TEST(DefaultPortsTest, DecodableHookDecidesTheDefaults)
{
    ZuSetDecodableIPProtocolHook([](int32_t p) { return p == IPP_RTP || p == 46; });
    IPPortMapSet set;
    ZuResetPortMaps(set, true);
    ZuSetDecodableIPProtocolHook(nullptr);
    IPPortMapItem rtp, ucp;
    ASSERT_TRUE(ZuLookupPortItem(set, IPT_UDP, IPP_RTP, rtp));
    EXPECT_EQ(1, ZuGetAutoProtocols(set, IPT_UDP).GetSize());
    // An empty default list: an enabled item without ranges that matches nothing.
    ASSERT_TRUE(ZuLookupPortItem(set, IPT_TCP, 46, ucp));
    EXPECT_TRUE(ucp.m_Enabled);
    EXPECT_EQ(-1, ucp.m_Ports[0].m_min);
    EXPECT_TRUE(ZuIsDecodableIPProtocol(IPP_DNS));
    EXPECT_FALSE(ZuIsDecodableIPProtocol(IPP_RTP));
}

TEST(PortMapTest, LookupIndexAgreesWithTheItems)
{
    // Random maps of odd, even, overlapping, "Auto", disabled and prioritised items: the index
    // answers every port pair as the walk over the items does.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        IPPortMap map;
        const int items = 1 + static_cast<int>(next(12));
        for (int i = 0; i < items; ++i) {
            IPPortMapItem item;
            item.proto = static_cast<int32_t>(next(kIPProtocolCount));
            item.m_Enabled = next(5) != 0;
            item.m_Priority = static_cast<int32_t>(next(3)) - 1;
            const unsigned parity = next(4);
            item.m_Odd = parity == 1;
            item.m_Even = parity == 2;
            const int ranges = 1 + static_cast<int>(next(4));
            for (int r = 0; r < ranges; ++r) {
                const int32_t lo = static_cast<int32_t>(next(200));
                item.m_Ports[r].m_min = lo;
                item.m_Ports[r].m_max = next(2) ? -1 : lo + static_cast<int32_t>(next(40));
            }
            map.SetItem(item.proto, item, true);
        }
        for (int32_t p1 = 0; p1 < 260; p1 += 1)
            for (int32_t p2 : {0, 7, 64, 65, 150, 239, 240, 70000}) {
                int32_t a = 0, b = 0;
                ASSERT_EQ(map.FindProtocolByItems(p1, p2, &a), map.FindProtocol(p1, p2, &b)) << p1 << "/" << p2;
                ASSERT_EQ(a, b);
            }
        // A change past SetItem is still seen.
        IPPortMapItem extra;
        extra.proto = 3;
        extra.m_Enabled = true;
        extra.m_Priority = 100;
        extra.m_Ports[0] = {100, 110};
        map[3] = extra;
        EXPECT_EQ(3, map.FindProtocol(105, 0));
    }
}

TEST(DefaultPortsTest, EveryRowRoundTripsThroughItsText)
{
    const auto& table = ZuGetPortTable();
    int lists = 0;
    for (int32_t p = 0; p < kIPProtocolCount; ++p)
        for (int64_t i = 0; i < table[p].m_Transports.GetSize(); ++i) {
            const CString& text = table[p].m_Transports[i].m_PortList;
            // The one row without a port transport holds "0" for a protocol without "Auto".
            if (text.IsEmpty() || table[p].m_Transports[i].m_Transport == IPT_NONE) continue;
            IPPortMapItem item;
            item.proto = p;
            CString error;
            ASSERT_TRUE(IPPortMapItem::ParsePorts(item, text, error)) << p << ": " << error.GetString();
            const CString printed = IPPortMapItem::FormatPorts(item);
            EXPECT_EQ(text == "0" ? CString("Auto") : text, printed) << p;
            IPPortMapItem again;
            again.proto = p;
            ASSERT_TRUE(IPPortMapItem::ParsePorts(again, printed, error)) << p;
            EXPECT_TRUE(again == item) << p;
            ++lists;
        }
    EXPECT_EQ(127, lists);
}
