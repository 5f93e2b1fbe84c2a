// The PDU wizard's field tree on a DNS response of about 10,000 rows (100 answer records, each with its absent
// alternatives of the record data): building the rows of the packet, and the refresh after one typed value (encode,
// decode back, take the decoded copy, update the rows in place). Counters: rows, heap bytes and allocations per row of
// a fresh build.
#include "bench/support/AllocCounter.h"
#include "tests/dns/DNSProviderSet.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

#include "datatypes/model/DV.h"
#include "stack/provider/Provider.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

class CNullHost : public IZuPacketTreeHost
{
public:
    int MessageBox(const CString&, UINT) override { return IDYES; }
    void Beep() override {}
    void DontShowAgain(int, const CString&) override {}
    void ShowEncoding(const CZuBitString&, int32_t, int32_t) override {}
    void ShowEncodingMessage(const CString&, bool) override {}
};

// A response to "example.com" A with count answer records (name pointers, 4-octet addresses).
CZuBitString ResponseBits(int count)
{
    std::vector<uint8_t> b = {
        0x12, 0x34, 0x81, 0x80, 0x00, 0x01, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), 0, 0, 0, 0};
    for (uint8_t c : std::string("\x07"
                                 "example"
                                 "\x03"
                                 "com"))
        b.push_back(c);
    for (int c : {0, 0, 1, 0, 1})
        b.push_back(static_cast<uint8_t>(c));
    for (int i = 0; i < count; ++i)
        for (int c : {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0x0E, 0x10, 0, 4, 10, 0, (i >> 8) & 0xFF, i & 0xFF})
            b.push_back(static_cast<uint8_t>(c));
    return dnstest::Bits(b);
}

struct CBenchTree
{
    explicit CBenchTree(bool panel)
    {
        ZuInstallStackHooks();
        dnstest::CDNSSet& s = dnstest::Set();
        int32_t end = 0;
        value = s.Decode(s.Type(s.dns.m_pDNS, "Response"), ResponseBits(100), end).release();
        core.m_dwFlags = panel ? ZU_WZ_ENCODING_PANEL : 0;
        core.m_bEncodingPanel = panel;
        core.m_strTypeLabel = "DNS.Response";
        core.m_ppValue = &value;
    }
    ~CBenchTree()
    {
        tree.DeleteAllItemsAndData();
        delete value;
    }
    int Rows()
    {
        int n = 0;
        std::vector<HTREEITEM> stack{tree.Tree().GetRootItem()};
        while (!stack.empty()) {
            HTREEITEM row = stack.back();
            stack.pop_back();
            for (; row; row = row->next) {
                ++n;
                if (row->firstChild) stack.push_back(row->firstChild);
            }
        }
        return n;
    }
    CTreeViewCore tree;
    CNullHost host;
    CZuPacketParasiticCore core{tree, host};
    CZuDV* value = nullptr;
};

void BM_PacketTreeBuildRows(benchmark::State& state)
{
    int rows = 0;
    size_t bytes = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<CBenchTree>(false);
        const size_t heapBefore = mallinfo2().uordblks;
        const uint64_t allocsBefore = BenchAllocCount();
        state.ResumeTiming();
        bench->core.Refresh(true);
        state.PauseTiming();
        bytes = mallinfo2().uordblks - heapBefore;
        allocs = BenchAllocCount() - allocsBefore;
        rows = bench->Rows();
        bench.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["bytes_per_row"] = rows ? static_cast<double>(bytes) / rows : 0;
    state.counters["allocs_per_row"] = rows ? static_cast<double>(allocs) / rows : 0;
}
BENCHMARK(BM_PacketTreeBuildRows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PacketTreeRefreshAfterEdit(benchmark::State& state)
{
    CBenchTree bench(true);
    bench.core.Refresh(true);
    int ttl = 1;
    for (auto _ : state) {
        // One typed TTL in the middle of the answers; the edit's end refreshes the tree.
        state.PauseTiming();
        HTREEITEM row = bench.core.FindRowOf(dnstest::At(bench.value, "Answer[50].TTL"));
        bench.core.BeginEdit(row);
        const CString text = ZuFormat("%d", ++ttl);
        state.ResumeTiming();
        if (bench.core.EndEdit(true, true, text) != CZuPacketParasiticCore::ZuEndAnswer::Closed)
            state.SkipWithError("edit refused");
    }
    state.counters["rows"] = bench.Rows();
    state.counters["octets"] = bench.core.m_encoding.GetLengthInBytes();
}
BENCHMARK(BM_PacketTreeRefreshAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
