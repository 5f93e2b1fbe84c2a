#include "capture/resolve/CaptureHookOwner.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/provider/ProviderState.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The IP family with the DNS and NTP definitions on a registry of their own.
using CUpperSet = CUpperProtocolSet;

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

// A frame decoder stand-in: the owner, the pass and the expiries asked for.
class CFakeParser : public CCaptureParserHost
{
public:
    CCaptureHookOwner* GetHookOwner() override { return &owner; }
    bool IsSequentialPass() const override { return sequential; }
    void ExpireCalls(double timeStamp) override { expiries.push_back(timeStamp); }

    CCaptureHookOwner owner{&Set().ip};
    bool sequential = true;
    std::vector<double> expiries;
};

// The default map (the decodable protocols) with HTTP on TCP 80 and on the TLS table's 443.
const IPPortMapSet& TestPortMaps()
{
    static const IPPortMapSet maps = [] {
        IPPortMapSet m = ZuGetDefaultPortMaps();
        int32_t kHTTP = 0;
        while (kHTTP < kIPProtocolCount && ZuGetIPProtocolName(kHTTP) != "HTTP")
            ++kHTTP;
        for (const auto& [transport, ports] : {std::pair{IPT_TCP, "80"}, std::pair{IPT_TLS, "443"}}) {
            IPPortMapItem item;
            item.proto = kHTTP;
            item.m_Enabled = true;
            CString error;
            EXPECT_TRUE(IPPortMapItem::ParsePorts(item, ports, error)) << error.GetString();
            m[transport].SetItem(kHTTP, item);
        }
        return m;
    }();
    return maps;
}

TEST(CaptureDecoderCodes, PortProtocolTable)
{
    const std::map<int32_t, int32_t> codes = {{5, 160},  {17, 255}, {35, 141}, {53, 173},
                                              {85, 144}, {92, 150}, {94, 141}, {107, 152}};
    for (int32_t p = -2; p <= kIPProtocolCount + 1; ++p) {
        const auto it = codes.find(p);
        const int32_t want = it == codes.end() ? 0 : it->second;
        EXPECT_EQ(want, PortProtocolToDecoderCode(p)) << p;
        EXPECT_EQ(want != 0, IsPortProtocolDecodable(p)) << p;
        // The settings' own list of decodable protocols agrees with the decoder's.
        if (p >= 0 && p < kIPProtocolCount) {
            EXPECT_EQ(want != 0, ZuIsDecodableIPProtocol(p)) << p;
        }
    }
}

TEST(CaptureDecoderCodes, CandidatePCOsByCode)
{
    CUpperSet& s = Set();
    const struct
    {
        int32_t code;
        CZuPCO* pco;
    } rows[] = {{141, s.dns.m_pDNS},   {144, s.dns.m_pMDNS}, {150, s.dns.m_pStatefulDNS},
                {152, s.dns.m_pLLMNR}, {173, s.ntp.m_pNTP},  {64, nullptr}, // no HTTP definitions in this registry
                {0, nullptr},          {160, nullptr},       {255, nullptr},
                {1, nullptr},          {-1, nullptr}};
    for (const auto& r : rows) {
        const CArrayEx<CZuPCO*> pcos = DecoderCodePCOs(r.code, &s.reg);
        ASSERT_EQ(r.pco ? 1 : 0, pcos.GetSize()) << r.code;
        if (r.pco) {
            EXPECT_EQ(r.pco, pcos[0]) << r.code;
        }
    }
    // Without a registry given, the current one answers.
    ZuSetCurrentRegistry(&s.reg);
    EXPECT_EQ(1, DecoderCodePCOs(141).GetSize());
    ZuSetCurrentRegistry(nullptr);
    EXPECT_EQ(0, DecoderCodePCOs(141).GetSize());
    // The single candidate by itself, from the registry given or the current one.
    for (const auto& r : rows)
        EXPECT_EQ(r.pco, DecoderCodePCO(r.code, &s.reg)) << r.code;
    ZuSetCurrentRegistry(&s.reg);
    EXPECT_EQ(s.dns.m_pDNS, DecoderCodePCO(141));
    ZuSetCurrentRegistry(nullptr);
    EXPECT_EQ(nullptr, DecoderCodePCO(141));
}

TEST(CaptureStartPCO, ByLinkType)
{
    CPr_IPFamily& ip = Set().ip;
    const std::vector<BYTE> v4 = {0x45, 0, 0, 20}, v6 = {0x60, 0, 0, 0}, other = {0x70};
    std::vector<BYTE> sll2v4(20, 0), sll2v6(20, 0), sll2arp(20, 0);
    sll2v4[0] = 0x08;
    sll2v6[0] = 0x86, sll2v6[1] = 0xDD;
    sll2arp[0] = 0x08, sll2arp[1] = 0x06;
    const struct
    {
        int32_t link;
        std::vector<BYTE> frame;
        CZuPCO* pco;
        int32_t offset;
    } rows[] = {
        {0, v4, ip.m_pEthernet, 0},
        {1, v4, ip.m_pIPv4, 0},
        {1, v6, ip.m_pIPv6, 0},
        {1, other, ip.m_pIPv4, 0},
        {1, {}, ip.m_pIPv4, 0}, // an empty raw-IP frame starts at IPv4
        {3, v4, ip.m_pSLL, 0},
        {11, v6, ip.m_pIPv4, 0},
        {12, v4, ip.m_pIPv6, 0},
        {276, sll2v4, ip.m_pIPv4, 160},
        {276, sll2v6, ip.m_pIPv6, 160},
        {276, sll2arp, nullptr, 0},
        {276, std::vector<BYTE>(sll2v4.begin(), sll2v4.end() - 1), nullptr, 0}, // header cut short
        {2, v4, nullptr, 0},
        {101, v4, nullptr, 0},
        {113, v4, nullptr, 0},
        {-1, v4, nullptr, 0},
    };
    for (const auto& r : rows) {
        int32_t offset = -1;
        EXPECT_EQ(r.pco, GetCaptureStartPCO(r.link, r.frame.empty() ? nullptr : r.frame.data(),
                                            static_cast<int32_t>(r.frame.size()), &ip, &offset))
            << r.link << " " << r.frame.size();
        EXPECT_EQ(r.offset, offset) << r.link;
    }
    // No family and no current provider: nothing to start at.
    EXPECT_EQ(nullptr, GetCaptureStartPCO(0, v4.data(), 4));
}

class CaptureResolveTest : public ::testing::Test
{
protected:
    void Configure(uint32_t correlation = 1023)
    {
        CDecodingSettings settings;
        settings.m_LimitMask = correlation;
        settings.m_KeyLogFile = "";
        m_parser.owner.Configure(settings, TestPortMaps(), nullptr, false, nullptr, 0);
    }
    void Catch(int32_t ipProtocol, int32_t src, int32_t dst)
    {
        m_data.Reset();
        m_data.m_nIPProtocol = ipProtocol;
        m_data.m_nSrcPort = src;
        m_data.m_nDstPort = dst;
    }
    // The resolver at the transport PCO: answer, candidates and the code it wrote.
    int32_t Resolve(const CZuPCO* pco, CArrayEx<CZuPCO*>& allowed, int32_t stored = 255)
    {
        m_ctx = CCaptureResolveContext();
        m_ctx.pParser = &m_parser;
        m_ctx.pHookData = &m_data;
        m_ctx.nStoredCode = stored;
        m_ctx.timeStamp = 12.5;
        const auto& resolvers = m_parser.owner.GetResolvers();
        const auto it = resolvers.find(pco);
        if (it == resolvers.end()) return -1;
        return it->second->Select(&m_ctx, pco, nullptr, nullptr, allowed);
    }

    CFakeParser m_parser;
    CIPHookData m_data{&Set().ip};
    CCaptureResolveContext m_ctx;
};

// The choice per caught protocol and port pair, in the sequential pass and in a re-decode.
TEST_F(CaptureResolveTest, ChooseDecoderCodeTable)
{
    Configure();
    const struct
    {
        int32_t proto, src, dst, stored;
        bool sequential;
        int32_t code;
        bool tls;
    } rows[] = {
        {17, 40000, 53, 255, true, 141, false},    // DNS by the UDP map
        {17, 53, 40000, 255, true, 141, false},    // either port
        {17, 123, 123, 255, true, 173, false},     // NTP
        {17, 5353, 5353, 255, true, 144, false},   // mDNS
        {17, 5355, 40000, 255, true, 152, false},  // LLMNR
        {6, 40000, 443, 255, true, 0, true},       // the TLS table wins, whatever it names
        {6, 40000, 80, 255, true, 0, false},       // HTTP over TCP: not a decoder code
        {17, 40001, 40002, 255, true, 255, false}, // unknown pair: "All Packets"
        {17, -1, 53, 255, true, 255, false},       // a port not caught
        {1, 40000, 53, 255, true, 255, false},     // not a port transport
        // A re-decode follows the stored choice unless the map still names a decoder code.
        {17, 40001, 40002, 141, false, 141, false},
        {6, 40000, 80, 173, false, 173, false},
        {17, 40000, 53, 173, false, 141, false},
        {17, 40000, 53, 173, true, 141, false},
    };
    for (const auto& r : rows) {
        Catch(r.proto, r.src, r.dst);
        m_parser.sequential = r.sequential;
        bool tls = true;
        EXPECT_EQ(r.code, m_ctx.ChooseDecoderCode(r.stored, &m_parser, &m_data, tls))
            << r.proto << " " << r.src << " " << r.dst << " " << r.stored;
        EXPECT_EQ(r.tls, tls) << r.src << " " << r.dst;
    }
    // Not enabled: the stored code.
    m_parser.owner.Disable();
    Catch(17, 40000, 53);
    bool tls = true;
    EXPECT_EQ(77, m_ctx.ChooseDecoderCode(77, &m_parser, &m_data, tls));
    EXPECT_FALSE(tls);
}

TEST_F(CaptureResolveTest, ResolverCandidates)
{
    CPr_IPFamily& ip = Set().ip;
    CArrayEx<CZuPCO*> allowed;
    // Not configured: no resolver at all.
    EXPECT_EQ(-1, Resolve(ip.m_pUDP, allowed));
    Configure();
    EXPECT_EQ(2u, m_parser.owner.GetResolvers().size());

    Catch(17, 40000, 53);
    EXPECT_EQ(1, Resolve(ip.m_pUDP, allowed));
    ASSERT_EQ(1, allowed.GetSize());
    EXPECT_EQ(Set().dns.m_pDNS, allowed[0]);
    EXPECT_EQ(141, m_ctx.nDecoderCode);

    allowed.RemoveAll();
    Catch(6, 443, 50000);
    EXPECT_EQ(1, Resolve(ip.m_pTCP, allowed));
    ASSERT_EQ(3, allowed.GetSize());
    EXPECT_EQ(ip.m_pTLS10, allowed[0]);
    EXPECT_EQ(ip.m_pTLS11, allowed[1]);
    EXPECT_EQ(ip.m_pTLS12, allowed[2]);
    EXPECT_EQ(0, m_ctx.nDecoderCode);

    // HTTP over TCP and an unknown pair: no candidates, the provider chooses by its own rules.
    for (const auto& [proto, port] : {std::pair{6, 80}, std::pair{17, 40002}}) {
        allowed.RemoveAll();
        Catch(proto, 40001, port);
        EXPECT_EQ(0, Resolve(proto == 6 ? ip.m_pTCP : ip.m_pUDP, allowed));
        EXPECT_TRUE(allowed.IsEmpty());
    }
    EXPECT_EQ(255, m_ctx.nDecoderCode);
}

TEST_F(CaptureResolveTest, CallExpiryOnlyWhenCorrelationAsksForIt)
{
    const struct
    {
        uint32_t correlation;
        int32_t proto;
        bool sequential;
        size_t expiries;
    } rows[] = {
        {0x40, 17, true, 1}, {0x08, 17, true, 1},  {0x200, 17, true, 0}, {0x200, 6, true, 1},
        {0x48, 6, true, 0},  {1023, 17, false, 0}, {0, 17, true, 0},
    };
    for (const auto& r : rows) {
        Configure(r.correlation);
        m_parser.sequential = r.sequential;
        m_parser.expiries.clear();
        Catch(r.proto, 40001, 40002); // a pair the map does not answer
        bool tls = false;
        m_ctx.timeStamp = 42.25;
        EXPECT_EQ(r.sequential ? 255 : 7, m_ctx.ChooseDecoderCode(7, &m_parser, &m_data, tls));
        ASSERT_EQ(r.expiries, m_parser.expiries.size()) << std::hex << r.correlation << " " << r.proto;
        if (r.expiries) {
            EXPECT_EQ(42.25, m_parser.expiries[0]);
        }
    }
    // An empty map for the transport: nothing to expire against.
    CDecodingSettings settings;
    IPPortMapSet empty;
    m_parser.owner.Configure(settings, empty, nullptr, false, nullptr, 0);
    m_parser.expiries.clear();
    Catch(17, 40001, 40002);
    bool tls = false;
    m_ctx.ChooseDecoderCode(7, &m_parser, &m_data, tls);
    EXPECT_TRUE(m_parser.expiries.empty());
}

TEST(CaptureHookOwner, LifecycleAndThreadHookData)
{
    CCaptureHookOwner owner(&Set().ip);
    EXPECT_FALSE(owner.IsEnabled());
    EXPECT_TRUE(owner.GetResolvers().empty());
    EXPECT_FALSE(owner.IsMultiThreaded());
    EXPECT_EQ(0, owner.GetThreadHookDataCount());
    EXPECT_EQ(0, owner.GetPortMaps()[IPT_UDP].GetCount());

    CDecodingSettings settings;
    owner.Configure(settings, TestPortMaps(), nullptr, true, nullptr, 0);
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_TRUE(owner.IsMultiThreaded());
    EXPECT_TRUE(owner.GetPortMaps()[IPT_TLS].GetCount() > 0);
    const UINT sized = owner.GetRegistryTableSize();
    EXPECT_GE(sized, 1201u);

    CIPHookData* a = owner.NewThreadHookData();
    CIPHookData* b = owner.NewThreadHookData();
    ASSERT_NE(a, b);
    EXPECT_EQ(2, owner.GetThreadHookDataCount());
    // Each thread's data catches through its own hooks.
    EXPECT_EQ(8u, a->GetHooks().size()); // the seven IP-family PCOs and DNS

    // Configuring again keeps the per-thread data and leaves a filled registry's table alone.
    owner.Disable();
    EXPECT_FALSE(owner.IsEnabled());
    EXPECT_TRUE(owner.GetResolvers().empty());
    owner.Configure(settings, IPPortMapSet(), nullptr, false, nullptr, 0);
    EXPECT_EQ(2, owner.GetThreadHookDataCount());
    EXPECT_EQ(sized, owner.GetRegistryTableSize());
    EXPECT_FALSE(owner.IsMultiThreaded());
    EXPECT_EQ(0, owner.GetPortMaps()[IPT_TLS].GetCount());

    owner.DeleteThreadHookData();
    EXPECT_EQ(0, owner.GetThreadHookDataCount());
    owner.NewThreadHookData(); // left for the destructor to delete (the leak check watches)
}

} // namespace
