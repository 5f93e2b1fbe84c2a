// The provider set's construction beyond the builders: the emulator clients and their locks, the
// trace of the text style into the hex digits, the release of the MIME rule tables, and the
// pruning of the PCOs by the flags. Fake DNS and NTP builders stand beside the real IP family;
// one more builder adds PCOs with transceivers of every kind the pruning tells apart.
#include "protocols/ip/IPFamily.h"

#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A transceiver that works through a data interface (an emulator-like link) or not.
class CFakeTransceiver : public CZuPCO::CTransceiver
{
public:
    explicit CFakeTransceiver(bool viaIface) : CTransceiver(CZuIdentified("fake")), m_viaIface(viaIface) {}
    CZuPCO* GetDataIface() const override { return m_viaIface ? GetOwnerPCO() : nullptr; }

private:
    bool m_viaIface;
};

struct CFakes
{
    CPr_NWK* provider = nullptr;
    int freed = 0;
    std::vector<std::unique_ptr<CZuPCO::CTransceiver>> transceivers;
    std::vector<std::unique_ptr<CZuTypeDiscr>> discrs;
};
CFakes* g_fakes = nullptr;

const CArrayEx<CZuPCO::CEventSet*> kNoSets;
const CArrayEx<CZuPCO::CPrimitiveMap> kNoMaps;
const CArrayEx<CZuSegRules> kNoRules;
const CArrayEx<CZuSegStreamIdExtender> kNoExt;

CZuPCO* AddPCO(CPr_IPFamily& ip, const char* id, DWORD flags, const CZuPCO* below,
               std::unique_ptr<CZuPCO::CTransceiver> t = nullptr)
{
    CArrayEx<CZuPCO::CTransformer*> down;
    if (below) down.Add(ip.NewTransformer(below, "Data", nullptr, 0));
    CArrayEx<CZuPCO::CTransceiver*> ts;
    if (t) {
        ts.Add(t.get());
        g_fakes->transceivers.push_back(std::move(t));
    }
    return ip.GetRegistry().AddPCO("Test", CZuIdentified(id), flags, CZuEventCodeRange(), CArrayEx<CZuTypeDiscr*>(),
                                   down, ts, kNoSets, kNoMaps, nullptr, kNoRules, kNoExt);
}

void BuildFakeDNS(CPr_IPFamily& ip, DWORD)
{
    for (const char* id : {"DNS", "mDNS", "StatefulDNS", "LLMNR"})
        AddPCO(ip, id, 0, ip.m_pUDP);
}

void BuildFakeNTP(CPr_IPFamily& ip, DWORD)
{
    AddPCO(ip, "NTP", 0, ip.m_pUDP);
}

// PCOs that only the pruning tells apart: over an emulator link of client A or of client B, over
// a link without a data interface, over nothing at all, and one that the pruning must leave alone.
void BuildOddPCOs(CPr_IPFamily& ip, DWORD)
{
    CPr_NWK& nwk = *g_fakes->provider;
    auto linkA = std::make_unique<CAtZuTransceiverEncDV>(nwk.GetFirstClient(), 1, CZuIdentified("A1"), nullptr);
    auto linkB = std::make_unique<CAtZuTransceiverEncDV>(nwk.GetSecondClient(), 9, CZuIdentified("B9"), nullptr);
    CZuPCO* overA = AddPCO(ip, "LinkA", 0, nullptr, std::move(linkA));
    CZuPCO* overB = AddPCO(ip, "LinkB", 0, nullptr, std::move(linkB));
    AddPCO(ip, "AboveA", 0, overA);
    AddPCO(ip, "AboveB", 0, overB);
    AddPCO(ip, "OwnSocket", 0, nullptr, std::make_unique<CFakeTransceiver>(false));
    AddPCO(ip, "Lonely", 0, nullptr);
    AddPCO(ip, "Pinned", CZuPCO::flagKeepOnPruning, nullptr);
}

void FreeRules(CPr_IPFamily&, DWORD)
{
    ++g_fakes->freed;
}

class ProviderPruning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fakes = &fakes;
        m_oldStyle = ZuIsLowercaseTextStyle();
        m_oldHex = ZuLowercaseHexDigits;
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuSetNWKBuilderHook(ZuNWKBuilder::dns, &BuildFakeDNS);
        ZuSetNWKBuilderHook(ZuNWKBuilder::ntp, &BuildFakeNTP);
        ZuSetNWKBuilderHook(ZuNWKBuilder::http, &BuildOddPCOs);
        ZuSetNWKBuilderHook(ZuNWKBuilder::freeMIMERules, &FreeRules);
    }
    void TearDown() override
    {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuSetTextStyle(m_oldStyle ? 1 : 0);
        ZuLowercaseHexDigits = m_oldHex;
        g_fakes = nullptr;
    }

    // "visible", "hidden" or "removed" for each PCO id that the construction made.
    std::map<std::string, std::string> Build(DWORD flags)
    {
        provider = std::make_unique<CPr_NWK>();
        fakes.provider = provider.get();
        provider->Construct(CSockAddr(), CSockAddr(), flags | CZuProvider::flagNoFinish);
        std::map<std::string, std::string> state;
        const CZuDataTypeRegistry& reg = provider->GetRegistry();
        for (int32_t i = 0; i < reg.GetPCOCount(); ++i) {
            const CZuPCO* p = reg.GetPCO(i);
            state[p->GetIdText()] = p->IsHidden() ? "hidden" : "visible";
        }
        for (const char* id : kWatched)
            if (!state.count(id)) state[id] = "removed";
        return state;
    }

    static constexpr const char* kWatched[] = {"DNS",    "NTP",         "LinkA",          "LinkB",      "AboveA",
                                               "AboveB", "OwnSocket",   "Lonely",         "Pinned",     "IPv4",
                                               "UDP",    "Ethernet II", "TCP/IP Control", "DNS Service"};

    CFakes fakes;
    std::unique_ptr<CPr_NWK> provider;
    BOOL m_oldStyle = FALSE;
    BOOL m_oldHex = FALSE;
};

TEST_F(ProviderPruning, FlagsDecideWhatStaysVisible)
{
    struct CCase
    {
        DWORD flags;
        const char* expected;
    };
    const std::map<char, std::string> names = {{'V', "visible"}, {'H', "hidden"}, {'R', "removed"}};
    // Per case, the state of each watched PCO in the order of kWatched: V visible, H hidden,
    // R removed.
    const CCase cases[] = {
        // No pruning mode: everything stays as built.
        {0x0, "VVVVVVVVVVVVVV"},
        // Mode 0x1: what lies over a frame-entry PCO stays; the control PCOs (sockets, no frame
        // entry below) are hidden; the rest goes. With 0x4 as well, mode 0x1 alone applies.
        {0x1, "VVRRRRRRVVVVHH"},
        {0x5, "VVRRRRRRVVVVHH"},
        // Mode 0x4: a link of client A is not direct, one of client B is.
        {0x4, "VVRVRVVRVVVHVV"},
        // With 0x100 only transceivers without a data interface are direct.
        {0x104, "VVRRRRVRVVVHVV"},
        // 0x1000: only NTP and the control PCOs among the direct ones.
        {0x1104, "HVRRRRHRVHHHVV"},
        // 0x800 decides over 0x1000: the DNS family and the control PCOs.
        {0x1904, "VHRRRRHRVHHHVV"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        fakes = CFakes();
        const auto state = Build(c.flags);
        for (size_t k = 0; k < std::size(kWatched); ++k)
            EXPECT_EQ(state.at(kWatched[k]), names.at(c.expected[k])) << kWatched[k];
        // A removed PCO leaves no trace in the registry's stacks.
        for (int32_t i = 0; i < provider->GetRegistry().GetPCOCount(); ++i)
            for (const CZuPCO::CTransformer* t : provider->GetRegistry().GetPCO(i)->GetTransformersUp())
                if (t->GetUpper()) {
                    EXPECT_NE(state.at(t->GetUpper()->GetIdText()), "removed");
                }
    }
}

TEST_F(ProviderPruning, ApplicationFlagsLeaveNTPAndTheControlPCOs)
{
    const auto state = Build(CZuProvider::flagsApplication);
    std::vector<std::string> visible;
    for (const auto& [id, s] : state)
        if (s == "visible") visible.push_back(id);
    EXPECT_EQ(visible, (std::vector<std::string>{"DNS Service", "NTP", "Pinned", "TCP/IP Control"}));
}

TEST_F(ProviderPruning, ClientsStyleAndRuleTables)
{
    struct CCase
    {
        DWORD flags;
        BOOL lower;
        int freed;
        int32_t pcoCount; // -1: not checked
    };
    const CCase cases[] = {
        {0x10, TRUE, 1, -1},
        {0x0, FALSE, 1, -1},
        // 0x2: the IP family alone (its 22 PCOs), the MIME tables stay.
        {0x12, TRUE, 0, 22},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        fakes = CFakes();
        ZuLowercaseHexDigits = !c.lower;
        Build(c.flags);
        EXPECT_EQ(ZuIsLowercaseTextStyle(), c.lower);
        EXPECT_EQ(ZuLowercaseHexDigits, c.lower);
        EXPECT_EQ(fakes.freed, c.freed);
        if (c.pcoCount >= 0) {
            EXPECT_EQ(provider->GetRegistry().GetPCOCount(), c.pcoCount);
        }
        ASSERT_NE(provider->GetFirstClient(), nullptr);
        ASSERT_NE(provider->GetSecondClient(), nullptr);
        EXPECT_EQ(provider->GetFirstClient()->GetWantedLinks(), 0x3201FFFFEULL);
        EXPECT_EQ(provider->GetSecondClient()->GetWantedLinks(), 0x19FDE00600ULL);
    }
    // The set's lock switch reaches both clients.
    provider->SetMultiThreaded(TRUE, FALSE);
    EXPECT_TRUE(provider->GetFirstClient()->IsMultiThreaded());
    EXPECT_TRUE(provider->GetSecondClient()->IsMultiThreaded());
    provider->SetMultiThreaded(FALSE, FALSE);
    EXPECT_FALSE(provider->GetFirstClient()->IsMultiThreaded());
}

} // namespace
