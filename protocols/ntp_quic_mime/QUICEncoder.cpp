#include "protocols/ntp_quic_mime/QUICEncoder.h"

#include "datatypes/model/ValueCasts.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <cstring>
#include <vector>

using namespace fieldtypes;

namespace {

// Whether the packet's type is the PCO's registered type of that name (the PCO's few types are
// compared by descriptor first: no look-up by name per packet).
bool IsType(const CZuDV* pkt, const CZuPCO* pco, const char* name)
{
    if (pco == nullptr || pkt == nullptr) return false;
    const CZuDTD* dtd = pkt->GetDTD();
    for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i) {
        const CZuPCO::CRegisteredType* rt = pco->GetRegisteredType(i);
        if (rt->GetType() == dtd) return std::strcmp(rt->GetIdText(), name) == 0;
    }
    return false;
}

} // namespace

void ZuEncodeQUICPacket(const CQUICMessage& dtd, const CZuDV* val, CZuBitString& out, DWORD flags)
{
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    CSSLCipher* cipher = GetQUICSSLCipher();
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    const CZuPCO* pco = reg ? reg->FindPCO("QUIC") : nullptr;
    BOOL byClient = 0;
    CZuDVStruct* conn =
        ctx && cipher ? TLS_GetConnection(ctx, perPCO, GetCurrentPDUNode(), perPCO ? FALSE : TRUE, &byClient) : nullptr;
    if (conn == nullptr || IsType(val, pco, "Version Negotiation") || IsType(val, pco, "Retry")) {
        dtd.BaseEncode(val, out, flags);
        return;
    }

    CTLS13CipherState fresh;
    CTLS13CipherState* use = &fresh;
    CQUICMessage::PrepareCiphers4Packet(val, pco, conn, byClient, *cipher, fresh, nullptr, &use);
    CTLS13CipherState& state = *use;
    auto* pkt = const_cast<CZuDVStructured*>(ZuAsStructuredDV(val));
    const int32_t pnIdx = dtd.FindMbrIdx("Packet Number");
    const auto* clear = ZuAsOctetStrDV(FindSubVal(pkt, "Data (clear)"));
    const int32_t cipheredIdx = dtd.FindMbrIdx("Data (ciphered)");
    if (state.pPayloadCipher && clear && pkt && cipheredIdx >= 0 && pnIdx >= 0) {
        auto* ciphered = ZuAsOctetStrDV(pkt->GetOrCreateSubVal(cipheredIdx, MbrCreationFlags(pkt)));
        if (ciphered) {
            const UINT l = clear->GetLengthInBytes();
            // The header with its final "Length": the payload already has its protected size.
            ciphered->SetSize(static_cast<int32_t>(l + 16));
            CZuBitString scratch;
            dtd.BaseEncode(val, scratch, flags);
            const CZuDV* pnVal = pkt->GetSubVal(pnIdx);
            const int32_t pnLast = pnVal ? pnVal->GetEncPos().valuePos.last : -1;
            const size_t aadLen = pnLast >= 0 ? static_cast<size_t>(pnLast + 1) / 8 : 0;
            std::vector<BYTE> aad(aadLen);
            for (size_t i = 0; i < aadLen; ++i)
                aad[i] = static_cast<BYTE>(scratch.GetBits(static_cast<UINT>(8 * i), 8, 0));
            std::vector<BYTE> buf(l + 16);
            if (l) std::memcpy(buf.data(), clear->GetData(), l);
            const auto* pnInt = ZuAsIntegerDV(pnVal);
            const uint64_t pn = pnInt ? static_cast<uint64_t>(pnInt->GetVal()) : 0;
            if (!cipher->TLS13_Encrypt_Payload(state, state.iv, pn, aad.data(), aad.size(), buf.data(), l,
                                               buf.data() + l)) {
                ZuTrace("WARNING: CQUICMessage::EncodeValSpecific(), !TLS13_Encrypt_Payload()");
                SecureWipe(buf.data(), buf.size());
                // Never an emptied payload on the wire: the send fails.
                throw CZuExceptionDV(val, ZuErr::genericEncoding, "encryption failed");
            }
            std::memcpy(ciphered->GetData(), buf.data(), buf.size());
            ciphered->OnModified(0, ciphered->GetLengthInBits());
        }
    }
    const int32_t start = static_cast<int32_t>(out.GetLengthInBits());
    dtd.BaseEncode(val, out, flags);
    if (state.pHPCipher && pnIdx >= 0) CQUICMessage::ApplyHeaderProtection(1, val, pnIdx, state, *cipher, start, out);
}

void ZuInstallQUICEncoder()
{
    ZuSetQUICEncoder(&ZuEncodeQUICPacket);
}
