// The Port mapping page's rules without a window: the rows of a set, their order by each column,
// typed port lists checked against the other items, and check boxes that enable items.
#include "ui/decoding_settings/model/PortMapPageRules.h"

#include "decoding_settings/decoding_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

IPPortMapSet Defaults()
{
    IPPortMapSet set;
    ZuResetPortMaps(set, true);
    return set;
}

const CPortMapRow* FindRow(const std::vector<CPortMapRow>& rows, int32_t protocol, int transport)
{
    for (const CPortMapRow& r : rows)
        if (r.data == ZuPortMapRowData(protocol, transport)) return &r;
    return nullptr;
}

CString Ports(const IPPortMapSet& set, int32_t protocol, int transport)
{
    IPPortMapItem item;
    if (!ZuLookupPortItem(set, transport, protocol, item)) return "<missing>";
    return IPPortMapItem::FormatPorts(item);
}

void Put(IPPortMapSet& set, int transport, int32_t protocol, const char* ports, int32_t priority = 0)
{
    IPPortMapItem item;
    item.proto = protocol;
    CString error;
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, ports, error)) << error.GetString();
    item.m_Priority = priority;
    ZuSetPortItem(set, transport, protocol, item);
}

// Every protocol decodable while a test runs.
class AllDecodable
{
public:
    AllDecodable()
    {
        ZuSetDecodableIPProtocolHook([](int32_t) { return true; });
    }
    ~AllDecodable() { ZuSetDecodableIPProtocolHook(nullptr); }
};

TEST(PortMapPageRules, RowDataHoldsProtocolAndTransport)
{
    const uint32_t d = ZuPortMapRowData(IPP_LLMNR, IPT_TLS);
    EXPECT_EQ(d, 107u | (3u << 16));
    EXPECT_EQ(ZuPortMapRowProtocol(d), IPP_LLMNR);
    EXPECT_EQ(ZuPortMapRowTransport(d), IPT_TLS);
    EXPECT_EQ(ZuPortMapColumnTitle(kZuPortMapColCheck), CString(" "));
    EXPECT_EQ(ZuPortMapColumnTitle(kZuPortMapColProtocol), CString("Protocol"));
    EXPECT_EQ(ZuPortMapColumnTitle(kZuPortMapColTransport), CString("Transport"));
    EXPECT_EQ(ZuPortMapColumnTitle(kZuPortMapColPorts), CString("Port(s)"));
}

TEST(PortMapPageRules, RowsOfTheDefaultSet)
{
    const IPPortMapSet set = Defaults();
    const std::vector<CPortMapRow> rows = ZuPortMapRows(set);
    // The decodable defaults: DNS, mDNS, StatefulDNS, LLMNR and NTP; "All Packets" lives on Any
    // and is never a row.
    for (const CPortMapRow& r : rows) {
        EXPECT_NE(ZuPortMapRowProtocol(r.data), IPP_ALL_PACKETS);
        EXPECT_NE(ZuPortMapRowTransport(r.data), IPT_ANY);
        EXPECT_TRUE(ZuIsDecodableIPProtocol(ZuPortMapRowProtocol(r.data)));
    }
    const CPortMapRow* dns = FindRow(rows, IPP_DNS, IPT_UDP);
    ASSERT_NE(dns, nullptr);
    EXPECT_EQ(dns->protocol, CString("DNS"));
    EXPECT_EQ(dns->transport, CString("UDP"));
    EXPECT_EQ(dns->ports, CString("53"));
    EXPECT_TRUE(dns->checked);
    ASSERT_NE(FindRow(rows, IPP_NTP, IPT_UDP), nullptr);
    EXPECT_EQ(FindRow(rows, IPP_NTP, IPT_UDP)->ports, CString("123"));
    // Filling order: the UDP map's rows before TCP's, ascending protocols inside a map.
    for (size_t i = 1; i < rows.size(); ++i) {
        const int ta = ZuPortMapRowTransport(rows[i - 1].data), tb = ZuPortMapRowTransport(rows[i].data);
        EXPECT_TRUE(ta < tb ||
                    (ta == tb && ZuPortMapRowProtocol(rows[i - 1].data) < ZuPortMapRowProtocol(rows[i].data)));
    }
}

TEST(PortMapPageRules, ProtocolsThatCannotBeDecodedAreNoRows)
{
    IPPortMapSet set = Defaults();
    Put(set, IPT_UDP, IPP_SIP, "5060");
    EXPECT_EQ(FindRow(ZuPortMapRows(set), IPP_SIP, IPT_UDP), nullptr);
    AllDecodable all;
    EXPECT_NE(FindRow(ZuPortMapRows(set), IPP_SIP, IPT_UDP), nullptr);
}

TEST(PortMapPageRules, EveryProtocolOnEveryTransport)
{
    AllDecodable all;
    IPPortMapSet set;
    for (int t = 0; t < kIPPortMapCount; ++t)
        for (int32_t p = 0; p < kIPProtocolCount; ++p)
            Put(set, t, p, "");
    EXPECT_EQ(ZuPortMapRows(set).size(), size_t(4 * kIPProtocolCount)); // Any is not shown
}

TEST(PortMapPageRules, TypedPortLists)
{
    struct Case
    {
        const char* text; // null: cancelled
        bool stored;
        const char* message;
        const char* cell;
    } cases[] = {
        {"53, 5300", true, "", "53, 5300"},
        {"5300-5310 ; 53", true, "", "5300-5310, 53"},
        {"123", false, "DNS and NTP conflict in UDP ports", ""},
        {"100-200", false, "DNS and NTP conflict in UDP ports", ""},
        {"53, 5353", false, "DNS and MDNS conflict in UDP ports", ""},
        {"abc", false, "Invalid value for ports.", ""},
        {"70000", false, "Port value must be less or equal to 65535", ""},
        {"Auto", false, "Automatic port detection isn't allowed for this protocol.", ""},
        {nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        IPPortMapSet set = Defaults();
        const IPPortMapSet before = set;
        const std::optional<CString> text = c.text ? std::optional<CString>(c.text) : std::nullopt;
        const CPortEditOutcome out = ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_UDP), text);
        const char* label = c.text ? c.text : "(cancelled)";
        EXPECT_EQ(out.stored, c.stored) << label;
        EXPECT_STREQ(out.message.GetString(), c.message) << label;
        if (c.stored) {
            EXPECT_STREQ(out.cellText.GetString(), c.cell) << label;
            EXPECT_EQ(Ports(set, IPP_DNS, IPT_UDP), CString(c.cell)) << label;
        } else {
            EXPECT_TRUE(set.SameItems(before)) << label;
        }
    }
}

TEST(PortMapPageRules, StoredPortsSteerTheLookUp)
{
    IPPortMapSet set = Defaults();
    int transport = IPT_UDP;
    EXPECT_NE(ZuFindIPProtocol(set, transport, 40000, 5300), IPP_DNS);
    ASSERT_TRUE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_UDP), CString("53, 5300")).stored);
    transport = IPT_UDP;
    EXPECT_EQ(ZuFindIPProtocol(set, transport, 40000, 5300), IPP_DNS);
    transport = IPT_TCP;
    EXPECT_NE(ZuFindIPProtocol(set, transport, 40000, 5300), IPP_DNS); // only the UDP row changed
}

TEST(PortMapPageRules, ConflictsFollowPriorityOddEvenAndTheTLSMap)
{
    {
        // Another priority: no conflict.
        IPPortMapSet set = Defaults();
        IPPortMapItem ntp;
        ASSERT_TRUE(ZuLookupPortItem(set, IPT_UDP, IPP_NTP, ntp));
        ntp.m_Priority = 2;
        ZuSetPortItem(set, IPT_UDP, IPP_NTP, ntp);
        EXPECT_TRUE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_UDP), CString("123")).stored);
    }
    {
        // The TCP row is checked against the TLS map too.
        IPPortMapSet set = Defaults();
        Put(set, IPT_TLS, IPP_DNS, "8853");
        const CPortEditOutcome out = ZuApplyPortEdit(set, ZuPortMapRowData(IPP_LLMNR, IPT_TCP), CString("8853"));
        EXPECT_FALSE(out.stored);
        EXPECT_EQ(out.message, CString("LLMNR and DNS conflict in TCP ports"));
        // A UDP row is not.
        EXPECT_TRUE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_LLMNR, IPT_UDP), CString("8853")).stored);
    }
    {
        // A disabled item holds no ports.
        IPPortMapSet set = Defaults();
        ASSERT_TRUE(ZuStorePortRowCheck(set, ZuPortMapRowData(IPP_NTP, IPT_UDP), false));
        EXPECT_TRUE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_UDP), CString("123")).stored);
    }
}

TEST(PortMapPageRules, EmptyTextDisablesAndTheCheckBoxRestoresTheRanges)
{
    IPPortMapSet set = Defaults();
    const uint32_t dns = ZuPortMapRowData(IPP_DNS, IPT_UDP);
    const CPortEditOutcome out = ZuApplyPortEdit(set, dns, CString(""));
    ASSERT_TRUE(out.stored);
    EXPECT_EQ(out.cellText, CString(""));
    IPPortMapItem item;
    ASSERT_TRUE(ZuLookupPortItem(set, IPT_UDP, IPP_DNS, item));
    EXPECT_FALSE(item.m_Enabled);
    CString cell;
    ASSERT_TRUE(ZuStorePortRowCheck(set, dns, false, &cell));
    CString message;
    EXPECT_TRUE(ZuMayCheckPortRow(set, dns, message));
    ASSERT_TRUE(ZuStorePortRowCheck(set, dns, true, &cell));
    EXPECT_EQ(cell, CString("53")); // the former ranges
    EXPECT_EQ(Ports(set, IPP_DNS, IPT_UDP), CString("53"));
}

TEST(PortMapPageRules, RefusedCheck)
{
    IPPortMapSet set = Defaults();
    const uint32_t ntp = ZuPortMapRowData(IPP_NTP, IPT_UDP);
    ASSERT_TRUE(ZuStorePortRowCheck(set, ntp, false));
    ASSERT_TRUE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_UDP), CString("123")).stored);
    CString message;
    EXPECT_FALSE(ZuMayCheckPortRow(set, ntp, message));
    EXPECT_EQ(message, CString("NTP and DNS conflict in UDP ports"));
    IPPortMapItem item;
    ASSERT_TRUE(ZuLookupPortItem(set, IPT_UDP, IPP_NTP, item));
    EXPECT_FALSE(item.m_Enabled);
    // A row whose item is gone: nothing to refuse and nothing stored.
    EXPECT_TRUE(ZuMayCheckPortRow(set, ZuPortMapRowData(IPP_DNS, IPT_SCTP), message));
    EXPECT_FALSE(ZuStorePortRowCheck(set, ZuPortMapRowData(IPP_DNS, IPT_SCTP), true));
    EXPECT_FALSE(ZuApplyPortEdit(set, ZuPortMapRowData(IPP_DNS, IPT_SCTP), CString("99")).stored);
}

std::vector<CString> Order(const IPPortMapSet& set, int column)
{
    std::vector<CPortMapRow> rows = ZuPortMapRows(set);
    ZuSortPortMapRows(set, rows, column);
    std::vector<CString> out;
    for (const CPortMapRow& r : rows)
        out.push_back(r.protocol + "/" + r.transport);
    return out;
}

int32_t ProtocolNamed(const char* name)
{
    for (int32_t p = 0; p < kIPProtocolCount; ++p)
        if (ZuGetIPProtocolName(p) == name) return p;
    ADD_FAILURE() << name;
    return 0;
}

TEST(PortMapPageRules, SortingByEachColumn)
{
    AllDecodable all;
    IPPortMapSet set;
    Put(set, IPT_UDP, IPP_DNS, "53");
    Put(set, IPT_TCP, IPP_DNS, "");
    Put(set, IPT_UDP, IPP_IUUP, "Auto");
    Put(set, IPT_UDP, IPP_NTP, "123");
    Put(set, IPT_TCP, ProtocolNamed("iSCSI"), "3260");
    Put(set, IPT_TLS, IPP_MDNS, "5353");
    Put(set, IPT_SCTP, IPP_SIP, "5060");
    // Protocol names without regard to case ("iSCSI" before "IuUP"), then transports.
    EXPECT_EQ(Order(set, kZuPortMapColProtocol),
              (std::vector<CString>{"DNS/TCP", "DNS/UDP", "iSCSI/TCP", "IuUP/UDP", "MDNS/TLS", "NTP/UDP", "SIP/SCTP"}));
    EXPECT_EQ(Order(set, kZuPortMapColTransport),
              (std::vector<CString>{"SIP/SCTP", "DNS/TCP", "iSCSI/TCP", "MDNS/TLS", "DNS/UDP", "IuUP/UDP", "NTP/UDP"}));
    // Empty port lists first, "Auto" last.
    EXPECT_EQ(Order(set, kZuPortMapColPorts),
              (std::vector<CString>{"DNS/TCP", "DNS/UDP", "NTP/UDP", "iSCSI/TCP", "SIP/SCTP", "MDNS/TLS", "IuUP/UDP"}));
    // Checked rows first, otherwise in filling order.
    EXPECT_EQ(Order(set, kZuPortMapColCheck),
              (std::vector<CString>{"DNS/UDP", "IuUP/UDP", "NTP/UDP", "iSCSI/TCP", "SIP/SCTP", "MDNS/TLS", "DNS/TCP"}));
    // A row whose item is missing is smaller.
    const uint32_t gone = ZuPortMapRowData(IPP_LLMNR, IPT_UDP);
    const uint32_t dns = ZuPortMapRowData(IPP_DNS, IPT_UDP);
    for (int column = 0; column < kZuPortMapColumnCount; ++column) {
        EXPECT_LT(ZuComparePortMapRows(set, gone, dns, column), 0) << column;
        EXPECT_GT(ZuComparePortMapRows(set, dns, gone, column), 0) << column;
        EXPECT_EQ(ZuComparePortMapRows(set, gone, gone, column), 0) << column;
    }
}

} // namespace
