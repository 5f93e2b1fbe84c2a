// Vendor look-ups (the map alone, the look-up with its names, and the decoration of a MAC
// address value) and building the whole table.
#include "datatypes/model/DVStrings.h"
#include "fieldtypes/addresses/MACAddress.h"
#include "protocols/oui/VendorTable.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<uint32_t> SampleOUIs()
{
    ZuBuildVendorTable();
    std::vector<uint32_t> ouis;
    for (size_t i = 0; i < kVendorRowCount; i += 7)
        ouis.push_back(kVendorRows[i].oui);
    for (uint32_t miss = 0xFE0000; miss < 0xFE0400; ++miss) // absent OUIs too
        ouis.push_back(miss);
    return ouis;
}

void BM_VendorMapFind(benchmark::State& state)
{
    const auto ouis = SampleOUIs();
    size_t i = 0;
    for (auto _ : state) {
        const auto* a = g_ouiVendorMap.GetAssocAt(ouis[i]);
        benchmark::DoNotOptimize(a);
        if (++i == ouis.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VendorMapFind);

void BM_VendorLookupWithNames(benchmark::State& state)
{
    const auto ouis = SampleOUIs();
    size_t i = 0;
    CString shortName, fullName;
    for (auto _ : state) {
        const bool found = ZuLookupVendor(ouis[i], shortName, fullName);
        benchmark::DoNotOptimize(found);
        if (++i == ouis.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VendorLookupWithNames);

void BM_MACAddressDecoration(benchmark::State& state)
{
    SampleOUIs();
    CMACAddress* mac = CMACAddress::GetShared();
    std::unique_ptr<CZuDV> v(mac->CreateDV(0, nullptr, -1));
    const BYTE octets[6] = {0x00, 0x00, 0x0C, 0x12, 0x34, 0x56};
    static_cast<CZuDVOctetStr*>(v.get())->SetData(octets, 6);
    for (auto _ : state) {
        CString text;
        mac->FormatValDecorations(v.get(), text, 0);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MACAddressDecoration);

void BM_BuildVendorTable(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_ouiVendorMap.RemoveAll();
        state.ResumeTiming();
        ZuBuildVendorTable();
        benchmark::DoNotOptimize(g_ouiVendorMap.GetCount());
    }
}
BENCHMARK(BM_BuildVendorTable)->Unit(benchmark::kMillisecond);

} // namespace
