// Inflating 10 MiB through the zlib wrapper against a plain zlib loop, and TLS 1.3 record
// decryption (AES-128-GCM, 1,400-octet records) through the record decoder.
#include "tests/fieldtypes/TLSTestTypes.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace ftest;

namespace {

const std::string& Plain10MiB()
{
    static const std::string s = [] {
        std::string t;
        uint32_t x = 12345;
        static const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta ", "eta,", "theta "};
        while (t.size() < 10u * 1024 * 1024) {
            x = x * 214013 + 2531011;
            t += words[(x >> 16) & 7];
        }
        t.resize(10u * 1024 * 1024);
        return t;
    }();
    return s;
}

const CZuOctetString& Packed10MiB()
{
    static const CZuOctetString p = [] {
        CZuOctetString out;
        ZlibCompress(0, CZuOctetString(Plain10MiB().data(), static_cast<int>(Plain10MiB().size())), out, nullptr,
                     nullptr, 0, 0, 0);
        return out;
    }();
    return p;
}

void BM_InflateWrapper10MiB(benchmark::State& state)
{
    const CZuOctetString& packed = Packed10MiB();
    for (auto _ : state) {
        CZuOctetString out;
        if (!ZlibDecompress(0, packed, out, nullptr, nullptr)) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * 1024 * 1024);
}
BENCHMARK(BM_InflateWrapper10MiB)->Unit(benchmark::kMillisecond);

// The plain loop: one preallocated output buffer, inflate until the stream ends.
void BM_InflatePlainZlib10MiB(benchmark::State& state)
{
    const CZuOctetString& packed = Packed10MiB();
    std::vector<Bytef> out(10u * 1024 * 1024);
    for (auto _ : state) {
        z_stream s{};
        inflateInit(&s);
        s.next_in = const_cast<Bytef*>(packed.GetData());
        s.avail_in = packed.GetLengthInBytes();
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        if (inflate(&s, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * 1024 * 1024);
}
BENCHMARK(BM_InflatePlainZlib10MiB)->Unit(benchmark::kMillisecond);

// A plain loop that does not know the size: a fresh buffer doubled whenever it is full.
void BM_InflatePlainZlibGrowing10MiB(benchmark::State& state)
{
    const CZuOctetString& packed = Packed10MiB();
    for (auto _ : state) {
        std::vector<Bytef> out(16384);
        z_stream s{};
        inflateInit(&s);
        s.next_in = const_cast<Bytef*>(packed.GetData());
        s.avail_in = packed.GetLengthInBytes();
        size_t produced = 0;
        int r = Z_OK;
        while (r == Z_OK) {
            if (produced == out.size()) out.resize(out.size() * 2);
            s.next_out = out.data() + produced;
            s.avail_out = static_cast<uInt>(out.size() - produced);
            r = inflate(&s, Z_NO_FLUSH);
            produced = out.size() - s.avail_out;
        }
        if (r != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * 1024 * 1024);
}
BENCHMARK(BM_InflatePlainZlibGrowing10MiB)->Unit(benchmark::kMillisecond);

void BM_Tls13RecordDecrypt(benchmark::State& state)
{
    CTLSTestTypes t;
    CZuDVStruct* conn = dynamic_cast<CZuDVStruct*>(t.Conn());
    fieldtypes::CTLSConnView c(conn, 0);
    const Bytes secret(32, 0x44);
    c.SetInt("Version", 0x0304);
    c.SetInt("Cipher Suite", 0x1301);
    c.SetOctets("Server Traffic Secret", secret.data(), secret.size());
    const Bytes key = CTestCipher::HkdfExpandLabel(ZU_GCRY_MD_SHA256, secret, "key", 16);
    const Bytes iv = CTestCipher::HkdfExpandLabel(ZU_GCRY_MD_SHA256, secret, "iv", 12);
    Bytes inner(1400, 'x');
    inner.push_back(23);
    const Bytes aad = {23, 3, 3, static_cast<BYTE>((inner.size() + 16) >> 8), static_cast<BYTE>(inner.size() + 16)};
    uint64_t seq = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bytes nonce = iv;
        for (int i = 0; i < 8; ++i)
            nonce[11 - i] ^= static_cast<BYTE>(seq >> (8 * i));
        const Bytes rec = CTLSTestTypes::Record(23, 0x0303, CTestCipher::GcmSeal(key, nonce, aad, inner));
        c.SetInt("Server Write Sequence Number", static_cast<int64_t>(seq) - 1);
        ++seq;
        state.ResumeTiming();
        std::unique_ptr<CZuDV> v;
        if (!t.DecodeRecord(rec, 0, v).empty()) state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(v.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Tls13RecordDecrypt);

} // namespace
