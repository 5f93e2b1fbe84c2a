// The captured-frame decoder over a capture of DNS, NTP and TLS 1.2 with its key log (every frame
// carries one of them; bench/capture/make_decode_capture.py, made once under the temporary folder;
// override with MARLOWIN_BENCH_CAPTURE_DIR):
// - in process, 100,000 frames: the sequential pass, from reading the file to the decoded message,
//   without rows (as an import stores messages) and with rows, with the fixed-layout records off
//   (arg 0) and on (arg 1), with the records decoded and the share of them whose members nothing
//   made ("kept_deferred"); no peer;
// - whole process against whole process on the same file in the same run, for 100,000 and
//   1,000,000 frames: our decoding program (bench/decode_capture, marlowin-decode-capture: the
//   program's start and protocol set, the import's reader, the sequential pass at the Ethernet
//   root) and tshark, both with the same key log, TLS on TCP 443 and no checksum checked (tshark's
//   default; the generated frames carry none). Arg 0: both write frame.number, ip.src,
//   udp.srcport and tcp.srcport of every frame (`tshark -T fields -e ...`; the two outputs are
//   compared line for line first, "differing_lines"); arg 1: both write every field of every frame
//   (our rows with their dump against `tshark -V`); arg 2: our program with the fixed-layout
//   records off (0) or on (1). Several rounds, the medians of processor and
//   wall time, "x_cpu" our frame rate over tshark's;
//   The same on other captures, 100,000 frames, fields only: the capture's TLS frames alone, the
//   capture whose TLS is over many connections and the one with DNS over TCP (both below);
// - CIPHookData::Reset per frame, after a frame that filled it and after one that caught nothing;
// - what a decoded trace keeps, in process: the sequential pass over 10,000, 100,000 and 1,000,000
//   frames of the capture above (arg 1 = 0), of the same capture with DNS over TCP, one
//   connection per exchange (arg 1 = 1, "tcp-dns"), and of one whose TLS share is copies of a
//   short session each on its own 4-tuple (arg 1 = 2, "tls-copies"), every message kept by the
//   parser as a trace keeps them, with the splits kept beside them in memory (as a trace view
//   asks) or not; the heap octets held at the end beyond those before the pass, per frame, less
//   the frame's own octets ("kept_per_frame"), and their parts: the message record itself, its
//   reassembly and encoding-context snapshots. No peer.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/ProcessTiming.h"
#include "capture/parser/MsgParser.h"
#include "capture/readers/PcapFile.h"
#include "datatypes/encoding/FixedLayout.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/TLSRecordBodies.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100000;

std::string BenchDir()
{
    const char* d = std::getenv("MARLOWIN_BENCH_CAPTURE_DIR");
    return d ? d : std::filesystem::temp_directory_path().string();
}

struct CCaptureFiles
{
    std::string pcap, keyLog;
    bool ok = false;
};

// The capture of the given number of frames with its key log, made once; option, when given, is
// the generator's option ("tcp-dns": with DNS over TCP beside the rest; "tls-copies": TLS over
// many connections).
const CCaptureFiles& Files(int frames = kFrames, const std::string& option = "")
{
    static std::map<std::pair<int, std::string>, CCaptureFiles> made;
    CCaptureFiles& f = made[{frames, option}];
    if (f.ok) return f;
    const std::string base = BenchDir() + "/marlowin-bench-decode-" +
                             (frames % 1000 == 0 ? std::to_string(frames / 1000) + "k" : std::to_string(frames)) +
                             (option.empty() ? "" : "-" + option);
    f.pcap = base + ".pcap";
    f.keyLog = base + ".keys";
    std::error_code ec;
    if (!std::filesystem::exists(f.pcap, ec) || !std::filesystem::exists(f.keyLog, ec)) {
        const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/bench/capture/make_decode_capture.py " +
                                f.pcap + " " + f.keyLog + " " + std::to_string(frames) +
                                (option.empty() ? "" : " " + option) + " >/dev/null";
        if (std::system(cmd.c_str()) != 0) return f;
    }
    f.ok = true;
    return f;
}

CBenchUpperSet& Set()
{
    return ZuBenchUpperSet();
}

CTraceDescription Description()
{
    return ZuBenchTraceDescription(Files().keyLog);
}

// Reads the capture and decodes every frame in one sequential pass; the frames decoded.
int64_t SequentialPass(int requestKind)
{
    CMsgParser parser(&Set().ip);
    parser.Reset(Description());
    parser.SetSequentialPass(true);
    CPcapFile file;
    CString error;
    if (!file.Open(Files().pcap.c_str(), error)) return 0;
    std::vector<uint8_t> buffer(65536);
    uint32_t cap = 0, orig = 0;
    PcapRecordTime time;
    int32_t n = 0;
    while (file.ReadRecord(&time, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0) {
        auto* msg = new stock_msg();
        msg->m_Header[0] = zu_msg_kind::frame;
        msg->SetMessageNumber(n);
        msg->Set32(zu_msg_header::frameNumber, n + 1);
        msg->Set32(zu_msg_header::timeSeconds, static_cast<int32_t>(time.seconds));
        msg->Set32(zu_msg_header::timeNanoseconds, static_cast<int32_t>(time.nanoseconds));
        msg->SetRaw(buffer.data(), static_cast<int>(cap), false);
        msg->m_LinkType = kLinkEthernet;
        msg->m_WireLength = orig != cap ? orig : kNoWireLength;
        parser.DecodeMsg(*msg, requestKind, 0);
        parser.AddMsg(msg);
        ++n;
    }
    return n;
}

void Pass(benchmark::State& state, int requestKind)
{
    if (!Files().ok || !Set().tls) {
        state.SkipWithError("the capture could not be made or libgcrypt cannot be used");
        return;
    }
    ZuSetCurrentRegistry(&Set().reg);
    const bool was = ZuAreFixedLayoutRecordsOn();
    ZuSetFixedLayoutRecords(state.range(0) != 0);
    int64_t frames = 0;
    const uint64_t taken = ZuFixedLayoutRecordsTaken();
    const uint64_t made = ZuFixedLayoutRecordsMade();
    for (auto _ : state)
        frames += SequentialPass(requestKind);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // The fixed-layout records decoded, and the share of them whose members nothing made.
    const auto records = static_cast<double>(ZuFixedLayoutRecordsTaken() - taken);
    state.counters["records"] = static_cast<double>(records);
    state.counters["kept_deferred"] =
        records > 0 ? (records - static_cast<double>(ZuFixedLayoutRecordsMade() - made)) / records : 0.0;
    ZuSetFixedLayoutRecords(was);
    ZuSetCurrentRegistry(nullptr);
}

void BM_MsgParserSequentialPassNoRows(benchmark::State& state)
{
    Pass(state, zu_decode_request::noRows);
}
BENCHMARK(BM_MsgParserSequentialPassNoRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_MsgParserSequentialPassWithRows(benchmark::State& state)
{
    Pass(state, zu_decode_request::rowsWithDump);
}
BENCHMARK(BM_MsgParserSequentialPassWithRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_WholeProcessVsTshark(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const CCaptureFiles& f = Files(frames);
    if (!f.ok || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark or the capture is missing");
        return;
    }
    benchproc::CCaptureComparison spec;
    spec.capture = f.pcap;
    spec.folder = BenchDir();
    spec.ours = {"--key-log=" + f.keyLog, "--tls-port=443", "--checksums=off",
                 state.range(2) ? "--fixed-layout=on" : "--fixed-layout=off"};
    spec.tshark = {"-o", "tls.keylog_file:" + f.keyLog};
    spec.everyField = state.range(1) != 0;
    spec.ourFields = {"ip.src", "udp.srcport", "tcp.srcport"};
    spec.tsharkFields = spec.ourFields;
    spec.rounds = frames > kFrames ? 1 : 3;
    spec.items = frames;
    benchproc::CompareCaptureDecoding(state, spec);
}
BENCHMARK(BM_WholeProcessVsTshark)
    ->ArgsProduct({{kFrames, 10 * kFrames}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same comparison (fields, 100,000 frames, five rounds) on other captures: arg 0 the TLS frames
// of the capture alone (its TCP frames, written out by tshark once), 1 the capture whose TLS share
// is over many connections ("tls-copies"), 2 the capture with DNS over TCP ("tcp-dns").
void BM_CaptureKindVsTshark(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is missing");
        return;
    }
    const CCaptureFiles& f = Files(kFrames, kind == 1 ? "tls-copies" : kind == 2 ? "tcp-dns" : "");
    std::string capture = f.pcap;
    if (f.ok && kind == 0) {
        capture = f.pcap.substr(0, f.pcap.size() - 5) + "-tls-part.pcap";
        std::error_code ec;
        if (!std::filesystem::exists(capture, ec) &&
            std::system(("tshark -r " + f.pcap + " -Y tcp -F pcap -w " + capture + " 2>/dev/null").c_str()) != 0) {
            state.SkipWithError("the TLS part could not be written");
            return;
        }
    }
    if (!f.ok) {
        state.SkipWithError("the capture is missing");
        return;
    }
    benchproc::CCaptureComparison spec;
    spec.capture = capture;
    spec.folder = BenchDir();
    spec.ours = {"--key-log=" + f.keyLog, "--tls-port=443", "--checksums=off"};
    spec.tshark = {"-o", "tls.keylog_file:" + f.keyLog};
    spec.ourFields = {"ip.src", "udp.srcport", "tcp.srcport"};
    spec.tsharkFields = spec.ourFields;
    spec.rounds = 5;
    spec.items = kind == 0 ? kFrames * 3 / 10 : kFrames;
    spec.label = kind == 0 ? ", TLS part" : kind == 1 ? ", TLS over many connections" : ", with DNS over TCP";
    benchproc::CompareCaptureDecoding(state, spec);
}
BENCHMARK(BM_CaptureKindVsTshark)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// CIPHookData::Reset per frame: on a hook data that caught nothing since its last reset (arg 0),
// or after the fields a DNS frame's hooks fill were set (arg 1; the time includes setting them).
void BM_IPHookDataReset(benchmark::State& state)
{
    ZuSetCurrentRegistry(&Set().reg);
    CIPHookData data(&Set().ip);
    const bool filled = state.range(0) != 0;
    for (auto _ : state) {
        if (filled) {
            data.m_nIPProtocol = 17;
            data.m_srcAddress = CZuBitString("\x0a\0\0\x01", 4);
            data.m_dstAddress = CZuBitString("\x0a\0\0\x35", 4);
            data.m_nSrcPort = 20000;
            data.m_nDstPort = 53;
            data.m_nIdentifier = 7;
            data.m_strSrcName = "02:00:00:00:00:01";
        }
        data.Reset();
        benchmark::DoNotOptimize(data.m_nIPProtocol);
    }
    ZuSetCurrentRegistry(nullptr);
}
BENCHMARK(BM_IPHookDataReset)->Arg(0)->Arg(1);

// What a decoded trace keeps (see the head of the file): arg 0 the frames, arg 1 the capture, arg 2
// whether the parser keeps the splits in memory (as for a trace view).
void BM_KeptMessageOctets(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    static const char* const kOptions[] = {"", "tcp-dns", "tls-copies"};
    const CCaptureFiles& f = Files(frames, kOptions[state.range(1)]);
    if (!f.ok || !Set().tls) {
        state.SkipWithError("the capture could not be made or libgcrypt cannot be used");
        return;
    }
    ZuSetCurrentRegistry(&Set().reg);
    double kept = 0, records = 0, reass = 0, splits = 0, seconds = 0;
    for (auto _ : state) {
        auto parser = std::make_unique<CMsgParser>(&Set().ip);
        parser->Reset(ZuBenchTraceDescription(f.keyLog));
        parser->SetKeepsSplits(state.range(2) != 0);
        parser->SetSequentialPass(true);
        CPcapFile file;
        CString error;
        if (!file.Open(f.pcap.c_str(), error)) {
            state.SkipWithError("the capture does not open");
            break;
        }
        std::vector<uint8_t> buffer(65536);
        uint32_t cap = 0, orig = 0;
        PcapRecordTime time;
        int32_t n = 0;
        int64_t raw = 0, reassOctets = 0, splitOctets = 0;
        const int64_t before = BenchLiveBytes();
        const auto start = std::chrono::steady_clock::now();
        while (file.ReadRecord(&time, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0) {
            auto* msg = new stock_msg();
            msg->m_Header[0] = zu_msg_kind::frame;
            msg->SetMessageNumber(n);
            msg->Set32(zu_msg_header::frameNumber, n + 1);
            msg->Set32(zu_msg_header::timeSeconds, static_cast<int32_t>(time.seconds));
            msg->Set32(zu_msg_header::timeNanoseconds, static_cast<int32_t>(time.nanoseconds));
            msg->SetRaw(buffer.data(), static_cast<int>(cap), false);
            msg->m_LinkType = kLinkEthernet;
            msg->m_WireLength = orig != cap ? orig : kNoWireLength;
            parser->DecodeMsg(*msg, zu_decode_request::noRows, 0);
            parser->AddMsg(msg);
            raw += static_cast<int64_t>(msg->GetRaw().capacity());
            reassOctets += static_cast<int64_t>(msg->m_Reass.capacity());
            splitOctets += static_cast<int64_t>(msg->m_Block2.capacity());
            ++n;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int64_t held = BenchLiveBytes() - before;
        state.PauseTiming();
        parser.reset();
        state.ResumeTiming();
        if (n == 0) break;
        kept = static_cast<double>(held - raw) / n;
        records = static_cast<double>(sizeof(stock_msg));
        reass = static_cast<double>(reassOctets) / n;
        splits = static_cast<double>(splitOctets) / n;
    }
    state.counters["kept_per_frame"] = kept;
    state.counters["record_octets"] = records;
    state.counters["reass_per_frame"] = reass;
    state.counters["stored_split_per_frame"] = splits;
    state.counters["pass_s"] = seconds;
    ZuSetCurrentRegistry(nullptr);
}
BENCHMARK(BM_KeptMessageOctets)
    ->ArgsProduct({{kFrames / 10, kFrames, 10 * kFrames}, {0, 1, 2}, {0}})
    ->ArgsProduct({{kFrames}, {0, 1, 2}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
