#include "transport/tls/SSLCipher.h"

#include "foundation/sync/OnceGuard.h"
#include "foundation/system/LibraryLoader.h"
#include "foundation/trace/Trace.h"

// Types and constants only: every call goes through the entry points resolved at run time.
#include <gcrypt.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>

using fieldtypes::SecureWipe;

namespace {

constexpr size_t kTagLen = 16;
constexpr size_t kMaxHashLen = 64;

// A byte buffer that is wiped before it is freed.
struct CWiped
{
    std::vector<BYTE> v;
    CWiped() = default;
    explicit CWiped(size_t n) : v(n) {}
    ~CWiped() { SecureWipe(v.data(), v.size()); }
    BYTE* data() { return v.data(); }
    size_t size() const { return v.size(); }
};

// The handle that stands for the NULL cipher: data passes through unchanged.
void* NullCipherHandle()
{
    static char s_null;
    return &s_null;
}

// The keyed record-cipher handles of the TLS 1.0 to 1.2 records this thread protected last, by
// cipher, mode and key: opening and keying a handle (the key schedule, GCM's hash tables) costs
// more than a short record. libgcrypt's reset gives a handle back the state it had right after
// its key was set, so a reset handle works as a newly keyed one. The handles stay with the cache
// (the record code never closes them); libgcrypt wipes a handle's key when it is closed.
class CKeyedHandleCache
{
public:
    using CCloseFn = void (*)(gcry_cipher_hd_t);
    using CResetFn = gcry_error_t (*)(gcry_cipher_hd_t, int, void*, size_t);

    CKeyedHandleCache() = default;
    CKeyedHandleCache(const CKeyedHandleCache&) = delete;
    CKeyedHandleCache& operator=(const CKeyedHandleCache&) = delete;
    ~CKeyedHandleCache() { Clear(); }

    // A reset handle of the cipher, mode and key, or null (the caller opens one and gives it to Add).
    gcry_cipher_hd_t Find(int32_t cipher, int32_t mode, const BYTE* key, size_t keyLen) const
    {
        for (const CEntry& e : m_entries) {
            if (e.h == nullptr || e.cipher != cipher || e.mode != mode || e.key.size() != keyLen ||
                std::memcmp(e.key.data(), key, keyLen) != 0)
                continue;
            if (e.reset(e.h, GCRYCTL_RESET, nullptr, 0) != 0) return nullptr;
            return e.h;
        }
        return nullptr;
    }
    // Keeps a newly keyed handle (closing the oldest kept one when every place is taken).
    void Add(int32_t cipher, int32_t mode, const BYTE* key, size_t keyLen, gcry_cipher_hd_t h, CCloseFn close,
             CResetFn reset)
    {
        CEntry& e = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        e.Release();
        e.cipher = cipher;
        e.mode = mode;
        e.key.assign(key, key + keyLen);
        e.h = h;
        e.close = close;
        e.reset = reset;
    }
    void Clear()
    {
        for (CEntry& e : m_entries)
            e.Release();
        m_next = 0;
    }

private:
    struct CEntry
    {
        int32_t cipher = 0, mode = 0;
        std::vector<BYTE> key;
        gcry_cipher_hd_t h = nullptr;
        CCloseFn close = nullptr;
        CResetFn reset = nullptr;
        void Release()
        {
            if (h != nullptr) close(h);
            h = nullptr;
            SecureWipe(key.data(), key.size());
            key.clear();
        }
    };
    std::array<CEntry, 8> m_entries;
    size_t m_next = 0;
};

thread_local CKeyedHandleCache t_keyedHandles;

const BYTE* Ptr(const CZuOctetString& s)
{
    return s.GetData();
}

size_t Len(const CZuOctetString& s)
{
    return s.GetLengthInBytes();
}

// The MAC hash of a suite: its digest (MD5, SHA1, SHA256, SHA384), none for AEAD suites.
int32_t MacHash(const CTLSSuiteRow& s)
{
    static const int32_t kMacHash[] = {GCRY_MD_MD5, GCRY_MD_SHA1, GCRY_MD_SHA256, GCRY_MD_SHA384, 0};
    if (s.nMode == GCRY_CIPHER_MODE_GCM || s.nMode == GCRY_CIPHER_MODE_CCM) return 0;
    return (s.nDigest >= ZU_TLS_DIGEST_MD5 && s.nDigest <= ZU_TLS_DIGEST_NONE) ? kMacHash[s.nDigest - ZU_TLS_DIGEST_MD5]
                                                                               : 0;
}

// The old octets are wiped, their storage is kept for the new ones.
void Assign(CZuOctetString& dst, const BYTE* p, size_t n)
{
    SecureWipe(dst.GetData(), dst.GetLengthInBytes());
    dst.SetData(p, static_cast<UINT>(n));
}

} // namespace

// The 26 entry points, in the order the loader resolves them.
struct CGcryptSSLCipher::CApi
{
    decltype(&gcry_check_version) check_version = nullptr;
    decltype(&gcry_cipher_open) cipher_open = nullptr;
    decltype(&gcry_cipher_setkey) cipher_setkey = nullptr;
    decltype(&gcry_cipher_setctr) cipher_setctr = nullptr;
    decltype(&gcry_cipher_setiv) cipher_setiv = nullptr;
    decltype(&gcry_cipher_authenticate) cipher_authenticate = nullptr;
    decltype(&gcry_cipher_encrypt) cipher_encrypt = nullptr;
    decltype(&gcry_cipher_decrypt) cipher_decrypt = nullptr;
    decltype(&gcry_cipher_gettag) cipher_gettag = nullptr;
    decltype(&gcry_cipher_checktag) cipher_checktag = nullptr;
    decltype(&gcry_cipher_close) cipher_close = nullptr;
    decltype(&gcry_cipher_get_algo_keylen) cipher_get_algo_keylen = nullptr;
    decltype(&gcry_cipher_get_algo_blklen) cipher_get_algo_blklen = nullptr;
    decltype(&gcry_cipher_algo_name) cipher_algo_name = nullptr;
    decltype(&gcry_cipher_ctl) cipher_ctl = nullptr;
    decltype(&gcry_md_open) md_open = nullptr;
    decltype(&gcry_md_close) md_close = nullptr;
    decltype(&gcry_md_setkey) md_setkey = nullptr;
    decltype(&gcry_md_reset) md_reset = nullptr;
    decltype(&gcry_md_write) md_write = nullptr;
    decltype(&gcry_md_get_algo) md_get_algo = nullptr;
    decltype(&gcry_md_get_algo_dlen) md_get_algo_dlen = nullptr;
    decltype(&gcry_md_algo_info) md_algo_info = nullptr;
    decltype(&gcry_md_read) md_read = nullptr;
    decltype(&gcry_md_map_name) md_map_name = nullptr;
    decltype(&gcry_strerror) strerror_ = nullptr;
};

// A cipher handle owned by a traffic-secret state.
struct CGcryptSSLCipher::CHandle : CTLSCipherHandle
{
    CHandle(const CApi* a, gcry_cipher_hd_t h) : api(a), hd(h) {}
    ~CHandle() override { api->cipher_close(hd); }
    const CApi* api;
    gcry_cipher_hd_t hd;
};

CGcryptSSLCipher::CGcryptSSLCipher() : m_pApi(std::make_unique<CApi>()) {}

CGcryptSSLCipher::~CGcryptSSLCipher()
{
    if (m_pModule) ZuFreeLibrary(m_pModule);
}

bool CGcryptSSLCipher::Init()
{
    if (m_bInitDone) return m_pModule != nullptr;
    m_bInitDone = true;
    void* lib = ZuLoadLibraryNextToExe("libgcrypt.so.20");
    if (lib == nullptr) {
        ZuTrace("WARNING: failed to load libgcrypt");
        return false;
    }
    CApi& a = *m_pApi;
    bool missing = false;
    auto resolve = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(ZuGetLibraryProc(lib, name));
        if (fn == nullptr) {
            ZuTrace("WARNING: CSSLCipher::Init(), '%s' is not exported", name);
            missing = true;
        }
    };
    resolve(a.check_version, "gcry_check_version");
    resolve(a.cipher_open, "gcry_cipher_open");
    resolve(a.cipher_setkey, "gcry_cipher_setkey");
    resolve(a.cipher_setctr, "gcry_cipher_setctr");
    resolve(a.cipher_setiv, "gcry_cipher_setiv");
    resolve(a.cipher_authenticate, "gcry_cipher_authenticate");
    resolve(a.cipher_encrypt, "gcry_cipher_encrypt");
    resolve(a.cipher_decrypt, "gcry_cipher_decrypt");
    resolve(a.cipher_gettag, "gcry_cipher_gettag");
    resolve(a.cipher_checktag, "gcry_cipher_checktag");
    resolve(a.cipher_close, "gcry_cipher_close");
    resolve(a.cipher_get_algo_keylen, "gcry_cipher_get_algo_keylen");
    resolve(a.cipher_get_algo_blklen, "gcry_cipher_get_algo_blklen");
    resolve(a.cipher_algo_name, "gcry_cipher_algo_name");
    resolve(a.cipher_ctl, "gcry_cipher_ctl");
    resolve(a.md_open, "gcry_md_open");
    resolve(a.md_close, "gcry_md_close");
    resolve(a.md_setkey, "gcry_md_setkey");
    resolve(a.md_reset, "gcry_md_reset");
    resolve(a.md_write, "gcry_md_write");
    resolve(a.md_get_algo, "gcry_md_get_algo");
    resolve(a.md_get_algo_dlen, "gcry_md_get_algo_dlen");
    resolve(a.md_algo_info, "gcry_md_algo_info");
    resolve(a.md_read, "gcry_md_read");
    resolve(a.md_map_name, "gcry_md_map_name");
    resolve(a.strerror_, "gcry_strerror");
    if (missing) {
        ZuTrace("WARNING: failed to use libgcrypt, some required exports from it are missing");
        ZuFreeLibrary(lib);
        *m_pApi = CApi();
        return false;
    }
    // libgcrypt's initialisation allocates global state that no entry point frees: once
    // initialised it stays mapped until the process ends (our reference is still dropped).
    dlopen("libgcrypt.so.20", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    const char* ver = a.check_version(nullptr);
    ZuTrace("CSSLCipher::Init(), libgcrypt ver=%s", ver ? ver : "");
    m_pModule = lib;
    return true;
}

size_t CGcryptSSLCipher::HashLength(int32_t hash) const
{
    if (!m_pModule || hash <= 0) return 0;
    return m_pApi->md_get_algo_dlen(hash);
}

void* CGcryptSSLCipher::OpenHmac(int32_t hash, const BYTE* key, size_t keyLen) const
{
    const CApi& a = *m_pApi;
    gcry_md_hd_t h = nullptr;
    gcry_error_t e = a.md_open(&h, hash, GCRY_MD_FLAG_HMAC);
    if (e != 0) {
        ZuTrace("WARNING: gcry_md_open()=%d", static_cast<int>(e));
        return nullptr;
    }
    // An empty key (the export IV block) is one zero octet of HMAC padding: the same HMAC.
    static const BYTE kZero = 0;
    e = a.md_setkey(h, keyLen ? key : &kZero, keyLen ? keyLen : 1);
    if (e != 0) {
        ZuTrace("WARNING: gcry_md_setkey()=%d", static_cast<int>(e));
        a.md_close(h);
        return nullptr;
    }
    return h;
}

bool CGcryptSSLCipher::Hmac(int32_t hash, const BYTE* key, size_t keyLen,
                            const std::vector<std::pair<const BYTE*, size_t>>& parts, BYTE* out) const
{
    const CApi& a = *m_pApi;
    auto h = static_cast<gcry_md_hd_t>(OpenHmac(hash, key, keyLen));
    if (h == nullptr) return false;
    for (const auto& p : parts)
        if (p.second) a.md_write(h, p.first, p.second);
    const unsigned char* r = a.md_read(h, hash);
    const bool ok = r != nullptr;
    if (ok) std::memcpy(out, r, a.md_get_algo_dlen(hash));
    a.md_close(h);
    return ok;
}

bool CGcryptSSLCipher::PHash(const BYTE* secret, size_t secretLen, const BYTE* seed, size_t seedLen, int32_t hash,
                             BYTE* out, size_t outLen) const
{
    if (!m_pModule) return false;
    const size_t hl = HashLength(hash);
    if (hl == 0 || hl > kMaxHashLen) return false;
    // One keyed HMAC handle for the whole output: reset between the HMACs keeps the key.
    const CApi& a = *m_pApi;
    auto h = static_cast<gcry_md_hd_t>(OpenHmac(hash, secret, secretLen));
    if (h == nullptr) return false;
    const auto hmac = [&](const BYTE* p1, size_t n1, const BYTE* p2, size_t n2, BYTE* dst) {
        a.md_reset(h);
        if (n1) a.md_write(h, p1, n1);
        if (n2) a.md_write(h, p2, n2);
        const unsigned char* r = a.md_read(h, hash);
        if (r == nullptr) return false;
        std::memcpy(dst, r, hl);
        return true;
    };
    BYTE am[kMaxHashLen], block[kMaxHashLen];
    // A(1) = HMAC(secret, seed); block i = HMAC(secret, A(i) ‖ seed); A(i+1) = HMAC(secret, A(i)).
    bool ok = hmac(seed, seedLen, nullptr, 0, am);
    for (size_t done = 0; ok && done < outLen;) {
        ok = hmac(am, hl, seed, seedLen, block);
        if (!ok) break;
        const size_t n = std::min(hl, outLen - done);
        std::memcpy(out + done, block, n);
        done += n;
        if (done < outLen) ok = hmac(am, hl, nullptr, 0, am);
    }
    a.md_close(h);
    SecureWipe(am, sizeof am);
    SecureWipe(block, sizeof block);
    return ok;
}

bool CGcryptSSLCipher::TLS10PRF(const BYTE* secret, size_t secretLen, const char* label, const BYTE* seed1,
                                size_t seed1Len, const BYTE* seed2, size_t seed2Len, BYTE* out, size_t outLen) const
{
    if (!m_pModule) return false;
    std::vector<BYTE> seed(label, label + std::strlen(label));
    if (seed1Len) seed.insert(seed.end(), seed1, seed1 + seed1Len);
    if (seed2Len) seed.insert(seed.end(), seed2, seed2 + seed2Len);
    const size_t half = (secretLen + 1) / 2;
    const int32_t md5 = m_pApi->md_map_name("MD5");
    const int32_t sha1 = m_pApi->md_map_name("SHA1");
    CWiped p1(outLen), p2(outLen);
    if (!PHash(secret, half, seed.data(), seed.size(), md5, p1.data(), outLen) ||
        !PHash(secret + (secretLen - half), half, seed.data(), seed.size(), sha1, p2.data(), outLen))
        return false;
    for (size_t i = 0; i < outLen; ++i)
        out[i] = static_cast<BYTE>(p1.v[i] ^ p2.v[i]);
    return true;
}

bool CGcryptSSLCipher::KeyPRF(int32_t versionIdx, const CTLSSuiteRow& suite, const BYTE* secret, size_t secretLen,
                              const char* label, const CZuOctetString& s1, const CZuOctetString& s2, BYTE* out,
                              size_t outLen) const
{
    if (versionIdx == 0 || versionIdx == 1)
        return TLS10PRF(secret, secretLen, label, Ptr(s1), Len(s1), Ptr(s2), Len(s2), out, outLen);
    std::vector<BYTE> seed(label, label + std::strlen(label));
    seed.insert(seed.end(), Ptr(s1), Ptr(s1) + Len(s1));
    seed.insert(seed.end(), Ptr(s2), Ptr(s2) + Len(s2));
    const int32_t hash = suite.nDigest == ZU_TLS_DIGEST_SHA384 ? GCRY_MD_SHA384 : GCRY_MD_SHA256;
    return PHash(secret, secretLen, seed.data(), seed.size(), hash, out, outLen);
}

void* CGcryptSSLCipher::OpenKeyed(int32_t cipher, int32_t mode, const BYTE* key, size_t keyLen) const
{
    const CApi& a = *m_pApi;
    gcry_cipher_hd_t h = nullptr;
    if (a.cipher_open(&h, cipher, mode, 0) != 0) return nullptr;
    if (a.cipher_setkey(h, key, keyLen) != 0) {
        a.cipher_close(h);
        return nullptr;
    }
    return h;
}

void CGcryptSSLCipher::DropKeptHandles()
{
    t_keyedHandles.Clear();
}

void CGcryptSSLCipher::CloseHandle(void* h) const
{
    if (h) m_pApi->cipher_close(static_cast<gcry_cipher_hd_t>(h));
}

// The key block of one TLS 1.0 to 1.2 connection (MAC keys, write keys, IVs) and what it was
// derived from: the master secret (or, without one, the premaster secret), the two randoms, the
// version and the suite. Every buffer is wiped when the block goes.
struct CTLSKeyBlock
{
    int32_t versionIdx = 0;
    uint32_t suite = 0;
    bool fromMaster = false;
    CWiped secret, clientRandom, serverRandom;
    CWiped cMac, sMac, cKey, sKey, cIV, sIV;

    static bool Same(const CWiped& w, const CZuOctetString& o)
    {
        return w.size() == Len(o) && (w.size() == 0 || std::memcmp(w.v.data(), Ptr(o), w.size()) == 0);
    }
    static void Copy(CWiped& w, const CZuOctetString& o) { w.v.assign(Ptr(o), Ptr(o) + Len(o)); }
    bool HasSecret() const { return secret.size() != 0; }
    void SetInputs(const CTLSKeyMaterial& keys, int32_t version, uint32_t suiteNumber)
    {
        versionIdx = version;
        suite = suiteNumber;
        fromMaster = Len(keys.masterKey) != 0;
        Copy(secret, fromMaster ? keys.masterKey : keys.premasterKey);
        Copy(clientRandom, keys.clientRandom);
        Copy(serverRandom, keys.serverRandom);
    }
    bool Matches(const CTLSKeyMaterial& keys, int32_t version, uint32_t suiteNumber) const
    {
        if (version != versionIdx || suiteNumber != suite || fromMaster != (Len(keys.masterKey) != 0)) return false;
        return Same(secret, fromMaster ? keys.masterKey : keys.premasterKey) && Same(clientRandom, keys.clientRandom) &&
               Same(serverRandom, keys.serverRandom);
    }
};

namespace {

// The key blocks of the connections this thread decrypted or encrypted last: a record's key block
// takes two to four PRF runs (dozens of HMACs) to derive, but changes only with its inputs.
class CTLSKeyBlockCache
{
public:
    const CTLSKeyBlock* Find(const CTLSKeyMaterial& keys, int32_t version, uint32_t suite) const
    {
        for (const auto& e : m_entries)
            if (e && e->Matches(keys, version, suite)) return e.get();
        return nullptr;
    }
    const CTLSKeyBlock* Add(std::unique_ptr<CTLSKeyBlock> block)
    {
        std::unique_ptr<CTLSKeyBlock>& slot = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        slot = std::move(block);
        return slot.get();
    }

private:
    std::array<std::unique_ptr<CTLSKeyBlock>, 16> m_entries;
    size_t m_next = 0;
};

thread_local CTLSKeyBlockCache t_keyBlocks;

} // namespace

bool CGcryptSSLCipher::DeriveKeyBlock(const CTLSKeyMaterial& keys, int32_t versionIdx, const CTLSSuiteRow& s,
                                      CTLSKeyBlock& out) const
{
    const bool aead = s.nMode == GCRY_CIPHER_MODE_GCM || s.nMode == GCRY_CIPHER_MODE_CCM;
    // 1. Master secret: given, or derived from the premaster secret for this call only.
    CWiped master;
    if (Len(keys.masterKey)) {
        master.v.assign(Ptr(keys.masterKey), Ptr(keys.masterKey) + Len(keys.masterKey));
    } else if (Len(keys.premasterKey)) {
        master.v.resize(48);
        if (!KeyPRF(versionIdx, s, Ptr(keys.premasterKey), Len(keys.premasterKey), "master secret", keys.clientRandom,
                    keys.serverRandom, master.data(), 48))
            return false;
    } else
        return false;

    // 2.-3. The key block.
    static const int32_t kMacLen[] = {16, 20, 32, 48, 0};
    const int32_t macLen = (s.nDigest >= ZU_TLS_DIGEST_MD5 && s.nDigest <= ZU_TLS_DIGEST_NONE)
                               ? kMacLen[s.nDigest - ZU_TLS_DIGEST_MD5]
                               : 0;
    const size_t takenMac = aead ? 0 : static_cast<size_t>(macLen);
    const size_t writeKeyLen = static_cast<size_t>(s.nEffectiveBits / 8);
    const size_t ivBlock = s.nBlockSize > 1 ? static_cast<size_t>(s.nBlockSize) : 0;
    const size_t blockLen = static_cast<size_t>(s.nKeyBits / 4) + 2 * static_cast<size_t>(macLen) + 2 * ivBlock;
    CWiped kb(std::max(blockLen, 2 * takenMac + 2 * writeKeyLen + 2 * ivBlock));
    if (!KeyPRF(versionIdx, s, master.data(), master.size(), "key expansion", keys.serverRandom, keys.clientRandom,
                kb.data(), kb.size()))
        return false;

    // 4. Layout: MAC keys, write keys, IVs.
    const BYTE* p = kb.data();
    out.cMac.v.assign(p, p + takenMac);
    out.sMac.v.assign(p + takenMac, p + 2 * takenMac);
    p += 2 * takenMac;
    CWiped& cKey = out.cKey;
    CWiped& sKey = out.sKey;
    cKey.v.assign(p, p + writeKeyLen);
    sKey.v.assign(p + writeKeyLen, p + 2 * writeKeyLen);
    p += 2 * writeKeyLen;
    CWiped& cIV = out.cIV;
    CWiped& sIV = out.sIV;
    if (ivBlock) {
        cIV.v.assign(p, p + ivBlock);
        sIV.v.assign(p + ivBlock, p + 2 * ivBlock);
    }

    // 5. Export suites.
    if (s.nEffectiveBits < s.nKeyBits) {
        if (ivBlock) {
            if (ivBlock > 16) return false;
            CWiped ivb(2 * ivBlock);
            const CZuOctetString none;
            const bool ok = versionIdx == 0 || versionIdx == 1
                                ? TLS10PRF(nullptr, 0, "IV block", Ptr(keys.clientRandom), Len(keys.clientRandom),
                                           Ptr(keys.serverRandom), Len(keys.serverRandom), ivb.data(), ivb.size())
                                : KeyPRF(versionIdx, s, nullptr, 0, "IV block", keys.clientRandom, keys.serverRandom,
                                         ivb.data(), ivb.size());
            if (!ok) return false;
            cIV.v.assign(ivb.v.begin(), ivb.v.begin() + ivBlock);
            sIV.v.assign(ivb.v.begin() + ivBlock, ivb.v.end());
        }
        CWiped fc(32), fs(32);
        if (!KeyPRF(versionIdx, s, cKey.data(), cKey.size(), "client write key", keys.clientRandom, keys.serverRandom,
                    fc.data(), 32) ||
            !KeyPRF(versionIdx, s, sKey.data(), sKey.size(), "server write key", keys.clientRandom, keys.serverRandom,
                    fs.data(), 32))
            return false;
        cKey.v = fc.v;
        sKey.v = fs.v;
    }

    return true;
}

void* CGcryptSSLCipher::SetupTLSCipher(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* explicitIV,
                                       size_t ivLen, size_t msgLen, size_t aadLen) const
{
    if (!m_pModule || keys.pSuite == nullptr) return nullptr;
    const CTLSSuiteRow* row = FindSuite(keys.pSuite->wCode);
    if (row == nullptr) return nullptr;
    const CTLSSuiteRow& s = *row;
    const CApi& a = *m_pApi;
    const bool aead = s.nMode == GCRY_CIPHER_MODE_GCM || s.nMode == GCRY_CIPHER_MODE_CCM;

    // 1.-5. The MAC keys, write keys and IVs of the connection: derived once for its secret,
    // randoms, version and suite, then taken from this thread's recent key blocks.
    const CTLSKeyBlock* block = t_keyBlocks.Find(keys, versionIdx, s.nNumber);
    if (block == nullptr) {
        auto made = std::make_unique<CTLSKeyBlock>();
        made->SetInputs(keys, versionIdx, s.nNumber);
        if (!made->HasSecret() || !DeriveKeyBlock(keys, versionIdx, s, *made)) return nullptr;
        block = t_keyBlocks.Add(std::move(made));
    }
    const CWiped& cKey = block->cKey;
    const CWiped& sKey = block->sKey;
    const CWiped& cIV = block->cIV;
    const CWiped& sIV = block->sIV;

    // 6. The keys keep the IVs and MAC keys (and the write keys) of the call.
    Assign(keys.clientWriteIV, cIV.v.data(), cIV.size());
    Assign(keys.serverWriteIV, sIV.v.data(), sIV.size());
    Assign(keys.clientMACKey, block->cMac.v.data(), block->cMac.size());
    Assign(keys.serverMACKey, block->sMac.v.data(), block->sMac.size());
    Assign(keys.clientKey, cKey.v.data(), cKey.size());
    Assign(keys.serverKey, sKey.v.data(), sKey.size());

    // 7. The cipher with the direction's key. The NULL suites (cipher 0) protect with the MAC
    // alone: their records pass through unchanged.
    if (s.nCipher == 0) return NullCipherHandle();
    const CWiped& key = byClient ? cKey : sKey;
    const CWiped& iv = byClient ? cIV : sIV;
    const size_t keyLen = a.cipher_get_algo_keylen(s.nCipher);
    if (keyLen == 0 || keyLen > key.size()) return nullptr;
    // The handle of the cipher, mode and key, kept keyed from an earlier record and reset, or newly
    // opened and kept. It stays with this thread's cache: a failure below leaves it there.
    gcry_cipher_hd_t h = t_keyedHandles.Find(s.nCipher, s.nMode, key.v.data(), keyLen);
    if (h == nullptr) {
        h = static_cast<gcry_cipher_hd_t>(OpenKeyed(s.nCipher, s.nMode, key.v.data(), keyLen));
        if (h == nullptr) return nullptr;
        t_keyedHandles.Add(s.nCipher, s.nMode, key.v.data(), keyLen, h, a.cipher_close, a.cipher_ctl);
    }

    // 8. The IV of the key block.
    if (!aead) {
        const size_t bl = a.cipher_get_algo_blklen(s.nCipher);
        if (bl > iv.size() && s.nMode == GCRY_CIPHER_MODE_CBC) return nullptr;
        if (bl <= iv.size() && bl != 0 && a.cipher_setiv(h, iv.v.data(), bl) != 0) return nullptr;
    }
    // 9. The explicit IV of TLS 1.1 and 1.2 CBC records.
    if (s.nMode == GCRY_CIPHER_MODE_CBC && (versionIdx == 1 || versionIdx == 2)) {
        if (ivLen != static_cast<size_t>(s.nBlockSize)) {
            ZuTrace("WARNING: in_ciph_parms_length=%d != static_cast<size_t>(c->block)=%d", static_cast<int>(ivLen),
                    static_cast<int>(s.nBlockSize));
            return nullptr;
        }
        const gcry_error_t e = a.cipher_setiv(h, explicitIV, ivLen);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_setiv()=%d", static_cast<int>(e));
            return nullptr;
        }
    }
    // 10. GCM and CCM: implicit IV and explicit nonce. CCM takes the same 12-octet nonce (libgcrypt
    // builds the counter blocks itself) and needs the message, data and tag lengths first.
    if (aead) {
        if (ivLen != 8 || iv.size() < 4) return nullptr;
        BYTE nonce[12];
        std::memcpy(nonce, iv.v.data(), 4);
        std::memcpy(nonce + 4, explicitIV, 8);
        gcry_error_t e = a.cipher_setiv(h, nonce, 12);
        if (e == 0 && s.nMode == GCRY_CIPHER_MODE_CCM) {
            uint64_t lengths[3] = {msgLen, aadLen, kTagLen};
            e = a.cipher_ctl(h, GCRYCTL_SET_CCM_LENGTHS, lengths, sizeof lengths);
            if (e != 0) ZuTrace("WARNING: gcry_cipher_ctl(GCRYCTL_SET_CCM_LENGTHS)=%d", static_cast<int>(e));
        } else if (e != 0)
            ZuTrace("WARNING: gcry_cipher_setiv()=%d", static_cast<int>(e));
        SecureWipe(nonce, sizeof nonce);
        if (e != 0) return nullptr;
    }
    return h;
}

BOOL CGcryptSSLCipher::DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data,
                                      size_t len, const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen,
                                      const BYTE* history, size_t historyLen, BYTE* out, size_t* outLen,
                                      BYTE* cipherCopy, size_t* cipherCopyLen, BYTE* clearCopy, size_t* clearCopyLen,
                                      BOOL* authFailed) const
{
    // A caller that takes the integrity result gets the clear text of a record whose MAC or tag is
    // wrong (the record decoder shows it and marks the record with the error); for any other
    // caller such a record fails.
    BOOL failed = 0;
    const BOOL ok =
        DecryptTLSDataChecked(keys, byClient, versionIdx, data, len, aad, aadLen, explicitIV, ivLen, history,
                              historyLen, out, outLen, cipherCopy, cipherCopyLen, clearCopy, clearCopyLen, &failed);
    if (authFailed) {
        *authFailed = failed;
        return ok;
    }
    return ok && !failed;
}

BOOL CGcryptSSLCipher::DecryptTLSDataChecked(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data,
                                             size_t len, const BYTE* aad, size_t aadLen, const BYTE* explicitIV,
                                             size_t ivLen, const BYTE* history, size_t historyLen, BYTE* out,
                                             size_t* outLen, BYTE* cipherCopy, size_t* cipherCopyLen, BYTE* clearCopy,
                                             size_t* clearCopyLen, BOOL* authFailed) const
{
    if (authFailed) *authFailed = 0;
    if (keys.pSuite == nullptr || out == nullptr || outLen == nullptr) return 0;
    const int32_t mode = keys.pSuite->nMode;
    const bool aead = mode == GCRY_CIPHER_MODE_GCM || mode == GCRY_CIPHER_MODE_CCM;
    if (aead && len < kTagLen) {
        ZuTrace("WARNING: no auth tag, in_data_length=%d", static_cast<int>(len));
        return 0;
    }
    const CTLSSuiteRow* row = FindSuite(keys.pSuite->wCode);
    if (row == nullptr) return 0;
    const int32_t macHash = MacHash(*row);
    const size_t ml = macHash ? HashLength(macHash) : 0;
    // Encrypt-then-MAC (block ciphers only): the MAC follows the ciphertext.
    const bool etm = keys.bEncryptThenMAC && mode == GCRY_CIPHER_MODE_CBC;
    if (etm && len < ml) return 0;
    const size_t dataLen = aead ? len - kTagLen : etm ? len - ml : len;
    gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(
        SetupTLSCipher(keys, byClient, versionIdx, explicitIV, ivLen, dataLen, aad ? aadLen : 0));
    if (h == nullptr) return 0;
    const CApi& a = *m_pApi;

    // Encrypt-then-MAC: the MAC over the header, the length of the explicit IV and ciphertext, the
    // IV and the ciphertext is checked before anything is decrypted.
    if (etm && ml) {
        const CZuOctetString& macKey = byClient ? keys.clientMACKey : keys.serverMACKey;
        const size_t covered = ivLen + dataLen;
        const BYTE lenBE[2] = {static_cast<BYTE>(covered >> 8), static_cast<BYTE>(covered)};
        BYTE mac[kMaxHashLen];
        if (!Hmac(macHash, Ptr(macKey), Len(macKey),
                  {{aad, aad ? aadLen : 0}, {lenBE, 2}, {explicitIV, ivLen}, {data, dataLen}}, mac) ||
            std::memcmp(mac, data + dataLen, ml) != 0) {
            ZuTrace("WARNING: DecryptTLSData(), MAC mismatch");
            if (authFailed) *authFailed = 1;
        }
        SecureWipe(mac, sizeof mac);
    }

    if (aead && aad && aadLen) {
        const gcry_error_t e = a.cipher_authenticate(h, aad, aadLen);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_authenticate()=%d", static_cast<int>(e));
            return 0;
        }
    }
    const bool identity = h == NullCipherHandle();
    if (history && historyLen && !aead && !identity) {
        CWiped scratch(historyLen);
        const gcry_error_t e = a.cipher_decrypt(h, scratch.data(), historyLen, history, historyLen);
        if (e != 0) ZuTrace("WARNING: gcry_cipher_decrypt(history)=%d", static_cast<int>(e));
    }
    if (dataLen && identity)
        std::memmove(out, data, dataLen);
    else if (dataLen) {
        const gcry_error_t e = a.cipher_decrypt(h, out, dataLen, data, dataLen);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_decrypt()=%d", static_cast<int>(e));
            return 0;
        }
    }
    if (cipherCopy && cipherCopyLen) {
        *cipherCopyLen = std::min(*cipherCopyLen, dataLen);
        std::memcpy(cipherCopy, data, *cipherCopyLen);
    }
    if (clearCopy && clearCopyLen) {
        *clearCopyLen = std::min(*clearCopyLen, dataLen);
        std::memcpy(clearCopy, out, *clearCopyLen);
    }
    if (aead) {
        const gcry_error_t e = a.cipher_checktag(h, data + dataLen, kTagLen);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_checktag()=%d", static_cast<int>(e));
            if (authFailed) *authFailed = 1;
        }
        *outLen = dataLen;
        return 1;
    }
    size_t plainLen = dataLen;
    if (mode == GCRY_CIPHER_MODE_CBC) {
        if (dataLen == 0 || out[dataLen - 1] >= dataLen) return 0;
        plainLen -= static_cast<size_t>(out[dataLen - 1]) + 1;
    }
    if (etm) {
        *outLen = plainLen;
        return 1;
    }
    if (plainLen < ml) return 0;
    plainLen -= ml;
    if (ml) {
        const CZuOctetString& macKey = byClient ? keys.clientMACKey : keys.serverMACKey;
        const BYTE lenBE[2] = {static_cast<BYTE>(plainLen >> 8), static_cast<BYTE>(plainLen)};
        BYTE mac[kMaxHashLen];
        if (!Hmac(macHash, Ptr(macKey), Len(macKey), {{aad, aad ? aadLen : 0}, {lenBE, 2}, {out, plainLen}}, mac) ||
            std::memcmp(mac, out + plainLen, ml) != 0) {
            ZuTrace("WARNING: DecryptTLSData(), MAC mismatch");
            if (authFailed) *authFailed = 1;
        }
    }
    *outLen = plainLen;
    return 1;
}

BOOL CGcryptSSLCipher::EncryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* plain,
                                      size_t len, const BYTE* aad, size_t aadLen, const BYTE* explicitIV, size_t ivLen,
                                      const BYTE* history, size_t historyLen, std::vector<BYTE>& out,
                                      std::vector<BYTE>* padded) const
{
    if (keys.pSuite == nullptr) return 0;
    const CTLSSuiteRow* row = FindSuite(keys.pSuite->wCode);
    if (row == nullptr) return 0;
    const int32_t mode = row->nMode;
    const bool aead = mode == GCRY_CIPHER_MODE_GCM || mode == GCRY_CIPHER_MODE_CCM;
    const bool etm = keys.bEncryptThenMAC && mode == GCRY_CIPHER_MODE_CBC;
    gcry_cipher_hd_t h = static_cast<gcry_cipher_hd_t>(
        SetupTLSCipher(keys, byClient, versionIdx, explicitIV, ivLen, len, aad ? aadLen : 0));
    if (h == nullptr) return 0;
    const CApi& a = *m_pApi;

    // The plaintext with MAC and padding (AEAD: the plaintext itself, not copied).
    std::vector<BYTE> body;
    if (!aead) body.assign(plain, plain + len);
    const BYTE* src = aead ? plain : body.data();
    const size_t srcLen = aead ? len : 0;
    size_t tagLen = 0;
    if (aead) {
        if (aad && aadLen) {
            const gcry_error_t e = a.cipher_authenticate(h, aad, aadLen);
            if (e != 0) ZuTrace("WARNING: gcry_cipher_authenticate()=%d", static_cast<int>(e));
        }
        tagLen = kTagLen;
    } else {
        const int32_t macHash = MacHash(*row);
        if (macHash && !etm) {
            const CZuOctetString& macKey = byClient ? keys.clientMACKey : keys.serverMACKey;
            const BYTE lenBE[2] = {static_cast<BYTE>(len >> 8), static_cast<BYTE>(len)};
            BYTE mac[kMaxHashLen];
            if (!Hmac(macHash, Ptr(macKey), Len(macKey), {{aad, aad ? aadLen : 0}, {lenBE, 2}, {plain, len}}, mac))
                return 0;
            body.insert(body.end(), mac, mac + HashLength(macHash));
            SecureWipe(mac, sizeof mac);
        }
        if (mode == GCRY_CIPHER_MODE_CBC) {
            const size_t b = a.cipher_get_algo_blklen(row->nCipher);
            if (b == 0) return 0;
            const size_t total = (body.size() / b + 1) * b;
            const size_t k = total - body.size();
            body.insert(body.end(), k, static_cast<BYTE>(k - 1));
        }
    }
    const size_t total = aead ? srcLen : body.size();
    if (!aead) src = body.data();
    out.resize(total + tagLen);
    const bool identity = h == NullCipherHandle();
    if (history && historyLen && !aead && !identity) {
        CWiped scratch(historyLen);
        const gcry_error_t e = a.cipher_encrypt(h, scratch.data(), historyLen, history, historyLen);
        if (e != 0) ZuTrace("WARNING: gcry_cipher_encrypt(history)=%d", static_cast<int>(e));
    }
    if (total != 0 && identity)
        std::memcpy(out.data(), src, total);
    else if (total != 0) {
        const gcry_error_t e = a.cipher_encrypt(h, out.data(), total, src, total);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_encrypt()=%d", static_cast<int>(e));
            return 0;
        }
    }
    if (aead) {
        const gcry_error_t e = a.cipher_gettag(h, out.data() + total, kTagLen);
        if (e != 0) {
            ZuTrace("WARNING: gcry_cipher_gettag()=%d", static_cast<int>(e));
            return 0;
        }
    }
    // Encrypt-then-MAC: the MAC over the header, the length of the explicit IV and ciphertext, the
    // IV and the ciphertext follows the ciphertext.
    if (const int32_t macHash = etm ? MacHash(*row) : 0) {
        const CZuOctetString& macKey = byClient ? keys.clientMACKey : keys.serverMACKey;
        const size_t covered = ivLen + total;
        const BYTE lenBE[2] = {static_cast<BYTE>(covered >> 8), static_cast<BYTE>(covered)};
        BYTE mac[kMaxHashLen];
        if (!Hmac(macHash, Ptr(macKey), Len(macKey),
                  {{aad, aad ? aadLen : 0}, {lenBE, 2}, {explicitIV, ivLen}, {out.data(), total}}, mac))
            return 0;
        out.insert(out.end(), mac, mac + HashLength(macHash));
        SecureWipe(mac, sizeof mac);
    }
    if (padded) *padded = aead ? std::vector<BYTE>(plain, plain + len) : body;
    return 1;
}

int CGcryptSSLCipher::HKDFExpand(int32_t hash, const BYTE* key, size_t keyLen, const BYTE* info, size_t infoLen,
                                 BYTE* out, size_t outLen) const
{
    const size_t hl = HashLength(hash);
    if (hl < 1 || hl > 48 || outLen == 0 || outLen > 255 * hl) return -1;
    // One keyed HMAC handle for every block: reset between the blocks keeps the key.
    const CApi& a = *m_pApi;
    auto h = static_cast<gcry_md_hd_t>(OpenHmac(hash, key, keyLen));
    if (h == nullptr) return -1;
    BYTE t[kMaxHashLen];
    size_t tLen = 0;
    int rc = 0;
    for (size_t done = 0, i = 1; done < outLen; ++i) {
        const BYTE counter = static_cast<BYTE>(i);
        a.md_reset(h);
        if (tLen) a.md_write(h, t, tLen);
        if (infoLen) a.md_write(h, info, infoLen);
        a.md_write(h, &counter, 1);
        const unsigned char* r = a.md_read(h, hash);
        if (r == nullptr) {
            rc = -1;
            break;
        }
        std::memcpy(t, r, hl);
        tLen = hl;
        const size_t n = std::min(hl, outLen - done);
        std::memcpy(out + done, t, n);
        done += n;
    }
    a.md_close(h);
    SecureWipe(t, sizeof t);
    return rc;
}

bool CGcryptSSLCipher::HKDFExpandLabel(int32_t hash, const BYTE* secret, size_t secretLen, const char* prefix,
                                       const char* name, BYTE* out, size_t outLen) const
{
    const size_t pl = std::strlen(prefix), nl = std::strlen(name);
    if (pl + nl > 255 || outLen > 0xFFFF) return false;
    BYTE info[2 + 1 + 255 + 1];
    info[0] = static_cast<BYTE>(outLen >> 8);
    info[1] = static_cast<BYTE>(outLen);
    info[2] = static_cast<BYTE>(pl + nl);
    std::memcpy(info + 3, prefix, pl);
    std::memcpy(info + 3 + pl, name, nl);
    info[3 + pl + nl] = 0;
    return HKDFExpand(hash, secret, secretLen, info, 4 + pl + nl, out, outLen) == 0;
}

BOOL CGcryptSSLCipher::DeriveTrafficKeys(CTLS13CipherState& state, BOOL withAEADKey) const
{
    if (!m_pModule) return 0;
    const CApi& a = *m_pApi;
    const size_t hl = HashLength(state.nMD);
    if (hl == 0 || static_cast<size_t>(state.nSecretLen) != hl) {
        ZuTrace("WARNING: invalid secr len %d", static_cast<int>(state.nSecretLen));
        return 0;
    }
    // Header protection.
    state.pHPCipher.reset();
    const int32_t hpMode = (state.nCipher == GCRY_CIPHER_AES || state.nCipher == GCRY_CIPHER_AES256)
                               ? GCRY_CIPHER_MODE_ECB
                               : GCRY_CIPHER_MODE_STREAM;
    const size_t k = a.cipher_get_algo_keylen(state.nCipher);
    if (k == 0 || k > 32) return 0;
    BYTE key[32];
    if (!HKDFExpandLabel(state.nMD, state.secret, hl, "tls13 ", "quic hp", key, k)) return 0;
    void* hp = OpenKeyed(state.nCipher, hpMode, key, k);
    SecureWipe(key, sizeof key);
    if (hp == nullptr) return 0;
    state.pHPCipher = std::make_unique<CHandle>(m_pApi.get(), static_cast<gcry_cipher_hd_t>(hp));
    if (!withAEADKey) return 1;

    // The write key and static IV.
    const bool draft = state.nVersion >= 0x7F0E && state.nVersion <= 0x7F13;
    const char* prefix = draft ? "TLS 1.3, " : "tls13 ";
    state.pPayloadCipher.reset();
    if (!HKDFExpandLabel(state.nMD, state.secret, hl, prefix, state.bQUIC ? "quic key" : "key", key, k) ||
        !HKDFExpandLabel(state.nMD, state.secret, hl, prefix, state.bQUIC ? "quic iv" : "iv", state.iv, 12)) {
        SecureWipe(key, sizeof key);
        return 0;
    }
    void* h = OpenKeyed(state.nCipher, state.nMode, key, k);
    SecureWipe(key, sizeof key);
    if (h == nullptr) return 0;
    state.pPayloadCipher = std::make_unique<CHandle>(m_pApi.get(), static_cast<gcry_cipher_hd_t>(h));
    return 1;
}

namespace {
void MakeNonce(const BYTE* iv, uint64_t seq, BYTE nonce[12])
{
    std::memcpy(nonce, iv, 12);
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] ^= static_cast<BYTE>(seq >> (8 * i));
}
} // namespace

void* CGcryptSSLCipher::StartAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                  size_t aadLen) const
{
    if (!m_pModule || !state.pPayloadCipher) return nullptr;
    const CApi& a = *m_pApi;
    gcry_cipher_hd_t h = static_cast<CHandle*>(state.pPayloadCipher.get())->hd;
    a.cipher_ctl(h, GCRYCTL_RESET, nullptr, 0);
    BYTE nonce[12];
    MakeNonce(iv, seq, nonce);
    gcry_error_t e = a.cipher_setiv(h, nonce, 12);
    if (e != 0) {
        ZuTrace("WARNING: gcry_cipher_setiv()=%d", static_cast<int>(e));
        return nullptr;
    }
    if (aadLen && (e = a.cipher_authenticate(h, aad, aadLen)) != 0) {
        ZuTrace("WARNING: gcry_cipher_authenticate()=%d", static_cast<int>(e));
        return nullptr;
    }
    return h;
}

BOOL CGcryptSSLCipher::DecryptAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                   size_t aadLen, BYTE* data, size_t len, const BYTE* tag, BOOL* tagFailed) const
{
    if (tagFailed) *tagFailed = 0;
    auto h = static_cast<gcry_cipher_hd_t>(StartAEAD(state, iv, seq, aad, aadLen));
    if (h == nullptr) return 0;
    const CApi& a = *m_pApi;
    gcry_error_t e = 0;
    if (len && (e = a.cipher_decrypt(h, data, len, nullptr, 0)) != 0) {
        ZuTrace("WARNING: gcry_cipher_decrypt()=%d", static_cast<int>(e));
        return 0;
    }
    if ((e = a.cipher_checktag(h, tag, kTagLen)) != 0) {
        ZuTrace("WARNING: gcry_cipher_checktag()=%d", static_cast<int>(e));
        if (tagFailed) *tagFailed = 1;
        return 0;
    }
    return 1;
}

BOOL CGcryptSSLCipher::EncryptAEAD(CTLS13CipherState& state, const BYTE* iv, uint64_t seq, const BYTE* aad,
                                   size_t aadLen, BYTE* data, size_t len, BYTE* tag) const
{
    auto h = static_cast<gcry_cipher_hd_t>(StartAEAD(state, iv, seq, aad, aadLen));
    if (h == nullptr) return 0;
    const CApi& a = *m_pApi;
    gcry_error_t e = 0;
    if (len && (e = a.cipher_encrypt(h, data, len, nullptr, 0)) != 0) {
        ZuTrace("WARNING: gcry_cipher_encrypt()=%d", static_cast<int>(e));
        return 0;
    }
    if ((e = a.cipher_gettag(h, tag, kTagLen)) != 0) {
        ZuTrace("WARNING: gcry_cipher_gettag()=%d", static_cast<int>(e));
        return 0;
    }
    return 1;
}

BOOL CGcryptSSLCipher::DeriveQUICInitialSecret(BOOL clientSide, int32_t saltSelector, const BYTE* cid, size_t cidLen,
                                               BYTE out[32]) const
{
    if (!m_pModule) return 0;
    static const BYTE kV1[20] = {0x38, 0x76, 0x2c, 0xf7, 0xf5, 0x59, 0x34, 0xb3, 0x4d, 0x17,
                                 0x9a, 0xe6, 0xa4, 0xc8, 0x0c, 0xad, 0xcc, 0xbb, 0x7f, 0x0a};
    static const BYTE kDraft29[20] = {0xaf, 0xbf, 0xec, 0x28, 0x99, 0x93, 0xd2, 0x4c, 0x9e, 0x97,
                                      0x86, 0xf1, 0x9c, 0x61, 0x11, 0xe0, 0x43, 0x90, 0xa8, 0x99};
    static const BYTE kDraft23[20] = {0xc3, 0xee, 0xf7, 0x12, 0xc7, 0x2e, 0xbb, 0x5a, 0x11, 0xa7,
                                      0xd2, 0x43, 0x2b, 0xb4, 0x63, 0x65, 0xbe, 0xf9, 0xf5, 0x02};
    const BYTE* salt = saltSelector == 1 ? kV1 : saltSelector == 29 ? kDraft29 : kDraft23;
    BYTE initial[32];
    const bool ok =
        Hmac(GCRY_MD_SHA256, salt, 20, {{cid, cidLen}}, initial) &&
        HKDFExpandLabel(GCRY_MD_SHA256, initial, 32, "tls13 ", clientSide ? "client in" : "server in", out, 32);
    SecureWipe(initial, sizeof initial);
    return ok;
}

BOOL CGcryptSSLCipher::MakeHeaderProtectionMask(CTLS13CipherState& state, const BYTE sample[16], BYTE mask[5],
                                                int32_t cipherKind) const
{
    if (!m_pModule || !state.pHPCipher) return 1;
    const CApi& a = *m_pApi;
    gcry_cipher_hd_t h = static_cast<CHandle*>(state.pHPCipher.get())->hd;
    if (cipherKind == GCRY_CIPHER_AES || cipherKind == GCRY_CIPHER_AES256) {
        BYTE block[16];
        std::memcpy(block, sample, 16);
        a.cipher_encrypt(h, block, 16, nullptr, 0);
        std::memcpy(mask, block, 5);
    } else if (cipherKind == GCRY_CIPHER_CHACHA20) {
        std::memset(mask, 0, 5);
        if (a.cipher_setiv(h, sample, 16) == 0) a.cipher_encrypt(h, mask, 5, nullptr, 0);
    }
    return 1;
}

BOOL CGcryptSSLCipher::UpdateTrafficSecret(int32_t hash, BYTE* secret, size_t /*secretLen*/) const
{
    const size_t hl = HashLength(hash);
    if (hl == 0 || hl > kMaxHashLen) return 0;
    BYTE next[kMaxHashLen];
    const bool ok = HKDFExpandLabel(hash, secret, hl, "tls13 ", "traffic upd", next, hl);
    if (ok) std::memcpy(secret, next, hl);
    SecureWipe(next, sizeof next);
    return ok;
}

namespace {
CGcryptSSLCipher* InitOnce(CGcryptSSLCipher& cipher, CZuOnceFlag& once, bool& ok)
{
    CZuOnceGuard guard(once);
    if (!guard.IsDone()) ok = cipher.Init();
    return ok ? &cipher : nullptr;
}
} // namespace

CGcryptSSLCipher* ZuGetTLSRecordCipher()
{
    static CGcryptSSLCipher cipher;
    static CZuOnceFlag once;
    static bool ok = false;
    return InitOnce(cipher, once, ok);
}

CGcryptSSLCipher* ZuGetQUICRecordCipher()
{
    static CGcryptSSLCipher cipher;
    static CZuOnceFlag once;
    static bool ok = false;
    return InitOnce(cipher, once, ok);
}

bool ZuInstallRecordCiphers()
{
    CGcryptSSLCipher* tls = ZuGetTLSRecordCipher();
    CGcryptSSLCipher* quic = ZuGetQUICRecordCipher();
    if (tls == nullptr || quic == nullptr) return false;
    ZuSetSSLCiphers(tls, quic);
    return true;
}

int32_t MeasureCryptoHandshakeMsg(const CZuPCO::CTransformer*, const CZuBitString& bits, int32_t& bitPos)
{
    const int64_t total = bits.GetLengthInBits();
    if (bitPos < 0 || total - bitPos < 32) return 0;
    const uint32_t type = static_cast<uint32_t>(bits.GetBits(bitPos, 8, 0));
    const uint32_t length = static_cast<uint32_t>(bits.GetBits(bitPos + 8, 24, 0));
    if (type > 24) {
        // Not a TLS handshake: the rest of the stream is skipped, so that it never stalls.
        bitPos = static_cast<int32_t>(total);
        return 1;
    }
    if (total - bitPos < 32 + 8 * static_cast<int64_t>(length)) return 0;
    bitPos += 32 + 8 * static_cast<int32_t>(length);
    return 2;
}
