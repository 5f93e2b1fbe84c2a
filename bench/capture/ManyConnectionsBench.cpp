// The decoding cost per frame as a capture's connections grow: captures of 1,000, 10,000 and
// 100,000 connections, each a new 4-tuple, sixteen at a time with their frames interleaved
// (tests/ip/data/many_connections.py, made once under the temporary folder or
// MARLOWIN_BENCH_CAPTURE_DIR): TLS 1.2 records (six frames a connection), TLS 1.3 records (four)
// with their key logs, one line or four per connection, and DNS over TCP (three); and the import
// of the TLS 1.2 capture. Whole process against whole process on the same file in the same run:
// our decoding program (bench/decode_capture: the sequential pass at the Ethernet root, or the
// import with --import) and tshark -T fields -e frame.number, both with the key log, TLS on TCP
// 443, no checksum checked; their frame numbers are compared first at 1k and 10k
// ("differing_lines_S").
//
// Counters per size S (1k, 10k, 100k connections): "us_frame_S" and "tshark_us_frame_S", the
// processor time per frame with each side's start-up (a run over the first frame alone) taken
// off, and "x_cpu_S", tshark's whole-process processor time over ours (above 1 ours is faster);
// "growth", our time per frame at 100k over that at 1k (tshark's: "tshark_growth");
// "KiB_conn", what a connection costs after its last frame: the growth of the largest resident
// set from 1k to 100k connections over the 99,000 connections between (tshark's:
// "tshark_KiB_conn"). Medians of the rounds, ours and tshark taking turns in each round
// (MARLOWIN_BENCH_ROUNDS, default 3; 2 at 100k; MARLOWIN_BENCH_MAX_CONNECTIONS leaves out the
// larger sizes, growth and memory are then the largest size's over 1k). Each process runs with its address space capped
// at MARLOWIN_BENCH_MAX_MIB (default 8192, the machine is shared): a side that needs more fails
// and the benchmark says so.
//
// The mixed capture: 100,000 frames, half DNS, a fifth NTP and the rest TLS 1.2 (copies of one
// conversation of three frames), every copy and exchange its own 4-tuple, against tshark as a
// whole, its TCP/TLS part alone and its UDP part alone.
#include "bench/support/ManyConnections.h"
#include "bench/support/ProcessTiming.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using benchconn::Rounds;
using benchconn::Wanted;

struct CCapture
{
    std::string pcap, keyLog, first;
    int64_t frames = 0;
    bool ok = false;
};

// The capture of the family (and part) with that count, made once, with a capture of its first
// frame alone beside it (for the start-up of each side).
const CCapture& Capture(const std::string& family, int count, const std::string& part = "all")
{
    static std::map<std::string, CCapture> made;
    const std::string name = "marlowin-bench-conns-" + family + "-" + std::to_string(count) + "-" + part;
    CCapture& c = made[name];
    if (c.ok) return c;
    const std::string base = benchconn::CaptureBase(family, count, part);
    c.pcap = base + ".pcap";
    c.keyLog = base + ".keys";
    c.first = base + "-first.pcap";
    if (!benchconn::MakeCapture(family, count, part, c.pcap, c.keyLog)) return c;
    // The frames: the pcap's records (a 24-octet file header, a 16-octet header per record).
    std::ifstream in(c.pcap, std::ios::binary);
    std::vector<char> header(24);
    in.read(header.data(), 24);
    std::string firstFrame;
    for (char rec[16]; in.read(rec, 16);) {
        uint32_t caplen = 0;
        std::memcpy(&caplen, rec + 8, 4);
        std::string data(caplen, '\0');
        if (!in.read(data.data(), caplen)) break;
        if (c.frames++ == 0) firstFrame = std::string(rec, 16) + data;
    }
    std::ofstream(c.first, std::ios::binary) << std::string(header.begin(), header.end()) << firstFrame;
    c.ok = c.frames > 0;
    return c;
}

// One side's command line on a capture: ours (decoding or importing) or tshark.
std::vector<std::string> Ours(const CCapture& c, const std::string& pcap, bool import)
{
    return {benchproc::DecodeProgram(),
            "--key-log=" + c.keyLog,
            "--tls-port=443",
            "--checksums=off",
            import ? "--import" : "--fields=frame.number",
            pcap};
}

std::vector<std::string> Tshark(const CCapture& c, const std::string& pcap)
{
    return {"tshark", "-n", "-r", pcap, "-o", "tls.keylog_file:" + c.keyLog, "-T", "fields", "-e", "frame.number"};
}

// The frame numbers of both sides differ on that many lines (-1: a side failed).
int64_t Differing(const CCapture& c)
{
    return benchproc::DifferingLines(Ours(c, c.pcap, false), Tshark(c, c.pcap), benchconn::BenchDir(), 1);
}

struct CSize
{
    benchproc::CComparison run, startUp;
    int64_t frames = 0;
    double OursPerFrame() const { return (run.ours.Cpu() - startUp.ours.Cpu()) / static_cast<double>(frames); }
    double TsharkPerFrame() const { return (run.peer.Cpu() - startUp.peer.Cpu()) / static_cast<double>(frames); }
};

bool Tools()
{
    return std::system("command -v tshark >/dev/null 2>&1") == 0;
}

// One family at the three sizes.
void Family(benchmark::State& state, const std::string& family, bool import)
{
    if (!Tools()) {
        state.SkipWithError("tshark is missing");
        return;
    }
    const int sizes[] = {1000, 10000, 100000};
    std::map<int, CSize> at;
    for (auto _ : state) {
        for (const int n : sizes) {
            if (!Wanted(n)) continue;
            const CCapture& c = Capture(family, n);
            if (!c.ok) {
                state.SkipWithError("the capture could not be made (python3-cryptography?)");
                return;
            }
            // The outputs are compared on the two smaller captures (at 100k that would be one more
            // run of each side).
            if (!import && n <= 10000) {
                const int64_t differ = Differing(c);
                state.counters["differing_lines_" + std::to_string(n / 1000) + "k"] = static_cast<double>(differ);
                if (differ != 0) {
                    state.SkipWithError("the two outputs differ");
                    return;
                }
            }
            CSize& s = at[n];
            s.frames = c.frames;
            const int rounds = Rounds(n >= 100000 ? 2 : 3);
            s.startUp = benchproc::Compare(Ours(c, c.first, import), Tshark(c, c.first), rounds);
            s.run = benchproc::Compare(Ours(c, c.pcap, import), Tshark(c, c.pcap), rounds);
            if (!s.run.ok()) {
                state.SkipWithError(("a process failed at " + std::to_string(n) +
                                     " connections (over the memory cap, MARLOWIN_BENCH_MAX_MIB?)")
                                        .c_str());
                return;
            }
        }
        state.SetIterationTime(at.rbegin()->second.run.ours.Wall());
    }
    for (const auto& [n, s] : at) {
        const std::string k = std::to_string(n / 1000) + "k";
        state.counters["us_frame_" + k] = 1e6 * s.OursPerFrame();
        state.counters["tshark_us_frame_" + k] = 1e6 * s.TsharkPerFrame();
        state.counters["x_cpu_" + k] = s.run.peer.Cpu() / s.run.ours.Cpu();
    }
    if (at.size() < 2) return;
    // The largest size over the smallest (100k over 1k unless MARLOWIN_BENCH_MAX_CONNECTIONS cuts).
    const CSize &small = at.begin()->second, &large = at.rbegin()->second;
    const double between = static_cast<double>(at.rbegin()->first - at.begin()->first);
    state.counters["growth"] = large.OursPerFrame() / small.OursPerFrame();
    state.counters["tshark_growth"] = large.TsharkPerFrame() / small.TsharkPerFrame();
    state.counters["KiB_conn"] = (large.run.ours.peakMiB - small.run.ours.peakMiB) * 1024.0 / between;
    state.counters["tshark_KiB_conn"] = (large.run.peer.peakMiB - small.run.peer.peakMiB) * 1024.0 / between;
    state.counters["frames_largest"] = static_cast<double>(large.frames);
    state.SetLabel(family + (import ? " (import)" : "") + ", 1k/10k/100k connections");
}

void BM_ManyConnectionsTLS12(benchmark::State& state)
{
    Family(state, "tls12", false);
}
void BM_ManyConnectionsTLS13(benchmark::State& state)
{
    Family(state, "tls13", false);
}
void BM_ManyConnectionsDNSOverTCP(benchmark::State& state)
{
    Family(state, "dnstcp", false);
}
void BM_ManyConnectionsImportTLS12(benchmark::State& state)
{
    Family(state, "tls12", true);
}
BENCHMARK(BM_ManyConnectionsTLS12)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ManyConnectionsTLS13)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ManyConnectionsDNSOverTCP)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ManyConnectionsImportTLS12)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The mixed capture (arg 0), its TCP/TLS part (1) and its UDP part (2), each against tshark.
void BM_MixedCaptureVsTshark(benchmark::State& state)
{
    if (!Tools()) {
        state.SkipWithError("tshark is missing");
        return;
    }
    const char* const parts[] = {"all", "tcp", "udp"};
    const CCapture& c = Capture("mixed", 100000, parts[state.range(0)]);
    if (!c.ok) {
        state.SkipWithError("the capture could not be made (python3-cryptography?)");
        return;
    }
    const int64_t differ = Differing(c);
    state.counters["differing_lines"] = static_cast<double>(differ);
    if (differ != 0) {
        state.SkipWithError("the two outputs differ");
        return;
    }
    benchproc::CComparison r;
    for (auto _ : state) {
        r = benchproc::Compare(Ours(c, c.pcap, false), Tshark(c, c.pcap), Rounds(3));
        state.SetIterationTime(r.ours.Wall());
    }
    if (!r.ok()) {
        state.SkipWithError("a process failed");
        return;
    }
    benchproc::Report(state, r, static_cast<double>(c.frames), "tshark");
    state.SetLabel(std::string("mixed capture of 100,000 frames: ") + (state.range(0) == 0   ? "whole"
                                                                       : state.range(0) == 1 ? "TCP/TLS part"
                                                                                             : "UDP part"));
}
BENCHMARK(BM_MixedCaptureVsTshark)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
