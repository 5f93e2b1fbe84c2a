// A small record cipher over libgcrypt for the tests: the TLS 1.2 PRF with AES-GCM records, TLS
// 1.3 and QUIC payload protection (HKDF-Expand-Label, AES-GCM), the QUIC initial secrets and the
// AES header-protection mask. It stands behind the record-cipher hook until the transport
// subsystem's own cipher is installed there; it also encrypts, so that tests can build records.
#pragma once

#include "fieldtypes/fieldtypes.h"

#include <string>
#include <vector>

namespace ftest {

using Bytes = std::vector<BYTE>;

class CTestCipher : public CSSLCipher
{
public:
    CTestCipher();
    const CTLSCipherSuite* FindCipherSuite(WORD code) const override;
    BOOL TLS13_Prepare_Chiphers(CTLS13CipherState& state, BOOL withPayloadKey) const override;
    BOOL TLS13_Decrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen,
                               BYTE* data, size_t len, const BYTE* tag, BOOL* tagFailed) const override;
    BOOL TLS13_Encrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad, size_t aadLen,
                               BYTE* data, size_t len, BYTE* tag) const override;
    BOOL DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                        const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen, const BYTE* history,
                        size_t historyLen, BYTE* out, size_t* outLen, BYTE* cipherCopy, size_t* cipherCopyLen,
                        BYTE* clearCopy, size_t* clearCopyLen) const override;
    BOOL DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                 BYTE out[32]) const override;
    BOOL MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5],
                                  int32_t cipherKind) const override;

    // Helpers for building protected records in tests.
    static Bytes PRF12(int md, const Bytes& secret, const std::string& label, const Bytes& seed, size_t n);
    static Bytes HkdfExpandLabel(int md, const Bytes& secret, const std::string& label, size_t n);
    // AES-GCM: ciphertext followed by the 16-octet tag.
    static Bytes GcmSeal(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain);
    // The TLS 1.2 GCM keys: client key, server key, client salt, server salt.
    static void Tls12GcmKeys(const CTLSCipherSuite& suite, const Bytes& master, const Bytes& clientRandom,
                             const Bytes& serverRandom, Bytes& ck, Bytes& sk, Bytes& civ, Bytes& siv);
    static int KeyLen(int cipher);

private:
    std::vector<CTLSCipherSuite> m_suites;
};

} // namespace ftest
