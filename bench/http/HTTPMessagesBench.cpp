// Whole HTTP/1.1 messages decoded per second at the "HTTP" PCO. Responses: those that python3
// http.server and nghttpx send for every status code (captured on loopback by the HTTP grammar
// tests' oracle script at the start of the run), each given to the PCO's discriminator and
// decoded as the type it chooses; beside it, in the same run, tshark's HTTP dissection of one TCP
// connection carrying the same responses many times (responses per second of its processor time,
// its start-up included and, from a run over one copy, taken out). Requests: the client side of
// the request oracle's connections (curl with each method and forms, nghttpx, h2load --h1 with
// pipelining) as one stream, cut by the HTTP length callback and decoded, beside tshark on a
// capture of the same stream.
#include "BenchCapture.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "tests/http/HTTPSegCutter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

CZuPCO& HttpPCO()
{
    static CZuPCO* pco = [] {
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        return ZuGetHTTPProvider()->m_pcoHTTP;
    }();
    return *pco;
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The hex fields of the lines of an oracle script of the HTTP grammar tests that begin with the
// word (the field at index field), in order; empty when the script cannot run here.
std::vector<std::string> OracleFields(const char* script, const char* word, int field)
{
    std::vector<std::string> out;
    const std::string path = std::string(MARLOWIN_SOURCE_DIR) + "/tests/http_grammar/data/" + script;
    FILE* p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    pclose(p);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.size() > static_cast<size_t>(field) && w[0] == word)
            out.push_back(FromHex(w[static_cast<size_t>(field)]));
    }
    return out;
}

// The captured responses.
const std::vector<std::string>& Responses()
{
    static const std::vector<std::string> responses = OracleFields("http_response_oracle.py", "RESP", 1);
    return responses;
}

// The client side of every captured connection (curl, nghttpx, h2load --h1) one after another:
// one stream of requests, some of them pipelined. CONNECT turns the rest of a connection into a
// tunnel for tshark, and it does not take methods it does not know: those connections are left
// out, so that both read every request.
const std::string& RequestStream()
{
    static const std::string stream = [] {
        std::string all;
        for (const std::string& s : OracleFields("http_request_oracle.py", "CONN", 2))
            if (s.compare(0, 8, "CONNECT ") != 0 && s.compare(0, 4, "get ") != 0 && s.compare(0, 4, "FOO ") != 0)
                all += s;
        return all;
    }();
    return stream;
}

// Decodes one message at the PCO; answers whether it decoded without errors.
bool DecodeAt(CZuPCO& pco, const CZuBitString& bits)
{
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0) return false;
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    std::unique_ptr<CZuDV> val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(val.get(), bits, pos, &errors, 0);
    benchmark::DoNotOptimize(pos);
    return errors.GetSize() == 0;
}

void BM_DecodeCapturedResponses(benchmark::State& state)
{
    const std::vector<std::string>& responses = Responses();
    if (responses.empty()) {
        state.SkipWithError("no captured responses (python3, tcpdump or tshark cannot run here)");
        return;
    }
    CZuPCO& pco = HttpPCO();
    std::vector<CZuBitString> units;
    int64_t bytes = 0;
    for (const std::string& r : responses) {
        units.emplace_back(r.data(), static_cast<int>(r.size()));
        bytes += static_cast<int64_t>(r.size());
    }
    int64_t failed = 0;
    for (auto _ : state) {
        for (const CZuBitString& bits : units)
            failed += !DecodeAt(pco, bits);
    }
    if (failed) state.SkipWithError("a response failed to decode");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(units.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["responses"] = static_cast<double>(units.size());
}
BENCHMARK(BM_DecodeCapturedResponses);

double ChildCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// tshark over the file of many copies, timed, and over the file of one copy, not timed (its
// start-up); the processor time of each summed over the iterations.
void TsharkRuns(benchmark::State& state, const std::string& many, const std::string& one, const std::string& fields,
                double& cpuMany, double& cpuOne)
{
    for (auto _ : state) {
        double before = ChildCpuSeconds();
        if (std::system(("tshark -r " + many + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuMany += ChildCpuSeconds() - before;
        state.PauseTiming();
        before = ChildCpuSeconds();
        if (std::system(("tshark -r " + one + fields).c_str()) != 0) state.SkipWithError("tshark failed");
        cpuOne += ChildCpuSeconds() - before;
        state.ResumeTiming();
    }
}

// One connection with copies of the captured responses, each after a request of its own.
std::string WriteResponses(int copies)
{
    std::string requests, responses;
    for (int c = 0; c < copies; ++c)
        for (const std::string& r : Responses()) {
            requests += "GET /r HTTP/1.1\r\nHost: 10.0.0.2\r\n\r\n";
            responses += r;
        }
    return benchcap::WriteCapture(requests, responses, 1460);
}

void BM_TsharkCapturedResponses(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0 || Responses().empty()) {
        state.SkipWithError("tshark or the captured responses are missing");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    const std::string many = WriteResponses(copies), one = WriteResponses(1);
    const std::string fields = " -n -d tcp.port==8080,http -T fields -e http.response.code > /dev/null 2>&1";
    double cpuMany = 0, cpuOne = 0;
    TsharkRuns(state, many, one, fields, cpuMany, cpuOne);
    const double n = static_cast<double>(state.iterations());
    const double responses = static_cast<double>(copies) * static_cast<double>(Responses().size());
    state.counters["responses_per_cpu_s"] = cpuMany > 0 ? responses * n / cpuMany : 0;
    state.counters["responses_per_cpu_s_without_startup"] =
        cpuMany > cpuOne ? (responses - static_cast<double>(Responses().size())) * n / (cpuMany - cpuOne) : 0;
    std::remove(many.c_str());
    std::remove(one.c_str());
}
BENCHMARK(BM_TsharkCapturedResponses)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The captured request stream, copies times over, cut by the HTTP length callback and each
// message decoded at the PCO, as a TCP stream's data reach it.
void BM_DecodeCapturedRequestStream(benchmark::State& state)
{
    if (RequestStream().empty()) {
        state.SkipWithError("no captured requests (python3, curl, tcpdump or tshark cannot run here)");
        return;
    }
    std::string stream;
    for (int64_t c = 0; c < state.range(0); ++c)
        stream += RequestStream();
    CZuPCO& pco = HttpPCO();
    int64_t messages = 0, failed = 0;
    for (auto _ : state) {
        for (const httpseg::CUnit& u : httpseg::CutWhole(stream)) {
            if (u.result != 2) continue;
            const CZuBitString bits(stream.data() + u.from, static_cast<int>(u.to - u.from));
            failed += !DecodeAt(pco, bits);
            ++messages;
        }
    }
    if (failed) state.SkipWithError("a request failed to decode");
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeCapturedRequestStream)->Arg(1)->Arg(200);

void BM_TsharkCapturedRequestStream(benchmark::State& state)
{
    if (std::system("which tshark >/dev/null 2>&1") != 0 || RequestStream().empty()) {
        state.SkipWithError("tshark or the captured requests are missing");
        return;
    }
    const int copies = static_cast<int>(state.range(0));
    std::string stream;
    for (int c = 0; c < copies; ++c)
        stream += RequestStream();
    const std::string many = benchcap::WriteCapture(stream, "", 1460);
    const std::string one = benchcap::WriteCapture(RequestStream(), "", 1460);
    const std::string fields = " -n -d tcp.port==8080,http -T fields -e http.request.method > /dev/null 2>&1";
    // tshark lists the requests of one frame on one line, separated by commas.
    const int perCopy = benchcap::CountLines("tshark -r " + one + fields.substr(0, fields.find('>')) + "| tr , '\\n'");
    double cpuMany = 0, cpuOne = 0;
    TsharkRuns(state, many, one, fields, cpuMany, cpuOne);
    const double n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(stream.size()) / 1e6;
    state.counters["requests_per_copy"] = perCopy;
    state.counters["requests_per_cpu_s"] = cpuMany > 0 ? copies * perCopy * n / cpuMany : 0;
    state.counters["requests_per_cpu_s_without_startup"] =
        cpuMany > cpuOne ? (copies - 1) * perCopy * n / (cpuMany - cpuOne) : 0;
    state.counters["MB_per_cpu_s_without_startup"] =
        cpuMany > cpuOne ? mb * (copies - 1) / copies * n / (cpuMany - cpuOne) : 0;
    std::remove(many.c_str());
    std::remove(one.c_str());
}
BENCHMARK(BM_TsharkCapturedRequestStream)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
