// The HTTP grammar: the basic rules built into a fresh rule table (the provider set's whole
// construction with the HTTP builder is BM_ProviderConstructionWithHTTP), and HTTP dates and URIs
// decoded per second.
#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

CPr_HTTP& Http()
{
    static CPr_HTTP* http = [] {
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
        return ZuGetHTTPProvider();
    }();
    return *http;
}

CZuTextRuleTable& Rules()
{
    static CZuTextRuleTable* table = [] {
        auto* t = new CZuTextRuleTable(8, 0); // lives to process exit
        ZuAddHttpBasicRules(Http(), *t);
        return t;
    }();
    return *table;
}

void BM_HttpBasicRules(benchmark::State& state)
{
    CPr_HTTP& http = Http();
    // The types stay with the provider: a bounded number of rounds.
    for (auto _ : state) {
        CZuTextRuleTable table(8, 0);
        ZuAddHttpBasicRules(http, table);
        benchmark::DoNotOptimize(table.GetRuleCount());
    }
}
BENCHMARK(BM_HttpBasicRules)->Unit(benchmark::kMillisecond)->Iterations(20);

// Decodes each text with the rule (its grammar part for a token with grammar) in turn.
void DecodeTexts(benchmark::State& state, const char* rule, bool grammar, const std::vector<std::string>& texts)
{
    const CZuTextType* type = Rules().FindRule(rule);
    if (grammar) type = dynamic_cast<const CZuTextTypeTokenWithGrammar*>(type)->GetGrammar().GetElem(0).pRule;
    std::vector<CZuCharString> chars;
    for (const std::string& t : texts)
        chars.emplace_back(CString(t.c_str()));
    size_t i = 0;
    for (auto _ : state) {
        auto val = ZuNewTextDV(const_cast<CZuTextType*>(type)->AsDTD(), 0);
        CZuTextType::ErrorTrace trace;
        int32_t pos = 0;
        benchmark::DoNotOptimize(DecodeTextAt(type, val.get(), chars[i], pos, trace, -1, 0));
        i = (i + 1) % chars.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeHttpDate(benchmark::State& state)
{
    DecodeTexts(state, "HTTP-date", false,
                {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                 "Fri, 18 Dec 2026 13:30:00 GMT"});
}
BENCHMARK(BM_DecodeHttpDate);

void BM_DecodeAbsoluteURI(benchmark::State& state)
{
    DecodeTexts(state, "absoluteURI", true,
                {"http://www.example.com/a/b;p?x=1&y=2", "ldap://[2001:db8::7]/c=GB?objectClass?one",
                 "mailto:John.Doe@example.com", "ftp://ftp.is.co.za/rfc/rfc1808.txt"});
}
BENCHMARK(BM_DecodeAbsoluteURI);

void BM_DecodeRequestTarget(benchmark::State& state)
{
    DecodeTexts(state, "relativeURI", true, {"/", "/index.html", "/a%20b/c;p?x=1&y=2", "/search?q=a+b&lang=en-US"});
}
BENCHMARK(BM_DecodeRequestTarget);

} // namespace
