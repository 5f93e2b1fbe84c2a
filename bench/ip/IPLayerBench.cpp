// 100,000 mixed Ethernet frames decoded at the Ethernet root through the stack model as capture
// decoding does, in two benchmarks:
// - BM_DecodeMixedFrames, in process, no peer: the frames from memory through the frame decoder
//   of the capture import in its sequential pass (the IP family, DNS and NTP, the record
//   protection and the TLS key log given as the capture settings give it, the way
//   bench/capture/MsgParserBench.cpp does), no checksum checked; packet rates over this thread's
//   processor time and over wall time, heap allocations per frame, the PDUs found, peak memory.
// - BM_MixedFramesWholeProcess, whole process against whole process on the same frames written
//   as one capture file, in the same run: our decoding program (bench/decode_capture,
//   marlowin-decode-capture: the program's start and protocol set, the import's reader, the
//   sequential pass at the Ethernet root) and tshark, both with the key log, TLS on TCP 443 and
//   the same checksum setting (arg 1: IPv4, UDP and TCP checksums checked on both sides, tshark's
//   -o ip/udp/tcp.check_checksum:TRUE; 0: none, tshark's default). Arg 0: both write frame.number,
//   ip.src, udp.srcport and tcp.srcport (`-T fields -e ...`; the outputs are compared line for
//   line first, "differing_lines"); arg 1: every field of every frame (our rows with their dump
//   against `tshark -V`). Three rounds; the medians of processor and wall time and "x_cpu", our
//   packet rate over tshark's.
//
// The frame mix, in the order of the file (of every 5 frames, the 2nd and 4th are of the second
// group, the rest of the first):
// - 60,000 frames made here: IPv4 and IPv6, TCP and UDP in turn, with good checksums, payloads of
//   16 to 215 random octets to port 9 (no protocol above); every other frame of a kind behind an
//   802.1Q tag, IPv4 headers with a Router Alert option and TCP headers with MSS,
//   SACK-permitted, window scale and timestamp options on every third.
// - 40,000 frames of bench/capture/make_decode_capture.py with "tcp-dns" (about 17,140 DNS
//   queries and answers on UDP 53, 6,860 NTP client/server frames on 123, 12,000 TLS 1.2 records
//   of one connection on 443 decrypted with its key log, and 1,333 DNS exchanges on TCP 53 of
//   three segments each, the query split over two and reassembled); the last of them (the count
//   the script writes is odd) is filled by a frame of the first group.
//
// Rates are taken over processor time, so that a machine shared with other work slows neither side
// more than the other; the wall-clock rates are reported too. MARLOWIN_BENCH_PLAIN_FRAMES=1 makes
// the frames of the first group without tags and options, as earlier runs had them.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/ProcessTiming.h"
#include "tests/capture/UpperProtocolSet.h"
#include "tests/ip/IPLayerSupport.h"

#include "capture/parser/MsgParser.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/bits/TextStyle.h"
#include "transport/tls/TLSRecordBodies.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using namespace iptest;

namespace {

constexpr size_t kFrames = 100000;
constexpr size_t kUpperFrames = 40000;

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
    Put16(f, ipAt + ipLen + 2, 9);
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

// The frames and the key log of their TLS connection, made once per run in a private folder that
// is removed at exit.
struct CInput
{
    std::vector<Bytes> frames;
    std::string dir, keyLog;
};

const CInput& Input()
{
    static const CInput input = [] {
        CInput in;
        char dir[] = "/tmp/marlowin-ipbench-XXXXXX";
        if (!mkdtemp(dir)) return in;
        in.dir = dir;
        in.keyLog = in.dir + "/keys.log";
        const std::string upperPcap = in.dir + "/upper.pcap";
        const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/bench/capture/make_decode_capture.py " +
                                upperPcap + " " + in.keyLog + " " + std::to_string(kUpperFrames) +
                                " tcp-dns >/dev/null";
        std::vector<Bytes> upper;
        if (std::system(cmd.c_str()) == 0) {
            uint32_t linkType = 0;
            upper = ReadPcapRecords(upperPcap, linkType);
        }
        std::remove(upperPcap.c_str());
        static std::string s_dir, s_keyLog;
        s_dir = in.dir;
        s_keyLog = in.keyLog;
        std::atexit([] {
            std::remove(s_keyLog.c_str());
            rmdir(s_dir.c_str());
        });
        if (upper.empty()) return in;
        std::mt19937 rng(42);
        const bool plain = std::getenv("MARLOWIN_BENCH_PLAIN_FRAMES") != nullptr;
        in.frames.reserve(kFrames);
        size_t made = 0, taken = 0;
        for (size_t i = 0; i < kFrames; ++i) {
            if ((i % 5 == 1 || i % 5 == 3) && taken < upper.size()) {
                in.frames.push_back(std::move(upper[taken++]));
                continue;
            }
            const size_t n = 16 + (rng() % 200);
            in.frames.push_back(
                MakeFrame(static_cast<int>(made % 4), rng, n, !plain && (made / 4) % 2 == 1, !plain && made % 3 == 0));
            ++made;
        }
        return in;
    }();
    return input;
}

const std::vector<Bytes>& Frames()
{
    return Input().frames;
}

CBenchUpperSet& Set()
{
    return ZuBenchUpperSet();
}

CTraceDescription Description()
{
    return ZuBenchTraceDescription(Input().keyLog);
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The frames as one capture file, written once and removed at exit.
const std::string& FramesPcap()
{
    static const std::string path = [] {
        if (Frames().empty()) return std::string();
        const std::string pcap = Input().dir + "/frames.pcap";
        WritePcap(pcap, 1, Frames());
        static std::string s_pcap;
        s_pcap = pcap;
        std::atexit([] { std::remove(s_pcap.c_str()); });
        return pcap;
    }();
    return path;
}

// What one more pass (untimed) decoded: the frames with a DNS, NTP or TLS PDU, those whose TLS
// PDU has a PDU above it (handshake messages, the encrypted Finished ones only once decrypted),
// those with a reassembled PDU, and the decoding errors (a few frames of the first group whose
// random source port is LLMNR's or mDNS's). MARLOWIN_BENCH_SHOW_LAYERS=1 lists the PDUs of the
// first 40 frames and of every frame with errors.
struct CLayerCounts
{
    int64_t dns = 0, ntp = 0, tls = 0, decrypted = 0, reassembled = 0, errors = 0;
};

void Walk(const CZuTree<CZuPCO*>& p, const CZuTree<CZuReassInfo>* r, bool aboveTls, std::set<std::string>& seen,
          bool& reassembled)
{
    std::string id = p.GetValue() ? static_cast<const char*>(p.GetValue()->GetIdText()) : "";
    for (char& c : id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (aboveTls && !id.empty()) seen.insert("above TLS");
    if (!id.empty()) seen.insert(id);
    if (r && r->GetValue().m_nReassembledOrPartial) reassembled = true;
    const bool tls = id.find("TLS") != std::string::npos;
    for (int64_t i = 0; i < p.GetChildCount(); ++i)
        Walk(*p.GetChild(i), r && i < r->GetChildCount() ? r->GetChild(i) : nullptr, aboveTls || tls, seen,
             reassembled);
}

CLayerCounts CountLayers(const std::vector<Bytes>& frames)
{
    CLayerCounts c;
    CMsgParser parser(&Set().ip);
    parser.Reset(Description());
    parser.SetSequentialPass(true);
    int32_t n = 0;
    const bool show = std::getenv("MARLOWIN_BENCH_SHOW_LAYERS") != nullptr;
    for (const Bytes& b : frames) {
        stock_msg msg;
        msg.m_Header[0] = zu_msg_kind::frame;
        msg.SetMessageNumber(n);
        msg.Set32(zu_msg_header::frameNumber, n + 1);
        msg.SetRaw(b.data(), static_cast<int>(b.size()), false);
        msg.m_LinkType = kLinkEthernet;
        msg.m_WireLength = kNoWireLength;
        CZuProvider::CDecodedMessage record;
        CMsgDecodeOutput out;
        out.pRecord = &record;
        parser.DecodeMsg(msg, zu_decode_request::noRows, 0, &out);
        std::set<std::string> seen;
        bool reassembled = false;
        Walk(record.pcos, &record.reass, false, seen, reassembled);
        bool dns = false, ntp = false, tls = false;
        for (const std::string& id : seen) {
            dns = dns || id.find("DNS") != std::string::npos;
            ntp = ntp || id.find("NTP") != std::string::npos;
            tls = tls || id.find("TLS") != std::string::npos;
        }
        c.dns += dns;
        c.ntp += ntp;
        c.tls += tls;
        c.decrypted += seen.count("above TLS") > 0;
        c.reassembled += reassembled;
        c.errors += msg.m_ErrorCount;
        if (show && (n < 40 || msg.m_ErrorCount)) {
            std::string line;
            for (const std::string& id : seen)
                line += id + " ";
            std::fprintf(stderr, "%d: %s%s\n", n + 1, line.c_str(), reassembled ? "(reassembled)" : "");
        }
        ++n;
    }
    return c;
}

void BM_DecodeMixedFrames(benchmark::State& state)
{
    ZuSetTextStyle(1);
    const std::vector<Bytes>& frames = Frames();
    if (frames.size() != kFrames || !Set().tls) {
        state.SkipWithError("the frames could not be made (python3 or openssl missing?) or libgcrypt cannot be used");
        return;
    }
    ZuSetCurrentRegistry(&Set().reg);
    size_t decoded = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuSeconds();
        const uint64_t a0 = BenchAllocCount();
        CMsgParser parser(&Set().ip);
        parser.Reset(Description());
        parser.SetSequentialPass(true);
        int32_t n = 0;
        for (const Bytes& b : frames) {
            stock_msg msg;
            msg.m_Header[0] = zu_msg_kind::frame;
            msg.SetMessageNumber(n);
            msg.Set32(zu_msg_header::frameNumber, n + 1);
            msg.SetRaw(b.data(), static_cast<int>(b.size()), false);
            msg.m_LinkType = kLinkEthernet;
            msg.m_WireLength = kNoWireLength;
            parser.DecodeMsg(msg, zu_decode_request::noRows, 0);
            benchmark::DoNotOptimize(msg.m_ErrorCount);
            ++n;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuSeconds += ThreadCpuSeconds() - c0;
        allocs += BenchAllocCount() - a0;
        decoded += frames.size();
    }
    const CLayerCounts layers = CountLayers(frames);
    ZuSetCurrentRegistry(nullptr);
    state.counters["frames_dns"] = static_cast<double>(layers.dns);
    state.counters["frames_ntp"] = static_cast<double>(layers.ntp);
    state.counters["frames_tls"] = static_cast<double>(layers.tls);
    state.counters["frames_above_tls"] = static_cast<double>(layers.decrypted);
    state.counters["frames_reassembled"] = static_cast<double>(layers.reassembled);
    state.counters["decode_errors"] = static_cast<double>(layers.errors);
    state.SetItemsProcessed(static_cast<int64_t>(decoded));
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    state.counters["ours_pkts_per_s"] = cpuSeconds > 0 ? static_cast<double>(decoded) / cpuSeconds : 0;
    state.counters["ours_wall_pkts_per_s"] = seconds > 0 ? static_cast<double>(decoded) / seconds : 0;
    state.counters["allocs/frame"] = decoded ? static_cast<double>(allocs) / static_cast<double>(decoded) : 0;
    // The peak resident set of this whole benchmark process (the frames in memory, every
    // benchmark run so far).
    state.counters["ours_peak_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DecodeMixedFrames)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MixedFramesWholeProcess(benchmark::State& state)
{
    const bool checksums = state.range(1) != 0;
    if (FramesPcap().empty() || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("the frames could not be made or tshark is missing");
        return;
    }
    benchproc::CCaptureComparison spec;
    spec.capture = FramesPcap();
    spec.folder = Input().dir;
    spec.ours = {"--key-log=" + Input().keyLog, "--tls-port=443", checksums ? "--checksums=on" : "--checksums=off"};
    spec.tshark = {"-o", "tls.keylog_file:" + Input().keyLog};
    for (const char* proto : {"ip", "udp", "tcp"})
        spec.tshark.insert(spec.tshark.end(),
                           {"-o", std::string(proto) + ".check_checksum:" + (checksums ? "TRUE" : "FALSE")});
    spec.everyField = state.range(0) != 0;
    spec.ourFields = {"ip.src", "udp.srcport", "tcp.srcport"};
    spec.tsharkFields = spec.ourFields;
    spec.items = static_cast<double>(kFrames);
    spec.label = checksums ? ", checksums checked" : ", no checksum checked";
    benchproc::CompareCaptureDecoding(state, spec);
}
BENCHMARK(BM_MixedFramesWholeProcess)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
