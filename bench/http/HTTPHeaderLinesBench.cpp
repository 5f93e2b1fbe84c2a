// HTTP/1.1 header lines decoded per second with the header rules: a request of 20 typical
// header lines, each line decoded with its rule; beside it, in the same run, tshark's HTTP
// dissection of a capture holding the same request many times (lines per second of its
// processor time, its start-up included and, from a run over one packet, taken out). Set 0 is a
// request of the common request headers, set 1 the headers of responses, conditions, ranges,
// codings and cookies.
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

CZuTextRuleTable& Rules()
{
    static CZuTextRuleTable* table = [] {
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
        auto* t = new CZuTextRuleTable(8, 0); // lives to process exit
        ZuFillHttpRuleTableToHeaders(*ZuGetHTTPProvider(), *t);
        return t;
    }();
    return *table;
}

using CLines = std::vector<std::pair<const char*, std::string>>;

// Twenty header lines of the kind browsers, curl and proxies send, each with a rule (set 0), and
// twenty of a response and its conditional request (set 1).
const CLines& Lines(int64_t set)
{
    static const CLines response = {
        {"Last-Modified", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"},
        {"If-None-Match", "If-None-Match: \"a\", W/\"b\"\r\n"},
        {"If-Modified-Since", "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT; length=3495\r\n"},
        {"If-Range", "If-Range: \"737060cd8c284d8af7ad3082f209582d\"\r\n"},
        {"Range", "Range: bytes=0-499, -500\r\n"},
        {"Location", "Location: http://www.example.org/pub/WWW/People.html\r\n"},
        {"Referer", "Referer: http://www.example.org/hypertext/Overview.html\r\n"},
        {"Pragma", "Pragma: no-cache\r\n"},
        {"Retry-After", "Retry-After: 120\r\n"},
        {"Server", "Server: nginx/1.22.1 (Debian)\r\n"},
        {"TE", "TE: trailers, deflate;q=0.5\r\n"},
        {"Transfer-Encoding", "Transfer-Encoding: gzip, chunked\r\n"},
        {"Upgrade", "Upgrade: h2c\r\n"},
        {"User-Agent", "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0\r\n"},
        {"Vary", "Vary: Accept-Encoding, Cookie\r\n"},
        {"Via", "Via: 1.0 fred, 1.1 p.example.com (Apache/1.1)\r\n"},
        {"WWW-Authenticate", "WWW-Authenticate: Digest realm=\"lab\", nonce=\"n1\", qop=auth\r\n"},
        {"Keep-Alive", "Keep-Alive: timeout=5, max=1000\r\n"},
        {"Cookie", "Cookie: SID=31d4d96e407aad42; lang=en-US\r\n"},
        {"Set-Cookie", "Set-Cookie: sid=abc123; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Path=/; Secure; HttpOnly\r\n"},
    };
    static const CLines lines = {
        {"Host", "Host: www.example.org:8080\r\n"},
        {"Accept", "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"},
        {"Accept-Language", "Accept-Language: en-US,en;q=0.5\r\n"},
        {"Accept-Encoding", "Accept-Encoding: gzip, deflate, br\r\n"},
        {"Accept-Charset", "Accept-Charset: utf-8, iso-8859-1;q=0.5\r\n"},
        {"Connection", "Connection: keep-alive\r\n"},
        {"Cache-Control", "Cache-Control: no-cache, max-age=0\r\n"},
        {"Authorization", "Authorization: Basic dT4+Oj8/QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
        {"Expect", "Expect: 100-continue\r\n"},
        {"From", "From: webmaster@example.org\r\n"},
        {"Date", "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n"},
        {"Content-Encoding", "Content-Encoding: gzip\r\n"},
        {"Content-Language", "Content-Language: en-US\r\n"},
        {"Content-Location", "Content-Location: /docs/index.html\r\n"},
        {"Content-MD5", "Content-MD5: Q2hlY2sgSW50ZWdyaXR5IQ==\r\n"},
        {"Content-Range", "Content-Range: bytes 0-99/1234\r\n"},
        {"Expires", "Expires: Thu, 01 Dec 1994 16:00:00 GMT\r\n"},
        {"Allow", "Allow: GET, HEAD, POST\r\n"},
        {"Age", "Age: 120\r\n"},
        {"Proxy-Connection", "Proxy-Connection: keep-alive\r\n"},
    };
    return set ? response : lines;
}

void BM_DecodeHeaderLines(benchmark::State& state)
{
    std::vector<std::pair<const CZuTextType*, CZuCharString>> work;
    for (const auto& [rule, line] : Lines(state.range(0))) {
        const CZuTextType* type = Rules().FindRule(rule);
        if (!type) {
            state.SkipWithError(rule);
            return;
        }
        work.emplace_back(type, CZuCharString(CString(line.c_str())));
    }
    for (auto _ : state) {
        for (const auto& [type, chars] : work) {
            auto val = ZuNewTextDV(const_cast<CZuTextType*>(type)->AsDTD(), 0);
            CZuTextType::ErrorTrace trace;
            int32_t pos = 0;
            if (!DecodeTextAt(type, val.get(), chars, pos, trace, -1, 0)) state.SkipWithError("a line failed");
            benchmark::DoNotOptimize(pos);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.size()));
}
BENCHMARK(BM_DecodeHeaderLines)->Arg(0)->Arg(1);

// A classic capture of count IPv4/TCP segments to port 80, each carrying the request in full
// on a connection of its own.
void WritePcap(const std::string& path, const std::string& request, int count)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const uint32_t global[] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 101};
    std::fwrite(global, 1, 24, f);
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> pkt = {0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, 6, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
        const size_t total = 20 + 20 + request.size();
        pkt[2] = static_cast<uint8_t>(total >> 8);
        pkt[3] = static_cast<uint8_t>(total);
        const uint16_t sport = static_cast<uint16_t>(1024 + i % 60000);
        const uint8_t tcp[] = {static_cast<uint8_t>(sport >> 8),
                               static_cast<uint8_t>(sport),
                               0,
                               80,
                               0,
                               0,
                               0,
                               1,
                               0,
                               0,
                               0,
                               1,
                               0x50,
                               0x18,
                               0xff,
                               0xff,
                               0,
                               0,
                               0,
                               0};
        pkt.insert(pkt.end(), tcp, tcp + 20);
        pkt.insert(pkt.end(), request.begin(), request.end());
        const uint32_t rec[] = {static_cast<uint32_t>(i), 0, static_cast<uint32_t>(pkt.size()),
                                static_cast<uint32_t>(pkt.size())};
        std::fwrite(rec, 1, 16, f);
        std::fwrite(pkt.data(), 1, pkt.size(), f);
    }
    std::fclose(f);
}

double ChildCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// tshark's HTTP dissection of count copies of the request (every header line as a field).
void BM_TsharkHeaderLines(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    std::string request = "GET /index.html HTTP/1.1\r\n";
    for (const auto& l : Lines(state.range(1)))
        request += l.second;
    request += "\r\n";
    char dir[] = "/tmp/marlowin-httpbench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const std::string many = std::string(dir) + "/many.pcap", one = std::string(dir) + "/one.pcap";
    WritePcap(many, request, count);
    WritePcap(one, request, 1);
    const std::string fields = " -T fields -e http.request.line > /dev/null 2>&1";
    double cpuMany = 0, cpuOne = 0;
    for (auto _ : state) {
        double before = ChildCpuSeconds();
        if (std::system(("tshark -n -r " + many + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuMany += ChildCpuSeconds() - before;
        state.PauseTiming();
        before = ChildCpuSeconds();
        if (std::system(("tshark -n -r " + one + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuOne += ChildCpuSeconds() - before;
        state.ResumeTiming();
    }
    const double lines = static_cast<double>(count) * static_cast<double>(Lines(state.range(1)).size());
    const double n = static_cast<double>(state.iterations());
    state.counters["lines_per_cpu_s"] = cpuMany > 0 ? lines * n / cpuMany : 0;
    state.counters["lines_per_cpu_s_without_startup"] = cpuMany > cpuOne ? lines * n / (cpuMany - cpuOne) : 0;
    state.SetItemsProcessed(state.iterations() * count * static_cast<int64_t>(Lines(state.range(1)).size()));
    std::remove(many.c_str());
    std::remove(one.c_str());
    rmdir(dir);
}
BENCHMARK(BM_TsharkHeaderLines)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
