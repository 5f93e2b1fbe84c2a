// Captured frames through DecodeMessage: the Ethernet/IPv4/UDP/DNS frames of the stack tests'
// captures decoded with every decode tree (the capture decoding's own pass) and with the packet
// view's rows and summary as well, beside the receive path's decode of the same frames; and a
// PDU tree of four PDUs stored in a value archive and read back. Each reports its heap
// allocations per frame (or per round trip) and the PDU nodes per frame.
#include "bench/support/AllocCounter.h"
#include "tests/datatypes/encoding/IpHeaderTypes.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace stacktest;

std::string DataDir()
{
    return std::string(MARLOWIN_SOURCE_DIR) + "/tests/stack/data";
}

struct CBench
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    std::vector<CZuBitString> frames; // Ethernet/IPv4/UDP/DNS only
    CBench()
    {
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
        for (const char* name : {"/stack-frames.pcap", "/decode-frames.pcap"})
            for (const iptypes::CFrame& f : iptypes::ReadPcap(DataDir() + name)) {
                const auto& b = f.bytes;
                // EtherType IPv4, IHL 5, protocol UDP, a port 53.
                if (b.size() < 42 || b[12] != 8 || b[13] != 0 || b[14] != 0x45 || b[23] != 17) continue;
                if ((b[34] << 8 | b[35]) != 53 && (b[36] << 8 | b[37]) != 53) continue;
                frames.emplace_back(b.data(), static_cast<int>(b.size()));
            }
    }
};

CBench& Bench()
{
    static CBench b;
    return b;
}

int64_t CountNodes(const CZuPDUNode& n)
{
    int64_t c = n.GetValue() ? 1 : 0;
    for (int64_t i = 0; i < n.GetChildCount(); ++i)
        c += CountNodes(*n.GetChild(i));
    return c;
}

void DecodeMessages(benchmark::State& state, bool rows)
{
    CBench& b = Bench();
    if (b.frames.empty()) {
        state.SkipWithError("no Ethernet/IPv4/UDP/DNS frames in the test captures");
        return;
    }
    CZuReassCache cache;
    CZuCaptureDecodeIn in;
    in.pRegistry = &b.reg;
    in.pCache = &cache;
    CZuDumpOptions opt;
    opt.dwFlags = CZuDumpOptions::flagNamesFirst;
    size_t i = 0;
    int64_t nodes = 0;
    const uint64_t allocs0 = BenchAllocCount();
    for (auto _ : state) {
        const CZuBitString& bits = b.frames[i++ % b.frames.size()];
        CZuProvider::CDecodedMessage rec;
        CViewList viewRows;
        CString summary, names;
        CZuDumpReceivers r;
        if (rows) {
            r.pRows = &viewRows;
            r.pSummary = &summary;
            r.pPCONames = &names;
        }
        in.nMsgNum = static_cast<int32_t>(i);
        CZuProvider::DecodeMessage(nullptr, bits, 0, &opt, 0x140 | 0x800, nullptr, b.set.eth, in, r, &rec);
        nodes += CountNodes(rec.values);
        benchmark::DoNotOptimize(rec.values.GetChildCount());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(BenchAllocCount() - allocs0) / n;
    state.counters["pdus/frame"] = static_cast<double>(nodes) / n;
    state.SetItemsProcessed(state.iterations());
}

// The receive path's decode of the same frames (value, PCO, error and text trees only).
void BM_CaptureFrames_DecodeAtPCO(benchmark::State& state)
{
    CBench& b = Bench();
    if (b.frames.empty()) {
        state.SkipWithError("no Ethernet/IPv4/UDP/DNS frames in the test captures");
        return;
    }
    CZuReassCache cache;
    CArrayEx<CZuPCO*> targets, allowed;
    targets.Add(b.set.dns);
    CZuDecodeRequest req;
    req.pRegistry = &b.reg;
    req.pTargets = &targets;
    req.pAllowed = &allowed;
    req.pCache = &cache;
    size_t i = 0;
    int64_t nodes = 0;
    const uint64_t allocs0 = BenchAllocCount();
    for (auto _ : state) {
        const CZuBitString& bits = b.frames[i++ % b.frames.size()];
        CZuDecodeTrees trees(false);
        CZuDecodeLevel level;
        level.pPCO = b.set.eth;
        level.pValue = DecodeEntire(&b.set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        CZuProvider::DecodeAtPCO(req, level);
        nodes += CountNodes(*trees.values);
        benchmark::DoNotOptimize(trees.values.get());
    }
    state.counters["allocs/frame"] =
        static_cast<double>(BenchAllocCount() - allocs0) / static_cast<double>(state.iterations());
    state.counters["pdus/frame"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeMessage_AllTrees(benchmark::State& state)
{
    DecodeMessages(state, false);
}

void BM_DecodeMessage_RowsAndSummary(benchmark::State& state)
{
    DecodeMessages(state, true);
}

// A tree of four PDUs (Ethernet, IPv4, UDP, DNS) stored as a PDU tree record and read back.
void BM_PDUTree_StoreAndRead4(benchmark::State& state)
{
    CBench& b = Bench();
    CZuProvider::CDecodedMessage rec;
    CZuCaptureDecodeIn in;
    in.pRegistry = &b.reg;
    CZuDumpReceivers none;
    CZuProvider::DecodeMessage(nullptr, b.frames.front(), 0, nullptr, 0x140, nullptr, b.set.eth, in, none, &rec);
    CZuObjectPDUTree tree(*rec.values.GetChild(0), 16);
    if (CountNodes(tree) != 4) {
        state.SkipWithError("the frame did not decode into four PDUs");
        return;
    }
    const uint64_t allocs0 = BenchAllocCount();
    size_t bytes = 0;
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ZuSerializePDUTree(tree, ar, FALSE, 0);
            ar.Close();
        }
        std::vector<BYTE> data = file.Detach();
        bytes = data.size();
        CZuObjectPDUTree back;
        CMemFile in2(data.data(), data.size());
        CArchive ar(&in2, CArchive::load);
        ZuSerializePDUTree(back, ar, FALSE, 0);
        benchmark::DoNotOptimize(back.GetChildCount());
    }
    state.counters["allocs/trip"] =
        static_cast<double>(BenchAllocCount() - allocs0) / static_cast<double>(state.iterations());
    state.counters["record bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CaptureFrames_DecodeAtPCO);
BENCHMARK(BM_DecodeMessage_AllTrees);
BENCHMARK(BM_DecodeMessage_RowsAndSummary);
BENCHMARK(BM_PDUTree_StoreAndRead4);

} // namespace
