// What the TLS record and QUIC packet codecs take from the transport subsystem: the record
// cipher (key derivation, record decryption, TLS 1.3 and QUIC payload protection, header
// protection masks and the cipher-suite table) and the look-up of the TLS connection state in an
// encoding context. The transport subsystem installs both at start-up; tests install their own.
// Without an installed cipher, records and packets keep their protected form.
//
// Key material lives only in the records below; their buffers are wiped when they are freed,
// and no trace line carries any of it.
#pragma once

#include "datatypes/datatypes.h"
#include "foundation/bits/OctetString.h"

#include <memory>

#include "stack/model/PCO.h"

namespace fieldtypes {
// Overwrites a buffer with zeros in a way the compiler keeps.
void SecureWipe(void* data, size_t size);
// Wipes an octet string's bytes, then empties it.
void SecureWipe(CZuBitString& bits);
} // namespace fieldtypes

// Cipher modes in libgcrypt numbering.
constexpr int32_t ZU_GCRY_MODE_CBC = 3;
constexpr int32_t ZU_GCRY_MODE_STREAM = 4;
constexpr int32_t ZU_GCRY_MODE_CCM = 8;
constexpr int32_t ZU_GCRY_MODE_GCM = 9;
// Hash and cipher algorithms of a fresh TLS 1.3 state (libgcrypt numbering).
constexpr int32_t ZU_GCRY_MD_SHA256 = 8;
constexpr int32_t ZU_GCRY_CIPHER_AES128 = 7;

// One TLS cipher suite of the suite table.
struct CTLSCipherSuite
{
    WORD wCode = 0;
    int32_t nMode = 0;      // ZU_GCRY_MODE_*
    int32_t nBlockSize = 0; // octets
    int32_t nCipher = 0;    // cipher algorithm (libgcrypt numbering)
    int32_t nMD = 0;        // hash algorithm (libgcrypt numbering)
    char cHash = 'B';       // 'B' SHA-256, 'C' SHA-384
};

// A cipher handle of the record cipher (key schedule and all); wiped by its owner's destructor.
class CTLSCipherHandle
{
public:
    virtual ~CTLSCipherHandle() = default;
};

// TLS 1.0 to 1.2 key material of one record decryption.
class CTLSKeyMaterial
{
public:
    CTLSKeyMaterial() = default;
    CTLSKeyMaterial(const CTLSKeyMaterial&) = delete;
    CTLSKeyMaterial& operator=(const CTLSKeyMaterial&) = delete;
    ~CTLSKeyMaterial();

    CZuOctetString masterKey, clientRandom, serverRandom, premasterKey, encPremasterKey;
    // Derived by the cipher.
    CZuOctetString clientWriteIV, serverWriteIV, clientMACKey, serverMACKey, clientKey, serverKey;
    const CTLSCipherSuite* pSuite = nullptr;
    // The connection negotiated encrypt-then-MAC: a block-cipher record is the (explicit IV and)
    // ciphertext of the padded plaintext followed by the MAC over the header and that ciphertext.
    bool bEncryptThenMAC = false;
};

// The TLS 1.3 (and QUIC) cipher state of one record or packet.
class CTLS13CipherState
{
public:
    CTLS13CipherState() = default;
    CTLS13CipherState(const CTLS13CipherState&) = delete;
    CTLS13CipherState& operator=(const CTLS13CipherState&) = delete;
    ~CTLS13CipherState();

    void SetSecret(const BYTE* data, size_t size);

    BOOL bQUIC = 0; // "quic key", "quic iv", "quic hp" labels
    int32_t nVersion = 0x0304;
    BYTE secret[64] = {};
    int32_t nSecretLen = 0;
    std::unique_ptr<CTLSCipherHandle> pHPCipher;
    std::unique_ptr<CTLSCipherHandle> pPayloadCipher;
    BYTE iv[12] = {};
    int32_t nMD = ZU_GCRY_MD_SHA256;
    int32_t nCipher = ZU_GCRY_CIPHER_AES128;
    int32_t nMode = ZU_GCRY_MODE_GCM;
};

// The record cipher.
class CSSLCipher
{
public:
    virtual ~CSSLCipher() = default;

    virtual const CTLSCipherSuite* FindCipherSuite(WORD code) const = 0;
    virtual void SetCipherSuite(CTLS13CipherState& state, const CTLSCipherSuite& suite) const
    {
        state.nMD = suite.nMD;
        state.nCipher = suite.nCipher;
        state.nMode = suite.nMode;
    }
    // Derives the header-protection key and, when asked, the payload key and IV from the
    // state's secret and opens the ciphers.
    virtual BOOL TLS13_Prepare_Chiphers(CTLS13CipherState& state, BOOL withPayloadKey) const = 0;
    // Decrypts in place with the nonce IV XOR the number; tagFailed tells a wrong tag.
    virtual BOOL TLS13_Decrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                       size_t aadLen, BYTE* data, size_t len, const BYTE* tag,
                                       BOOL* tagFailed) const = 0;
    virtual BOOL TLS13_Encrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                       size_t aadLen, BYTE* data, size_t len, BYTE* tag) const = 0;
    // TLS 1.0 to 1.2 record decryption: versionIdx 0..2 for TLS 1.0..1.2. The clear text goes to
    // out (at least len + 32 octets) without padding, MAC or tag; with copies asked, the
    // ciphertext and the decrypted octets (MAC included) are copied there too. With authFailed
    // given, a wrong MAC or tag still gives the clear text and success, and sets it.
    virtual BOOL DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                                const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen,
                                const BYTE* history, size_t historyLen, BYTE* out, size_t* outLen, BYTE* cipherCopy,
                                size_t* cipherCopyLen, BYTE* clearCopy, size_t* clearCopyLen,
                                BOOL* authFailed = nullptr) const = 0;
    // HKDF-Extract over the connection ID with the initial salt (selector 1: RFC 9001; 29: draft
    // 29; other: the drafts before), then "client in" or "server in"; 32 octets out.
    virtual BOOL DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                         BYTE out[32]) const = 0;
    // The 5-octet header-protection mask of a 16-octet sample.
    virtual BOOL MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5],
                                          int32_t cipherKind) const = 0;
};

// The installed record ciphers (none: null).
CSSLCipher* GetSSLCipher();
CSSLCipher* GetQUICSSLCipher();
// Installing ciphers drops the QUIC cipher states that this thread kept (ZuForgetPreparedQUICStates).
void ZuSetSSLCiphers(CSSLCipher* tls, CSSLCipher* quic);
// Drops this thread's kept QUIC cipher states (their keys are wiped).
void ZuForgetPreparedQUICStates();

// The TLS connection state element of the current encoding context for the PDU node's address
// pair (created when asked), and whether the writer of the PDU is the connection's client.
using ZuTLSGetConnectionFn = CZuDVStruct* (*)(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create,
                                              BOOL* writtenByClient);
void ZuSetTLSGetConnectionHook(ZuTLSGetConnectionFn fn);
CZuDVStruct* TLS_GetConnection(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create, BOOL* writtenByClient);
