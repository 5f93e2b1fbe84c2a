// The call intake and the DNS call correlation over a capture of 1,000,000 DNS queries and their
// answers (bench/capture/make_dns_calls.py, made once under the temporary folder; override with
// MARLOWIN_BENCH_CAPTURE_DIR), with 10,000 and with 1,000,000 calls open at once: messages per
// second through CorrelateCalls, TakeMsg and ReleaseMsgs (the frames' addresses, ports and DNS ID
// are taken from the file beforehand, as the decoder's hooks would catch them; decoding is the
// frame-decoder benchmark's), and the resident memory per open call at the peak.
#include "capture/calls/CallIntake.h"
#include "capture/hooks/IPHookData.h"
#include "capture/parser/MsgHeader.h"
#include "capture/readers/PcapFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kQueries = 1000000;

std::string BenchDir()
{
    const char* d = std::getenv("MARLOWIN_BENCH_CAPTURE_DIR");
    return d ? d : std::filesystem::temp_directory_path().string();
}

// What the hooks catch of one DNS frame.
struct CDnsFrame
{
    uint32_t src, dst;
    uint16_t sport, dport, id;
    bool response;
    uint32_t seconds, nanoseconds;
};

std::vector<CDnsFrame> Frames(int openAtOnce)
{
    const std::string path = BenchDir() + "/marlowin-bench-dns-calls-" + std::to_string(kQueries) + "-" +
                             std::to_string(openAtOnce) + ".pcap";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/bench/capture/make_dns_calls.py " + path +
                                " " + std::to_string(kQueries) + " " + std::to_string(openAtOnce);
        if (std::system(cmd.c_str()) != 0) return {};
    }
    std::vector<CDnsFrame> frames;
    CPcapFile file;
    CString error;
    if (!file.Open(path.c_str(), error)) return frames;
    std::vector<uint8_t> b(65536);
    uint32_t cap = 0, orig = 0;
    PcapRecordTime time;
    const auto u16 = [&](size_t o) { return static_cast<uint16_t>(b[o] << 8 | b[o + 1]); };
    const auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o)) << 16 | u16(o + 2); };
    while (file.ReadRecord(&time, nullptr, &cap, &orig, b.data(), static_cast<uint32_t>(b.size())) >= 0) {
        if (cap < 14 + 20 + 8 + 12) continue;
        frames.push_back({u32(26), u32(30), u16(34), u16(36), u16(42), (b[44] & 0x80) != 0,
                          static_cast<uint32_t>(time.seconds), time.nanoseconds});
    }
    return frames;
}

long ResidentKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

CSockAddr Address(uint32_t ip, uint16_t port)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return CSockAddr(text, port);
}

void BM_CallIntakeDns(benchmark::State& state)
{
    const int openAtOnce = static_cast<int>(state.range(0));
    const std::vector<CDnsFrame> frames = Frames(openAtOnce);
    if (frames.size() != 2u * kQueries) {
        state.SkipWithError("the DNS capture could not be made");
        return;
    }
    size_t peakOpen = 0;
    long peakKiB = 0, baseKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDecodingSettings settings;
        baseKiB = ResidentKiB();
        state.ResumeTiming();
        {
            CCallIntake intake(settings);
            CIPHookData data(nullptr);
            size_t written = 0;
            for (const CDnsFrame& f : frames) {
                auto* msg = new stock_msg;
                msg->m_Header[0] = 56;
                msg->Set32(zu_msg_header::timeSeconds, static_cast<int32_t>(f.seconds));
                msg->Set32(zu_msg_header::timeNanoseconds, static_cast<int32_t>(f.nanoseconds));
                const int32_t codes[] = {280, 272, 273, f.response ? 11153 : 11152};
                msg->AppendCodes(codes, 4);
                data.m_nIPProtocol = 17;
                data.m_srcSockAddr = Address(f.src, f.sport);
                data.m_dstSockAddr = Address(f.dst, f.dport);
                data.m_nIdentifier = f.id;
                intake.CorrelateCalls(*msg, data);
                intake.TakeMsg(msg);
                written += intake.GetMsgCount();
                intake.ReleaseMsgs();
                if (intake.GetOpenCallCount() > peakOpen) {
                    peakOpen = intake.GetOpenCallCount();
                    if (peakOpen == static_cast<size_t>(openAtOnce)) {
                        state.PauseTiming();
                        peakKiB = ResidentKiB();
                        state.ResumeTiming();
                    }
                }
            }
            intake.FlushCalls();
            benchmark::DoNotOptimize(written);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames.size()));
    state.counters["open_calls_peak"] = static_cast<double>(peakOpen);
    state.counters["bytes_per_open_call"] =
        peakOpen ? static_cast<double>(peakKiB - baseKiB) * 1024.0 / static_cast<double>(peakOpen) : 0.0;
}
BENCHMARK(BM_CallIntakeDns)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
