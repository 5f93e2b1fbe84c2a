// QUIC packet protection: the header-protection mask of one sample, and the decoding of 1-RTT
// packets of 64, 1200 and 1350 octets (header protection removed, payload decrypted into
// "Data (clear)") with AES-128-GCM and ChaCha20-Poly1305, and of a 1200-octet client Initial.
#include "tests/ntp_quic_mime/QUICConnectionSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct CQUICBenchSet : CQUICConnectionSet
{
    std::unique_ptr<CZuDV> ctx = NewContext();

    CZuDVArray* Conns() const
    {
        return dynamic_cast<CZuDVArray*>(
            static_cast<CZuDVStructured*>(ctx.get())->CreateSubValByName("Connections", 0));
    }
    CZuDVStructured* Conn() const { return dynamic_cast<CZuDVStructured*>(Conns()->GetElement(0)); }
    void SetInt(const char* name, int64_t n) const
    {
        CZuDV* m = Conn()->CreateSubValByName(name, 0);
        if (auto* i = dynamic_cast<CZuDVInteger*>(m))
            i->SetVal(n);
        else if (auto* b = dynamic_cast<CZuDVBoolean*>(m))
            b->SetVal(n);
    }
    void SetBytes(CZuDV* v, const char* name, const std::vector<BYTE>& b) const
    {
        auto* s = dynamic_cast<CZuDVOctetStr*>(static_cast<CZuDVStructured*>(v)->CreateSubValByName(name, 0));
        s->SetSize(static_cast<int32_t>(b.size()));
        for (size_t i = 0; i < b.size(); ++i)
            s->SetBits(static_cast<UINT>(8 * i), b[i], 8, 0);
    }
    const CZuDTD* Type(const char* name) const { return quic.m_QUIC->FindRegisteredType(name)->GetType(); }

    // A protected 1-RTT packet of the given size, made by our encoder.
    CZuBitString OneRTT(int suite, size_t size)
    {
        SetInt("Cipher Suite", suite);
        SetBytes(Conn(), "Client Traffic Secret", std::vector<BYTE>(32, 0x42));
        SetBytes(Conn(), "Client DCID", std::vector<BYTE>(8, 0x11));
        SetInt("Client Largest Application Packet Number", 1000);
        std::unique_ptr<CZuDV> v(Type("1-RTT")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
        auto* st = static_cast<CZuDVStructured*>(v.get());
        for (const char* n : {"Spin bit", "Key phase"})
            static_cast<CZuDVInteger*>(st->CreateSubValByName(n, 0))->SetVal(0);
        static_cast<CZuDVInteger*>(st->CreateSubValByName("Packet Number Length", 0))->SetVal(1);
        static_cast<CZuDVInteger*>(st->CreateSubValByName("Packet Number", 0))->SetVal(1001);
        SetBytes(v.get(), "CID", std::vector<BYTE>(8, 0x11));
        SetBytes(v.get(), "Data (clear)", std::vector<BYTE>(size - 1 - 8 - 2 - 16, 0x5a));
        CZuBitString out;
        CZuCurrentEncocoScope scope(ctx.get(), 0);
        v->EncodeSpecific(out, 0);
        return out;
    }
};

CQUICBenchSet& Set()
{
    static CQUICBenchSet s;
    return s;
}

void DecodeLoop(benchmark::State& state, const CZuDTD* type, const CZuBitString& pkt)
{
    CQUICBenchSet& s = Set();
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        CZuCurrentEncocoScope scope(s.ctx.get(), 0);
        v->Decode(pkt, pos, &errors, 0);
        if (errors.GetSize() != 0) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(v.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pkt.GetLengthInBytes());
}

void BM_HeaderProtectionMask(benchmark::State& state)
{
    CSSLCipher* cipher = ZuGetQUICRecordCipher();
    if (cipher == nullptr) return state.SkipWithError("libgcrypt is not usable");
    CTLS13CipherState st;
    st.bQUIC = 1;
    const int suite = static_cast<int>(state.range(0));
    cipher->SetCipherSuite(st, *cipher->FindCipherSuite(static_cast<WORD>(suite)));
    const std::vector<BYTE> secret(32, 7);
    st.SetSecret(secret.data(), secret.size());
    cipher->TLS13_Prepare_Chiphers(st, FALSE);
    BYTE sample[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    BYTE mask[5];
    for (auto _ : state) {
        cipher->MakeHeaderProtectionMask(st, sample, mask, st.nCipher);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_HeaderProtectionMask)->Arg(0x1301)->Arg(0x1303);

void BM_Decode1RTT(benchmark::State& state)
{
    CQUICBenchSet& s = Set();
    const int suite = static_cast<int>(state.range(0));
    const CZuBitString pkt = s.OneRTT(suite, static_cast<size_t>(state.range(1)));
    DecodeLoop(state, s.Type("1-RTT"), pkt);
}
BENCHMARK(BM_Decode1RTT)
    ->Args({0x1301, 64})
    ->Args({0x1301, 1200})
    ->Args({0x1301, 1350})
    ->Args({0x1303, 64})
    ->Args({0x1303, 1200})
    ->Args({0x1303, 1350});

void BM_DecodeInitial(benchmark::State& state)
{
    CQUICBenchSet& s = Set();
    CSSLCipher* cipher = ZuGetQUICRecordCipher();
    const std::vector<BYTE> dcid(8, 0x83);
    BYTE secret[32];
    cipher->DeriveQUICInitialSecret(TRUE, 1, dcid.data(), dcid.size(), secret);
    s.SetBytes(s.Conn(), "Client Secret", std::vector<BYTE>(secret, secret + 32));
    s.SetInt("First Client Initial received", 1);
    s.SetBytes(s.Conn(), "Client DCID", dcid);
    std::unique_ptr<CZuDV> v(s.Type("Initial")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    auto* st = static_cast<CZuDVStructured*>(v.get());
    const struct
    {
        const char* name;
        int64_t value;
    } ints[] = {{"Packet Number Length", 3},        {"Version", 1},      {"Destination Connection ID Length", 8},
                {"Source Connection ID Length", 0}, {"Token Length", 0}, {"Packet Number", 2}};
    for (const auto& i : ints)
        static_cast<CZuDVInteger*>(st->CreateSubValByName(i.name, 0))->SetVal(i.value);
    s.SetBytes(v.get(), "Destination Connection ID", dcid);
    s.SetBytes(v.get(), "Data (clear)", std::vector<BYTE>(1200 - 26 - 16, 0));
    CZuBitString pkt;
    {
        CZuCurrentEncocoScope scope(s.ctx.get(), 0);
        v->EncodeSpecific(pkt, 0);
    }
    DecodeLoop(state, s.Type("Initial"), pkt);
}
BENCHMARK(BM_DecodeInitial);

// The same 1200-octet packet decoded without a connection (no protection removed): the share of
// the value tree in the figures above.
void BM_Decode1RTTPlain(benchmark::State& state)
{
    CQUICBenchSet& s = Set();
    const CZuBitString pkt = s.OneRTT(0x1301, 1200);
    const CZuDTD* type = s.Type("1-RTT");
    for (auto _ : state) {
        std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        v->Decode(pkt, pos, &errors, 0);
        benchmark::DoNotOptimize(v.get());
    }
}
BENCHMARK(BM_Decode1RTTPlain);

} // namespace
