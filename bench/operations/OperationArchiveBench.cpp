// Operation archive and element checksum benchmarks: reading 10,000 operations written by
// version 1 (every upgrade runs: argument split, all renaming tables, the list split), and the
// checksum of a 4 KiB record image beside Python's binascii.crc_hqx on the same image size,
// timed in the same run.
#include "../support/AllocCounter.h"

#include "operations/checksums/ElementChecksum.h"
#include "operations/records/OperationArchive.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Str(std::vector<BYTE>& b, const std::string& s)
{
    b.push_back(static_cast<BYTE>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A versioned list of version 1 holding n operations of version 1 of mixed kinds.
std::vector<BYTE> OldList(int n)
{
    std::vector<BYTE> b = {1};
    b.push_back(static_cast<BYTE>(n));
    b.push_back(static_cast<BYTE>(n >> 8));
    for (int i = 0; i < n; ++i) {
        const int kind = (i % 4 == 0) ? 3 : (i % 4 == 1) ? 5 : (i % 4 == 2) ? 0 : 7;
        b.push_back(1);
        Str(b, kind == 3 ? "Hello" : kind == 7 ? "Arguments(0)" : kind == 0 ? "Check_constraints" : "");
        Str(b, kind == 3 ? "Verbosity, n, m" : kind == 5 ? "lib/run.qdl, Arguments(0), 2" : "1");
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<BYTE>(static_cast<uint32_t>(kind) >> (8 * k)));
        b.push_back(0);    // print in column
        b.push_back(0xFF); // procedure index
        b.push_back(0xFF);
    }
    Str(b, "");
    return b;
}

void BM_ReadVersion1Operations(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<BYTE> bytes = OldList(n);
    {
        // Build the renaming tables outside the timing.
        CZuEngineRecords::CUDVarOp op;
        ZuUpgradeUDVarOp(op, 0);
    }
    for (auto _ : state) {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        CZuEngineRecords::CUDVarOps ops;
        ZuSerializeUDVarOpsVersioned(ar, ops);
        benchmark::DoNotOptimize(ops.GetSize());
    }
    state.counters["operations"] = n;
}
BENCHMARK(BM_ReadVersion1Operations)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ElementChecksum4K(benchmark::State& state)
{
    std::vector<BYTE> image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<BYTE>(i * 131 + 7);
    for (auto _ : state) {
        BOOL computed = FALSE;
        benchmark::DoNotOptimize(ZuElementChecksum(
            [&](CArchive& ar) { ar.Write(image.data(), static_cast<UINT>(image.size())); }, computed));
    }
    // Python's binascii.crc_hqx over the same size, in the same run.
    double pythonUs = -1;
    if (FILE* p = popen("timeout 60 /usr/bin/python3 -c \"import timeit,binascii;d=bytes(range(256))*16;"
                        "n=20000;print(timeit.timeit(lambda:binascii.crc_hqx(d,0),number=n)/n*1e6)\"",
                        "r")) {
        if (fscanf(p, "%lf", &pythonUs) != 1) pythonUs = -1;
        pclose(p);
    }
    state.counters["python_crc_hqx_us"] = pythonUs;
}
BENCHMARK(BM_ElementChecksum4K)->Unit(benchmark::kMicrosecond);

} // namespace
