#include "fieldtypes/tls/RecordCipher.h"

#include "foundation/trace/Trace.h"

#include <atomic>
#include <cstring>

void fieldtypes::SecureWipe(void* data, size_t size)
{
    if (data == nullptr || size == 0) return;
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

void fieldtypes::SecureWipe(CZuBitString& bits)
{
    SecureWipe(bits.GetData(), bits.GetLengthInBytes());
    bits.Empty();
}

CTLSKeyMaterial::~CTLSKeyMaterial()
{
    for (CZuOctetString* s : {&masterKey, &clientRandom, &serverRandom, &premasterKey, &encPremasterKey, &clientWriteIV,
                              &serverWriteIV, &clientMACKey, &serverMACKey, &clientKey, &serverKey})
        fieldtypes::SecureWipe(*s);
}

CTLS13CipherState::~CTLS13CipherState()
{
    fieldtypes::SecureWipe(secret, sizeof secret);
    fieldtypes::SecureWipe(iv, sizeof iv);
}

void CTLS13CipherState::SetSecret(const BYTE* data, size_t size)
{
    fieldtypes::SecureWipe(secret, sizeof secret);
    nSecretLen = static_cast<int32_t>(std::min(size, sizeof secret));
    std::memcpy(secret, data, nSecretLen);
}

namespace {
std::atomic<CSSLCipher*> g_tlsCipher{nullptr};
std::atomic<CSSLCipher*> g_quicCipher{nullptr};
std::atomic<ZuTLSGetConnectionFn> g_getConnection{nullptr};
} // namespace

CSSLCipher* GetSSLCipher()
{
    return g_tlsCipher.load();
}

CSSLCipher* GetQUICSSLCipher()
{
    return g_quicCipher.load();
}

void ZuSetSSLCiphers(CSSLCipher* tls, CSSLCipher* quic)
{
    g_tlsCipher = tls;
    g_quicCipher = quic;
    // Kept QUIC cipher states hold handles of the ciphers they were made by.
    ZuForgetPreparedQUICStates();
}

void ZuSetTLSGetConnectionHook(ZuTLSGetConnectionFn fn)
{
    g_getConnection = fn;
}

CZuDVStruct* TLS_GetConnection(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create, BOOL* writtenByClient)
{
    const ZuTLSGetConnectionFn fn = g_getConnection.load();
    if (fn == nullptr || encoco == nullptr) return nullptr;
    return fn(encoco, perPCO, node, create, writtenByClient);
}
