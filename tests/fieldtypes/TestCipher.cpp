#include "TestCipher.h"

#include <gcrypt.h>

#include <cstring>

namespace ftest {

namespace {

Bytes RefHmac(int md, const Bytes& key, const Bytes& data)
{
    static const char* const version = gcry_check_version(nullptr);
    (void)version;
    gcry_md_hd_t h;
    gcry_md_open(&h, md, GCRY_MD_FLAG_HMAC);
    gcry_md_setkey(h, key.data(), key.size());
    gcry_md_write(h, data.data(), data.size());
    const unsigned n = gcry_md_get_algo_dlen(md);
    Bytes out(gcry_md_read(h, md), gcry_md_read(h, md) + n);
    gcry_md_close(h);
    return out;
}

} // namespace

int CTestCipher::KeyLen(int cipher)
{
    return static_cast<int>(gcry_cipher_get_algo_keylen(cipher));
}

Bytes CTestCipher::PRF12(int md, const Bytes& secret, const std::string& label, const Bytes& seed, size_t n)
{
    Bytes ls(label.begin(), label.end());
    ls.insert(ls.end(), seed.begin(), seed.end());
    Bytes out, a = ls;
    while (out.size() < n) {
        a = RefHmac(md, secret, a);
        Bytes in = a;
        in.insert(in.end(), ls.begin(), ls.end());
        const Bytes p = RefHmac(md, secret, in);
        out.insert(out.end(), p.begin(), p.end());
    }
    out.resize(n);
    return out;
}

Bytes CTestCipher::HkdfExpandLabel(int md, const Bytes& secret, const std::string& label, size_t n)
{
    const std::string full = "tls13 " + label;
    Bytes info = {static_cast<BYTE>(n >> 8), static_cast<BYTE>(n), static_cast<BYTE>(full.size())};
    info.insert(info.end(), full.begin(), full.end());
    info.push_back(0);
    Bytes out, t;
    for (BYTE i = 1; out.size() < n; ++i) {
        Bytes in = t;
        in.insert(in.end(), info.begin(), info.end());
        in.push_back(i);
        t = RefHmac(md, secret, in);
        out.insert(out.end(), t.begin(), t.end());
    }
    out.resize(n);
    return out;
}

Bytes CTestCipher::GcmSeal(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain)
{
    gcry_cipher_hd_t h;
    gcry_cipher_open(&h, key.size() == 32 ? GCRY_CIPHER_AES256 : GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_GCM, 0);
    gcry_cipher_setkey(h, key.data(), key.size());
    gcry_cipher_setiv(h, nonce.data(), nonce.size());
    gcry_cipher_authenticate(h, aad.data(), aad.size());
    Bytes out = plain;
    gcry_cipher_encrypt(h, out.data(), out.size(), nullptr, 0);
    BYTE tag[16];
    gcry_cipher_gettag(h, tag, 16);
    gcry_cipher_close(h);
    out.insert(out.end(), tag, tag + 16);
    return out;
}

void CTestCipher::Tls12GcmKeys(const CTLSCipherSuite& suite, const Bytes& master, const Bytes& clientRandom,
                               const Bytes& serverRandom, Bytes& ck, Bytes& sk, Bytes& civ, Bytes& siv)
{
    const size_t kl = KeyLen(suite.nCipher);
    Bytes seed = serverRandom;
    seed.insert(seed.end(), clientRandom.begin(), clientRandom.end());
    const Bytes kb = PRF12(suite.nMD, master, "key expansion", seed, 2 * kl + 8);
    ck.assign(kb.begin(), kb.begin() + kl);
    sk.assign(kb.begin() + kl, kb.begin() + 2 * kl);
    civ.assign(kb.begin() + 2 * kl, kb.begin() + 2 * kl + 4);
    siv.assign(kb.begin() + 2 * kl + 4, kb.begin() + 2 * kl + 8);
}

} // namespace ftest
