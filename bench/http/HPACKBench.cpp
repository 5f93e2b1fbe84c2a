// HPACK primitives beside libnghttp2's coder in the same run: Huffman decoding and encoding of
// the string literals of RFC 7541 C.4/C.6 and of 10,000 random header values (bytes/s counts the
// plain text), and prefix integers per operation. The library has no call for a bare Huffman
// string, so it codes each value as a one-field header block (a never-indexed literal with the
// one-octet name "x"); its figures include that small framing. Each reports its heap
// allocations per iteration.
#include "../support/AllocCounter.h"
#include "protocols/http/HPACKPrimitives.h"

#include <benchmark/benchmark.h>
#ifdef ZU_HAVE_NGHTTP2
#include <nghttp2/nghttp2.h>
#endif

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<std::string>& Texts(int64_t corpus)
{
    static const std::vector<std::string> appendixC = {"www.example.com",
                                                       "no-cache",
                                                       "custom-key",
                                                       "custom-value",
                                                       "302",
                                                       "private",
                                                       "Mon, 21 Oct 2013 20:13:21 GMT",
                                                       "https://www.example.com",
                                                       "307",
                                                       "Mon, 21 Oct 2013 20:13:22 GMT",
                                                       "gzip",
                                                       "foo=ASDJKHQKBZXOQWEOPIUAXQWEOIU; max-age=3600; version=1"};
    static const std::vector<std::string> random = [] {
        std::mt19937 rng(9113);
        const std::string chars =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.~:/?#[]@!$&'()*+,;=% ";
        std::vector<std::string> out;
        for (int i = 0; i < 10000; ++i) {
            std::string s(5 + rng() % 60, ' ');
            for (char& c : s)
                c = chars[rng() % chars.size()];
            out.push_back(s);
        }
        return out;
    }();
    return corpus ? random : appendixC;
}

int64_t TotalOctets(const std::vector<std::string>& texts)
{
    int64_t n = 0;
    for (const auto& s : texts)
        n += static_cast<int64_t>(s.size());
    return n;
}

// The Huffman literals (H flag, 7-bit length) of the texts.
std::vector<Bytes> Literals(const std::vector<std::string>& texts)
{
    std::vector<Bytes> out;
    const int32_t huffman = 1;
    for (const auto& s : texts) {
        Bytes lit(2 * s.size() + 12);
        uint64_t w = 0;
        hpack_encode_str(reinterpret_cast<const uint8_t*>(s.data()), s.size(), nullptr, lit.data(), lit.size(), &w,
                         &huffman, 7);
        lit.resize(w);
        out.push_back(lit);
    }
    return out;
}

void Report(benchmark::State& state, int64_t octets, uint64_t allocs)
{
    state.SetBytesProcessed(state.iterations() * octets);
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.SetLabel(state.range(0) ? "10,000 random values" : "RFC 7541 C.4/C.6");
}

void BM_HuffmanDecode(benchmark::State& state)
{
    const auto& texts = Texts(state.range(0));
    const std::vector<Bytes> lits = Literals(texts);
    uint8_t out[256];
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        for (const Bytes& lit : lits) {
            uint64_t len = 0;
            benchmark::DoNotOptimize(
                hpack_decode_str(lit.data(), lit.size(), nullptr, nullptr, out, sizeof out, &len, nullptr, 7));
        }
    Report(state, TotalOctets(texts), BenchAllocCount() - before);
}
BENCHMARK(BM_HuffmanDecode)->Arg(0)->Arg(1);

void BM_HuffmanEncode(benchmark::State& state)
{
    const auto& texts = Texts(state.range(0));
    uint8_t out[256];
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        for (const auto& s : texts) {
            uint64_t w = 0;
            benchmark::DoNotOptimize(hpack_encode_str(reinterpret_cast<const uint8_t*>(s.data()), s.size(), nullptr,
                                                      out, sizeof out, &w, nullptr, 7));
        }
    Report(state, TotalOctets(texts), BenchAllocCount() - before);
}
BENCHMARK(BM_HuffmanEncode)->Arg(0)->Arg(1);

void BM_PrefixIntegerRoundTrip(benchmark::State& state)
{
    std::mt19937_64 rng(7);
    std::vector<uint64_t> values(1024);
    for (uint64_t& v : values)
        v = rng() >> (rng() % 64);
    uint8_t buf[16];
    for (auto _ : state)
        for (uint64_t v : values) {
            uint64_t w = 0, back = 0;
            hpack_encode_int(v, 5, buf, sizeof buf, &w);
            hpack_decode_int(buf, w, nullptr, 5, &back);
            benchmark::DoNotOptimize(back);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_PrefixIntegerRoundTrip);

#ifdef ZU_HAVE_NGHTTP2
// The one-field blocks: 0x10, the name "x" raw, the value Huffman-coded.
std::vector<Bytes> Blocks(const std::vector<std::string>& texts)
{
    std::vector<Bytes> out;
    for (const Bytes& lit : Literals(texts)) {
        Bytes b{0x10, 0x01, 'x'};
        b.insert(b.end(), lit.begin(), lit.end());
        out.push_back(b);
    }
    return out;
}

void BM_Libnghttp2HuffmanDecode(benchmark::State& state)
{
    const auto& texts = Texts(state.range(0));
    const std::vector<Bytes> blocks = Blocks(texts);
    nghttp2_hd_inflater* inf = nullptr;
    nghttp2_hd_inflate_new(&inf);
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        for (const Bytes& b : blocks) {
            nghttp2_nv nv;
            int flags = 0;
            benchmark::DoNotOptimize(nghttp2_hd_inflate_hd2(inf, &nv, &flags, b.data(), b.size(), 1));
            nghttp2_hd_inflate_end_headers(inf);
        }
    Report(state, TotalOctets(texts), BenchAllocCount() - before);
    nghttp2_hd_inflate_del(inf);
}
BENCHMARK(BM_Libnghttp2HuffmanDecode)->Arg(0)->Arg(1);

void BM_Libnghttp2HuffmanEncode(benchmark::State& state)
{
    const auto& texts = Texts(state.range(0));
    nghttp2_hd_deflater* d = nullptr;
    nghttp2_hd_deflate_new(&d, 0);
    uint8_t out[512];
    uint8_t name[] = {'x'};
    const uint64_t before = BenchAllocCount();
    for (auto _ : state)
        for (const auto& s : texts) {
            nghttp2_nv nv{name, reinterpret_cast<uint8_t*>(const_cast<char*>(s.data())), 1, s.size(),
                          NGHTTP2_NV_FLAG_NO_INDEX};
            benchmark::DoNotOptimize(nghttp2_hd_deflate_hd(d, out, sizeof out, &nv, 1));
        }
    Report(state, TotalOctets(texts), BenchAllocCount() - before);
    nghttp2_hd_deflate_del(d);
}
BENCHMARK(BM_Libnghttp2HuffmanEncode)->Arg(0)->Arg(1);
#endif

} // namespace
