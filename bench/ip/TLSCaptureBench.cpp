// Real TLS 1.0, 1.2 and 1.3 sessions (openssl on 127.0.0.1 under tcpdump, with a key log),
// enlarged by repetition with fresh client ports (each repetition a connection of its own),
// decoded at the Ethernet root through IPv4, TCP and the TLS record layers with "Keys" from the
// key log, as capture decoding does; tshark decodes the same file with the same key log in the
// same run, and the ratio of the packet rates is reported. Needs root, openssl, tcpdump and tshark.
#include "bench/support/AllocCounter.h"
#include "tests/ip/TLSCaptureSupport.h"

#include "foundation/bits/TextStyle.h"
#include "transport/tls/TLSRecordBodies.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace iptest;

namespace {

constexpr int kRepetitions = 150;

uint16_t Get16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// One's-complement update of a checksum for a 16-bit word that changes from old to new.
uint16_t Adjust(uint16_t sum, uint16_t from, uint16_t to)
{
    uint32_t s = static_cast<uint16_t>(~sum) + static_cast<uint32_t>(static_cast<uint16_t>(~from)) + to;
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    return static_cast<uint16_t>(~s);
}

// The TCP header offset of an Ethernet/IPv4/TCP frame, or 0.
size_t TCPAt(const Bytes& f)
{
    if (f.size() < 14 + 20 + 20 || f[12] != 0x08 || f[13] != 0x00 || f[14 + 9] != 6) return 0;
    return 14 + static_cast<size_t>(f[14] & 0x0F) * 4;
}

struct CWorkload
{
    std::vector<Bytes> frames;
    std::string keyLog;
    std::string pcap, keyLogFile;
    std::set<int> serverPorts;
    std::string error;
};

// The three sessions, each repeated with fresh client ports.
const CWorkload& Workload()
{
    static const CWorkload w = [] {
        CWorkload out;
        if (getuid() != 0) {
            out.error = "capturing on the loopback needs root";
            return out;
        }
        char dir[] = "/tmp/marlowin-tlsbench-XXXXXX";
        if (!mkdtemp(dir)) {
            out.error = "no temporary folder";
            return out;
        }
        // The captures, key logs and certificate go when the program ends.
        static const struct CRemoved
        {
            std::string path;
            ~CRemoved()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } removed{dir};
        const struct
        {
            const char *label, *server, *client;
        } sessions[] = {{"tls10", "-tls1 -cipher AES128-SHA:@SECLEVEL=0", "-no_etm"},
                        {"tls12", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", ""},
                        {"tls13", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", ""}};
        std::vector<std::vector<Bytes>> captured;
        for (const auto& s : sessions) {
            CTLSCapture cap;
            if (CaptureTLSSession(dir, s.label, s.server, s.client, 0, cap) != 0 || cap.records.empty()) {
                out.error = std::string("the ") + s.label + " session could not be captured";
                return out;
            }
            uint32_t link = 0;
            captured.push_back(ReadPcapRecords(cap.pcap, link));
            std::ifstream in(cap.keyLog);
            out.keyLog.append(std::istreambuf_iterator<char>(in), {});
        }
        for (size_t s = 0; s < captured.size(); ++s) {
            const std::vector<Bytes>& frames = captured[s];
            const size_t first = frames.empty() ? 0 : TCPAt(frames[0]);
            if (first == 0) continue;
            const uint16_t client = Get16(frames[0], first), server = Get16(frames[0], first + 2);
            out.serverPorts.insert(server);
            for (int k = 0; k < kRepetitions; ++k) {
                const uint16_t port = static_cast<uint16_t>(10000 + 5000 * s + k);
                for (Bytes f : frames) {
                    const size_t at = TCPAt(f);
                    if (at == 0) continue;
                    for (size_t p : {at, at + 2})
                        if (Get16(f, p) == client) {
                            Put16(f, at + 16, Adjust(Get16(f, at + 16), client, port));
                            Put16(f, p, port);
                        }
                    out.frames.push_back(std::move(f));
                }
            }
        }
        out.pcap = std::string(dir) + "/sessions.pcap";
        out.keyLogFile = std::string(dir) + "/sessions.keys";
        WritePcap(out.pcap, 1, out.frames);
        std::ofstream(out.keyLogFile) << out.keyLog;
        return out;
    }();
    return w;
}

// The seconds tshark takes over a capture with the key log (negative when it cannot run).
double TsharkSeconds(const CWorkload& w, const std::string& pcap)
{
    std::string cmd = "tshark -n -r " + pcap + " -o tls.keylog_file:" + w.keyLogFile;
    for (int port : w.serverPorts)
        cmd += " -d tcp.port==" + std::to_string(port) + ",tls";
    cmd += " > /dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return rc == 0 ? s : -1;
}

void BM_DecodeTLSSessionsAtEthernetRoot(benchmark::State& state)
{
    const CWorkload& w = Workload();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    if (!ZuInstallTLSHooks()) {
        state.SkipWithError("libgcrypt cannot be used");
        return;
    }
    ZuSetTextStyle(1);
    CFamily f;
    size_t decoded = 0;
    double seconds = 0;
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
        AppendKeyLog(d.TLSGroup(), w.keyLog);
        for (const Bytes& frame : w.frames)
            d.Decode(frame, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        decoded += w.frames.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(decoded));
    const double ours = seconds > 0 ? static_cast<double>(decoded) / seconds : 0;
    // tshark over the whole file, and over its first frame alone for its start-up time.
    const double all = TsharkSeconds(w, w.pcap);
    const std::string first = w.pcap + ".first";
    WritePcap(first, 1, {w.frames.front()});
    const double startUp = TsharkSeconds(w, first);
    const double frames = static_cast<double>(w.frames.size());
    const double tshark = all > 0 ? frames / all : 0;
    const double steady = all > 0 && startUp >= 0 && all > startUp ? frames / (all - startUp) : 0;
    state.counters["frames"] = frames;
    state.counters["allocs/frame"] = decoded ? static_cast<double>(BenchAllocCount() - a0) / decoded : 0;
    state.counters["ours_pkts_per_s"] = ours;
    state.counters["tshark_pkts_per_s"] = tshark;
    state.counters["ratio"] = tshark > 0 ? ours / tshark : 0;
    state.counters["tshark_steady_pkts_per_s"] = steady;
    state.counters["ratio_steady"] = steady > 0 ? ours / steady : 0;
}
BENCHMARK(BM_DecodeTLSSessionsAtEthernetRoot)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
