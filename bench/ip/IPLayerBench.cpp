// 100,000 mixed Ethernet frames (IPv4 and IPv6, TCP and UDP, with good checksums; every other
// frame of a kind behind an 802.1Q tag, IPv4 headers with a Router Alert option and TCP headers
// with MSS, SACK-permitted, window scale and timestamp options on every third), made at bench
// time, decoded at the Ethernet root through the stack model as capture decoding does; tshark
// reads the same frames from a capture file in the same run (`-T fields -e frame.number -e ip.src
// -e udp.srcport -e tcp.srcport`, and its plain summary with the checksums checked), and the
// ratios of the packet rates, our heap allocations per frame and the peak memory of both are
// reported. Rates are taken over processor time (ours: this thread's; tshark's: its user and system
// time), so that a machine shared with other work slows neither side more than the other; the
// wall-clock rates are reported too. MARLOWIN_BENCH_PLAIN_FRAMES=1 makes the frames of earlier
// runs (no tags, no options) for comparisons with them.
#include "bench/support/AllocCounter.h"
#include "tests/ip/IPLayerSupport.h"

#include "foundation/bits/TextStyle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using namespace iptest;

namespace {

constexpr size_t kFrames = 100000;

uint32_t Sum(const uint8_t* p, size_t n, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i]) << 8 | p[i + 1];
    if (n & 1) sum += uint32_t(p[n - 1]) << 8;
    return sum;
}

uint16_t Fold(uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// One frame: kind 0 IPv4/TCP, 1 IPv4/UDP, 2 IPv6/TCP, 3 IPv6/UDP, with n payload octets; behind
// an 802.1Q tag with vlan, with IPv4 and TCP options with options.
Bytes MakeFrame(int kind, std::mt19937& rng, size_t n, bool vlan, bool options)
{
    const bool v6 = kind >= 2, tcp = (kind & 1) == 0;
    Bytes f = Hex("020000000002 020000000001");
    if (vlan) {
        const Bytes tag = Hex("8100 0064");
        f.insert(f.end(), tag.begin(), tag.end());
    }
    const Bytes type = Hex(v6 ? "86dd" : "0800");
    f.insert(f.end(), type.begin(), type.end());
    const size_t ipAt = f.size();
    const size_t ipOpts = !v6 && options ? 4 : 0;
    const size_t tcpOpts = tcp && options ? 20 : 0;
    const size_t ipLen = (v6 ? 40 : 20) + ipOpts, l4Head = (tcp ? 20 : 8) + tcpOpts, l4Len = l4Head + n;
    f.resize(ipAt + ipLen + l4Len);
    uint8_t* ip = &f[ipAt];
    if (v6) {
        ip[0] = 0x60;
        Put16(f, ipAt + 4, static_cast<uint32_t>(l4Len));
        ip[6] = tcp ? 6 : 17;
        ip[7] = 64;
        for (int i = 0; i < 16; ++i)
            ip[8 + i] = ip[24 + i] = static_cast<uint8_t>(i == 0 ? 0x20 : i == 15 ? 1 + (rng() & 7) : 0);
        ip[39] = static_cast<uint8_t>(ip[39] + 8);
    } else {
        ip[0] = static_cast<uint8_t>(0x40 | ipLen / 4);
        Put16(f, ipAt + 2, static_cast<uint32_t>(ipLen + l4Len));
        Put16(f, ipAt + 4, rng() & 0xFFFF);
        ip[8] = 64;
        ip[9] = tcp ? 6 : 17;
        const uint8_t addr[8] = {10, 0, 0, static_cast<uint8_t>(1 + (rng() & 7)), 10, 0, 0, 100};
        std::copy(addr, addr + 8, ip + 12);
        if (ipOpts) {
            const uint8_t alert[4] = {0x94, 0x04, 0x00, 0x00};
            std::copy(alert, alert + 4, ip + 20);
        }
        Put16(f, ipAt + 10, Fold(Sum(ip, ipLen)));
    }
    uint8_t* l4 = ip + ipLen;
    Put16(f, ipAt + ipLen, 1024 + (rng() & 0x3FFF));
    Put16(f, ipAt + ipLen + 2, tcp ? 443 : 53);
    if (tcp) {
        const uint32_t seq = rng();
        for (int i = 0; i < 4; ++i)
            l4[4 + i] = static_cast<uint8_t>(seq >> (24 - 8 * i));
        l4[12] = static_cast<uint8_t>((l4Head / 4) << 4);
        l4[13] = 0x18;
        Put16(f, ipAt + ipLen + 14, 65535);
        if (tcpOpts) {
            // MSS 1460, SACK permitted, timestamps, NOP, window scale 7.
            const uint8_t o[20] = {2, 4, 0x05, 0xb4, 4, 2, 8, 10, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 3, 7};
            std::copy(o, o + 20, l4 + 20);
        }
    } else {
        Put16(f, ipAt + ipLen + 4, static_cast<uint32_t>(l4Len));
    }
    for (size_t i = 0; i < n; ++i)
        l4[l4Head + i] = static_cast<uint8_t>(rng());
    // The pseudo-header checksum.
    uint32_t sum = v6 ? Sum(ip + 8, 32) : Sum(ip + 12, 8);
    sum += static_cast<uint32_t>(l4Len) + (tcp ? 6 : 17);
    uint16_t c = Fold(Sum(l4, l4Len, sum));
    if (!tcp && c == 0) c = 0xFFFF;
    Put16(f, ipAt + ipLen + (tcp ? 16 : 6), c);
    return f;
}

const std::vector<Bytes>& Frames()
{
    static const std::vector<Bytes> frames = [] {
        std::mt19937 rng(42);
        std::vector<Bytes> out;
        out.reserve(kFrames);
        for (size_t i = 0; i < kFrames; ++i) {
            const bool plain = std::getenv("MARLOWIN_BENCH_PLAIN_FRAMES") != nullptr;
            const size_t n = 16 + (rng() % 200);
            out.push_back(MakeFrame(static_cast<int>(i % 4), rng, n, !plain && (i / 4) % 2 == 1, !plain && i % 3 == 0));
        }
        return out;
    }();
    return frames;
}

struct CTsharkRun
{
    double rate = 0;     // packets per second of processor time (0 when it cannot run)
    double wallRate = 0; // packets per second of wall-clock time
    double peakKiB = 0;  // its largest resident set
};

double CpuSeconds(const rusage& ru)
{
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// tshark over the same frames with the given options, timed.
CTsharkRun TimeTshark(const std::string& pcap, const std::string& options)
{
    const std::string cmd = "tshark -n -r " + pcap + " " + options + " > /dev/null 2>&1";
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    const double cpu = CpuSeconds(ru) - CpuSeconds(before);
    CTsharkRun r;
    r.rate = rc == 0 && cpu > 0 ? static_cast<double>(kFrames) / cpu : 0.0;
    r.wallRate = rc == 0 && s > 0 ? static_cast<double>(kFrames) / s : 0.0;
    r.peakKiB = static_cast<double>(ru.ru_maxrss);
    return r;
}

// tshark's runs over the frames: the fields the goal names, then the plain summary with the
// checksums checked.
const std::pair<CTsharkRun, CTsharkRun>& TsharkRuns()
{
    static const std::pair<CTsharkRun, CTsharkRun> runs = [] {
        std::pair<CTsharkRun, CTsharkRun> r;
        char dir[] = "/tmp/marlowin-ipbench-XXXXXX";
        if (!mkdtemp(dir)) return r;
        const std::string pcap = std::string(dir) + "/frames.pcap";
        WritePcap(pcap, 1, Frames());
        r.first = TimeTshark(pcap, "-T fields -e frame.number -e ip.src -e udp.srcport -e tcp.srcport");
        r.second = TimeTshark(pcap, "-o ip.check_checksum:TRUE -o udp.check_checksum:TRUE -o tcp.check_checksum:TRUE");
        std::remove(pcap.c_str());
        rmdir(dir);
        return r;
    }();
    return runs;
}

void BM_DecodeMixedFrames(benchmark::State& state)
{
    ZuSetTextStyle(1);
    CFamily f;
    f.reg.Finish();
    const std::vector<Bytes>& frames = Frames();
    std::vector<CZuBitString> bits;
    bits.reserve(frames.size());
    for (const Bytes& b : frames)
        bits.emplace_back(b.data(), static_cast<int>(b.size()));
    size_t decoded = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuSeconds();
        const uint64_t a0 = BenchAllocCount();
        CZuReassCache cache;
        int32_t n = 0;
        for (const CZuBitString& b : bits) {
            CZuProvider::CDecodedMessage rec;
            CZuCaptureDecodeIn in;
            in.pRegistry = &f.reg;
            in.pCache = &cache;
            in.nMsgNum = n++;
            CZuDumpReceivers none;
            CZuProvider::DecodeMessage(nullptr, b, 0, nullptr, 0x140, nullptr, f.ip.m_pEthernet, in, none, &rec);
            benchmark::DoNotOptimize(rec.values.GetChildCount());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuSeconds += ThreadCpuSeconds() - c0;
        allocs += BenchAllocCount() - a0;
        decoded += bits.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(decoded));
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double ours = cpuSeconds > 0 ? static_cast<double>(decoded) / cpuSeconds : 0;
    const double oursWall = seconds > 0 ? static_cast<double>(decoded) / seconds : 0;
    const auto& [fields, summary] = TsharkRuns();
    state.counters["ours_pkts_per_s"] = ours;
    state.counters["ours_wall_pkts_per_s"] = oursWall;
    state.counters["tshark_fields_wall_pkts_per_s"] = fields.wallRate;
    state.counters["allocs/frame"] = decoded ? static_cast<double>(allocs) / static_cast<double>(decoded) : 0;
    state.counters["tshark_fields_pkts_per_s"] = fields.rate;
    state.counters["ratio_fields"] = fields.rate > 0 ? ours / fields.rate : 0;
    state.counters["tshark_pkts_per_s"] = summary.rate;
    state.counters["ratio"] = summary.rate > 0 ? ours / summary.rate : 0;
    // Peak resident sets: this whole benchmark process (the frames in memory, every benchmark run
    // so far) and tshark's largest run.
    state.counters["ours_peak_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
    state.counters["tshark_peak_MiB"] = std::max(fields.peakKiB, summary.peakKiB) / 1024.0;
}
BENCHMARK(BM_DecodeMixedFrames)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
