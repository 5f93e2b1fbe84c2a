// Decoding of link-layer frames built by hand: the edge cases of each link layer, the bindings that
// lead to IPv4 and IPv6 or nowhere, and frames cut short at every length.
#include "tests/ip/IPTestSupport.h"

#include <gtest/gtest.h>

using namespace iptest;

namespace {

using Strings = std::vector<std::string>;

const char* const kMacs = "001b213c4d5e 020000000001";
// An IPv4 header of 28 octets in total (ICMP echo) and an IPv6 header with an 8-octet payload.
const char* const kIPv4 = "4500001c 00010000 4001 0000 0a000001 0a000002 0800f7ff00000000";
const char* const kIPv6 = "60000000 0008 1140 fe800000000000000000000000000001 fe800000000000000000000000000002"
                          "0001000200080000";

Bytes Cat(std::initializer_list<const char*> parts)
{
    std::string all;
    for (const char* p : parts)
        all += p;
    return Hex(all.c_str());
}

class LinkDecode : public ::testing::Test
{
protected:
    CFamily f;
};

} // namespace

TEST_F(LinkDecode, EthernetPaddingBecomesTrailingStrayData)
{
    const Bytes frame = Cat({kMacs, "0800", kIPv4, "000000000000000000000000000000000000"});
    auto layers = Walk(f.ip.m_pEthernet, frame);
    EXPECT_EQ(Chain(layers), (Strings{"Ethernet II", "IPv4"}));
    const CZuDV* eth = layers[0].val.get();
    EXPECT_EQ(Octets(eth, "Data").size(), 28u);
    EXPECT_EQ(Stray(eth), Bytes(18, 0));
    EXPECT_FALSE(Has(eth, "FCS"));
    EXPECT_TRUE(layers[0].errors.empty());
}

TEST_F(LinkDecode, EthernetTypesWithoutBindingStop)
{
    for (const char* type : {"88a8", "1234", "9100"}) {
        auto layers = Walk(f.ip.m_pEthernet, Cat({kMacs, type, "8100000508004500"}));
        EXPECT_EQ(Chain(layers), (Strings{"Ethernet II"})) << type;
    }
}

TEST_F(LinkDecode, StackedVLANsAndMPLS)
{
    auto vlans = Walk(f.ip.m_pEthernet, Cat({kMacs, "8100 6064 8100 00c8 0800", kIPv4}));
    ASSERT_EQ(Chain(vlans), (Strings{"Ethernet II", "802.1Q VLAN", "802.1Q VLAN", "IPv4"}));
    EXPECT_EQ(Num(vlans[1].val.get(), "PCP"), 3);
    EXPECT_EQ(Num(vlans[1].val.get(), "VID"), 100);
    EXPECT_EQ(Num(vlans[2].val.get(), "VID"), 200);

    auto mpls = Walk(f.ip.m_pEthernet, Cat({kMacs, "8847 00010440 000111ff", kIPv4}));
    ASSERT_EQ(Chain(mpls), (Strings{"Ethernet II", "MPLS", "MPLS", "IPv4"}));
    EXPECT_EQ(Num(mpls[1].val.get(), "Label"), 16);
    EXPECT_EQ(Num(mpls[1].val.get(), "Traffic Class"), 2);
    EXPECT_EQ(Num(mpls[1].val.get(), "Bottom-of-Stack"), 0);
    EXPECT_EQ(Num(mpls[2].val.get(), "Bottom-of-Stack"), 1);
    EXPECT_FALSE(Has(mpls[2].val.get(), "PW Ethernet Control Word"));

    auto v6 = Walk(f.ip.m_pEthernet, Cat({kMacs, "8847 00013105", kIPv6}));
    EXPECT_EQ(Chain(v6), (Strings{"Ethernet II", "MPLS", "IPv6", "UDP"}));
}

TEST_F(LinkDecode, MPLSControlWord)
{
    auto layers = Walk(f.ip.m_pEthernet, Cat({kMacs, "8847 00012105 00000007", kMacs, "0800", kIPv4}));
    ASSERT_EQ(Chain(layers), (Strings{"Ethernet II", "MPLS"}));
    const CZuDV* m = layers[1].val.get();
    ASSERT_TRUE(Has(m, "PW Ethernet Control Word"));
    EXPECT_EQ(Num(m, "PW Ethernet Control Word.Sequence Number"), 7);
    EXPECT_EQ(Octets(m, "Data").size(), 14u + 28u);
}

TEST_F(LinkDecode, LLCWithAndWithoutSNAP)
{
    auto snap = Walk(f.ip.m_pEthernet, Cat({kMacs, "0024 aaaa03 000000 0800", kIPv4}));
    ASSERT_EQ(Chain(snap), (Strings{"Ethernet II", "802.3/LLC", "IPv4"}));
    EXPECT_EQ(Num(snap[1].val.get(), "SNAP.PID"), 0x0800);
    EXPECT_EQ(Num(snap[1].val.get(), "SNAP.Organization Code"), 0);

    auto stp = Walk(f.ip.m_pEthernet,
                    Cat({kMacs, "0026 424203 0000000000000000000000000000000000000000000000000000000000000000000000"}));
    ASSERT_EQ(Chain(stp), (Strings{"Ethernet II", "802.3/LLC"}));
    EXPECT_FALSE(Has(stp[1].val.get(), "SNAP"));
    EXPECT_EQ(Num(stp[1].val.get(), "DSAP"), 0x42);
    EXPECT_EQ(Octets(stp[1].val.get(), "Payload").size(), 35u);

    auto vlan = Walk(f.ip.m_pEthernet, Cat({kMacs, "0028 aaaa03 000000 8100 0005 0800", kIPv4}));
    EXPECT_EQ(Chain(vlan), (Strings{"Ethernet II", "802.3/LLC", "802.1Q VLAN", "IPv4"}));
}

TEST_F(LinkDecode, LoopbackAndEncFamilies)
{
    struct CCase
    {
        const char* family;
        const char* ip;
        Strings chain;
    };
    const CCase cases[] = {
        {"02000000", kIPv4, {"Null/Loopback", "IPv4"}},        {"00000002", kIPv4, {"Null/Loopback", "IPv4"}},
        {"1c000000", kIPv6, {"Null/Loopback", "IPv6", "UDP"}}, {"18000000", kIPv6, {"Null/Loopback", "IPv6", "UDP"}},
        {"0000001e", kIPv6, {"Null/Loopback", "IPv6", "UDP"}}, {"17000000", kIPv4, {"Null/Loopback"}},
    };
    for (const CCase& c : cases) {
        auto layers = Walk(f.ip.m_pNullLoopback, Cat({c.family, c.ip}));
        EXPECT_EQ(Chain(layers), c.chain) << c.family;
    }
    auto lo = Walk(f.ip.m_pNullLoopback, Cat({"02000000", kIPv4}));
    EXPECT_EQ(Num(lo[0].val.get(), "Family"), 0x02000000);

    auto enc = Walk(f.ip.m_pEncIP, Cat({"02000000 00001001 000c0000", kIPv4}));
    EXPECT_EQ(Chain(enc), (Strings{"Enc IP", "IPv4"}));
    EXPECT_EQ(Num(enc[0].val.get(), "Address Family"), 2);
    EXPECT_EQ(Num(enc[0].val.get(), "SPI"), 0x1001);
    auto enc6 = Walk(f.ip.m_pEncIP, Cat({"18000000 00000000 00000000", kIPv6}));
    EXPECT_EQ(Chain(enc6), (Strings{"Enc IP", "IPv6", "UDP"}));
}

TEST_F(LinkDecode, SLLAddressSizes)
{
    struct CCase
    {
        const char* header;
        const char* ip;
        size_t source;
        size_t padding;
        Strings chain;
    };
    const CCase cases[] = {
        {"0000 0001 0006 001b213c4d5e 0000 0800", kIPv4, 6, 2, {"SLL", "IPv4"}},
        {"0004 0001 0008 001b213c4d5e0102 0800", kIPv4, 8, 0, {"SLL", "IPv4"}},
        // A length beyond the 8-octet slot takes the slot and no padding.
        {"0000 0001 0014 001b213c4d5e0102 86dd", kIPv6, 8, 0, {"SLL", "IPv6", "UDP"}},
        {"0000 0304 0000 0000000000000000 0800", kIPv4, 0, 8, {"SLL", "IPv4"}},
        {"0000 0001 0006 001b213c4d5e 0000 8100 0007 0800", kIPv4, 6, 2, {"SLL", "802.1Q VLAN", "IPv4"}},
        // A length as protocol leads nowhere: 802.3/LLC has no SLL binding.
        {"0000 0001 0006 001b213c4d5e 0000 0024 aaaa03000000 0800", kIPv4, 6, 2, {"SLL"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.header);
        auto layers = Walk(f.ip.m_pSLL, Cat({c.header, c.ip}));
        ASSERT_EQ(Chain(layers), c.chain);
        EXPECT_EQ(Octets(layers[0].val.get(), "Source").size(), c.source);
        EXPECT_EQ(Octets(layers[0].val.get(), "Padding").size(), c.padding);
        // A received record encodes back to its own octets. (A length beyond the slot is written
        // back as the slot's size: the length member follows the address.)
        if (std::string(c.header).find("0014") == std::string::npos) {
            EXPECT_EQ(Encode(layers[0].val.get()), Cat({c.header, c.ip}));
        }
    }
}

TEST_F(LinkDecode, CiscoMetaData)
{
    auto layers = Walk(f.ip.m_pEthernet, Cat({kMacs, "8909 0101 0001 1234 0800", kIPv4}));
    ASSERT_EQ(Chain(layers), (Strings{"Ethernet II", "Cisco MetaData", "IPv4"}));
    EXPECT_EQ(Num(layers[1].val.get(), "SGT"), 0x1234);
    auto nested = Walk(f.ip.m_pEthernet, Cat({kMacs, "8909 0101 0001 0001 8909 0101 0001 0002 86dd", kIPv6}));
    EXPECT_EQ(Chain(nested), (Strings{"Ethernet II", "Cisco MetaData", "Cisco MetaData", "IPv6", "UDP"}));
}

TEST_F(LinkDecode, FramesCutShortNeverCrash)
{
    const Bytes frames[] = {
        Cat({kMacs, "8100 6064 8100 00c8 0800", kIPv4}),
        Cat({kMacs, "8847 00010440 000111ff", kIPv4}),
        Cat({kMacs, "8847 00012105 00000007", kMacs, "0800", kIPv4}),
        Cat({kMacs, "0028 aaaa03 000000 8100 0005 0800", kIPv4}),
        Cat({kMacs, "8909 0101 0001 1234 0800", kIPv4}),
    };
    for (const Bytes& frame : frames)
        for (size_t n = 0; n <= frame.size(); ++n) {
            const Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
            for (CZuPCO* root : {f.ip.m_pEthernet, f.ip.m_pSLL, f.ip.m_pNullLoopback, f.ip.m_pEncIP})
                EXPECT_LE(Walk(root, cut).size(), 16u);
        }
}
