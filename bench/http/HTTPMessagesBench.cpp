// Whole HTTP/1.1 responses decoded per second at the "HTTP" PCO: the responses that python3
// http.server and nghttpx send for every status code (captured on loopback by the HTTP grammar
// tests' oracle script at the start of the run), each given to the PCO's discriminator and
// decoded as the type it chooses; beside it, in the same run, tshark's HTTP dissection of one TCP
// connection carrying the same responses many times (responses per second of its processor time,
// its start-up included and, from a run over one copy, taken out).
#include "BenchCapture.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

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

// The captured responses (empty when the oracle cannot run here).
const std::vector<std::string>& Responses()
{
    static const std::vector<std::string> responses = [] {
        std::vector<std::string> out;
        const std::string script =
            std::string(MARLOWIN_SOURCE_DIR) + "/tests/http_grammar/data/http_response_oracle.py";
        FILE* p = popen(("/usr/bin/python3 " + script + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        std::string text;
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            text.append(buf, n);
        pclose(p);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string word, hex;
            words >> word >> hex;
            if (word == "RESP") out.push_back(FromHex(hex));
        }
        return out;
    }();
    return responses;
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
        for (const CZuBitString& bits : units) {
            const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
            if (idx < 0) {
                ++failed;
                continue;
            }
            CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
            std::unique_ptr<CZuDV> val = ZuNewTextDV(type, 0);
            CZuExceptions errors;
            int32_t pos = 0;
            type->Decode(val.get(), bits, pos, &errors, 0);
            failed += errors.GetSize() > 0;
            benchmark::DoNotOptimize(pos);
        }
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
    const double n = static_cast<double>(state.iterations());
    const double responses = static_cast<double>(copies) * static_cast<double>(Responses().size());
    state.counters["responses_per_cpu_s"] = cpuMany > 0 ? responses * n / cpuMany : 0;
    state.counters["responses_per_cpu_s_without_startup"] =
        cpuMany > cpuOne ? (responses - static_cast<double>(Responses().size())) * n / (cpuMany - cpuOne) : 0;
    std::remove(many.c_str());
    std::remove(one.c_str());
}
BENCHMARK(BM_TsharkCapturedResponses)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
