// HTTP/2 over TLS 1.3 from a real capture (h2load -n1000 -c1 -m10 against nghttpd on 127.0.0.1
// under tcpdump, h2load's key log read by the capture import's key-log reader): the frames
// decrypted through Ethernet, IPv4, TCP and the TLS record layers, the clear data of each
// direction cut by the length callback and decoded at the HTTP/2 PCO; tshark decodes the same file
// with the same key log in the same run. Needs root, nghttpd, h2load, openssl, tcpdump and tshark.
#include "BenchCapture.h"
#include "capture/tls/TLSKeyLog.h"
#include "tests/http/HTTP2LiveDecode.h"
#include "tests/http/HTTPProviderSet.h"
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/support/ExternalTool.h"
#include "transport/tls/TLSRecordBodies.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct CCapture
{
    benchcap::CTempFolder folder{"h2tlsbench"};
    std::string dir = folder.Path(), error;
    int server = 0;
    std::vector<iptest::Bytes> frames;
    CCapture()
    {
        if (dir.empty()) {
            error = "no folder";
            return;
        }
        std::string out;
        const std::string script = std::string(MARLOWIN_SOURCE_DIR) + "/tests/http/data/h2_nghttpd_capture.py";
        if (ZuTestRunTool("/usr/bin/python3", {script, "h2load", dir}, "", out) != 0 || out.rfind("S ", 0) != 0) {
            error = "no capture (a tool or root is missing)";
            return;
        }
        server = std::atoi(out.c_str() + 2);
        uint32_t linkType = 0;
        frames = iptest::ReadPcapRecords(dir + "/cap.pcap", linkType);
        if (frames.empty() || linkType != 1) error = "an empty capture";
    }
};

const CCapture& Capture()
{
    static CCapture c;
    return c;
}

// The clear application data of each direction ('c' client, 's' server), decrypted.
std::map<char, iptest::Bytes> Decrypt(const CCapture& c)
{
    iptest::CFamily f;
    iptest::CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
    d.TLSGroup();
    LoadTLSKeyList(d.Rx(), (c.dir + "/keys.log").c_str(), nullptr, 0);
    for (const iptest::Bytes& frame : c.frames)
        d.Decode(frame);
    return d.clear;
}

void BM_HTTP2OverTLSCaptureDecode(benchmark::State& state)
{
    const CCapture& c = Capture();
    if (!c.error.empty() || !ZuInstallTLSHooks()) {
        state.SkipWithError(c.error.empty() ? "libgcrypt cannot be used" : c.error.c_str());
        return;
    }
    int frames = 0, headers = 0;
    for (auto _ : state) {
        const std::map<char, iptest::Bytes> clear = Decrypt(c);
        state.PauseTiming();
        {
            // The provider set is made outside the timing: the TLS family's registry is gone now.
            httptest::CHTTPProviderSet defs;
            CPr_HTTP* http = ZuGetHTTPProvider();
            std::unique_ptr<CZuDV> context(http->m_pHTTP2Group->GetGroupType()->CreateDV(3, nullptr, -1).release());
            const httptest::CTCPPath toServer(*http, 1, 40000, 2, c.server), toClient(*http, 2, c.server, 1, 40000);
            state.ResumeTiming();
            frames = headers = 0;
            for (const char way : {'c', 's'}) {
                const auto found = clear.find(way);
                if (found == clear.end()) continue;
                const std::string text(found->second.begin(), found->second.end());
                for (const h2test::CCutUnit& u : h2test::CutUnits({text})) {
                    if (u.unit.kind != CZuHTTPSegInfo::frame) continue;
                    h2test::Fields fields;
                    const std::string line =
                        h2test::DecodeAtH2(http->m_pcoHTTP2, u.octets, context.get(),
                                           way == 'c' ? toServer.tcpNode : toClient.tcpNode, fields);
                    if (line.rfind("errors", 0) == 0) state.SkipWithError(("a frame failed: " + line).c_str());
                    ++frames;
                    headers += static_cast<int>(fields.size());
                }
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (frames < 1000) state.SkipWithError(("decoded only " + std::to_string(frames) + " frames").c_str());
    state.counters["frames"] = frames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["headers/s"] = benchmark::Counter(headers, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HTTP2OverTLSCaptureDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TsharkDecodesTheSameTLSCapture(benchmark::State& state)
{
    const CCapture& c = Capture();
    if (!c.error.empty() || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError(c.error.empty() ? "tshark is not installed" : c.error.c_str());
        return;
    }
    const std::string cmd = "tshark -r " + c.dir + "/cap.pcap -o tls.keylog_file:" + c.dir +
                            "/keys.log -o tcp.desegment_tcp_streams:TRUE -d tcp.port==" + std::to_string(c.server) +
                            ",tls -Y http2 -T fields -e http2.type -e http2.header.name -e http2.header.value";
    for (auto _ : state)
        if (benchcap::CountLines(cmd) == 0) state.SkipWithError("tshark decrypted nothing");
    // The frames tshark lists (one type per frame, those of a packet joined by commas).
    const int frames = benchcap::CountLines(cmd + " 2>/dev/null | cut -f1 | tr , '\\n' | grep .");
    state.counters["frames"] = frames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TsharkDecodesTheSameTLSCapture)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
