// Reading every packet of a 1 GB classic pcap and a 1 GB pcapng file (no decoding) beside
// `capinfos -c` on the same file in the same run, and the reader's peak memory. The files are
// generated once under the temporary folder (MARLOWIN_BENCH_CAPTURE_DIR overrides it).
#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr uint64_t fileSize = 1ull << 30;

std::string BenchDir()
{
    const char* d = std::getenv("MARLOWIN_BENCH_CAPTURE_DIR");
    return d ? d : std::filesystem::temp_directory_path().string();
}

void Put32(std::string& s, uint32_t v)
{
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// Frames of 60 to 1514 bytes, as a mixed capture has them.
uint32_t FrameLength(uint64_t i)
{
    return static_cast<uint32_t>(60 + (i * 7919) % 1455);
}

std::string MakeFile(bool pcapng)
{
    const std::string path = BenchDir() + (pcapng ? "/marlowin-bench-1g.pcapng" : "/marlowin-bench-1g.pcap");
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) >= fileSize) return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string out;
    if (pcapng) {
        Put32(out, 0x0A0D0D0A);
        Put32(out, 28);
        Put32(out, 0x1A2B3C4D);
        Put32(out, 1);
        Put32(out, 0xFFFFFFFF);
        Put32(out, 0xFFFFFFFF);
        Put32(out, 28);
        Put32(out, 1);
        Put32(out, 20);
        Put32(out, 1);
        Put32(out, 262144);
        Put32(out, 20);
    } else {
        Put32(out, 0xA1B2C3D4);
        Put32(out, 0x00040002);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 262144);
        Put32(out, 1);
    }
    const std::string payload(1600, '\x5a');
    uint64_t written = 0;
    for (uint64_t i = 0; written < fileSize; ++i) {
        const uint32_t n = FrameLength(i);
        const uint64_t us = 1700000000000000ull + i * 37;
        if (pcapng) {
            const uint32_t padded = (n + 3) & ~3u;
            Put32(out, 6);
            Put32(out, 32 + padded);
            Put32(out, 0);
            Put32(out, static_cast<uint32_t>(us >> 32));
            Put32(out, static_cast<uint32_t>(us));
            Put32(out, n);
            Put32(out, n);
            out.append(payload, 0, padded);
            Put32(out, 32 + padded);
        } else {
            Put32(out, static_cast<uint32_t>(us / 1000000));
            Put32(out, static_cast<uint32_t>(us % 1000000));
            Put32(out, n);
            Put32(out, n);
            out.append(payload, 0, n);
        }
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            written += out.size();
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return path;
}

long PeakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

uint64_t ReadOurs(const std::string& path, bool pcapng)
{
    std::vector<uint8_t> buffer(262144);
    uint64_t packets = 0;
    if (pcapng) {
        pcapng_file_info info;
        char error[zu_pcapng::errorBufferSize] = {};
        pcapng_handle* h = pcapng_open(path.c_str(), error, &info);
        pcapng_packet_info pi;
        while (h && pcapng_read_packet(h, &pi, buffer.data(), static_cast<uint32_t>(buffer.size()), nullptr) == 1)
            ++packets;
        pcapng_close(h, false);
    } else {
        CPcapFile file;
        CString error;
        file.Open(path.c_str(), error);
        PcapRecordTime t;
        uint32_t cap = 0, orig = 0;
        while (file.ReadRecord(&t, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0)
            ++packets;
    }
    return packets;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ReadBesideCapinfos(benchmark::State& state)
{
    const bool pcapng = state.range(0) != 0;
    const std::string path = MakeFile(pcapng);
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    ReadOurs(path, pcapng); // both read from the page cache
    const long before = PeakKiB();
    double ours = 0, theirs = 0;
    uint64_t packets = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        packets = ReadOurs(path, pcapng);
        ours += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        const std::string command = "capinfos -c '" + path + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) state.SkipWithError("capinfos failed");
        theirs += Seconds(t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["ours_MBps"] = mb * n / ours;
    state.counters["capinfos_MBps"] = mb * n / theirs;
    state.counters["speed_vs_capinfos"] = theirs / ours;
    state.counters["peak_growth_MiB"] = static_cast<double>(PeakKiB() - before) / 1024.0;
}
BENCHMARK(BM_ReadBesideCapinfos)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
