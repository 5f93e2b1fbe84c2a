// The "Port Mapping" block of the settings file: writing, loading over the defaults, conflict
// resolution, the error texts with their lines, and the round trip of every kind of item.
#include "decoding_settings/decoding_settings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PortMappingTest : public TempFolderTest
{
protected:
    // Writes the set's block into a new-style file (format version line, no reference file).
    std::string Store(IPPortMapSet set)
    {
        CZuBlockTextFile f;
        f.Open(P("pm.conf").c_str(), CZuBlockTextFile::modeWrite | CZuBlockTextFile::modeNoReferenceFile);
        ZuSerializePortMapping(f, set);
        f.Close();
        return Read("pm.conf");
    }
    // Loads a block from the text after the version line; answers the error text ("" on success).
    std::string Load(const std::string& block, IPPortMapSet& set, UINT flags = 0)
    {
        Write("in.conf", "format_version: 82\n" + block);
        try {
            CZuBlockTextFile f;
            f.Open(P("in.conf").c_str(), flags);
            ZuSerializePortMapping(f, set);
        } catch (const CZuBlockTextException& e) {
            std::string text = e.GetErrorMessage().GetString();
            const std::string prefix = "Error in:  " + P("in.conf") + "\n";
            if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
            return text;
        }
        return "";
    }
    static std::string Ports(const IPPortMapSet& set, int t, int32_t p)
    {
        IPPortMapItem item;
        if (!ZuLookupPortItem(set, t, p, item)) return "none";
        std::string s = IPPortMapItem::FormatPorts(item).GetString();
        if (!item.m_Enabled) s += " (off)";
        if (item.m_Priority) s += " P" + std::to_string(item.m_Priority);
        return s;
    }
};

} // namespace

TEST_F(PortMappingTest, WritesTheDefaultsSorted)
{
    EXPECT_EQ("format_version: 82\n"
              "\n"
              "port_mapping:\n"
              "  dns/tcp: 53\n"
              "  dns/udp: 53\n"
              "  llmnr/tcp: 5355\n"
              "  llmnr/udp: 5355\n"
              "  mdns/udp: 5353\n"
              "  ntp/udp: 123\n"
              "  statefuldns/tcp: 853\n",
              Store(ZuGetDefaultPortMaps()));
}

TEST_F(PortMappingTest, LoadsLinesOverTheDefaults)
{
    struct Case
    {
        std::string block;
        int transport;
        int32_t proto;
        std::string ports;
    } cases[] = {
        {"port_mapping:\n  ntp/udp: 124\n", IPT_UDP, IPP_NTP, "124"},
        {"port_mapping:\n  ntp/udp: 124\n", IPT_UDP, IPP_DNS, "53"},
        {"port_mapping:\n", IPT_TCP, IPP_STATEFUL_DNS, "853"},
        {"port_mapping:\n  sip/udp: 5060\n", IPT_UDP, IPP_SIP, "none"},
        {"port_mapping:\n  dns/udp: 5353\n", IPT_UDP, IPP_MDNS, " (off)"},
        {"port_mapping:\n  dns/udp: 5353\n", IPT_UDP, IPP_DNS, "5353"},
        {"port_mapping:\n  dns/udp:\n", IPT_UDP, IPP_DNS, " (off)"},
        {"port_mapping:\n  dns/udp: 53 Priority=7\n", IPT_UDP, IPP_DNS, "53 P7"},
        {"port_mapping:\n  dns/udp: 53 Priority=x\n", IPT_UDP, IPP_DNS, "53"},
        {"port_mapping:\n  dns/udp: 1\n  dns/udp: 2\n", IPT_UDP, IPP_DNS, "2"},
        {"port_mapping:\n  dns/udp: 5300, 6000-6010 # the lab's servers\n", IPT_UDP, IPP_DNS, "5300, 6000-6010"},
        {"port_mapping:\n  mdns/udp: 5000-6000 odd\n", IPT_UDP, IPP_MDNS, "5000-6000 odd"},
        // A disabled item with a priority, as the writer writes it.
        {"port_mapping:\n  dns/udp:  Priority=3\n", IPT_UDP, IPP_DNS, " (off) P3"},
    };
    for (const Case& c : cases) {
        IPPortMapSet set;
        ASSERT_EQ("", Load(c.block, set)) << c.block;
        EXPECT_EQ(c.ports, Ports(set, c.transport, c.proto)) << c.block;
        EXPECT_EQ("1-65535", Ports(set, IPT_ANY, IPP_ALL_PACKETS)) << c.block;
    }
}

TEST_F(PortMappingTest, ErrorTexts)
{
    struct Case
    {
        std::string block;
        std::string error;
    } cases[] = {
        {"port_mapping:\n  foo/udp: 1\n", "Block: port_mapping\nLine 3:  foo/udp: 1\nInvalid Protocol: foo"},
        {"port_mapping:\n  dns/any: 53\n", "Block: port_mapping\nLine 3:  dns/any: 53\nInvalid Transport: any"},
        {"port_mapping:\n  dns/udp\n",
         "Block: port_mapping\nLine 3:  dns/udp\nExpected line as: protocol/transport: port(s) [Priority=]"},
        {"port_mapping:\n  dns/udp: 1: 2: 3\n",
         "Block: port_mapping\nLine 3:  dns/udp: 1: 2: 3\nExpected line as: protocol/transport: port(s) [Priority=]"},
        {"port_mapping:\n  dns: 53\n",
         "Block: port_mapping\nLine 3:  dns: 53\nExpected line as: protocol/transport: port(s)"},
        {"port_mapping:\n  ntp/udp: 70000\n",
         "Block: port_mapping\nLine 3:  ntp/udp: 70000\nCan't set port(s) \"70000\" "
         "for ntp/udp.\nPort value must be less or equal to 65535"},
        {"port_mapping:\n  DNS/udp: 53\n", "Block: port_mapping\nLine 3:  DNS/udp: 53\nInvalid Protocol: DNS"},
        {"port_mapping:\n    dns/udp: 53\n",
         "Block: port_mapping\nLine 3:  dns/udp: 53\nUnexpectedly many spaces at the beginning of the line."},
        {"ports:\n", "Block: \nLine 2:  ports:\nExpected: \"port_mapping:\""},
    };
    for (const Case& c : cases) {
        IPPortMapSet set = ZuGetDefaultPortMaps();
        ZuSetPortItem(set, IPT_UDP, IPP_DNS, IPPortMapItem());
        const IPPortMapSet before = set;
        EXPECT_EQ(c.error, Load(c.block, set)) << c.block;
        EXPECT_TRUE(set.SameItems(before)) << "the set is left unchanged: " << c.block;
    }
    // Two loaded items that conflict: the conflict text without line context.
    IPPortMapSet set;
    const std::string error = Load("port_mapping:\n  dns/udp: 5353\n  mdns/udp: 5353\n", set);
    EXPECT_TRUE(error == "DNS and MDNS conflict in UDP ports" || error == "MDNS and DNS conflict in UDP ports")
        << error;
}

TEST_F(PortMappingTest, AliasesAndObsoleteNames)
{
    // The aliases lead to protocols without default items here: accepted and ignored.
    IPPortMapSet set;
    EXPECT_EQ("", Load("port_mapping:\n  q.931+h.225/tcp: 1720\n  h.248.1_(text)/udp: 2944\n"
                       "  h.248.1_(asn.1)/udp: 2945\n  tcpdns/tcp: 53\n  netbios_name_service/udp: 137\n",
                       set));
    EXPECT_TRUE(set.SameItems(ZuGetDefaultPortMaps()));
}

TEST_F(PortMappingTest, EveryOptionalBlockLoadsOverTheCurrentSet)
{
    IPPortMapSet set = ZuGetDefaultPortMaps();
    ZuSetPortItem(set, IPT_UDP, IPP_NTP, [] {
        IPPortMapItem i;
        i.proto = IPP_NTP;
        CString e;
        IPPortMapItem::ParsePorts(i, "1123", e);
        return i;
    }());
    ASSERT_EQ("", Load("port_mapping:\n  dns/udp: 5300\n", set, CZuBlockTextFile::modeAllBlocksOptional));
    EXPECT_EQ("1123", Ports(set, IPT_UDP, IPP_NTP));
    EXPECT_EQ("5300", Ports(set, IPT_UDP, IPP_DNS));
    // An absent block leaves the set as it is.
    IPPortMapSet untouched;
    EXPECT_EQ("", Load("protocols:\n", untouched, CZuBlockTextFile::modeAllBlocksOptional));
    EXPECT_EQ(0, untouched[IPT_UDP].GetCount());
}

TEST_F(PortMappingTest, RoundTripOfEveryKindOfItem)
{
    IPPortMapSet set = ZuGetDefaultPortMaps();
    auto put = [&](int t, int32_t p, const char* ports, int32_t priority, bool enabled) {
        IPPortMapItem item;
        ASSERT_TRUE(ZuLookupPortItem(set, t, p, item));
        CString error;
        ASSERT_TRUE(IPPortMapItem::ParsePorts(item, ports, error)) << error.GetString();
        item.m_Priority = priority;
        item.m_Enabled = enabled;
        ZuSetPortItem(set, t, p, item);
    };
    put(IPT_UDP, IPP_DNS, "5300, 6000-6010", 0, true);
    put(IPT_TCP, IPP_DNS, "53", 4, true);
    put(IPT_UDP, IPP_NTP, "7000-7100 even", -2, true);
    put(IPT_UDP, IPP_MDNS, "5353", 9, false);
    put(IPT_UDP, IPP_LLMNR, "5355", 0, false);
    const std::string text = Store(set);
    EXPECT_NE(std::string::npos, text.find("  mdns/udp:  Priority=9\n"));
    IPPortMapSet back;
    ASSERT_EQ("", Load(text.substr(text.find("port_mapping:")), back));
    // Disabled items come back disabled with their default ranges (the file holds none).
    for (int t = 0; t < kIPPortMapCount; ++t)
        for (int32_t p = 0; p < kIPProtocolCount; ++p) {
            IPPortMapItem a, b;
            const bool inA = ZuLookupPortItem(set, t, p, a);
            ASSERT_EQ(inA, ZuLookupPortItem(back, t, p, b)) << t << "/" << p;
            if (!inA) continue;
            EXPECT_EQ(a.m_Enabled, b.m_Enabled) << p;
            EXPECT_EQ(a.m_Priority, b.m_Priority) << p;
            EXPECT_EQ(a.m_Odd, b.m_Odd) << p;
            EXPECT_EQ(a.m_Even, b.m_Even) << p;
            if (a.m_Enabled) {
                EXPECT_EQ(IPPortMapItem::FormatPorts(a), IPPortMapItem::FormatPorts(b)) << p;
            }
        }
    EXPECT_EQ(text, Store(back));
}
