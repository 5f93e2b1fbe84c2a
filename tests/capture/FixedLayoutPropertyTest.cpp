// Every frame of the project's captures (the captures kept under tests/*/data, those that the
// frame makers of tests/*/data and bench/capture write) decoded by the capture import's frame
// decoder with the fixed-layout records on and off gives the same message value for value: kind,
// type, encoding positions, text and members of every value, each PDU's PCO and error, the parse
// errors and counts, and the rows with their dump. Three decoders, each with its own reassembly
// and TLS state, decode every frame: off with rows, on with rows (the rows reach the records while
// the frame decodes), and on without rows, whose records that nothing reached while the frame
// decoded are first reached afterwards by a copy, a comparison with the first decoder's values and
// the dump.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"
#include "datatypes/encoding/FixedLayout.h"
#include "datatypes/values/Equality.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/FixedLayoutSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace msgparsertest;

namespace {

const std::string kRoot = [] {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/capture/"));
}();

// The captures under a folder and its subfolders, in name order.
void FindCaptures(const std::string& dir, std::vector<std::string>& out)
{
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && (name.ends_with(".pcap") || name.ends_with(".pcapng")))
            found.push_back(e.path().string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

// The records of a tree still deferred, counted without reaching into them.
int32_t CountDeferred(const CZuDV* v)
{
    if (!v) return 0;
    if (v->IsStructuredKind() && static_cast<const CZuDVStructured*>(v)->HasDeferredMbrs()) return 1;
    int32_t n = 0;
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        n += CountDeferred(v->GetPseudoSubVal(code));
    if (!v->GetDTD()->AsMembered() && !v->GetDTD()->AsArray()) return n;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        n += CountDeferred(v->GetSubValAt(i));
    return n;
}

template <class F> void ForEachPDU(CZuPDUNode* node, F&& f)
{
    if (node->GetValue()) f(node->GetValue());
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        ForEachPDU(node->GetChild(i), f);
}

std::string Rows(const stock_msg& msg)
{
    std::string out;
    const CViewList* rows = msg.GetRows();
    if (!rows) return out;
    for (const view_data& r : *rows) {
        out += std::to_string(r.kind) + " " + std::to_string(r.wIndex) + " " + std::to_string(r.treeFlags) + " " +
               std::to_string(r.flags) + " " + std::to_string(r.level) + " " + std::to_string(r.wNodeNumber) + " [" +
               std::to_string(r.nFirstBit) + ".." + std::to_string(r.nLastBit) + "] " + r.text.GetString() + " | " +
               r.strBitPattern.GetString();
        if (r.pTexts)
            for (const CString& t : r.pTexts->texts)
                out += std::string(" | ") + t.GetString();
        out += "\n";
    }
    return out;
}

// One decoder of the comparison and what it made of the frame.
struct CWay
{
    explicit CWay(CBenchUpperSet& set) : parser(&set.ip) {}
    CMsgParser parser;
    CZuProvider::CDecodedMessage record;
    CArrayEx<CZuProvider::CParseError> errors;
    std::string rows;
    std::string Decode(stock_msg& msg, int request)
    {
        record.Clear();
        errors.RemoveAll();
        CMsgDecodeOutput o;
        o.pRecord = &record;
        o.pErrors = &errors;
        parser.DecodeMsg(msg, request, 0, &o);
        rows = Rows(msg);
        std::string out =
            "errors " + std::to_string(msg.m_ErrorCount) + " warnings " + std::to_string(msg.m_WarningCount) + "\n";
        for (int64_t i = 0; i < errors.GetSize(); ++i)
            out += std::to_string(errors[i].nError) + " " + errors[i].line.GetString() + "\n";
        return out;
    }
    std::string Dump()
    {
        std::string out;
        stacktest::DumpNode(&record.values, &record.pcos, &record.errors, &record.texts, out, stacktest::CTypeNames());
        return out;
    }
};

struct CTotals
{
    size_t frames = 0;
    int64_t deferred = 0;
    uint64_t taken = 0;     // records decoded by the two decoders with the records on
    uint64_t lateTaken = 0; // of those, by the decoder without rows
};

void CompareCapture(const std::string& path, CTotals& totals)
{
    SCOPED_TRACE(path);
    CBenchUpperSet& set = ZuBenchUpperSet();
    std::string keys = path.substr(0, path.rfind('.')) + ".keys";
    if (!std::filesystem::exists(keys)) keys.clear();
    CTraceDescription d = ZuBenchTraceDescription(keys);
    // Checksums checked: their callbacks read the headers while the frame decodes.
    d.m_Settings.m_OtherFlags &= ~(zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp);
    CWay off(set), on(set), late(set);
    for (CWay* w : {&off, &on, &late}) {
        w->parser.Reset(d);
        w->parser.SetSequentialPass(true);
    }
    CCaptureFile file;
    const CString openError = file.Open(path.c_str());
    ASSERT_TRUE(openError.IsEmpty()) << openError.GetString();
    CCaptureFrame frame;
    for (int32_t k = 0;; ++k) {
        bool stop = false;
        CString error;
        if (!file.ReadFrame(frame, stop, error)) {
            ASSERT_TRUE(error.IsEmpty()) << error.GetString();
            if (stop) break;
            continue;
        }
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        std::string texts[3];
        for (int way = 0; way < 3; ++way) {
            ZuRef<stock_msg> held(new stock_msg());
            ASSERT_TRUE(CTraceCreator::MakeMessage(frame, *held, 1000));
            held->SetMessageNumber(k);
            held->Set32(zu_msg_header::frameNumber, k + 1);
            CWay& w = way == 0 ? off : way == 1 ? on : late;
            const CFixedLayoutSwitch s(way != 0);
            const uint64_t before = ZuFixedLayoutRecordsTaken();
            texts[way] = w.Decode(*held, way == 2 ? zu_decode_request::noRows : zu_decode_request::rowsWithDump);
            totals.taken += ZuFixedLayoutRecordsTaken() - before;
            if (way == 2) totals.lateTaken += ZuFixedLayoutRecordsTaken() - before;
        }
        // The late decoder's records still deferred: copies and comparisons reach them first.
        int32_t deferred = 0;
        ForEachPDU(&late.record.values, [&](CZuDV* v) { deferred += CountDeferred(v); });
        totals.deferred += deferred;
        std::vector<std::string> offPDUs, copies;
        ForEachPDU(&off.record.values, [&](CZuDV* v) {
            offPDUs.emplace_back();
            stacktest::DumpValue(v, offPDUs.back(), 0);
        });
        ForEachPDU(&late.record.values, [&](CZuDV* v) {
            copies.emplace_back();
            stacktest::DumpValue(v->Clone(0, ZU_COPY_EXACT).get(), copies.back(), 0);
        });
        EXPECT_EQ(copies, offPDUs);
        std::vector<CZuDV*> offValues, lateValues;
        ForEachPDU(&off.record.values, [&](CZuDV* v) { offValues.push_back(v); });
        ForEachPDU(&late.record.values, [&](CZuDV* v) { lateValues.push_back(v); });
        ASSERT_EQ(lateValues.size(), offValues.size());
        for (size_t i = 0; i < offValues.size(); ++i) {
            EXPECT_TRUE(ZuIsEqual(lateValues[i], offValues[i], 0)) << "PDU " << i;
            EXPECT_EQ(lateValues[i]->GetHash(), offValues[i]->GetHash()) << "PDU " << i;
        }
        const std::string expected = texts[0] + off.Dump();
        EXPECT_EQ(texts[1] + on.Dump(), expected);
        EXPECT_EQ(on.rows, off.rows);
        EXPECT_EQ(texts[2] + late.Dump(), expected);
        ++totals.frames;
        if (::testing::Test::HasFailure()) return;
    }
}

// The makers of tests/*/data and bench/capture that write captures without live peers, with the
// folder or file they write; a maker that cannot run here (a tool or module missing) is passed
// over, the kept captures and the benchmark's capture never.
struct CMaker
{
    std::vector<std::string> args; // "@" stands for the output folder
    bool required = false;
};

class FixedLayoutProperty : public TempFolderTest
{
};

TEST_F(FixedLayoutProperty, EveryFrameOfTheCapturesDecodesAlikeWithAndWithoutFixedLayoutRecords)
{
    ASSERT_TRUE(ZuBenchUpperSet().tls);
    ZuSetCurrentRegistry(&ZuBenchUpperSet().reg);
    std::vector<std::string> captures;
    for (const char* kept : {"datatypes", "http", "stack"})
        FindCaptures(kRoot + "/tests/" + kept + "/data", captures);
    const std::vector<CMaker> makers = {
        {{"bench/capture/make_decode_capture.py", "@/decode.pcap", "@/decode.keys", "600", "tcp-dns"}, true},
        {{"bench/capture/make_dns_calls.py", "@/calls.pcap", "300", "20"}, true},
        {{"tests/ip/data/make_frames.py", "@"}},
        {{"tests/ip/data/make_ip_frames.py", "@"}},
        {{"tests/ip/data/eap_frames.py", "@"}},
        {{"tests/ip/data/eapol_frames.py", "@"}},
        {{"tests/ip/data/eap_tls_capture.py", "@"}},
        {{"tests/capture/data/ah_dns_frames.py", "@/ah_dns.pcap"}},
        {{"tests/capture/data/hook_frames.py", "@/hooks.pcap"}},
        {{"tests/stack/data/reassembly_captures.py", "@"}},
        {{"tests/dns/data/dns_tcp_gaps.py", "@"}},
    };
    std::vector<std::string> skipped;
    for (size_t i = 0; i < makers.size(); ++i) {
        const std::string dir = P(std::to_string(i));
        std::filesystem::create_directories(dir);
        std::string out;
        std::vector<std::string> args;
        for (std::string a : makers[i].args) {
            if (args.empty()) a = kRoot + "/" + a;
            if (a[0] == '@') a = dir + a.substr(1);
            args.push_back(a);
        }
        const int rc = ZuTestRunTool("/usr/bin/python3", args, "", out);
        if (rc != 0) {
            ASSERT_FALSE(makers[i].required) << makers[i].args[0] << ": " << out;
            skipped.push_back(makers[i].args[0]);
            continue;
        }
        FindCaptures(dir, captures);
    }
    CTotals totals;
    for (const std::string& c : captures) {
        CompareCapture(c, totals);
        if (HasFailure()) break;
    }
    ZuSetCurrentRegistry(nullptr);
    for (const std::string& s : skipped)
        std::printf("capture maker not run here: %s\n", s.c_str());
    std::printf("%zu captures, %zu frames, %llu records decoded, %lld of %llu first reached after their decoding\n",
                captures.size(), totals.frames, static_cast<unsigned long long>(totals.taken),
                static_cast<long long>(totals.deferred), static_cast<unsigned long long>(totals.lateTaken));
    EXPECT_GT(totals.frames, 1500u);
    // The DNS header flags, the IPv4 type of service and flags, the NTP time stamps ... of most
    // frames were decoded as records by both decoders that have them on.
    EXPECT_GT(totals.taken, 2 * static_cast<uint64_t>(totals.frames));
    // The readers inside the decoding (the content check, component lists, event flags) read the
    // numbers of the records without making their members: most stay deferred through it.
    EXPECT_GT(static_cast<uint64_t>(totals.deferred) * 2, totals.lateTaken);
}

} // namespace
