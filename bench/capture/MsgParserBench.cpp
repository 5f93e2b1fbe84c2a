// The captured-frame decoder over a 100,000-frame capture of DNS, NTP and TLS 1.2 with its key
// log (bench/capture/make_decode_capture.py, made once under the temporary folder; override with
// MARLOWIN_BENCH_CAPTURE_DIR): the sequential pass, from reading the file to the decoded message,
// without rows (as an import stores messages) and with rows, frames per second beside
// `tshark -r F -T fields -e frame.number -e ip.src -e udp.srcport -e tcp.srcport` on the same file
// in the same run; and CIPHookData::Reset per frame, after a frame that filled it and after one
// that caught nothing.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "capture/parser/MsgParser.h"
#include "capture/readers/PcapFile.h"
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

const CCaptureFiles& Files()
{
    static const CCaptureFiles files = [] {
        CCaptureFiles f;
        f.pcap = BenchDir() + "/marlowin-bench-decode-100k.pcap";
        f.keyLog = BenchDir() + "/marlowin-bench-decode-100k.keys";
        std::error_code ec;
        if (!std::filesystem::exists(f.pcap, ec) || !std::filesystem::exists(f.keyLog, ec)) {
            const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/bench/capture/make_decode_capture.py " +
                                    f.pcap + " " + f.keyLog + " " + std::to_string(kFrames) + " >/dev/null";
            if (std::system(cmd.c_str()) != 0) return f;
        }
        f.ok = true;
        return f;
    }();
    return files;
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
    int64_t frames = 0;
    for (auto _ : state)
        frames += SequentialPass(requestKind);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    ZuSetCurrentRegistry(nullptr);
}

void BM_MsgParserSequentialPassNoRows(benchmark::State& state)
{
    Pass(state, zu_decode_request::noRows);
}
BENCHMARK(BM_MsgParserSequentialPassNoRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_MsgParserSequentialPassWithRows(benchmark::State& state)
{
    Pass(state, zu_decode_request::rowsWithDump);
}
BENCHMARK(BM_MsgParserSequentialPassWithRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TsharkFields(benchmark::State& state)
{
    if (!Files().ok || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark or the capture is missing");
        return;
    }
    const std::string cmd = "tshark -r " + Files().pcap +
                            " -T fields -e frame.number -e ip.src -e udp.srcport -e tcp.srcport >/dev/null 2>&1";
    int64_t frames = 0;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("tshark failed");
            return;
        }
        frames += kFrames;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TsharkFields)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

} // namespace
