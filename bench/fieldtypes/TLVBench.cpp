// Decoding TLV PDUs: a 20-IE extension list in IEI-map mode, and lists of 10 to 1,000 IEs (IEs
// that members recognize, and IEs that land in the unrecognized-IE list) to show the time per
// IE stays flat.
#include "tests/fieldtypes/TLVTestTypes.h"

#include <benchmark/benchmark.h>

using namespace ftest;

namespace {

struct CExtList
{
    CTLVKit kit;
    CWrapInLen<CTLVPDU> pdu;
    CZuBitString wire;

    // n members with the IEIs 1..n; the data holds the IEs in reverse order (recognized) or
    // IEs with IEIs no member has (unrecognized).
    CExtList(int32_t n, bool recognized)
    {
        pdu.SetFlags(pdu.GetFlags() | 0xF0000);
        pdu.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        names.reserve(static_cast<size_t>(n));
        for (int32_t i = 1; i <= n; ++i) {
            names.push_back(ZuFormat("ext%d", i));
            pdu.AddOptionalIE(CZuIdentified(static_cast<const char*>(names.back())),
                              kit.IE(i, static_cast<const char*>(names.back()), 16, 16));
        }
        pdu.AllowUnrecognizedIEs();
        std::vector<int> body;
        for (int32_t i = n; i >= 1; --i) {
            const int32_t iei = recognized ? i : 0x4000 + i;
            for (int o : {iei >> 8, iei & 0xFF, 0, 4, 0xA, 0xB, 0xC, i & 0xFF})
                body.push_back(o);
        }
        std::vector<int> all{static_cast<int>(body.size() >> 8), static_cast<int>(body.size() & 0xFF)};
        all.insert(all.end(), body.begin(), body.end());
        wire = FromOctets(all);
    }
    std::vector<CString> names;
};

void DecodeOnce(const CZuDTD& dtd, const CZuBitString& wire, benchmark::State& state)
{
    auto v = NewDV(dtd);
    CZuExceptions errors;
    int32_t pos = 0;
    v->Decode(wire, pos, &errors, 0);
    if (errors.GetSize() != 0) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(v.get());
}

void BM_ExtensionList20IEIMap(benchmark::State& state)
{
    CExtList list(20, true);
    for (auto _ : state)
        DecodeOnce(list.pdu, list.wire, state);
}
BENCHMARK(BM_ExtensionList20IEIMap)->Unit(benchmark::kMicrosecond);

void BM_RecognizedIEs(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    CExtList list(n, true);
    for (auto _ : state)
        DecodeOnce(list.pdu, list.wire, state);
    state.counters["per_IE"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizedIEs)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_UnrecognizedIEs(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    CExtList list(n, false);
    for (auto _ : state)
        DecodeOnce(list.pdu, list.wire, state);
    state.counters["per_IE"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnrecognizedIEs)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// For comparison: the same 20 IEs as the mandatory members of a plain length-wrapped structure
// (no identifier look-up, member order).
void BM_SequentialStruct20(benchmark::State& state)
{
    CTLVKit kit;
    CWrapInLen<CZuDTDStruct> st;
    st.AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    std::vector<CString> names;
    names.reserve(20);
    std::vector<int> body;
    for (int32_t i = 1; i <= 20; ++i) {
        names.push_back(ZuFormat("ext%d", i));
        st.AddMbr(CZuIdentified(static_cast<const char*>(names.back())), kit.IE(i, "x", 16, 16), FALSE, nullptr);
        for (int o : {0, i, 0, 4, 0xA, 0xB, 0xC, i})
            body.push_back(o);
    }
    std::vector<int> all{0, static_cast<int>(body.size())};
    all.insert(all.end(), body.begin(), body.end());
    const CZuBitString wire = FromOctets(all);
    for (auto _ : state)
        DecodeOnce(st, wire, state);
}
BENCHMARK(BM_SequentialStruct20)->Unit(benchmark::kMicrosecond);

} // namespace
