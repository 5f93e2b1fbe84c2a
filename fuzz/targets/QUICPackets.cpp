// QUIC datagrams as they arrive: octet 0 picks the reader (0: IETF packets, coalesced, with the
// protection of a connection whose Initial secrets the datagram's own Initial makes; 1: IETF
// frames one after another; 2: a Google QUIC packet; 3: a Google QUIC handshake message; 4: the
// CRYPTO cutter); the rest is the data. Every failure must be an error of the value.
#include "protocols/ntp_quic_mime/QUICEncoder.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/SSLCipher.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct CQUICFuzzSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_QUIC quic{ip};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDOctetStr octets;
    CZuDTDStruct conn;
    CZuDTDArray conns{&conn};
    CZuDTDStruct group;

    CQUICFuzzSet()
    {
        quic.BuildDefinitions();
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
        ZuInstallQUICEncoder();
        ZuInstallRecordCiphers();
        ZuSetTLSGetConnectionHook(&GetConnection);
        auto add = [&](const char* n, CZuDTD& t) { conn.AddMbr(CZuIdentified(n), &t, TRUE, nullptr); };
        add("Cipher Suite", u16);
        add("First Client Initial received", boolean);
        add("First Server Initial received", boolean);
        for (const char* n : {"Client Secret", "Server Secret", "Client Traffic Secret", "Client DCID", "Server DCID"})
            add(n, octets);
        for (const char* n : {"Client Largest Initial Packet Number", "Client Largest Application Packet Number"})
            add(n, u64);
        group.AddMbr(CZuIdentified("Connections"), &conns, FALSE, nullptr);
    }

    static CZuDVStruct* GetConnection(CZuDV* encoco, int32_t, CZuPDUNode*, BOOL, BOOL* byClient)
    {
        auto* arr = dynamic_cast<CZuDVArray*>(static_cast<CZuDVStructured*>(encoco)->GetSubValByName("Connections"));
        if (byClient) *byClient = TRUE;
        return arr && arr->GetSize() ? dynamic_cast<CZuDVStruct*>(arr->GetElement(0)) : nullptr;
    }
};

// Decodes a run of PDUs of a PCO, each chosen by its discriminator, until the data ends.
void DecodeRun(const CZuPCO* pco, const CZuBitString& bits, CZuDV* ctx)
{
    int32_t at = 0;
    for (int n = 0; n < 64 && at < static_cast<int32_t>(bits.GetLengthInBits()); ++n) {
        CZuBitString rest;
        bits.ExtractBits(static_cast<UINT>(at), rest, bits.GetLengthInBits() - static_cast<UINT>(at));
        const CZuDTD* type = pco->ChooseTypeOfData(rest);
        if (type == nullptr) return;
        std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        CZuCurrentEncocoScope scope(ctx, 0);
        v->Decode(rest, pos, &errors, 0);
        if (errors.GetSize() != 0 || pos <= 0) return;
        CZuBitString again;
        v->EncodeSpecific(again, CQuicVariableLengthInteger::kKeepDecodedLength);
        at += pos;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CQUICFuzzSet s_set;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    std::unique_ptr<CZuDV> ctx(s_set.group.CreateDV(0, nullptr, -1));
    dynamic_cast<CZuDVArray*>(static_cast<CZuDVStructured*>(ctx.get())->CreateSubValByName("Connections", 0))
        ->SetSize(1);
    switch (data[0] % 5) {
    case 0: DecodeRun(s_set.quic.m_QUIC, bits, ctx.get()); break;
    case 1: DecodeRun(s_set.quic.m_QUICFrame, bits, ctx.get()); break;
    case 2: DecodeRun(s_set.quic.m_GoogleQUIC, bits, ctx.get()); break;
    case 3: DecodeRun(s_set.quic.m_GoogleQUICStream, bits, ctx.get()); break;
    default:
        for (int32_t pos = 0; QUICCryptoMessageLength(nullptr, bits, pos) == 2;) {
        }
    }
    return 0;
}
