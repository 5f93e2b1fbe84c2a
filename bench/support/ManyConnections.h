// What the benchmarks over captures of many connections share: where the captures go, which sizes
// and how many rounds are asked, and the generator that makes a capture of a family with a count
// of connections (tests/ip/data/many_connections.py).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchconn {

// The folder of the generated captures: MARLOWIN_BENCH_CAPTURE_DIR, else the temporary folder.
inline std::string BenchDir()
{
    const char* d = std::getenv("MARLOWIN_BENCH_CAPTURE_DIR");
    return d ? d : std::filesystem::temp_directory_path().string();
}

// The sizes at most MARLOWIN_BENCH_MAX_CONNECTIONS (all when unset).
inline bool Wanted(int connections)
{
    const char* m = std::getenv("MARLOWIN_BENCH_MAX_CONNECTIONS");
    return m == nullptr || std::atoi(m) <= 0 || connections <= std::atoi(m);
}

// MARLOWIN_BENCH_ROUNDS, else the fallback.
inline int Rounds(int fallback)
{
    const char* r = std::getenv("MARLOWIN_BENCH_ROUNDS");
    const int n = r ? std::atoi(r) : 0;
    return n > 0 ? n : fallback;
}

// The path of the capture of the family and part with that count, without its extension.
inline std::string CaptureBase(const std::string& family, int count, const std::string& part)
{
    return BenchDir() + "/marlowin-bench-conns-" + family + "-" + std::to_string(count) + "-" + part;
}

// Makes the capture and its key log unless both are there already; false when the generator failed.
inline bool MakeCapture(const std::string& family, int count, const std::string& part, const std::string& pcap,
                        const std::string& keyLog)
{
    std::error_code ec;
    if (std::filesystem::exists(pcap, ec) && std::filesystem::exists(keyLog, ec)) return true;
    const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/tests/ip/data/many_connections.py " + family +
                            " " + std::to_string(count) + " " + pcap + " " + keyLog + " " + part + " >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

} // namespace benchconn
