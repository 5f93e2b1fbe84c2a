// The network provider built with this library's steps installed: the NTP and QUIC parts stand
// beside the IP family, and the QUIC part finds the family's UDP and 'TCP/IP Control' below it.
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"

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
