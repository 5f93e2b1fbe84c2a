// Text decoding and encoding of a 15-line header block built from the text kinds, with heap
// allocations per block; the repeated grammar check; the grammar cache after a million distinct
// texts.
#include "tests/text/HttpGrammar.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every heap allocation of the binary is counted (malloc and free behind new and delete).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_allocs{0};
} // namespace

void* operator new(size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

const char kBlock[] = "HTTP/1.1 200 OK\r\n"
                      "Server: SimpleHTTP/0.6 Python/3.11.2\r\n"
                      "Date: Thu, 17 Dec 2026 22:33:53 GMT\r\n"
                      "Content-Type: text/html; charset=utf-8\r\n"
                      "Content-Length: 19\r\n"
                      "Last-Modified: Thu, 17 Dec 2026 22:33:53 GMT\r\n"
                      "Cache-Control: no-cache, no-store, must-revalidate\r\n"
                      "Connection: keep-alive\r\n"
                      "Keep-Alive: timeout=5, max=100\r\n"
                      "ETag: \"5f3a-1b2c3d4e\"\r\n"
                      "Vary: Accept-Encoding\r\n"
                      "X-Frame-Options: DENY\r\n"
                      "X-Content-Type-Options: nosniff\r\n"
                      "Accept-Ranges: bytes\r\n"
                      "Via: 1.1 proxy.example.test\r\n"
                      "\r\n";

txttest::CHttpGrammar& Grammar()
{
    static txttest::CHttpGrammar g;
    return g;
}

// The same block with a plain field value: the rest of the line (no word structure, no quoted
// strings), as header types that take a value up to the line end read it.
struct CPlainGrammar
{
    txttest::CHttpGrammar& g = Grammar();
    CZuTextTypeStr value{8, FALSE};
    CZuTextTypeStruct header;
    CZuTextTypeArray headers{&header};
    CZuTextTypeStruct message;
    CPlainGrammar()
    {
        value.AddCharRange('\t', '\t');
        value.AddCharRange(0x20, 0x7E);
        value.AddCharRange(0x80, 0xFF);
        header.AddMember("name", &g.token);
        header.AddElem(CZuIdentified(), &g.colon, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddElem(CZuIdentified(), &g.ows, 0, ZU_TXT_ELEM_POSITIONED, 0);
        header.AddMember("value", &value);
        header.AddElem(CZuIdentified(), &g.crlf, 0, ZU_TXT_ELEM_POSITIONED, 0);
        message.AddMember("start", &g.startLine);
        message.AddMember("headers", &headers);
        message.AddElem(CZuIdentified(), &g.crlf, 0, ZU_TXT_ELEM_TRAILING, 0);
    }
};

CZuTextType& PlainMessage()
{
    static CPlainGrammar p;
    return p.message;
}

CZuBitString BlockBits()
{
    return CZuBitString(kBlock, static_cast<int>(sizeof(kBlock) - 1));
}

std::unique_ptr<CZuDV> DecodedBlock(DWORD flags)
{
    CZuBitString bits = BlockBits();
    auto v = ZuNewTextDV(Grammar().message.AsDTD(), 0);
    int32_t pos = 0;
    Grammar().message.AsDTD()->Decode(v.get(), bits, pos, nullptr, flags);
    return v;
}

void BM_DecodeBlock(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = Grammar().message;
    DecodedBlock(0); // element caches and size bounds are filled once
    const uint64_t a0 = g_allocs.load();
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlock)->Unit(benchmark::kMicrosecond);

void BM_DecodeBlockPlainValues(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = PlainMessage();
    const uint64_t a0 = g_allocs.load();
    for (auto _ : state) {
        auto v = ZuNewTextDV(msg.AsDTD(), 0);
        int32_t pos = 0;
        msg.AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlockPlainValues)->Unit(benchmark::kMicrosecond);

void BM_DecodeBlockIntoSameValue(benchmark::State& state)
{
    const CZuBitString bits = BlockBits();
    CZuTextType& msg = Grammar().message;
    auto v = DecodedBlock(0);
    const uint64_t a0 = g_allocs.load();
    for (auto _ : state) {
        int32_t pos = 0;
        CZuExceptions errors;
        msg.AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
        benchmark::DoNotOptimize(pos);
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - a0) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeBlockIntoSameValue)->Unit(benchmark::kMicrosecond);

// Top byte 0xFF refuses the encoding cache: every encoding is a first one.
void EncodeLoop(benchmark::State& state, DWORD flags, DWORD decodeFlags)
{
    CZuTextType& msg = Grammar().message;
    auto v = DecodedBlock(decodeFlags);
    CZuBitString warm;
    for (int i = 0; i < 3; ++i) {
        warm.Empty();
        msg.AsDTD()->Encode(v.get(), warm, flags);
    }
    const uint64_t a0 = g_allocs.load();
    for (auto _ : state) {
        CZuBitString bits;
        msg.AsDTD()->Encode(v.get(), bits, flags);
        benchmark::DoNotOptimize(bits.GetLengthInBits());
    }
    state.counters["allocs/block"] =
        benchmark::Counter(static_cast<double>(g_allocs.load() - a0) / static_cast<double>(state.iterations()));
}

void BM_EncodeBlockFirst(benchmark::State& state)
{
    EncodeLoop(state, 0xFF000000u, 0);
}
BENCHMARK(BM_EncodeBlockFirst)->Unit(benchmark::kMicrosecond);

void BM_EncodeBlockCached(benchmark::State& state)
{
    EncodeLoop(state, 0x01000000u, 0);
}
BENCHMARK(BM_EncodeBlockCached)->Unit(benchmark::kMicrosecond);

void BM_EncodeBlockKeptForm(benchmark::State& state)
{
    EncodeLoop(state, ZU_TXT_KEEP_FORM | 0xFF000000u, ZU_TXT_KEEP_FORM);
}
BENCHMARK(BM_EncodeBlockKeptForm)->Unit(benchmark::kMicrosecond);

struct CGrammarCheck
{
    CZuTextTypeStr word{8, FALSE};
    CZuDCCharStrWithGrammar dc;
    CGrammarCheck()
    {
        word.AddCharRange('a', 'z');
        word.AddCharRange('0', '9');
        word.AddCharRange('-', '-');
        dc.GetGrammar().AddLeadingElem(&word, 0);
    }
};

void BM_GrammarCheckRepeated(benchmark::State& state)
{
    CGrammarCheck g;
    auto v = ZuNewTextDV(g.word.AsDTD(), 0);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString("keep-alive"));
    g.dc.Check(v.get(), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.dc.Check(v.get(), 0));
}
BENCHMARK(BM_GrammarCheckRepeated);

void BM_GrammarCacheAfterMillionTexts(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        CGrammarCheck g;
        auto v = ZuNewTextDV(g.word.AsDTD(), 0);
        auto* cv = static_cast<CZuDVCharStr*>(v.get());
        for (int i = 0; i < 1000000; ++i) {
            cv->SetChars(CZuCharString(ZuFormat("value-%d", i)));
            g.dc.Check(v.get(), 0);
        }
        size = g.dc.GetCacheSize();
    }
    state.counters["cache entries"] = benchmark::Counter(static_cast<double>(size));
}
BENCHMARK(BM_GrammarCacheAfterMillionTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
