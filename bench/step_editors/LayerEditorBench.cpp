// The Send editor's types below a layer (CZuLayerEditModel::AllowedTypes, the carrier search that
// Edit... and a right-click run) on the program's protocol set: for a DNS query imported from a
// capture, whose carriers include the TLS records, and for the NTP message of a drawn Send. Each
// iteration searches once with the editor's defaults; the counters give the carriers found.
#include "app/core/ProtocolSetUp.h"
#include "stack/provider/ProviderState.h"
#include "tests/ui_step_editors/ProtocolSetSends.h"
#include "ui/step_editors/model/LayerEditModel.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

void RunAllowedTypes(benchmark::State& state, const std::function<void(CPr_NWK&, CZuMSActionSend&)>& build)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&provider.GetRegistry());
    CZuMSActionSend send;
    build(provider, send);
    CZuMSChanges changes;
    CZuLayerEditModel model(send, changes, nullptr);
    int64_t found = 0;
    for (auto _ : state) {
        const CArrayEx<const CZuDTD*> types = model.AllowedTypes(&send.m_PDUTree, false);
        found = types.GetSize();
        benchmark::DoNotOptimize(found);
    }
    state.counters["carriers"] = static_cast<double>(found);
    ZuSetCurrentRegistry(old);
}

void BM_AllowedTypesImportedDNSQuery(benchmark::State& state)
{
    RunAllowedTypes(state, [](CPr_NWK& p, CZuMSActionSend& s) { sendtest::ImportedDNSSend(p.GetRegistry(), s); });
}
BENCHMARK(BM_AllowedTypesImportedDNSQuery)->Unit(benchmark::kMillisecond);

void BM_AllowedTypesDrawnNTPMessage(benchmark::State& state)
{
    RunAllowedTypes(state, [](CPr_NWK& p, CZuMSActionSend& s) { sendtest::DrawnNTPSend(p, s); });
}
BENCHMARK(BM_AllowedTypesDrawnNTPMessage)->Unit(benchmark::kMillisecond);

} // namespace
