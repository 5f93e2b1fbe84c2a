// EAP, EAPOL and the whole family: building the family with Finish (the start-up budget of every
// builder is 200 ms), and decoding a mix of EAPOL and EAP frames (Identity, MD5, Nak, EAP-TLS and
// PEAP fragments over Ethernet and VLAN, an EAPOL-Key) up from Ethernet II on one core, by the
// transformer walk and by the stack's capture decode, against tshark reading the same frames from
// a capture (packets per second and the ratio).
#include "bench/support/AllocCounter.h"
#include "tests/ip/IPLayerSupport.h"

#include "foundation/bits/TextStyle.h"
#include "stack/provider/ProviderState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const char* const kFrames[] = {
    "66778899aabb001122334455888e020000050101000501",
    "00112233445566778899aabb888e0200000a0201000a01616c696365",
    "66778899aabb001122334455888e02000019010200190410000102030405060708090a0b0c0d0e0f737276",
    "00112233445566778899aabb888e0200000602020006030d",
    "66778899aabb001122334455888e02000006010300060d20",
    "00112233445566778899aabb888e02000026020300260dc000000052160303004d0100004903035f000000000102030405060708090a0b0c",
    "66778899aabb001122334455888e02000006010400060d00",
    "00112233445566778899aabb888e02000022020400220d400d0e0f101112131415161718191a1b0000041301c02f0100001c0000",
    "66778899aabb001122334455888e02000006010500060d00",
    "00112233445566778899aabb888e02000020020500200d00001800160000137261646975732e6578616d706c652e74657374",
    "00112233445566778899aabb81000009888e020000330207003319c200000052160303004d0100004903035f00000000010203040506070809"
    "0a0b0c0d0e0f10111213141516171819",
    "66778899aabb00112233445581000009888e02000006010800061902",
    "00112233445566778899aabb81000009888e0200002f0208002f19021a1b0000041301c02f0100001c0000001800160000137261646975732e"
    "6578616d706c652e74657374",
    "66778899aabb001122334455888e0200000403080004",
    "0180c200000366778899aabb888e02010000",
    "00112233445566778899aabb888e0103007502010a0000000000000000000165666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e"
    "7f80818283840000000000000000000000000000000000000000000000000000000000000000c8c9cacbcccdcecfd0d1d2d3d4d5d6d7001630"
    "140100000fac040100000fac040100000fac020000",
};

// The whole family as its construction leaves it (EAP carries the TLS record layers).
struct CBenchFamily
{
    CBenchFamily() { family.reg.Finish(); }
    iptest::CFamily family;
};

// The frames as a classic pcap of copies of the mix; the number of packets written.
int WritePcap(const std::string& path, const std::vector<iptest::Bytes>& frames, int copies)
{
    std::ofstream out(path, std::ios::binary);
    auto le32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    le32(0xA1B2C3D4);
    out.write("\x02\x00\x04\x00", 4);
    le32(0);
    le32(0);
    le32(65535);
    le32(1);
    int n = 0;
    for (int c = 0; c < copies; ++c)
        for (const iptest::Bytes& f : frames) {
            le32(static_cast<uint32_t>(n / 1000));
            le32(static_cast<uint32_t>(n % 1000) * 1000);
            le32(static_cast<uint32_t>(f.size()));
            le32(static_cast<uint32_t>(f.size()));
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
            ++n;
        }
    return n;
}

// tshark's packets per second over the capture with the EAP and EAPOL fields asked (full
// dissection of those layers), its start-up (a run over one copy of the mix) taken off; 0 when
// tshark is missing or fails.
double TsharkPacketsPerSecond(const std::vector<iptest::Bytes>& frames)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0) return 0;
    const std::string dir = std::filesystem::temp_directory_path() / "zu-bench-eap";
    std::filesystem::create_directories(dir);
    auto run = [&](int copies, int& packets) {
        const std::string pcap = dir + "/mix-" + std::to_string(copies) + ".pcap";
        packets = WritePcap(pcap, frames, copies);
        const std::string cmd = "tshark -n -r " + pcap +
                                " -T fields -e eapol.type -e eap.code -e eap.type -e eap.tls.flags "
                                "-e tls.record.length >/dev/null 2>&1";
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return rc == 0 ? seconds : -1.0;
    };
    int one = 0;
    int all = 0;
    const double startup = run(1, one);
    const double seconds = run(4000, all);
    std::filesystem::remove_all(dir);
    return startup >= 0 && seconds > startup ? (all - one) / (seconds - startup) : 0;
}

void BM_DecodeEAPMixFromEthernet(benchmark::State& state)
{
    static CBenchFamily* s_family = new CBenchFamily();
    std::vector<iptest::Bytes> frames;
    for (const char* f : kFrames)
        frames.push_back(iptest::Hex(f));
    CZuPCO* root = s_family->family.ip.m_pEthernet;
    for (const iptest::Bytes& f : frames)
        if (std::string(iptest::Walk(root, f).back().pco->GetIdText()) == "Ethernet II") {
            state.SkipWithError("a frame does not climb");
            return;
        }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const iptest::Bytes& f : frames) {
            std::vector<iptest::CLayer> layers = iptest::Walk(root, f);
            benchmark::DoNotOptimize(layers.data());
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t packets = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames.size());
    state.SetItemsProcessed(packets);
    static const double s_tshark = TsharkPacketsPerSecond(frames);
    state.counters["tshark_pps"] = s_tshark;
    state.counters["ours_pps"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    // Ours over tshark's packets per second (the goal is 2 or more).
    if (s_tshark > 0 && seconds > 0) state.counters["ratio_vs_tshark"] = packets / seconds / s_tshark;
}
BENCHMARK(BM_DecodeEAPMixFromEthernet)->Unit(benchmark::kMicrosecond);

// The same mix through the stack's own capture decode (one reassembly cache across the frames,
// so the EAP-TLS and PEAP fragments are joined and the TLS records above them decoded).
void BM_DecodeEAPMixFromEthernetByTheStack(benchmark::State& state)
{
    static CBenchFamily* s_family = new CBenchFamily();
    CZuDataTypeRegistry& reg = s_family->family.reg;
    std::vector<CZuBitString> bits;
    std::vector<iptest::Bytes> frames;
    for (const char* f : kFrames) {
        frames.push_back(iptest::Hex(f));
        bits.emplace_back(frames.back().data(), static_cast<int>(frames.back().size()));
    }
    ZuSetCurrentRegistry(&reg);
    int64_t packets = 0;
    double seconds = 0;
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CZuReassCache cache;
        int32_t n = 0;
        for (const CZuBitString& b : bits) {
            CZuProvider::CDecodedMessage rec;
            CZuCaptureDecodeIn in;
            in.pRegistry = &reg;
            in.pCache = &cache;
            in.nMsgNum = n++;
            CZuDumpReceivers none;
            CZuProvider::DecodeMessage(nullptr, b, 0, nullptr, 0x140, nullptr, s_family->family.ip.m_pEthernet, in,
                                       none, &rec);
            benchmark::DoNotOptimize(rec.values.GetChildCount());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        packets += static_cast<int64_t>(bits.size());
    }
    ZuSetCurrentRegistry(nullptr);
    state.SetItemsProcessed(packets);
    state.counters["allocs/frame"] = packets ? static_cast<double>(BenchAllocCount() - a0) / packets : 0;
    static const double s_tshark = TsharkPacketsPerSecond(frames);
    state.counters["tshark_pps"] = s_tshark;
    state.counters["ours_pps"] = seconds > 0 ? packets / seconds : 0;
    if (s_tshark > 0 && seconds > 0) state.counters["ratio_vs_tshark"] = packets / seconds / s_tshark;
}
BENCHMARK(BM_DecodeEAPMixFromEthernetByTheStack)->Unit(benchmark::kMicrosecond);

// The whole IP family from an empty registry, Finish included: the start-up cost of its builder
// (the goal of every builder is 200 ms).
void BM_BuildWholeFamilyWithFinish(benchmark::State& state)
{
    ZuSetTextStyle(1);
    for (auto _ : state) {
        auto reg = std::make_unique<CZuDataTypeRegistry>(1);
        auto ip = std::make_unique<CPr_IPFamily>(*reg);
        CPr_IPFamily::ConstructIPFamily(*ip, 0);
        reg->Finish();
        benchmark::DoNotOptimize(ip->m_pEAP);
        state.PauseTiming();
        ip.reset();
        reg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildWholeFamilyWithFinish)->Unit(benchmark::kMillisecond);

} // namespace
