// The network provider built with this library's steps installed: the NTP and QUIC parts stand
// beside the IP family, and the QUIC part finds the family's UDP and 'TCP/IP Control' below it.
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"

#include <gtest/gtest.h>

namespace {

TEST(ProviderBuilders, NTPAndQUICJoinTheIPFamily)
{
    ZuInstallNTPQUICMIMEBuilders();
    for (ZuNWKBuilder b :
         {ZuNWKBuilder::emulatorDataLinks, ZuNWKBuilder::dns, ZuNWKBuilder::http, ZuNWKBuilder::hidePCOs})
        ZuSetNWKBuilderHook(b, nullptr);
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), 0);
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    const CZuPCO* ntp = reg.FindPCO("NTP");
    const CZuPCO* quic = reg.FindPCO("QUIC");
    ASSERT_NE(ntp, nullptr);
    ASSERT_NE(quic, nullptr);
    EXPECT_GT(ntp->GetRegisteredTypeCount(), 0);
    // QUIC rides on UDP and 'TCP/IP Control' of the family.
    EXPECT_FALSE(quic->GetTransformersDown().IsEmpty());
    ZuSetNWKBuilderHook(ZuNWKBuilder::mime, nullptr);
    ZuSetNWKBuilderHook(ZuNWKBuilder::quic, nullptr);
    ZuSetNWKBuilderHook(ZuNWKBuilder::ntp, nullptr);
}

} // namespace

namespace {

TEST(ProviderBuilders, ApplicationSetUpLeavesNTPAndTheControlPCOsVisible)
{
    ZuInstallNTPQUICMIMEBuilders();
    for (ZuNWKBuilder b :
         {ZuNWKBuilder::emulatorDataLinks, ZuNWKBuilder::dns, ZuNWKBuilder::http, ZuNWKBuilder::hidePCOs})
        ZuSetNWKBuilderHook(b, nullptr);
    CPr_NWK provider;
    provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
    const CZuDataTypeRegistry& reg = provider.GetRegistry();
    std::vector<std::string> visible;
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        if (!reg.GetPCO(i)->IsHidden()) visible.push_back(reg.GetPCO(i)->GetIdText());
    EXPECT_EQ(visible, (std::vector<std::string>{"TCP/IP Control", "DNS Service", "NTP"}));
    // The NTP types stay available; the MIME rule tables were released after the builders.
    const CZuPCO* ntp = reg.FindPCO("NTP");
    ASSERT_NE(ntp, nullptr);
    EXPECT_EQ(ntp->GetRegisteredTypeCount(), 3);
    EXPECT_EQ(ZuMIMEProvider().m_MessageRules, nullptr);
    EXPECT_EQ(ZuMIMEProvider().m_HeaderRules, nullptr);
    // Hidden PCOs stay in the registry for decoding: UDP still carries NTP.
    const CZuPCO* udp = reg.FindPCO("UDP");
    ASSERT_NE(udp, nullptr);
    EXPECT_TRUE(udp->IsHidden());
    bool carries = false;
    for (const CZuPCO::CTransformer* t : udp->GetTransformersUp())
        carries = carries || t->GetUpper() == ntp;
    EXPECT_TRUE(carries);
    for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
        ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
}

} // namespace
