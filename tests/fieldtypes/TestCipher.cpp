#include "TestCipher.h"

#include <gcrypt.h>

#include <cstring>

namespace ftest {

namespace {

class CGcryHandle : public CTLSCipherHandle
{
public:
    explicit CGcryHandle(gcry_cipher_hd_t h) : hd(h) {}
    ~CGcryHandle() override { gcry_cipher_close(hd); }
    gcry_cipher_hd_t hd;
};

Bytes Hmac(int md, const Bytes& key, const Bytes& data)
{
    gcry_md_hd_t h;
    gcry_md_open(&h, md, GCRY_MD_FLAG_HMAC);
    gcry_md_setkey(h, key.data(), key.size());
    gcry_md_write(h, data.data(), data.size());
    const unsigned n = gcry_md_get_algo_dlen(md);
    Bytes out(gcry_md_read(h, md), gcry_md_read(h, md) + n);
    gcry_md_close(h);
    return out;
}

std::unique_ptr<CTLSCipherHandle> Open(int cipher, int mode, const Bytes& key)
{
    gcry_cipher_hd_t h;
    if (gcry_cipher_open(&h, cipher, mode, 0) != 0) return nullptr;
    if (gcry_cipher_setkey(h, key.data(), key.size()) != 0) {
        gcry_cipher_close(h);
        return nullptr;
    }
    return std::make_unique<CGcryHandle>(h);
}

bool GcmOpen(gcry_cipher_hd_t h, const BYTE* nonce, const BYTE* aad, size_t aadLen, BYTE* data, size_t len,
             const BYTE* tag, BOOL* tagFailed)
{
    gcry_cipher_reset(h);
    if (gcry_cipher_setiv(h, nonce, 12) || gcry_cipher_authenticate(h, aad, aadLen) ||
        gcry_cipher_decrypt(h, data, len, nullptr, 0))
        return false;
    if (gcry_cipher_checktag(h, tag, 16) != 0) {
        if (tagFailed) *tagFailed = 1;
        return false;
    }
    return true;
}

} // namespace

CTestCipher::CTestCipher()
{
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    m_suites = {
        {0x1301, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES128, GCRY_MD_SHA256, 'B'},
        {0x1302, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES256, GCRY_MD_SHA384, 'C'},
        {0x009C, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES128, GCRY_MD_SHA256, 'B'},
        {0x009D, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES256, GCRY_MD_SHA384, 'C'},
        {0xC02B, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES128, GCRY_MD_SHA256, 'B'},
        {0xC02C, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES256, GCRY_MD_SHA384, 'C'},
        {0xC02F, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES128, GCRY_MD_SHA256, 'B'},
        {0xC030, GCRY_CIPHER_MODE_GCM, 16, GCRY_CIPHER_AES256, GCRY_MD_SHA384, 'C'},
    };
}

int CTestCipher::KeyLen(int cipher)
{
    return static_cast<int>(gcry_cipher_get_algo_keylen(cipher));
}

const CTLSCipherSuite* CTestCipher::FindCipherSuite(WORD code) const
{
    for (const auto& s : m_suites)
        if (s.wCode == code) return &s;
    return nullptr;
}

Bytes CTestCipher::PRF12(int md, const Bytes& secret, const std::string& label, const Bytes& seed, size_t n)
{
    Bytes ls(label.begin(), label.end());
    ls.insert(ls.end(), seed.begin(), seed.end());
    Bytes out, a = ls;
    while (out.size() < n) {
        a = Hmac(md, secret, a);
        Bytes in = a;
        in.insert(in.end(), ls.begin(), ls.end());
        const Bytes p = Hmac(md, secret, in);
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
        t = Hmac(md, secret, in);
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

BOOL CTestCipher::TLS13_Prepare_Chiphers(CTLS13CipherState& state, BOOL withPayloadKey) const
{
    const Bytes secret(state.secret, state.secret + state.nSecretLen);
    if (secret.empty()) return 0;
    const size_t kl = KeyLen(state.nCipher);
    const std::string q = state.bQUIC ? "quic " : "";
    state.pHPCipher = Open(state.nCipher, GCRY_CIPHER_MODE_ECB, HkdfExpandLabel(state.nMD, secret, "quic hp", kl));
    if (!state.pHPCipher) return 0;
    if (withPayloadKey) {
        state.pPayloadCipher = Open(state.nCipher, state.nMode, HkdfExpandLabel(state.nMD, secret, q + "key", kl));
        const Bytes iv = HkdfExpandLabel(state.nMD, secret, q + "iv", 12);
        std::memcpy(state.iv, iv.data(), 12);
        if (!state.pPayloadCipher) return 0;
    }
    return 1;
}

BOOL CTestCipher::TLS13_Decrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                        size_t aadLen, BYTE* data, size_t len, const BYTE* tag, BOOL* tagFailed) const
{
    if (!state.pPayloadCipher) return 0;
    BYTE nonce[12];
    std::memcpy(nonce, iv, 12);
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] ^= static_cast<BYTE>(seq >> (8 * i));
    return GcmOpen(static_cast<CGcryHandle*>(state.pPayloadCipher.get())->hd, nonce, aad, aadLen, data, len, tag,
                   tagFailed);
}

BOOL CTestCipher::TLS13_Encrypt_Payload(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                        size_t aadLen, BYTE* data, size_t len, BYTE* tag) const
{
    if (!state.pPayloadCipher) return 0;
    gcry_cipher_hd_t h = static_cast<CGcryHandle*>(state.pPayloadCipher.get())->hd;
    BYTE nonce[12];
    std::memcpy(nonce, iv, 12);
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] ^= static_cast<BYTE>(seq >> (8 * i));
    gcry_cipher_reset(h);
    return gcry_cipher_setiv(h, nonce, 12) == 0 && gcry_cipher_authenticate(h, aad, aadLen) == 0 &&
           gcry_cipher_encrypt(h, data, len, nullptr, 0) == 0 && gcry_cipher_gettag(h, tag, 16) == 0;
}

BOOL CTestCipher::DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                                 const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen, const BYTE*,
                                 size_t, BYTE* out, size_t* outLen, BYTE*, size_t*, BYTE*, size_t*) const
{
    // Only GCM suites on TLS 1.2 here.
    if (keys.pSuite == nullptr || keys.pSuite->nMode != GCRY_CIPHER_MODE_GCM || versionIdx != 2 || ivLen != 8 ||
        len < 16)
        return 0;
    Bytes ck, sk, civ, siv;
    const auto B = [](const CZuBitString& s) { return Bytes(s.GetData(), s.GetData() + s.GetLengthInBytes()); };
    Tls12GcmKeys(*keys.pSuite, B(keys.masterKey), B(keys.clientRandom), B(keys.serverRandom), ck, sk, civ, siv);
    Bytes nonce = byClient ? civ : siv;
    nonce.insert(nonce.end(), explicitIV, explicitIV + 8);
    auto h = Open(keys.pSuite->nCipher, GCRY_CIPHER_MODE_GCM, byClient ? ck : sk);
    if (!h) return 0;
    std::memcpy(out, data, len - 16);
    if (!GcmOpen(static_cast<CGcryHandle*>(h.get())->hd, nonce.data(), aad, aadLen, out, len - 16, data + len - 16,
                 nullptr))
        return 0;
    *outLen = len - 16;
    return 1;
}

BOOL CTestCipher::DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                          BYTE out[32]) const
{
    static const BYTE v1[] = {0x38, 0x76, 0x2c, 0xf7, 0xf5, 0x59, 0x34, 0xb3, 0x4d, 0x17,
                              0x9a, 0xe6, 0xa4, 0xc8, 0x0c, 0xad, 0xcc, 0xbb, 0x7f, 0x0a};
    static const BYTE d29[] = {0xaf, 0xbf, 0xec, 0x28, 0x99, 0x93, 0xd2, 0x4c, 0x9e, 0x97,
                               0x86, 0xf1, 0x9c, 0x61, 0x11, 0xe0, 0x43, 0x90, 0xa8, 0x99};
    static const BYTE d23[] = {0xc3, 0xee, 0xf7, 0x12, 0xc7, 0x2e, 0xbb, 0x5a, 0x11, 0xa7,
                               0xd2, 0x43, 0x2b, 0xb4, 0x63, 0x65, 0xbe, 0xf9, 0xf5, 0x02};
    const BYTE* salt = saltSelector == 1 ? v1 : saltSelector == 29 ? d29 : d23;
    const Bytes initial = Hmac(GCRY_MD_SHA256, Bytes(salt, salt + 20), Bytes(cid, cid + cidLen));
    const Bytes s = HkdfExpandLabel(GCRY_MD_SHA256, initial, clientSide ? "client in" : "server in", 32);
    std::memcpy(out, s.data(), 32);
    return 1;
}

BOOL CTestCipher::MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5], int32_t) const
{
    if (!state.pHPCipher) return 0;
    BYTE block[16];
    if (gcry_cipher_encrypt(static_cast<CGcryHandle*>(state.pHPCipher.get())->hd, block, 16, sample, 16) != 0) return 0;
    std::memcpy(mask, block, 5);
    return 1;
}

} // namespace ftest
