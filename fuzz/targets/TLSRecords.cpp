// A TCP byte stream cut into TLS records and decoded through the TLS record layers of the IP
// family (over stand-in lower layers), climbing to 'TLS Handshake' and the application data. The
// first input octet chooses the state: bit 0 a known connection (with zero keys, so that the
// record protection is tried and fails), bit 1 TLS 1.3 instead of 1.2, bit 2 written by the
// client, bit 3 a CBC suite with encrypt-then-MAC instead of GCM (below TLS 1.3). Each record is decoded by the stack
// model's own decoder, as capture decoding runs it. Every failure must be a decoding error; nothing may crash, and the
// decode never climbs past the decoder's layer limit.
#include "fuzz/targets/DecodeDepthOracle.h"
#include "tests/ip/TLSTestFamily.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/RecordCipher.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "stack/provider/DecodingContext.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cstddef>
#include <cstdint>

namespace {

CZuDV* g_pConnection = nullptr;
BOOL g_byClient = TRUE;

CZuDVStruct* Connection(CZuDV*, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
{
    if (byClient) *byClient = g_byClient;
    return dynamic_cast<CZuDVStruct*>(g_pConnection);
}

CZuDV* Mbr(CZuDV* v, const char* name)
{
    auto* st = static_cast<CZuDVStructured*>(v);
    return st->GetOrCreateSubVal(st->FindMbrIdx(name), ZU_DV_MBR_DEFAULTS);
}

void SetInt(CZuDV* v, const char* name, int64_t n)
{
    ZuAsIntegerDV(Mbr(v, name))->SetVal(n);
}

void SetZeros(CZuDV* v, const char* name, int32_t size)
{
    auto* s = ZuAsOctetStrDV(Mbr(v, name));
    s->SetSize(size);
    for (int32_t i = 0; i < size; ++i)
        s->GetData()[i] = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static const bool s_hooks = ZuInstallTLSHooks();
    static iptest::CTLSFamily* s_family = [] {
        auto* f = new iptest::CTLSFamily();
        if (!f->reg.IsFinished()) f->reg.Finish();
        return f;
    }();
    (void)s_hooks;
    iptest::CTLSFamily& f = *s_family;
    ZuSetCurrentRegistry(&f.reg);
    ZuSetTLSGetConnectionHook(&Connection);
    const uint8_t mode = data[0];
    std::unique_ptr<CZuDV> ctx(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    g_pConnection = nullptr;
    g_byClient = (mode & 4) != 0;
    if (mode & 1) {
        auto* conns = dynamic_cast<CZuDVArray*>(Mbr(ctx.get(), "Connections"));
        conns->SetSize(1);
        CZuDV* c = conns->GetElement(0);
        const bool tls13 = (mode & 2) != 0;
        SetInt(c, "Version", tls13 ? 772 : 771);
        const bool etm = !tls13 && (mode & 8) != 0;
        SetInt(c, "Cipher Suite", tls13 ? 0x1301 : etm ? 0x002F : 0x009C);
        if (etm) ZuAsBooleanDV(Mbr(c, "Encrypt Then MAC"))->SetVal(TRUE);
        SetZeros(c, "Client Random", 32);
        SetZeros(c, "Server Random", 32);
        SetZeros(c, "Master Key", 48);
        for (const char* s :
             {"Client Handshake Secret", "Server Handshake Secret", "Client Traffic Secret", "Server Traffic Secret"})
            SetZeros(c, s, 32);
        SetInt(c, "Client Write Sequence Number", 0);
        SetInt(c, "Server Write Sequence Number", 0);
        g_pConnection = c;
    }
    CZuPCO* const layers[] = {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12};
    const CZuBitString stream(data + 1, static_cast<int>(size - 1));
    int32_t pos = 0;
    for (int32_t start = pos, n = 0; n < 4096 && TLS_GetRecordLength(nullptr, stream, pos) == 2; start = pos, ++n) {
        const iptest::Bytes rec(data + 1 + start / 8, data + 1 + pos / 8);
        const int version = rec[1] << 8 | rec[2];
        CZuPCO* layer = version >= 0x0301 && version <= 0x0303 ? layers[version - 0x0301] : f.ip.m_pTLS12;
        CZuCurrentEncocoScope scope(ctx.get(), 0);
        const CZuBitString bits(rec.data(), static_cast<int>(rec.size()));
        CZuReassCache cache;
        CZuCaptureDecodeIn in;
        in.pRegistry = &f.reg;
        in.pCache = &cache;
        in.nMsgNum = n;
        CZuDumpReceivers none;
        CZuProvider::CDecodedMessage decoded;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, layer, in, none, &decoded);
        fuzzsupport::CheckDecodeDepth(decoded);
    }
    g_pConnection = nullptr;
    ZuSetTLSGetConnectionHook(nullptr);
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
