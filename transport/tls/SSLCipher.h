// CGcryptSSLCipher: the record cipher of TLS and QUIC over libgcrypt, loaded at run time by
// soname ("libgcrypt.so.20") through the program's library loader. It is what the record-cipher
// hook of the field-type library (CSSLCipher) stands for:
//
// - TLS 1.0 to 1.2: master secret and key block from the PRF of TLS 1.0/1.1 (P_MD5 XOR P_SHA1) or
//   TLS 1.2 (P_SHA256, P_SHA384), the export key schedule, stream and CBC records with HMAC (CBC
//   records MAC-then-encrypt, or encrypt-then-MAC when the key material says that the connection
//   negotiated it), and the AEAD records of GCM and CCM with their explicit nonces;
// - TLS 1.3 and QUIC: HKDF-Expand-Label, the write key and IV, the QUIC header-protection key and
//   mask, the QUIC initial secrets, per-record AEAD and the key update.
//
// The hook's names map onto this class as: TLS13_Prepare_Chiphers = DeriveTrafficKeys,
// TLS13_Decrypt_Payload = DecryptAEAD, TLS13_Encrypt_Payload = EncryptAEAD. The hook's key
// records are the session keys (CTLSKeyMaterial) and the traffic-secret state
// (CTLS13CipherState).
//
// Integrity on the legacy path: DecryptTLSDataChecked is lenient, as a protocol analyser needs: a
// record whose MAC or tag is wrong still gives its plaintext, and the caller is told
// (authFailed). Through the hook (DecryptTLSData) such a record fails, so that the record decoder
// reports it with its error. On the traffic-secret path a wrong tag fails the record.
//
// Secrets are never traced; every buffer that held key material is wiped before it is freed.
#pragma once

#include "fieldtypes/tls/RecordCipher.h"
#include "stack/model/Transformer.h"

#include <memory>
#include <string>
#include <vector>

// One row of the cipher-suite table. The hook's fields: wCode (suite number), nMode (cipher
// mode), nBlockSize (IV octets in the key block), nCipher (cipher algorithm), nMD (the TLS 1.3
// hash: DigestToHashAlgo of the digest code), cHash ('C' for SHA-384 suites, else 'B').
struct CTLSSuiteRow : CTLSCipherSuite
{
    uint32_t nNumber = 0;       // the IANA number, 0xFFFFFFFF for the end row
    int32_t nKeyExchange = 0;   // 16 RSA, 17 DH families and TLS 1.3, 18 PSK, 19, 20 RSA_PSK
    int32_t nKeyBits = 0;       // key bits
    int32_t nEffectiveBits = 0; // effective key bits (fewer for export suites)
    int32_t nDigest = 0;        // digest code 64 MD5, 65 SHA1, 66 SHA256, 67 SHA384, 68 none
};

struct CTLSKeyBlock;

// Digest codes of the suite table.
constexpr int32_t ZU_TLS_DIGEST_MD5 = 64;
constexpr int32_t ZU_TLS_DIGEST_SHA1 = 65;
constexpr int32_t ZU_TLS_DIGEST_SHA256 = 66;
constexpr int32_t ZU_TLS_DIGEST_SHA384 = 67;
constexpr int32_t ZU_TLS_DIGEST_NONE = 68;

class CGcryptSSLCipher : public CSSLCipher
{
public:
    CGcryptSSLCipher();
    ~CGcryptSSLCipher() override;
    CGcryptSSLCipher(const CGcryptSSLCipher&) = delete;
    CGcryptSSLCipher& operator=(const CGcryptSSLCipher&) = delete;

    // Loads libgcrypt and resolves its 26 entry points; true when usable. A failed load stays
    // failed. Idempotent.
    bool Init();
    bool IsLoaded() const { return m_pModule != nullptr; }

    // The suite table (239 rows and the end row) and its look-up.
    static const CTLSSuiteRow* SuiteTable(size_t* count);
    static const CTLSSuiteRow* FindSuite(uint32_t number);
    const CTLSCipherSuite* FindCipherSuite(WORD code) const override { return FindSuite(code); }
    // GCRY_MD_SHA256 for digest code 66, GCRY_MD_SHA384 for 67, 0 otherwise.
    static int32_t DigestToHashAlgo(int32_t digest);

    // --- TLS 1.0 to 1.2 -------------------------------------------------------------------
    // The version code is the record's version minus 0x0301. The header is the AEAD additional
    // data or the MAC header (sequence number, content type, version); the explicit IV the CBC IV
    // of TLS 1.1/1.2 or the 8-octet GCM/CCM nonce; the history earlier data of the direction that
    // the cipher runs over first (ciphertext when decrypting, padded plaintext when encrypting),
    // so that stream and TLS 1.0 CBC records continue the direction's cipher state.
    // Decryption: out holds at least len octets; authFailed (optional) is set when the MAC or tag
    // is wrong, in which case the plaintext is still given and the result true.
    BOOL DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                        const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen, const BYTE* history,
                        size_t historyLen, BYTE* out, size_t* outLen, BYTE* cipherCopy, size_t* cipherCopyLen,
                        BYTE* clearCopy, size_t* clearCopyLen, BOOL* authFailed = nullptr) const override;
    BOOL DecryptTLSDataChecked(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                               const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen,
                               const BYTE* history, size_t historyLen, BYTE* out, size_t* outLen, BYTE* cipherCopy,
                               size_t* cipherCopyLen, BYTE* clearCopy, size_t* clearCopyLen, BOOL* authFailed) const;
    // Encryption: out receives the record's protected data (without the explicit IV), and,
    // when asked, padded (the plaintext with MAC and padding, the history entry of the record).
    BOOL EncryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* plain, size_t len,
                        const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen, const BYTE* history,
                        size_t historyLen, std::vector<BYTE>& out, std::vector<BYTE>* padded = nullptr) const;

    // Closes the keyed record-cipher handles that this thread keeps for the keys of its latest
    // TLS 1.0 to 1.2 records (the next record keys a new handle).
    static void DropKeptHandles();

    // The PRF of TLS 1.0 and 1.1: P_MD5 over the first half of the secret XOR P_SHA1 over the last
    // half; seed = label, seed1, seed2.
    bool TLS10PRF(const BYTE* secret, size_t secretLen, const char* label, const BYTE* seed1, size_t seed1Len,
                  const BYTE* seed2, size_t seed2Len, BYTE* out, size_t outLen) const;
    // P_hash of RFC 2246 section 5.
    bool PHash(const BYTE* secret, size_t secretLen, const BYTE* seed, size_t seedLen, int32_t hash, BYTE* out,
               size_t outLen) const;

    // --- TLS 1.3 and QUIC -----------------------------------------------------------------
    // HKDF-Expand of RFC 5869; 0 on success, nonzero when the length is 0 or above 255 hash
    // lengths or the hash is unusable.
    int HKDFExpand(int32_t hash, const BYTE* key, size_t keyLen, const BYTE* info, size_t infoLen, BYTE* out,
                   size_t outLen) const;
    // HKDF-Expand-Label with an empty context: label = prefix ‖ name.
    bool HKDFExpandLabel(int32_t hash, const BYTE* secret, size_t secretLen, const char* prefix, const char* name,
                         BYTE* out, size_t outLen) const;
    // The header-protection key and, with withAEADKey, the write key and static IV of the state's
    // secret; the secret must be as long as the state's hash.
    BOOL DeriveTrafficKeys(CTLS13CipherState& state, BOOL withAEADKey) const;
    BOOL TLS13_Prepare_Chiphers(CTLS13CipherState& state, BOOL withPayloadKey) const override
    {
        return DeriveTrafficKeys(state, withPayloadKey);
    }
    BOOL DecryptAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen, BYTE* data,
                     size_t len, const BYTE* tag, BOOL* tagFailed) const;
    BOOL EncryptAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen, BYTE* data,
                     size_t len, BYTE* tag) const;
    BOOL TLS13_Decrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen,
                               BYTE* data, size_t len, const BYTE* tag, BOOL* tagFailed) const override
    {
        return DecryptAEAD(state, iv, seq, aad, aadLen, data, len, tag, tagFailed);
    }
    BOOL TLS13_Encrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen,
                               BYTE* data, size_t len, BYTE* tag) const override
    {
        return EncryptAEAD(state, iv, seq, aad, aadLen, data, len, tag);
    }
    // Selector 1: QUIC version 1; 29: draft 29; other values: the drafts up to 28.
    BOOL DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                 BYTE out[32]) const override;
    BOOL MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5],
                                  int32_t cipherKind) const override;
    // The next-generation traffic secret ("traffic upd"), in place; the secret is as long as the
    // hash. Unchanged on failure.
    BOOL UpdateTrafficSecret(int32_t hash, BYTE* secret, size_t secretLen) const;

    // The octets of the hash, 0 when unknown.
    size_t HashLength(int32_t hash) const;

private:
    struct CApi;
    struct CHandle;
    bool Hmac(int32_t hash, const BYTE* key, size_t keyLen, const std::vector<std::pair<const BYTE*, size_t>>& parts,
              BYTE* out) const;
    // The MAC keys, write keys and IVs of a TLS 1.0 to 1.2 connection from its key material.
    bool DeriveKeyBlock(const CTLSKeyMaterial& keys, int32_t versionIdx, const CTLSSuiteRow& suite,
                        CTLSKeyBlock& out) const;
    void* SetupTLSCipher(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* explicitIV, size_t ivLen,
                         size_t msgLen, size_t aadLen) const;
    bool KeyPRF(int32_t versionIdx, const CTLSSuiteRow& suite, const BYTE* secret, size_t secretLen, const char* label,
                const CZuOctetString& s1, const CZuOctetString& s2, BYTE* out, size_t outLen) const;
    void* OpenKeyed(int32_t cipher, int32_t mode, const BYTE* key, size_t keyLen) const;
    void CloseHandle(void* h) const;
    // The payload handle of state, reset and loaded with the record nonce and additional data; null
    // when no payload cipher is set up or libgcrypt refuses the nonce or data.
    // An HMAC handle of the hash keyed with key (an empty key is one zero octet of HMAC padding:
    // the same HMAC); null when libgcrypt refuses.
    void* OpenHmac(int32_t hash, const BYTE* key, size_t keyLen) const;
    void* StartAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen) const;

    void* m_pModule = nullptr;
    bool m_bInitDone = false;
    std::unique_ptr<CApi> m_pApi;
};

// The record cipher of the TLS types and that of the QUIC types, each initialised once; null when
// libgcrypt cannot be used.
CGcryptSSLCipher* ZuGetTLSRecordCipher();
CGcryptSSLCipher* ZuGetQUICRecordCipher();

// Installs the two record ciphers behind the field-type library's record-cipher hook (called once
// at start-up; tests call it too). False when libgcrypt cannot be used (nothing is installed).
bool ZuInstallRecordCiphers();

// The length callback of the QUIC "Crypto Data" reassembly: 2 and the position moved past one
// complete TLS handshake message that starts at it; 1 and the position at the data's end when the
// data is no TLS handshake (a type above 24); else 0 (the message is not complete yet).
int32_t MeasureCryptoHandshakeMsg(const CZuPCO::CTransformer* transformer, const CZuBitString& bits, int32_t& bitPos);
