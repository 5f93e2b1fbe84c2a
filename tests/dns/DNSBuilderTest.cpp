// The DNS step of the network provider's construction: installed as the DNS builder, it hands the
// four PCOs to the provider, whose DNS-only narrowing (flag 0x800) then keeps them visible beside
// the control PCOs; the splash text names the DNS PCOs as their types are registered.
#include "protocols/dns/DNSProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_shown;

void RecordSplash(const char* text)
{
    g_shown.emplace_back(text);
}

TEST(DNSBuilder, DNSOnlyNarrowingKeepsTheFourPCOs)
{
    for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
        ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
    CPr_NWK provider;
    ZuInstallDNSBuilder(&provider);
    g_shown.clear();
    ZuSetIPSplashTextHook(&RecordSplash);
    provider.Construct(CSockAddr(), CSockAddr(), 0x4 | CPr_NWK::flagDNSOnly);
    ZuSetIPSplashTextHook(nullptr);
    ZuSetNWKBuilderHook(ZuNWKBuilder::dns, nullptr);
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    std::vector<std::string> visible;
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        if (!reg.GetPCO(i)->IsHidden()) visible.push_back(reg.GetPCO(i)->GetIdText());
    EXPECT_EQ(visible,
              (std::vector<std::string>{"TCP/IP Control", "DNS Service", "DNS", "mDNS", "StatefulDNS", "LLMNR"}));
    CPr_DNS* dns = ZuGetDNSProvider();
    ASSERT_NE(dns, nullptr);
    EXPECT_EQ(reg.FindPCO("DNS"), dns->m_pDNS);
    // The display is told the PCO each time the PCO of the registered type changes.
    for (const char* line : {"DNS", "LLMNR", "mDNS"})
        EXPECT_NE(std::find(g_shown.begin(), g_shown.end(), line), g_shown.end()) << line;
}

} // namespace
