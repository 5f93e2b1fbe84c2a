// QUIC datagrams as they arrive: octet 0 picks the reader (0: IETF packets, coalesced, with the
// protection of a connection whose Initial secrets the datagram's own Initial makes; 1: IETF
// frames one after another; 2: a Google QUIC packet; 3: a Google QUIC handshake message; 4: the
// CRYPTO cutter); the rest is the data. Every failure must be an error of the value.
#include "tests/ntp_quic_mime/QUICConnectionSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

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
    static CQUICConnectionSet s_set;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    std::unique_ptr<CZuDV> ctx = s_set.NewContext();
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
