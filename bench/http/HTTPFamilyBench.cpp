// The HTTP family: the whole construction of the provider set with the HTTP builder beside the
// NTP, QUIC and MIME steps under the application's flags, and the text-prefix choice of an HTTP
// message type among the 76 HTTP prefix tests (a request near the front, a status line in the
// middle, an extension request that passes every test).
#include "protocols/http/HTTPProvider.h"
#include "protocols/ntp_quic_mime/Builders.h"
#include "tests/http/HTTPPrefixFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ProviderConstructionWithHTTP(benchmark::State& state)
{
    ZuInstallNTPQUICMIMEBuilders();
    ZuInstallHTTPBuilder();
    for (auto _ : state) {
        CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
        benchmark::DoNotOptimize(provider.GetRegistry().GetPCOCount());
    }
}
BENCHMARK(BM_ProviderConstructionWithHTTP)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TextPrefixChoice(benchmark::State& state)
{
    static httptest::CHTTPPrefixTypes types;
    const char* const lines[] = {"GET /index.html HTTP/1.1\r\n", "HTTP/1.1 404 Not Found\r\n",
                                 "BREW /pot HTTP/1.1\r\n"};
    CZuBitString bits;
    for (const char* c = lines[state.range(0)]; *c; ++c)
        bits.AppendBits(static_cast<uint8_t>(*c), 8, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(types.discr.Get(bits, nullptr));
    const char* const labels[] = {"GET (index 1)", "404 Not Found (index 39)", "extension-request (index 75)"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_TextPrefixChoice)->Arg(0)->Arg(1)->Arg(2);

} // namespace
