// Real TLS sessions captured with their key logs (TLS 1.2 over a relay that cuts records across
// segments, TLS 1.3 with key updates from both ends, a session over EAP-TLS) decode the same way
// with the per-thread block lists on and off: every record, the handshake messages and clear data
// read from it, the decrypted application data per direction, the error rows and the PCOs met
// are equal, and the data is what each side sent.
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TLSLiveCaptureTest.h"
#include "tests/support/TempFolder.h"

#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace iptest;

namespace {

struct CSession
{
    const char* label;
    const char* serverOpts;
    int segment;
    const char* actions;
};

class TLSDecodeEquivalence : public TLSLiveCaptureTest, public ::testing::WithParamInterface<CSession>
{
};

TEST_P(TLSDecodeEquivalence, BlockListsOnAndOffDecodeTheSame)
{
    const CSession& s = GetParam();
    CTLSCapture cap;
    const int rc = CaptureTLSSession(m_dir, s.label, s.serverOpts, "", s.segment, cap, s.actions);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(cap.pcap, linkType);
    ASSERT_EQ(linkType, 1u);
    const std::string keyLog = TempFolderTest::ReadAll(cap.keyLog);
    CFamily f;
    CTLSCaptureDecoder pooled(f, f.ip.m_pEthernet);
    CTLSCaptureDecoder heap(f, f.ip.m_pEthernet);
    ASSERT_GE(AppendKeyLog(pooled.TLSGroup(), keyLog), 1);
    ASSERT_GE(AppendKeyLog(heap.TLSGroup(), keyLog), 1);
    for (const Bytes& frame : frames) {
        pooled.Decode(frame);
        const stacktest::CHeapBlocks off;
        heap.Decode(frame);
    }
    EXPECT_EQ(pooled.errors, std::vector<std::string>());
    EXPECT_EQ(pooled.errors, heap.errors);
    EXPECT_EQ(pooled.pcos, heap.pcos);
    EXPECT_EQ(pooled.pcos.count("TLS Handshake"), 1u);
    ASSERT_FALSE(pooled.records.empty());
    EXPECT_EQ(pooled.records, heap.records);
    EXPECT_EQ(pooled.recordClear, heap.recordClear);
    EXPECT_EQ(pooled.clear, heap.clear);
    EXPECT_EQ(pooled.clear['c'], cap.sent['c']);
    EXPECT_EQ(pooled.clear['s'], cap.sent['s']);
}

INSTANTIATE_TEST_SUITE_P(Sessions, TLSDecodeEquivalence,
                         ::testing::Values(CSession{"tls12_gcm_split", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256",
                                                    1000, ""},
                                           CSession{"tls13_key_updates", "-tls1_3", 0, "cK,sk,ck,sK"},
                                           CSession{"eap_tls12", "-tls1_2 -cipher AES128-SHA", 0, "eap"}),
                         [](const ::testing::TestParamInfo<CSession>& i) { return std::string(i.param.label); });

} // namespace
