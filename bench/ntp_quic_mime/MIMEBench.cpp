// MIME grammar: building the 92 rules, the tables and the body type; decoding a MIME part header;
// nested comments (time per parenthesis should stay flat as the depth grows).
#include "bench/support/AllocCounter.h"
#include "protocols/ntp_quic_mime/ntp_quic_mime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

CPr_MIME& Built()
{
    static CPr_MIME* p = [] {
        auto* m = new CPr_MIME;
        m->BuildDefinitions();
        return m;
    }();
    return *p;
}

const char kPartHeader[] = "Content-Type: multipart/alternative;\r\n boundary=\"==============1234567890==\"\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n"
                           "Content-Disposition: attachment; filename=\"report (final).txt\";\r\n"
                           "\tsize=12345; handling=required\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-ID: <part.1.20261218@example.com>\r\n"
                           "Content-Length: 1073741824000\r\n"
                           "Content-Description: a report (with comments)\r\n"
                           "X-Mailer: workbench (test (nested) comment)\r\n"
                           "X-Folded: first line\r\n second line\r\n third line\r\n"
                           "X-Priority: 3 (Normal)\r\n"
                           "\r\n";

void BM_BuildDefinitions(benchmark::State& state)
{
    for (auto _ : state) {
        CPr_MIME mime;
        mime.BuildDefinitions();
        benchmark::DoNotOptimize(mime.m_BodyType);
    }
}
BENCHMARK(BM_BuildDefinitions)->Unit(benchmark::kMillisecond);

void BM_DecodePartHeader(benchmark::State& state)
{
    CIMFMessage* entity = Built().m_BodyType->GetEntityType();
    const std::string wire(kPartHeader);
    CZuBitString bits(wire.data(), static_cast<int>(wire.size()));
    const uint64_t a0 = BenchAllocCount();
    for (auto _ : state) {
        auto v = ZuNewTextDV(entity->AsDTD(), 0);
        int32_t pos = 0;
        CZuExceptions errors;
        entity->AsDTD()->Decode(v.get(), bits, pos, &errors, static_cast<DWORD>(state.range(0)));
        if (errors.GetSize() != 0) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/header"] =
        static_cast<double>(BenchAllocCount() - a0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodePartHeader)->Arg(0)->Arg(ZU_TXT_KEEP_FORM);

void BM_NestedComments(benchmark::State& state)
{
    const auto depth = static_cast<size_t>(state.range(0));
    CZuTextRuleTable* rules = Built().m_MessageRules;
    const CZuTextType* comment = rules->FindRule("CFWS");
    const CZuCharString text(CString((std::string(depth, '(') + "x" + std::string(depth, ')')).c_str()));
    for (auto _ : state) {
        auto v = ZuNewTextDV(const_cast<CZuTextType*>(comment)->AsDTD(), 0);
        CZuTextType::ErrorTrace trace;
        int32_t pos = 0;
        benchmark::DoNotOptimize(DecodeTextAt(comment, v.get(), text, pos, trace, -1, 0));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedComments)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

} // namespace
