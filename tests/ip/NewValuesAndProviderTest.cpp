// New values of the link-layer types, frames that we encode read back by tshark, and the network
// provider's construction step with its builder hooks.
#include "tests/ip/IPTestSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "foundation/bits/TextStyle.h"
#include "transport/fieldtypes/EthernetFrame.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace iptest;

namespace {

std::unique_ptr<CZuDV> NewValue(const CZuDTD* type)
{
    return type->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
}

CZuDV* Member(CZuDV* val, const CZuDTDMembered* type, const char* name)
{
    return static_cast<CZuDVStructured*>(val)->GetOrCreateSubVal(type->GetMbrIdxByName(name), ZU_DV_MBR_DEFAULTS);
}

void WritePcap(const std::string& path, uint32_t linkType, const Bytes& frame)
{
    auto le32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string file;
    le32(file, 0xA1B2C3D4);
    file += std::string("\x02\x00\x04\x00", 4);
    le32(file, 0);
    le32(file, 0);
    le32(file, 65535);
    le32(file, linkType);
    le32(file, 0);
    le32(file, 0);
    le32(file, static_cast<uint32_t>(frame.size()));
    le32(file, static_cast<uint32_t>(frame.size()));
    file.append(frame.begin(), frame.end());
    std::ofstream(path, std::ios::binary) << file;
}

const char* const kIPv4 = "4500001c 00010000 4001 0000 0a000001 0a000002 0800f7ff00000000";

} // namespace

TEST(IPNewValues, DefaultsOfNewValues)
{
    CFamily f;
    auto number = [](CZuDV* v) { return CZuDVRef(v, 1).GetVal64(); };
    auto eth = NewValue(f.ip.m_pEthernetFrame);
    EXPECT_EQ(number(Member(eth.get(), f.ip.m_pEthernetFrame, "Type")), 0x0800);
    EXPECT_FALSE(Has(eth.get(), "FCS"));
    auto mpls = NewValue(f.ip.m_pMPLSHeader);
    EXPECT_EQ(ZuAsOctetStrDV(Member(mpls.get(), f.ip.m_pMPLSHeader, "Data"))->GetSize(), 0);
    EXPECT_FALSE(Has(mpls.get(), "PW Ethernet Control Word"));
    auto llc = NewValue(f.ip.m_pLLCPacket);
    EXPECT_EQ(number(Member(llc.get(), f.ip.m_pLLCPacket, "DSAP")), 170);
    EXPECT_EQ(number(Member(llc.get(), f.ip.m_pLLCPacket, "SSAP")), 170);
    auto sll = NewValue(f.ip.m_pSLLPacket);
    EXPECT_EQ(number(Member(sll.get(), f.ip.m_pSLLPacket, "Protocol")), 0x0800);
}

class IPEncodedFrames : public TempFolderTest
{
protected:
    CFamily f;
};

TEST_F(IPEncodedFrames, TsharkReadsWhatWeEncode)
{
    ZU_REQUIRE_TOOL("tshark");
    // A received double-tagged frame with a changed VLAN identifier.
    auto layers = Walk(f.ip.m_pVLAN, Hex((std::string("6064 8100 00c8 0800") + kIPv4).c_str()));
    ASSERT_EQ(Chain(layers), (std::vector<std::string>{"802.1Q VLAN", "802.1Q VLAN", "IPv4"}));
    CZuDVRef(static_cast<CZuDVStructured*>(layers[0].val.get())->GetSubVal(f.ip.m_pVLANFrame->GetMbrIdxByName("VID")),
             0)
        .SetVal(300);
    const Bytes vlan = Encode(layers[0].val.get());

    // New Ethernet frames; with an FCS the encoder fills in the CRC-32.
    const CZuDTDMembered* et = f.ip.m_pEthernetFrame;
    auto newFrame = [&](int64_t type, const Bytes& data, bool fcs) {
        auto eth = NewValue(f.ip.m_pEthernetFrame);
        CZuDVRef(Member(eth.get(), et, "Destination"), 0).SetBits(CZuBitString(Hex("001b213c4d5e").data(), 6));
        CZuDVRef(Member(eth.get(), et, "Source"), 0).SetBits(CZuBitString(Hex("020000000001").data(), 6));
        CZuDVRef(Member(eth.get(), et, "Type"), 0).SetVal(type);
        CZuDVRef(Member(eth.get(), et, "Data"), 0).SetBits(CZuBitString(data.data(), static_cast<int>(data.size())));
        if (fcs) Member(eth.get(), et, "FCS");
        return eth;
    };
    auto tshark = [&](const Bytes& frame) {
        const std::string pcap = P("ours.pcap");
        WritePcap(pcap, 1, frame);
        std::string out;
        EXPECT_EQ(ZuTestRunTool("tshark",
                                {"-n",
                                 "-r",
                                 pcap,
                                 "-o",
                                 "eth.fcs:TRUE",
                                 "-o",
                                 "eth.check_fcs:TRUE",
                                 "-T",
                                 "fields",
                                 "-E",
                                 "separator=;",
                                 "-e",
                                 "frame.protocols",
                                 "-e",
                                 "vlan.id",
                                 "-e",
                                 "eth.fcs.status",
                                 "-e",
                                 "_ws.malformed",
                                 "-e",
                                 "_ws.expert"},
                                "", out),
                  0);
        return out;
    };
    auto tagged = newFrame(0x8100, vlan, false);
    const Bytes taggedFrame = Encode(tagged.get());
    ASSERT_EQ(taggedFrame.size(), 14u + vlan.size());
    EXPECT_EQ(tshark(taggedFrame), "eth:ethertype:vlan:ethertype:vlan:ethertype:ip:icmp;300,200;;;\n");

    // The FCS is counted over a payload of at least 47 octets.
    Bytes ip = Hex(kIPv4);
    ip[3] = 60;
    ip.resize(60, 0x55);
    auto checksum = [&](size_t from, size_t to, size_t at) {
        uint32_t sum = 0;
        for (size_t i = from; i < to; i += 2)
            sum += static_cast<uint32_t>(ip[i] << 8 | ip[i + 1]);
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        ip[at] = static_cast<uint8_t>(~sum >> 8);
        ip[at + 1] = static_cast<uint8_t>(~sum);
    };
    ip[22] = ip[23] = 0;
    checksum(20, 60, 22); // ICMP
    checksum(0, 20, 10);  // the header
    auto plain = newFrame(0x0800, ip, true);
    const Bytes frame = Encode(plain.get());
    ASSERT_EQ(frame.size(), 14u + 60 + 4);
    EXPECT_EQ(tshark(frame), "eth:ethertype:ip:icmp:data;;1;;\n");

    // And we read both back the same.
    auto back = Walk(f.ip.m_pEthernet, taggedFrame);
    ASSERT_EQ(Chain(back).size(), 4u);
    EXPECT_EQ(Num(back[1].val.get(), "VID"), 300);
    EXPECT_EQ(Encode(back[0].val.get()), taggedFrame);
    auto back2 = Walk(f.ip.m_pEthernet, frame);
    ASSERT_EQ(Chain(back2).size(), 2u);
    EXPECT_TRUE(back2[0].errors.empty());
    EXPECT_TRUE(Has(back2[0].val.get(), "FCS"));
    EXPECT_EQ(Encode(back2[0].val.get()), frame);
}

namespace {

std::vector<std::string> g_steps;

} // namespace

TEST(IPProvider, ConstructionRunsTheBuildersInOrder)
{
    g_steps.clear();
    ZuSetNWKBuilderHook(ZuNWKBuilder::emulatorDataLinks, [](CPr_IPFamily& ip, DWORD) {
        g_steps.push_back(ip.m_pEthernet ? "links after IP" : "links");
    });
    ZuSetNWKBuilderHook(ZuNWKBuilder::mime,
                        [](CPr_IPFamily& ip, DWORD) { g_steps.push_back(ip.m_pIPv6 ? "mime" : "mime before IP"); });
    for (ZuNWKBuilder b : {ZuNWKBuilder::quic, ZuNWKBuilder::dns, ZuNWKBuilder::ntp, ZuNWKBuilder::http})
        ZuSetNWKBuilderHook(b, [](CPr_IPFamily&, DWORD) { g_steps.push_back("later"); });
    ZuSetNWKBuilderHook(ZuNWKBuilder::hidePCOs,
                        [](CPr_IPFamily&, DWORD flags) { g_steps.push_back("hide " + std::to_string(flags)); });
    const BOOL oldStyle = ZuIsLowercaseTextStyle();
    {
        CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
        EXPECT_TRUE(ZuIsLowercaseTextStyle());
        // The application's flags leave the finishing to the application.
        EXPECT_FALSE(provider.GetRegistry().IsFinished());
        EXPECT_EQ(provider.GetRegistry().GetPCOCount(), 22);
        EXPECT_EQ(provider.GetIP().m_pVLAN->GetIdText(), std::string("802.1Q VLAN"));
        EXPECT_EQ(g_steps, (std::vector<std::string>{"links", "mime", "later", "later", "later", "later",
                                                     "hide " + std::to_string(CZuProvider::flagsApplication)}));
    }
    g_steps.clear();
    {
        // Flag 0x2 keeps only the first families; without flag 0x10 the legacy naming.
        CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), 0x2);
        EXPECT_FALSE(ZuIsLowercaseTextStyle());
        EXPECT_EQ(provider.GetIP().m_pVLAN->GetIdText(), std::string("IEEE 802.1Q"));
        EXPECT_EQ(g_steps, (std::vector<std::string>{"links", "mime", "hide 2"}));
    }
    for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
        ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
    ZuSetTextStyle(oldStyle ? 1 : 0);
}
