// The TLS table of the port map on real sessions: openssl s_server and s_client (TLS 1.2 and
// 1.3) on loopback under tcpdump with a key log. A hook owner configured with the key-log file in
// its settings and a TLS-table entry over the session's ports decodes the capture through the
// TLS record layers that its resolver chooses, and the application data it decrypts with the
// keys that the configuration loaded is what each side sent, record by record as tshark shows
// them. Without the entry the resolver names no record layer and nothing is decrypted.
#include "capture/resolve/CaptureHookOwner.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "tests/capture/TLSSessionCapture.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TLSLiveCaptureTest.h"
#include "tests/support/TempFolder.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

using namespace iptest;

namespace {

class CParser : public CCaptureParserHost
{
public:
    explicit CParser(const CPr_IPFamily* ip) : owner(ip) {}
    CCaptureHookOwner* GetHookOwner() override { return &owner; }
    bool IsSequentialPass() const override { return true; }
    void ExpireCalls(double) override {}
    CCaptureHookOwner owner;
};

struct CSession
{
    const char* label;
    const char* serverOpts;
};
void PrintTo(const CSession& s, std::ostream* os)
{
    *os << s.label;
}

class CaptureResolveTLS : public TLSLiveCaptureTest, public ::testing::WithParamInterface<CSession>
{
};

TEST_P(CaptureResolveTLS, TLSTableAndKeyLogFileDecryptAsTshark)
{
    CTLSCapture cap;
    const int rc = ZuCaptureTLSSessionForCaptureTests(m_dir, GetParam().label, GetParam().serverOpts, cap);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(cap.sent['c'].empty());
    ASSERT_EQ(cap.clear['c'], cap.sent['c']);
    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(cap.pcap, linkType);
    ASSERT_EQ(linkType, 1u);

    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "TLS table entry" : "defaults only");
        CFamily f;
        CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
        IPPortMapSet maps = ZuGetDefaultPortMaps();
        if (mapped) {
            IPPortMapItem item;
            item.proto = IPP_SIP; // the TLS table wins whatever protocol its entry names
            item.m_Enabled = true;
            CString error;
            ASSERT_TRUE(IPPortMapItem::ParsePorts(item, "1-65535", error)) << error.GetString();
            maps[IPT_TLS].SetItem(IPP_SIP, item);
        }
        CParser parser(&f.ip);
        CDecodingSettings settings;
        settings.m_KeyLogFile = cap.keyLog.c_str();
        parser.owner.Configure(settings, maps, d.Rx(), false, nullptr, 0);
        CIPHookData& data = parser.owner.GetOwnHookData();
        CCaptureResolveContext ctx;
        ctx.pParser = &parser;
        ctx.pHookData = &data;
        d.pResolvers = &parser.owner.GetResolvers();
        d.pSelectorContext = &ctx;
        d.pHooks = &data.GetHooks();
        for (const Bytes& frame : frames) {
            data.Reset();
            ctx.nDecoderCode = kDecoderCodeNone;
            d.Decode(frame);
        }
        if (!mapped) {
            EXPECT_EQ(0u, d.pcos.count("TLS 1.2"));
            EXPECT_TRUE(d.records.empty());
            continue;
        }
        EXPECT_EQ(d.errors, std::vector<std::string>());
        ASSERT_EQ(d.records.size(), cap.records.size());
        for (size_t i = 0; i < d.records.size(); ++i) {
            EXPECT_EQ(d.records[i], cap.records[i]) << "record " << i;
            EXPECT_EQ(d.recordClear[i], cap.recordClear[i]) << "record " << i;
        }
        EXPECT_EQ(d.clear['c'], cap.sent['c']);
        EXPECT_EQ(d.clear['s'], cap.sent['s']);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, CaptureResolveTLS,
                         ::testing::Values(CSession{"tls12", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256"},
                                           CSession{"tls13", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
