// 100,000 mixed Ethernet frames (IPv4 and IPv6, TCP and UDP, with good checksums), made at bench
// time, decoded at the Ethernet root through the stack model as capture decoding does; tshark
// reads the same frames from a capture file in the same run, and the ratio of the packet rates
// is reported.
#include "tests/ip/IPLayerSupport.h"

#include "foundation/bits/TextStyle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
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

// One frame: kind 0 IPv4/TCP, 1 IPv4/UDP, 2 IPv6/TCP, 3 IPv6/UDP, with n payload octets.
Bytes MakeFrame(int kind, std::mt19937& rng, size_t n)
{
    const bool v6 = kind >= 2, tcp = (kind & 1) == 0;
    Bytes f = Hex(v6 ? "020000000002 020000000001 86dd" : "020000000002 020000000001 0800");
    const size_t ipAt = f.size();
    const size_t ipLen = v6 ? 40 : 20, l4Len = (tcp ? 20 : 8) + n;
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
        ip[0] = 0x45;
        Put16(f, ipAt + 2, static_cast<uint32_t>(ipLen + l4Len));
        Put16(f, ipAt + 4, rng() & 0xFFFF);
        ip[8] = 64;
        ip[9] = tcp ? 6 : 17;
        const uint8_t addr[8] = {10, 0, 0, static_cast<uint8_t>(1 + (rng() & 7)), 10, 0, 0, 100};
        std::copy(addr, addr + 8, ip + 12);
        Put16(f, ipAt + 10, Fold(Sum(ip, 20)));
    }
    uint8_t* l4 = ip + ipLen;
    Put16(f, ipAt + ipLen, 1024 + (rng() & 0x3FFF));
    Put16(f, ipAt + ipLen + 2, tcp ? 443 : 53);
    if (tcp) {
        const uint32_t seq = rng();
        for (int i = 0; i < 4; ++i)
            l4[4 + i] = static_cast<uint8_t>(seq >> (24 - 8 * i));
        l4[12] = 0x50;
        l4[13] = 0x18;
        Put16(f, ipAt + ipLen + 14, 65535);
    } else {
        Put16(f, ipAt + ipLen + 4, static_cast<uint32_t>(l4Len));
    }
    for (size_t i = 0; i < n; ++i)
        l4[(tcp ? 20 : 8) + i] = static_cast<uint8_t>(rng());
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
        for (size_t i = 0; i < kFrames; ++i)
            out.push_back(MakeFrame(static_cast<int>(i % 4), rng, 16 + (rng() % 200)));
        return out;
    }();
    return frames;
}

// tshark's packets per second over the same frames (0 when it cannot run).
double TsharkRate()
{
    static const double rate = [] {
        char dir[] = "/tmp/marlowin-ipbench-XXXXXX";
        if (!mkdtemp(dir)) return 0.0;
        const std::string pcap = std::string(dir) + "/frames.pcap";
        WritePcap(pcap, 1, Frames());
        const std::string cmd = "tshark -n -r " + pcap +
                                " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE "
                                "-o tcp.check_checksum:TRUE > /dev/null 2>&1";
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::remove(pcap.c_str());
        rmdir(dir);
        return rc == 0 && s > 0 ? static_cast<double>(kFrames) / s : 0.0;
    }();
    return rate;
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
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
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
        decoded += bits.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(decoded));
    const double ours = seconds > 0 ? static_cast<double>(decoded) / seconds : 0;
    const double tshark = TsharkRate();
    state.counters["ours_pkts_per_s"] = ours;
    state.counters["tshark_pkts_per_s"] = tshark;
    state.counters["ratio"] = tshark > 0 ? ours / tshark : 0;
}
BENCHMARK(BM_DecodeMixedFrames)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
