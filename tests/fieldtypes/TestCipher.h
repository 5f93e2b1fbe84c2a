// The record cipher of the field-type tests: the transport subsystem's libgcrypt cipher, stood
// behind the record-cipher hook, with small builders of protected records that compute their keys
// and seal with libgcrypt directly (independently of the cipher under test).
#pragma once

#include "fieldtypes/fieldtypes.h"
#include "transport/tls/SSLCipher.h"

#include <string>
#include <vector>

namespace ftest {

using Bytes = std::vector<BYTE>;

class CTestCipher : public CGcryptSSLCipher
{
public:
    CTestCipher() { Init(); }

    // Helpers for building protected records in tests.
    static Bytes PRF12(int md, const Bytes& secret, const std::string& label, const Bytes& seed, size_t n);
    static Bytes HkdfExpandLabel(int md, const Bytes& secret, const std::string& label, size_t n);
    // AES-GCM: ciphertext followed by the 16-octet tag.
    static Bytes GcmSeal(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain);
    // The TLS 1.2 GCM keys: client key, server key, client salt, server salt.
    static void Tls12GcmKeys(const CTLSCipherSuite& suite, const Bytes& master, const Bytes& clientRandom,
                             const Bytes& serverRandom, Bytes& ck, Bytes& sk, Bytes& civ, Bytes& siv);
    static int KeyLen(int cipher);
};

} // namespace ftest
