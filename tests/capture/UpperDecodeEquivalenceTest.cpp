// The frames of the frame-decoder benchmark's capture (DNS over UDP and over TCP split across
// segments, NTP client/server pairs and a TLS 1.2 connection decrypted with its key log,
// bench/capture/make_decode_capture.py) decoded by the capture import's frame decoder give the
// same trees value for value three ways: into a fresh record per frame, into one record cleared
// and reused frame after frame, and with the per-thread block lists turned off (every value and
// array from the heap). Each way has its own decoder, so its reassembly and TLS state are its own.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "tests/capture/DecodeCapture.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace msgparsertest;

namespace {

std::string Dump(CZuProvider::CDecodedMessage& record)
{
    std::string out;
    stacktest::DumpNode(&record.values, &record.pcos, &record.errors, &record.texts, out, stacktest::CTypeNames());
    return out;
}

class UpperDecodeEquivalence : public TempFolderTest
{
};

TEST_F(UpperDecodeEquivalence, DnsNtpAndTlsFramesGiveEqualFreshReusedAndHeapTrees)
{
    const std::string pcap = m_dir + "/frames.pcap";
    const std::string keys = m_dir + "/frames.keys";
    std::string out;
    if (!MakeDecodeCapture(pcap, keys, 900, out)) GTEST_SKIP() << "the capture could not be made: " << out;
    ASSERT_TRUE(ZuBenchUpperSet().tls);
    ZuSetCurrentRegistry(&ZuBenchUpperSet().reg);
    std::vector<std::vector<uint8_t>> frames;
    CString error;
    ASSERT_TRUE(ReadPcapFrames(pcap, frames, error)) << error.GetString();
    ASSERT_GE(frames.size(), 800u);
    CBenchUpperSet& set = ZuBenchUpperSet();
    CMsgParser fresh{&set.ip}, reused{&set.ip}, heap{&set.ip};
    for (CMsgParser* p : {&fresh, &reused, &heap}) {
        p->Reset(ZuBenchTraceDescription(keys));
        p->SetSequentialPass(true);
    }
    CZuProvider::CDecodedMessage kept;
    size_t dns = 0, ntp = 0, tls = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const auto decode = [&](CMsgParser& parser, CZuProvider::CDecodedMessage& record) {
            MsgPtr msg(MakeFrameMsg(frames[k], kLinkEthernet, static_cast<int32_t>(k)));
            CMsgDecodeOutput o;
            o.pRecord = &record;
            parser.DecodeMsg(*msg, zu_decode_request::everything, 0, &o);
            return Dump(record);
        };
        std::string a;
        {
            CZuProvider::CDecodedMessage record;
            a = decode(fresh, record);
        }
        dns += a.find("PDU DNS ") != std::string::npos;
        ntp += a.find("PDU NTP ") != std::string::npos;
        tls += a.find("PDU TLS") != std::string::npos;
        kept.Clear();
        const std::string b = decode(reused, kept);
        std::string c;
        {
            const stacktest::CHeapBlocks off;
            CZuProvider::CDecodedMessage record;
            c = decode(heap, record);
        }
        ASSERT_EQ(a, b);
        ASSERT_EQ(a, c);
    }
    ZuSetCurrentRegistry(nullptr);
    // The kinds take turns: each was decoded above the transport layer.
    EXPECT_GT(dns, frames.size() / 8);
    EXPECT_GT(ntp, frames.size() / 8);
    EXPECT_GT(tls, frames.size() / 8);
}

} // namespace
