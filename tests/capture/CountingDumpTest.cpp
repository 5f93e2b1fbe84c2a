// A dump that asks only for counts, event codes, the decoded length and error lines takes a walk of
// its own that makes no rows or texts. Over the frames of the frame-decoder benchmark's capture
// (DNS over UDP and TCP, NTP, TLS 1.2 with its key log), some cut short or with a byte changed,
// that walk gives the same error and warning counts, codes in the same order, the same decoded
// length and the same error-line tree as the full walk, and the same counts as a dump with rows.
// A decode that asks for no counts (the import's) leaves the message as the decode without rows
// does, but for its error and warning counts, which stay 0.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "tests/capture/DecodeCapture.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace msgparsertest;

namespace {

using CErrorLineTree = CZuTree<CArrayEx<CZuProvider::CParseError>>;

void DumpLines(const CErrorLineTree& n, int depth, std::string& out)
{
    out += std::string(static_cast<size_t>(depth), ' ') + "node";
    for (const CZuProvider::CParseError& e : n.GetValue())
        out += " [" + std::to_string(e.nError) + " " + e.line.GetString() + "]";
    out += "\n";
    for (int64_t i = 0; i < n.GetChildCount(); ++i)
        DumpLines(*n.GetChild(i), depth + 1, out);
}

// Which receivers a dump is given.
enum CAsk : unsigned
{
    askErrors = 1,
    askWarnings = 2,
    askCodes = 4,
    askLength = 8,
    askLines = 16,
};

// One dump of a record: every receiver asked for, as text.
std::string DumpOf(CZuProvider::CDecodedMessage& rec, const CZuBitString& frame, DWORD flags, unsigned ask, bool full,
                   int32_t* errorsOut = nullptr)
{
    int32_t errors = 0, warnings = 0, length = -7;
    int32_t codes[stock_msg::kCodeCount];
    std::fill(std::begin(codes), std::end(codes), -1);
    CErrorLineTree lines;
    CZuDumpOutputs outputs;
    outputs.pErrorLines = &lines;
    CZuDumpReceivers r;
    r.pErrorCount = (ask & askErrors) ? &errors : nullptr;
    r.pWarningCount = (ask & askWarnings) ? &warnings : nullptr;
    r.pEventCodes = (ask & askCodes) ? codes : nullptr;
    r.nEventCodeCapacity = (ask & askCodes) ? stock_msg::kCodeCount : 0;
    r.pDecodedLength = (ask & askLength) ? &length : nullptr;
    r.pOutputs = (ask & askLines) ? &outputs : nullptr;
    r.bFullWalk = full;
    CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), flags, r);
    if (errorsOut) *errorsOut = errors;
    std::string out = "errors " + std::to_string(errors) + " warnings " + std::to_string(warnings) + " length " +
                      std::to_string(length) + "\ncodes";
    for (int32_t c : codes)
        if (c != -1) out += " " + std::to_string(c);
    out += "\n";
    DumpLines(lines, 0, out);
    return out;
}

// The counts of a dump with rows and a summary (always the full walk).
std::string CountsWithRows(CZuProvider::CDecodedMessage& rec, const CZuBitString& frame, DWORD flags)
{
    int32_t errors = 0, warnings = 0;
    CViewList rows;
    CString summary;
    CZuDumpReceivers r;
    r.pErrorCount = &errors;
    r.pWarningCount = &warnings;
    r.pRows = &rows;
    r.pSummary = &summary;
    CZuProvider::DumpMessage(nullptr, rec, frame, 0, CZuDumpOptions(), flags, r);
    return "errors " + std::to_string(errors) + " warnings " + std::to_string(warnings);
}

// Cuts every fifth frame to two thirds and changes one byte in the upper half of every seventh
// (a length, a checksum or a payload byte, by where it falls).
std::vector<uint8_t> Garbled(std::vector<uint8_t> frame, size_t k)
{
    if (k % 5 == 1 && frame.size() > 30) frame.resize(frame.size() * 2 / 3);
    if (k % 7 == 3 && frame.size() > 20) frame[frame.size() / 2 + k % (frame.size() / 2)] ^= 0x5A;
    return frame;
}

class CountingDump : public TempFolderTest
{
};

TEST_F(CountingDump, GivesTheFullWalksCountsCodesAndErrorLines)
{
    const std::string pcap = m_dir + "/frames.pcap";
    const std::string keys = m_dir + "/frames.keys";
    std::string out;
    if (!MakeDecodeCapture(pcap, keys, 600, out)) GTEST_SKIP() << "the capture could not be made: " << out;
    ASSERT_TRUE(ZuBenchUpperSet().tls);
    ZuSetCurrentRegistry(&ZuBenchUpperSet().reg);
    std::vector<std::vector<uint8_t>> frames;
    CString error;
    ASSERT_TRUE(ReadPcapFrames(pcap, frames, error)) << error.GetString();
    ASSERT_GE(frames.size(), 500u);
    CBenchUpperSet& set = ZuBenchUpperSet();
    const struct
    {
        const char* name;
        DWORD flags;
    } kFlags[] = {
        {"plain", 0},
        {"drop erroneous", zu_capture::dropErroneous},
        {"drop reassembled", zu_capture::dropReassembled | zu_capture::dropErroneous},
        {"no content check", zu_capture::noContentCheck},
        {"no IP/UDP/TCP checksums", zu_capture::noChecksumIp | zu_capture::noChecksumUdp | zu_capture::noChecksumTcp},
        {"discrepancy wording", zu_capture::discrepancyWording}};
    const unsigned kAsks[] = {askErrors | askWarnings | askCodes | askLength,
                              askErrors | askWarnings | askCodes | askLines, askWarnings, askLines,
                              askCodes | askLength};
    for (const bool garble : {false, true}) {
        CMsgParser parser{&set.ip}, leanParser{&set.ip}, uncountedParser{&set.ip};
        for (CMsgParser* p : {&parser, &leanParser, &uncountedParser}) {
            p->Reset(ZuBenchTraceDescription(keys));
            p->SetSequentialPass(true);
        }
        size_t erroneous = 0, withLines = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE((garble ? "garbled frame " : "frame ") + std::to_string(k + 1));
            const std::vector<uint8_t> bytes = garble ? Garbled(frames[k], k) : frames[k];
            CZuProvider::CDecodedMessage record;
            MsgPtr msg(MakeFrameMsg(bytes, kLinkEthernet, static_cast<int32_t>(k)));
            std::vector<int32_t> recordCodes;
            CMsgDecodeOutput o;
            o.pRecord = &record;
            o.pCodes = &recordCodes;
            parser.DecodeMsg(*msg, zu_decode_request::everything, 0, &o);
            const CZuBitString frame(bytes.data(), static_cast<int>(bytes.size()));
            for (const auto& f : kFlags) {
                SCOPED_TRACE(f.name);
                for (const unsigned ask : kAsks) {
                    SCOPED_TRACE("receivers " + std::to_string(ask));
                    int32_t errors = 0;
                    const std::string counted = DumpOf(record, frame, f.flags, ask, false, &errors);
                    ASSERT_EQ(counted, DumpOf(record, frame, f.flags, ask, true));
                    if (ask & askErrors) erroneous += f.flags == 0 && errors > 0;
                    if (ask & askLines) withLines += counted.find(" [") != std::string::npos;
                }
                const std::string both = DumpOf(record, frame, f.flags, askErrors | askWarnings, false);
                ASSERT_EQ(both.substr(0, both.find(" length")), CountsWithRows(record, frame, f.flags));
            }
            // The parser without rows (the counting walk) counts and codes as with rows.
            std::vector<int32_t> leanCodes;
            MsgPtr again(MakeFrameMsg(bytes, kLinkEthernet, static_cast<int32_t>(k)));
            CMsgDecodeOutput leanOut;
            leanOut.pCodes = &leanCodes;
            leanParser.DecodeMsg(*again, zu_decode_request::noRows, 0, &leanOut);
            EXPECT_EQ(again->m_ErrorCount, msg->m_ErrorCount);
            EXPECT_EQ(again->m_WarningCount, msg->m_WarningCount);
            EXPECT_EQ(leanCodes, recordCodes);
            // Without counts: the same stored form and the same fields beside it.
            MsgPtr uncounted(MakeFrameMsg(bytes, kLinkEthernet, static_cast<int32_t>(k)));
            uncountedParser.DecodeMsg(*uncounted, zu_decode_request::noRowsNoCounts, 0);
            EXPECT_EQ(uncounted->GetRows(), nullptr);
            EXPECT_EQ(uncounted->m_ErrorCount, 0);
            EXPECT_EQ(uncounted->m_WarningCount, 0);
            EXPECT_EQ(uncounted->ToFlat(), again->ToFlat());
            EXPECT_EQ(uncounted->m_DecoderCode, again->m_DecoderCode);
        }
        // The garbled frames give errors and error lines; the capture itself decodes clean.
        if (garble) {
            EXPECT_GT(erroneous, frames.size() / 20);
            EXPECT_GT(withLines, frames.size() / 20);
        } else {
            EXPECT_EQ(erroneous, 0u);
        }
    }
    ZuSetCurrentRegistry(nullptr);
}

} // namespace
