// The decoding cost per frame as a capture's connections grow, for the protocols that the capture
// import leaves at TCP and UDP (README): captures of 1,000, 10,000 and 100,000 connections, each a
// new 4-tuple, sixteen at a time with their frames interleaved (tests/ip/data/many_connections.py,
// made once under the temporary folder or MARLOWIN_BENCH_CAPTURE_DIR): HTTP/1.1 on port 80 (a GET,
// the answer's header and body: three frames a connection), h2c with prior knowledge on port 80
// (four frames, the second request naming the dynamic table's entry), QUIC version 1 with its key
// log on UDP port 443 (five datagrams: Initial, Handshake and 1-RTT packets). Decoded through the
// stack as whole captures (tests/http/StackCaptureDecoder.h: the Ethernet root, one reassembly
// cache and one live receive context for the capture, QUIC named above UDP), in process, beside
// tshark whole process on the same file in the same run (-T fields -e frame.number, with the key
// log; its start-up, a run over the first frame alone, taken off).
//
// Counters per size S (1k, 10k, 100k): "us_frame_S" (our processor time per frame) and
// "tshark_us_frame_S", "x_cpu_S" (tshark's over ours per frame); "growth" (ours at 100k over 1k)
// and "tshark_growth"; "KiB_conn", what a connection costs after its last frame: the growth of our
// heap in use from 1k to 100k connections over the 99,000 connections between (tshark's:
// "tshark_KiB_conn", from its largest resident set). Medians of MARLOWIN_BENCH_ROUNDS rounds
// (default 3; 1 at 100k; MARLOWIN_BENCH_MAX_CONNECTIONS leaves out the larger sizes, growth and
// memory are then the largest size's over 1k); "errors_S" counts the frames whose decoding gave an
// error row.
#include "bench/support/ManyConnections.h"
#include "bench/support/ProcessTiming.h"
#include "tests/http/StackCaptureDecoder.h"

#include "transport/tls/TLSRecordBodies.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using benchconn::Rounds;
using benchconn::Wanted;

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct CCapture
{
    std::string pcap, keyLog, first;
    std::vector<iptest::Bytes> frames;
    bool ok = false;
};

// The capture, made once and read into memory, with a file of its first frame beside it.
CCapture Capture(const std::string& family, int count)
{
    CCapture c;
    const std::string base = benchconn::CaptureBase(family, count, "all");
    c.pcap = base + ".pcap";
    c.keyLog = base + ".keys";
    c.first = base + "-first.pcap";
    if (!benchconn::MakeCapture(family, count, "all", c.pcap, c.keyLog)) return c;
    uint32_t linkType = 0;
    c.frames = iptest::ReadPcapRecords(c.pcap, linkType);
    if (c.frames.empty() || linkType != 1) return c;
    iptest::WritePcap(c.first, 1, {c.frames.front()});
    c.ok = true;
    return c;
}

// tshark with its address space capped at MARLOWIN_BENCH_MAX_MIB (default 8192: the machine is
// shared).
std::vector<std::string> Tshark(const CCapture& c, const std::string& pcap)
{
    const char* m = std::getenv("MARLOWIN_BENCH_MAX_MIB");
    const long long mib = m && std::atoll(m) > 0 ? std::atoll(m) : 8192;
    return {"prlimit",
            "--as=" + std::to_string(mib * 1024 * 1024),
            "--",
            "tshark",
            "-n",
            "-r",
            pcap,
            "-o",
            "tls.keylog_file:" + c.keyLog,
            "-T",
            "fields",
            "-e",
            "frame.number"};
}

struct CSize
{
    std::vector<double> ours;
    double heapMiB = 0;
    int64_t frames = 0, errors = 0;
    benchproc::CComparison tshark, tsharkStart;
    double OursPerFrame() const { return benchproc::Median(ours) / static_cast<double>(frames); }
    double TsharkPerFrame() const { return (tshark.peer.Cpu() - tsharkStart.peer.Cpu()) / static_cast<double>(frames); }
};

// One round of our decode over the capture: processor seconds; the heap it left in use (MiB) and
// the frames with errors.
double DecodeOnce(const CCapture& c, bool quic, double& heapMiB, int64_t& errors)
{
    httptest::CHTTPProviderSet defs;
    const size_t before = mallinfo2().uordblks;
    stackcap::CDecoder decoder(quic ? c.keyLog : std::string(), false);
    errors = 0;
    const double t0 = ProcessSeconds();
    for (const iptest::Bytes& frame : c.frames)
        errors += decoder.Decode(frame).errors.empty() ? 0 : 1;
    const double spent = ProcessSeconds() - t0;
    heapMiB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    return spent;
}

void Family(benchmark::State& state, const std::string& family)
{
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is missing");
        return;
    }
    const bool quic = family == "quic";
    if (quic && !ZuInstallTLSHooks()) {
        state.SkipWithError("libgcrypt cannot be used");
        return;
    }
    const int sizes[] = {1000, 10000, 100000};
    std::map<int, CSize> at;
    for (auto _ : state) {
        for (const int n : sizes) {
            if (!Wanted(n)) continue;
            const CCapture c = Capture(family, n);
            if (!c.ok) {
                state.SkipWithError("the capture could not be made (python3-cryptography?)");
                return;
            }
            CSize& s = at[n];
            s.frames = static_cast<int64_t>(c.frames.size());
            const int rounds = Rounds(n >= 100000 ? 1 : 3);
            // Ours and tshark take turns.
            for (int r = 0; r < rounds; ++r) {
                s.ours.push_back(DecodeOnce(c, quic, s.heapMiB, s.errors));
                s.tshark.peer.Add(benchproc::Run(Tshark(c, c.pcap)));
                s.tsharkStart.peer.Add(benchproc::Run(Tshark(c, c.first)));
            }
            if (!s.tshark.peer.ok) {
                state.SkipWithError("tshark failed");
                return;
            }
        }
        state.SetIterationTime(benchproc::Median(at.rbegin()->second.ours));
    }
    for (const auto& [n, s] : at) {
        const std::string k = std::to_string(n / 1000) + "k";
        state.counters["us_frame_" + k] = 1e6 * s.OursPerFrame();
        state.counters["tshark_us_frame_" + k] = 1e6 * s.TsharkPerFrame();
        state.counters["x_cpu_" + k] = s.TsharkPerFrame() / s.OursPerFrame();
        state.counters["errors_" + k] = static_cast<double>(s.errors);
    }
    if (at.size() < 2) return;
    // The largest size over the smallest (100k over 1k unless MARLOWIN_BENCH_MAX_CONNECTIONS cuts).
    const CSize &small = at.begin()->second, &large = at.rbegin()->second;
    const double between = static_cast<double>(at.rbegin()->first - at.begin()->first);
    state.counters["growth"] = large.OursPerFrame() / small.OursPerFrame();
    state.counters["tshark_growth"] = large.TsharkPerFrame() / small.TsharkPerFrame();
    state.counters["KiB_conn"] = (large.heapMiB - small.heapMiB) * 1024.0 / between;
    state.counters["tshark_KiB_conn"] = (large.tshark.peer.peakMiB - small.tshark.peer.peakMiB) * 1024.0 / between;
    state.counters["frames_largest"] = static_cast<double>(large.frames);
    state.SetLabel(family + ", 1k/10k/100k connections, in process");
}

void BM_ManyConnectionsHTTP1(benchmark::State& state)
{
    Family(state, "http1");
}
void BM_ManyConnectionsH2c(benchmark::State& state)
{
    Family(state, "h2c");
}
void BM_ManyConnectionsQUIC(benchmark::State& state)
{
    Family(state, "quic");
}
BENCHMARK(BM_ManyConnectionsHTTP1)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ManyConnectionsH2c)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ManyConnectionsQUIC)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
