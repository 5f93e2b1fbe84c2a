// Record protection: 16 KiB records of TLS 1.2 AES-128-GCM (the whole key schedule per record, as
// the record codec runs it) and of TLS 1.3 (keys derived once per record, and per connection), in
// bytes per second beside "openssl speed -evp aes-128-gcm" run in the same process; and records
// per second over 10^2, 10^3 and 10^4 records of one connection: GCM and TLS 1.3 stay flat, while
// RC4 and TLS 1.0 CBC replay the direction's history before every record.
#include "transport/tls/SSLCipher.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

CGcryptSSLCipher& Cipher()
{
    CGcryptSSLCipher* c = ZuGetTLSRecordCipher();
    if (c == nullptr) {
        std::fprintf(stderr, "libgcrypt is not usable\n");
        std::abort();
    }
    return *c;
}

struct CKeys : CTLSKeyMaterial
{
    explicit CKeys(uint32_t suite)
    {
        pSuite = CGcryptSSLCipher::FindSuite(suite);
        const Bytes master(48, 0x4D), cr(32, 0xC1), sr(32, 0x5E);
        masterKey.SetData(master.data(), 48);
        clientRandom.SetData(cr.data(), 32);
        serverRandom.SetData(sr.data(), 32);
    }
};

Bytes Header(uint64_t seq, size_t len, bool aead, int version)
{
    Bytes h;
    for (int i = 7; i >= 0; --i)
        h.push_back(static_cast<BYTE>(seq >> (8 * i)));
    h.push_back(23);
    h.push_back(3);
    h.push_back(static_cast<BYTE>(version));
    if (aead) {
        h.push_back(static_cast<BYTE>(len >> 8));
        h.push_back(static_cast<BYTE>(len));
    }
    return h;
}

// AES-128-GCM throughput of openssl on this machine, bytes per second (0 when unavailable).
double OpenSSLGcmBytesPerSecond()
{
    static double cached = -1;
    if (cached >= 0) return cached;
    cached = 0;
    if (FILE* p = popen("timeout 20 openssl speed -evp aes-128-gcm -bytes 16384 -seconds 1 2>/dev/null", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            double k = 0;
            if (std::sscanf(line, "AES-128-GCM %lfk", &k) == 1 || std::sscanf(line, "aes-128-gcm %lfk", &k) == 1)
                cached = k * 1000.0;
        }
        pclose(p);
    }
    return cached;
}

void BM_TLS12Gcm16K(benchmark::State& state)
{
    CKeys keys(0x009C);
    const Bytes plain(16384, 0x61), iv(8, 1);
    const Bytes aad = Header(0, plain.size(), true, 3);
    std::vector<BYTE> out;
    for (auto _ : state) {
        if (!Cipher().EncryptTLSData(keys, 1, 2, plain.data(), plain.size(), aad.data(), aad.size(), iv.data(), 8,
                                     nullptr, 0, out))
            state.SkipWithError("encryption failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16384);
    state.counters["openssl_speed_B/s"] = OpenSSLGcmBytesPerSecond();
}
BENCHMARK(BM_TLS12Gcm16K);

void BM_TLS13Record16K(benchmark::State& state)
{
    // range(0): 1 derives the keys for every record (as the record codec does), 0 once.
    const bool perRecord = state.range(0) != 0;
    CTLS13CipherState st;
    const Bytes secret(32, 0x33);
    st.SetSecret(secret.data(), 32);
    Cipher().DeriveTrafficKeys(st, TRUE);
    Bytes data(16384, 0x61), tag(16);
    const BYTE aad[5] = {23, 3, 3, 0x40, 0x11};
    uint64_t seq = 0;
    for (auto _ : state) {
        if (perRecord) Cipher().DeriveTrafficKeys(st, TRUE);
        if (!Cipher().EncryptAEAD(st, st.iv, seq++, aad, 5, data.data(), data.size(), tag.data()))
            state.SkipWithError("encryption failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16384);
    state.counters["openssl_speed_B/s"] = OpenSSLGcmBytesPerSecond();
}
BENCHMARK(BM_TLS13Record16K)->Arg(0)->Arg(1);

// N records of 256 octets in one direction of a connection; range(1) selects the suite.
void BM_ConnectionRecords(benchmark::State& state)
{
    const int64_t n = state.range(0);
    const int kind = static_cast<int>(state.range(1)); // 0 GCM, 1 TLS 1.3, 2 RC4 (history), 3 TLS 1.0 CBC
    const Bytes plain(256, 0x62);
    int64_t replayed = 0;
    for (auto _ : state) {
        if (kind == 1) {
            CTLS13CipherState st;
            const Bytes secret(32, 0x33);
            st.SetSecret(secret.data(), 32);
            Cipher().DeriveTrafficKeys(st, TRUE);
            Bytes data = plain, tag(16);
            const BYTE aad[5] = {23, 3, 3, 1, 0x10};
            for (int64_t i = 0; i < n; ++i)
                Cipher().EncryptAEAD(st, st.iv, static_cast<uint64_t>(i), aad, 5, data.data(), data.size(), tag.data());
            continue;
        }
        const uint32_t suite = kind == 0 ? 0x009C : kind == 2 ? 0x0005 : 0x002F;
        const int version = kind == 0 ? 2 : 0;
        CKeys keys(suite);
        Bytes history;
        std::vector<BYTE> out, padded;
        for (int64_t i = 0; i < n; ++i) {
            const Bytes aad = Header(static_cast<uint64_t>(i), plain.size(), kind == 0, version + 1);
            const Bytes iv = kind == 0 ? Bytes(8, static_cast<BYTE>(i)) : Bytes();
            Cipher().EncryptTLSData(keys, 1, version, plain.data(), plain.size(), aad.data(), aad.size(), iv.data(),
                                    iv.size(), history.data(), history.size(), out, &padded);
            if (kind >= 2) {
                replayed += static_cast<int64_t>(history.size());
                history.insert(history.end(), padded.begin(), padded.end());
            }
        }
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["history_replayed_B"] =
        static_cast<double>(replayed) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ConnectionRecords)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectionRecords)
    ->ArgsProduct({{100, 1000, 10000}, {2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
