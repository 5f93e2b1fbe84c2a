// The run's receive decoder on the network provider: a 'TCP/IP Control' Data Indication that
// carries an NTP server answer is decoded up to "NTP" when a Receive block waits there, and stays
// undecoded above the control layer when nothing names NTP.
#include "engine/receive/StackDecoder.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "stack/provider/ProviderState.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

namespace {

// A server answer (mode 4, version 4, stratum 8, reference id "LOCL").
std::string NtpAnswer()
{
    std::string b(48, '\0');
    b[0] = static_cast<char>(0x24);
    b[1] = 8;
    b[2] = 6;
    b[3] = static_cast<char>(0xE9);
    b[12] = 'L';
    b[13] = 'O';
    b[14] = 'C';
    b[15] = 'L';
    return b;
}

struct CProviderScope
{
    CProviderScope()
    {
        ZuInstallNTPQUICMIMEBuilders();
        for (ZuNWKBuilder b :
             {ZuNWKBuilder::emulatorDataLinks, ZuNWKBuilder::dns, ZuNWKBuilder::http, ZuNWKBuilder::hidePCOs})
            ZuSetNWKBuilderHook(b, nullptr);
        provider.Construct(CSockAddr(), CSockAddr(), 0);
        old = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&provider.GetRegistry());
    }
    ~CProviderScope()
    {
        ZuSetCurrentRegistry(old);
        ZuSetNWKBuilderHook(ZuNWKBuilder::mime, nullptr);
        ZuSetNWKBuilderHook(ZuNWKBuilder::quic, nullptr);
        ZuSetNWKBuilderHook(ZuNWKBuilder::ntp, nullptr);
    }
    CPr_NWK provider;
    CZuDataTypeRegistry* old = nullptr;
};

void SetPort(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE loopback[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", loopback, 4);
    ZuSetMbrInt(a, "Port", port);
}

TEST(StackDecoderTest, ADataIndicationIsDecodedUpToTheNTPPCOAReceiveWaitsAt)
{
    CProviderScope scope;
    const CZuDataTypeRegistry& reg = scope.provider.GetRegistry();
    CZuPCO* control = const_cast<CZuPCO*>(reg.FindPCO("TCP/IP Control"));
    CZuPCO* ntp = const_cast<CZuPCO*>(reg.FindPCO("NTP"));
    ASSERT_TRUE(control && ntp);
    std::unique_ptr<CZuDV> indication =
        control->FindRegisteredType("Data Indication")->GetType()->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(indication.get(), "Protocol", 17);
    SetPort(indication.get(), "Local Address", 40000);
    SetPort(indication.get(), "Remote Address", 123);
    const std::string answer = NtpAnswer();
    ZuSetMbrOctets(indication.get(), "Data", reinterpret_cast<const BYTE*>(answer.data()),
                   static_cast<uint32_t>(answer.size()));

    struct CCase
    {
        bool waitAtNTP;
        int64_t children;
    };
    for (const CCase c : {CCase{true, 1}, CCase{false, 0}}) {
        CArrayEx<CZuPCO*> wait;
        wait.Add(c.waitAtNTP ? ntp : control);
        CZuEngine::CDecodeRequest req;
        req.provider = &scope.provider;
        req.arrivalPCO = control;
        req.datum = indication.get();
        req.waitPCOs = &wait;
        req.candidatePCOs = &wait;
        req.flags = 0x10;
        CZuObjectPDUTree tree(16);
        CZuTree<CZuPCO*> pcos;
        CZuTree<DWORD> words;
        CZuTree<CZuFormatted> errors;
        CZuEngine::CDecodeOutput out{&tree, &pcos, &words, &errors};
        ZuDecodeReceivedThroughStack(req, out);
        ASSERT_TRUE(tree.GetValue()) << c.waitAtNTP;
        EXPECT_EQ(pcos.GetValue(), control);
        EXPECT_EQ(words.GetValue(), 0u);
        ASSERT_EQ(tree.GetChildCount(), c.children) << c.waitAtNTP;
        ASSERT_EQ(pcos.GetChildCount(), c.children);
        if (!c.children) continue;
        EXPECT_EQ(pcos.GetChild(0)->GetValue(), ntp);
        const CZuDV* message = tree.GetChild(0)->GetValue();
        ASSERT_TRUE(message);
        EXPECT_EQ(ZuIntOf(ZuMbr(message, "Stratum")), 8);
        EXPECT_EQ(words.GetChild(0)->GetValue(), 0u);
    }
}

} // namespace
