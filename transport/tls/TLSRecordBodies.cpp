#include "transport/tls/TLSRecordBodies.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/tls/RecordLists.h"
#include "foundation/trace/Trace.h"
#include "stack/model/RegistryGeneration.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "transport/net/ValueAccess.h"
#include "transport/tls/TLSConnections.h"
#include "transport/tls/TLSValueNumbers.h"

#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

using fieldtypes::CTLSConnView;
using fieldtypes::FindSubVal;
using fieldtypes::MbrCreationFlags;
using fieldtypes::SecureWipe;
using tlsvalues::IntOr;

namespace {

constexpr size_t kTagLen = 16;

// The HelloRetryRequest random of RFC 8446.
const BYTE kHelloRetryRandom[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                    0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                    0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

struct CWipedBytes
{
    std::vector<BYTE> v;
    ~CWipedBytes() { SecureWipe(v.data(), v.size()); }
};

std::vector<BYTE> Octets(const CZuDV* v)
{
    const auto* s = dynamic_cast<const CZuBitString*>(v);
    return s ? std::vector<BYTE>(s->GetData(), s->GetData() + s->GetLengthInBytes()) : std::vector<BYTE>();
}

void AppendBE(std::vector<BYTE>& out, uint64_t v, int octets)
{
    for (int i = octets - 1; i >= 0; --i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The PCO at which the type is registered in the current registry, and a look-up of its other
// registered types by name. Every record and handshake message asks for the same few: the answers
// are this thread's, kept for one registry and registry generation, by type and by the address of
// the name (the names are this file's literals).
struct CPCOTypes
{
    const CZuPCO* pco = nullptr;
    explicit CPCOTypes(const CZuDTD* type)
    {
        CKnown& k = Known();
        const auto it = k.pcoOf.find(type);
        if (it != k.pcoOf.end()) {
            pco = it->second;
            return;
        }
        CZuDataTypeRegistry::CPCOAndRegTypeInd where;
        if (k.registry != nullptr && k.registry->LookupType(type, where)) pco = where.pPCO;
        k.pcoOf.emplace(type, pco);
    }
    const CZuDTD* operator()(const char* name) const
    {
        if (pco == nullptr) return nullptr;
        CKnown& k = Known();
        const auto key = std::make_pair(static_cast<const void*>(pco), static_cast<const void*>(name));
        const auto it = k.types.find(key);
        if (it != k.types.end()) return it->second;
        const CZuPCO::CRegisteredType* rt = pco->FindRegisteredType(name);
        const CZuDTD* t = rt ? rt->GetType() : nullptr;
        k.types.emplace(key, t);
        return t;
    }

private:
    struct CPairHash
    {
        size_t operator()(const std::pair<const void*, const void*>& p) const
        {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    struct CKnown
    {
        const CZuDataTypeRegistry* registry = nullptr;
        uint64_t generation = 0;
        std::unordered_map<const void*, const CZuPCO*> pcoOf;
        std::unordered_map<std::pair<const void*, const void*>, const CZuDTD*, CPairHash> types;
    };
    static CKnown& Known()
    {
        thread_local CKnown t_known;
        CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
        const uint64_t generation = ZuGetRegistryGeneration();
        if (t_known.registry != registry || t_known.generation != generation) {
            t_known.pcoOf.clear();
            t_known.types.clear();
            t_known.registry = registry;
            t_known.generation = generation;
        }
        return t_known;
    }
};

// The "Random" member of a hello as 32 octets: "GMT Unix Time" (4 octets), "Random Bytes".
std::vector<BYTE> HelloRandom(const CZuDV* msg)
{
    const CZuDV* random = ZuMbr(msg, "Random");
    std::vector<BYTE> r;
    if (random == nullptr) return r;
    const CZuDV* time = ZuMbr(random, "GMT Unix Time");
    if (time) AppendBE(r, static_cast<uint64_t>(IntOr(time)), 4);
    const std::vector<BYTE> bytes = Octets(ZuMbr(random, "Random Bytes"));
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
}

void MakePresent(CZuDVStructured* v, const char* name)
{
    const int32_t idx = v->FindMbrIdx(name);
    if (idx >= 0 && v->GetSubVal(idx) == nullptr) v->GetOrCreateSubVal(idx, MbrCreationFlags(v));
}

void MakeAbsent(CZuDVStructured* v, const char* name)
{
    const int32_t idx = v->FindMbrIdx(name);
    if (idx >= 0 && v->GetSubVal(idx) != nullptr) v->DeleteSubVal(idx);
}

bool SameOctets(const CZuDV* v, const std::vector<BYTE>& b)
{
    return v != nullptr && Octets(v) == b;
}

bool IsRSAKey(const CZuDV* k)
{
    const CZuDV* rsa = ZuMbr(k, "RSA");
    return rsa != nullptr && IntOr(rsa) != 0;
}

const char* KeyMember(bool rsa)
{
    return rsa ? "Encrypted Premaster Key" : "Client Random";
}

uint64_t KeyHash(bool rsa, const BYTE* p, size_t n)
{
    uint64_t h = rsa ? 0x84222325CBF29CE4ull : 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h ^ (h >> 29);
}

// The key records of a "Keys" list by the octets a record is looked up by: the client random of
// a CLIENT_RANDOM or TLS 1.3 line, the encrypted premaster prefix of an RSA line. Kept by the
// list value (fieldtypes/tls/RecordLists.h).
class CKeyIndex final : public fieldtypes::CRecordIndex
{
protected:
    bool KeyOf(const CZuDV* k, uint64_t& key) const override
    {
        const bool rsa = IsRSAKey(k);
        const auto* o = dynamic_cast<const CZuBitString*>(ZuMbr(k, KeyMember(rsa)));
        if (o == nullptr) return false;
        key = KeyHash(rsa, o->GetData(), o->GetLengthInBytes());
        return true;
    }
};

// The positions of the key records of the kind (RSA lines or the others) whose octets are b, in
// the list's order: by the list's index, or record by record in a list that keeps none.
std::vector<int32_t> KeysMatching(CZuDVArray* keys, bool rsa, const std::vector<BYTE>& b)
{
    std::vector<int32_t> out;
    if (keys == nullptr || b.empty()) return out;
    const auto matches = [keys, rsa, &b](int32_t i) {
        const CZuDV* k = keys->GetElement(i);
        return IsRSAKey(k) == rsa && SameOctets(ZuMbr(k, KeyMember(rsa)), b);
    };
    fieldtypes::CIndexedRecordList* indexed = fieldtypes::IndexedRecordList(keys);
    if (indexed == nullptr) {
        for (int32_t i = 0; i < keys->GetSize(); ++i)
            if (matches(i)) out.push_back(i);
        return out;
    }
    CKeyIndex& index = indexed->Index<CKeyIndex>();
    for (int attempt = 0; attempt < 2; ++attempt) {
        index.Sync(keys);
        out.clear();
        bool stale = false;
        for (int32_t p = index.First(KeyHash(rsa, b.data(), b.size())); p >= 0 && !stale; p = index.Next(p)) {
            stale = !index.Holds(keys, p);
            if (!stale && matches(p)) out.push_back(p);
        }
        // Records removed where the list could not tell: taken in anew.
        if (!stale) break;
        index.ElementsReplacedFrom(0);
    }
    // The chain runs from the highest position down.
    std::reverse(out.begin(), out.end());
    return out;
}

// The master secret of the CLIENT_RANDOM line for the connection's client random, when the key
// log has one (TLS 1.3 lines have an empty "Master Key": none).
void TakeLoggedMasterKey(CZuDV* ctx, CTLSConnView& c)
{
    const std::vector<BYTE> cr = Octets(FindSubVal(c.Get(), "Client Random"));
    auto* keys = ZuAsArrayDV(FindSubVal(ZuAsStructuredDV(ctx), "Keys"));
    for (const int32_t i : KeysMatching(keys, false, cr)) {
        CWipedBytes mk;
        mk.v = Octets(ZuMbr(keys->GetElement(i), "Master Key"));
        if (mk.v.empty()) continue;
        c.SetOctets("Master Key", mk.v.data(), mk.v.size());
        return;
    }
}

const char* const kTLS13Secrets[] = {"Client Handshake Secret", "Client Traffic Secret", "Server Handshake Secret",
                                     "Server Traffic Secret", "Client Early Traffic Secret"};

} // namespace

// ---------------------------------------------------------------------------------------------
// Handshake decoding

void CTLSRecordBodies::DecodeHandshake(const CTLSHandshakePDU& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                                       DWORD flags) const
{
    const CPCOTypes typeOf(&dtd);
    if (typeOf.pco == nullptr) {
        ZuTrace("WARNING: CTLSHandshakePDU::DecodeValSpecific(), !tlsHsPCO");
        return;
    }
    auto* msg = static_cast<CZuDVStructured*>(val);
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    if (ctx == nullptr) perPCO = 0;
    CZuPDUNode* node = GetCurrentPDUNode();
    const CZuDTD* self = &dtd;

    // Members that depend on the version (only these three types have any: the others, also the
    // decoding that tells the type of a message, need no connection here).
    const bool ticket = self == typeOf("New Session Ticket"), certificate = self == typeOf("Certificate"),
               request = self == typeOf("Certificate Request");
    if (ctx != nullptr && (ticket || certificate || request)) {
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, perPCO, node, FALSE, FALSE, &out);
        if (conn != nullptr) {
            const bool tls13 = IsTLS13(conn);
            if (tls13 && ticket) {
                for (const char* m : {"Session Ticket Age Add", "Session Ticket Nonce", "Extensions"})
                    MakePresent(msg, m);
            } else if (tls13 && certificate) {
                MakePresent(msg, "certificate_request_context");
            } else if (request && IntOr(FindSubVal(conn, "Version")) == 771) {
                MakePresent(msg, "supported_signature_algorithms");
            }
        }
    }

    dtd.BaseDecode(val, in, pos, flags);

    if (!HasSrcAndDst(node)) {
        ZuTrace("CTLSHandshakePDU::DecodeValSpecific(), !GetSrcAndDst()");
        return;
    }
    if (ctx == nullptr || perPCO) return;
    CZuDV* conns = FindSubVal(ZuAsStructuredDV(ctx), "Connections");
    CZuChangeGuard guard(conns ? conns : ctx, TRUE);

    if (self == typeOf("Client Hello")) {
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, FALSE, node, TRUE, TRUE, &out);
        if (conn == nullptr) return;
        CTLSConnView c(conn, TRUE);
        const std::vector<BYTE> random = HelloRandom(msg);
        c.SetOctets("Client Random", random.data(), random.size());
        auto* keys = ZuAsArrayDV(FindSubVal(ZuAsStructuredDV(ctx), "Keys"));
        for (const int32_t i : KeysMatching(keys, false, random)) {
            const CZuDV* k = keys->GetElement(i);
            for (const char* s : kTLS13Secrets) {
                const std::vector<BYTE> secret = Octets(ZuMbr(k, s));
                if (ZuMbr(k, s)) c.SetOctets(s, secret.data(), secret.size());
            }
        }
        if (IsTLS13(conn) && c.Int("Change Cipher Spec received", 0)) {
            c.SetInt("Client Write Sequence Number", -1);
            c.SetInt("Client Treat App Data As Handshake", 1);
        }
        return;
    }
    if (self == typeOf("Server Hello")) {
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, FALSE, node, TRUE, FALSE, &out);
        if (conn == nullptr) return;
        CTLSConnView c(conn, FALSE);
        const std::vector<BYTE> random = HelloRandom(msg);
        const CZuDV* ext = ZuMbr(msg, "Extensions");
        const CZuDV* sv = ext ? ZuMbr(ZuMbr(ext, "supported_versions"), "ProtocolVersion") : nullptr;
        if (sv != nullptr) {
            const int64_t v = IntOr(sv);
            if (v == 772 || (v >= 32526 && v <= 32540)) c.SetInt("Version", v);
        } else if (const CZuDV* server = ZuMbr(msg, "Server Version"); server && IntOr(server) == 771) {
            c.SetInt("Version", 771);
        }
        const bool hrr = random.size() == 32 && std::memcmp(random.data(), kHelloRetryRandom, 32) == 0;
        if (IsTLS13(conn) && hrr) return;
        c.SetOctets("Server Random", random.data(), random.size());
        if (const CZuDV* cs = ZuMbr(msg, "Cipher Suite")) c.SetInt("Cipher Suite", IntOr(cs));
        if (const CZuDV* cm = ZuMbr(msg, "Compression Method")) c.SetInt("Compression Method", IntOr(cm));
        // The server confirms encrypt-then-MAC for the block-cipher records that this hello's keys
        // protect.
        if (ZuHasMbrDecl(conn, "Encrypt Then MAC")) {
            if (ext != nullptr && ZuMbr(ext, "encrypt_then_mac") != nullptr)
                c.SetInt("Encrypt Then MAC", 1);
            else if (c.Has("Encrypt Then MAC"))
                c.SetInt("Encrypt Then MAC", 0);
        }
        if (IsTLS13(conn) && c.Int("Change Cipher Spec received", 0)) {
            c.SetInt("Server Write Sequence Number", -1);
            c.SetInt("Server Treat App Data As Handshake", 1);
        }
        // TLS 1.0 to 1.2: a resumed session (by session ID or ticket) has no key exchange; its
        // records are protected with the master secret that the key log gives for the client
        // random. A full handshake finds the same secret there (the key exchange may still give
        // it later, from an RSA line). A renegotiation (a hello under the current keys) keeps the
        // current secret until its key exchange: the records up to it still use it.
        if (!IsTLS13(conn) && !c.Has("Client Write Sequence Number") && !c.Has("Server Write Sequence Number"))
            TakeLoggedMasterKey(ctx, c);
        return;
    }
    if (self == typeOf("Client Key Exchange")) {
        // Only inside a "Handshake" record of the record PCO.
        CZuPDUNode* recNode = node;
        const CZuDV* rec = recNode ? recNode->GetValue() : nullptr;
        const CPCOTypes recTypes(rec ? rec->GetDTD() : nullptr);
        if (rec == nullptr || rec->GetDTD() != recTypes("Handshake")) return;
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, FALSE, node, FALSE, FALSE, &out);
        if (conn == nullptr) return;
        CTLSConnView c(conn, out);
        const std::vector<BYTE> ek = Octets(ZuMbr(msg, "Exchange Keys"));
        if (ek.size() >= 2) {
            const size_t len = static_cast<size_t>(ek[0]) << 8 | ek[1];
            if (len == ek.size() - 2 && len > 17) c.SetOctets("Encrypted Premaster Key", ek.data() + 2, 8);
        }
        const std::vector<BYTE> cr = Octets(FindSubVal(conn, "Client Random"));
        const std::vector<BYTE> sr = Octets(FindSubVal(conn, "Server Random"));
        const std::vector<BYTE> epk = Octets(FindSubVal(conn, "Encrypted Premaster Key"));
        auto* keys = ZuAsArrayDV(FindSubVal(ZuAsStructuredDV(ctx), "Keys"));
        // A master secret of the key log goes before a premaster secret of an RSA line: the master
        // secret derived from the premaster one with the randoms is wrong when the connection uses
        // the extended master secret, and key logs give both lines for RSA key exchange.
        std::vector<int32_t> logged = KeysMatching(keys, false, cr);
        const std::vector<int32_t> bySr = KeysMatching(keys, false, sr);
        logged.insert(logged.end(), bySr.begin(), bySr.end());
        std::sort(logged.begin(), logged.end());
        logged.erase(std::unique(logged.begin(), logged.end()), logged.end());
        for (const int32_t i : logged) {
            // A record of a TLS 1.3 line has an empty "Master Key": it is none, and the search goes on.
            CWipedBytes mk;
            mk.v = Octets(ZuMbr(keys->GetElement(i), "Master Key"));
            if (mk.v.empty()) continue;
            c.SetOctets("Master Key", mk.v.data(), mk.v.size());
            return;
        }
        for (const int32_t i : KeysMatching(keys, true, epk)) {
            const CZuDV* k = keys->GetElement(i);
            if (!ZuMbr(k, "Premaster Key")) continue;
            // An RSA entry gives the premaster secret: the connection's master secret is derived
            // from it with the randoms (the PRF of the record's version and suite).
            CWipedBytes pm, master;
            pm.v = Octets(ZuMbr(k, "Premaster Key"));
            master.v.resize(48);
            CGcryptSSLCipher* ciph = GetTLSSSLCipher();
            const int64_t recVersion = IntOr(ZuMbr(rec, "Version"));
            const CTLSSuiteRow* suite = CGcryptSSLCipher::FindSuite(static_cast<uint32_t>(c.Int("Cipher Suite", 0)));
            bool ok = ciph != nullptr && !pm.v.empty() && cr.size() == 32 && sr.size() == 32;
            if (ok && recVersion <= 0x0302) {
                ok = ciph->TLS10PRF(pm.v.data(), pm.v.size(), "master secret", cr.data(), 32, sr.data(), 32,
                                    master.v.data(), 48);
            } else if (ok) {
                std::vector<BYTE> seed = {'m', 'a', 's', 't', 'e', 'r', ' ', 's', 'e', 'c', 'r', 'e', 't'};
                seed.insert(seed.end(), cr.begin(), cr.end());
                seed.insert(seed.end(), sr.begin(), sr.end());
                const int32_t hash = suite && suite->nDigest == ZU_TLS_DIGEST_SHA384 ? 9 : 8;
                ok = ciph->PHash(pm.v.data(), pm.v.size(), seed.data(), seed.size(), hash, master.v.data(), 48);
            }
            if (ok) {
                c.SetOctets("Master Key", master.v.data(), master.v.size());
                return;
            }
            break;
        }
        ZuTrace("WARNING: CTLSHandshakePDU::DecodeValSpecific(), key not found");
        return;
    }
    if (self == typeOf("Finished")) {
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, FALSE, node, FALSE, FALSE, &out);
        if (conn == nullptr || !IsTLS13(conn)) return;
        CTLSConnView c(conn, out);
        c.SetInt(c.Seq(), -1);
        c.SetInt(out ? "Client Treat App Data As Handshake" : "Server Treat App Data As Handshake", 0);
        return;
    }
    if (self == typeOf("Key Update")) {
        BOOL out = 0;
        CZuDVStruct* conn = TLS_LookUpConnection(ctx, FALSE, node, FALSE, FALSE, &out);
        if (conn == nullptr || !IsTLS13(conn)) return;
        // Whatever "request_update" asks of the peer, the sender protects everything after its
        // Key Update with the next generation of its traffic secret (RFC 8446, 4.6.3); the peer
        // answers a request with a Key Update of its own.
        CTLSConnView c(conn, out);
        if (!c.Has("Cipher Suite")) {
            ZuTrace("WARNING: CTLSHandshakePDU::DecodeValSpecific(), unspecified cipher suite");
            return;
        }
        const CTLSSuiteRow* suite = CGcryptSSLCipher::FindSuite(static_cast<uint32_t>(c.Int("Cipher Suite", 0)));
        if (suite == nullptr) {
            ZuTrace("WARNING: CTLSHandshakePDU::DecodeValSpecific(), unsupported cipher suite %x",
                    static_cast<unsigned>(c.Int("Cipher Suite", 0)));
            return;
        }
        CGcryptSSLCipher* ciph = GetTLSSSLCipher();
        if (ciph == nullptr) {
            ZuTrace("WARNING: CTLSHandshakePDU::DecodeValSpecific(), !GetSSLCipher()");
            return;
        }
        const char* name = out ? "Client Traffic Secret" : "Server Traffic Secret";
        const CZuBitString* s = c.Octets(name);
        const int32_t hash = CGcryptSSLCipher::DigestToHashAlgo(suite->nDigest);
        const size_t len = s ? s->GetLengthInBytes() : 0;
        // The secret must be as long as the suite's hash.
        if (len == 0 || len != ciph->HashLength(hash)) {
            ZuTrace("WARNING: invalid secr len %d", static_cast<int>(len));
            return;
        }
        CWipedBytes secret;
        secret.v.assign(s->GetData(), s->GetData() + len);
        if (!ciph->UpdateTrafficSecret(hash, secret.v.data(), len)) return;
        c.SetOctets(name, secret.v.data(), len);
        c.SetInt(c.Seq(), -1);
    }
}

std::unique_ptr<CZuDV> CTLSRecordBodies::CreateHandshakeDV(const CTLSHandshakePDU& dtd, DWORD creationFlags,
                                                           CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = dtd.BaseCreateDV(creationFlags, parent, idx);
    if (dtd.m_nTrailingOpts) return v;
    auto* sv = static_cast<CZuDVStructured*>(v.get());
    for (int32_t i = 0; i < dtd.GetMbrCount(); ++i)
        if (dtd.GetMbr(i).nKind == ZU_MBR_OPTIONAL && sv->GetSubVal(i)) sv->DeleteSubVal(i);
    return v;
}

void CTLSRecordBodies::DecodeCertificateEntry(const CTLSCertificateEntry& dtd, CZuDV* val, const CZuBitString& in,
                                              int32_t& pos, DWORD flags) const
{
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    BOOL out = 0;
    CZuDVStruct* conn = ctx ? TLS_LookUpConnection(ctx, perPCO, GetCurrentPDUNode(), FALSE, FALSE, &out) : nullptr;
    auto* sv = static_cast<CZuDVStructured*>(val);
    if (conn && IsTLS13(conn))
        MakePresent(sv, "Extensions");
    else
        MakeAbsent(sv, "Extensions");
    dtd.BaseDecode(val, in, pos, flags);
}

std::unique_ptr<CZuDV> CTLSRecordBodies::CreateCertificateEntryDV(const CTLSCertificateEntry& dtd, DWORD creationFlags,
                                                                  CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = dtd.BaseCreateDV(creationFlags, parent, idx);
    MakeAbsent(static_cast<CZuDVStructured*>(v.get()), "Extensions");
    return v;
}

// ---------------------------------------------------------------------------------------------
// Record encoding

std::unique_ptr<CZuDV> CTLSRecordBodies::CreateRecordDV(const CTLSPDU& dtd, DWORD creationFlags, CZuDV* parent,
                                                        int32_t idx) const
{
    std::unique_ptr<CZuDV> v = dtd.BaseCreateDV(creationFlags, parent, idx);
    if (creationFlags & ZU_DV_RANDOM) {
        auto* sv = static_cast<CZuDVStructured*>(v.get());
        for (const char* m : {"Cipher parameters", "Content type (encapsulated)", "Data (clear)"})
            MakeAbsent(sv, m);
    }
    return v;
}

void CTLSRecordBodies::EncodeRecord(const CTLSPDU& dtd, const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    // Encoding writes the protected form into the value itself.
    auto* rec = static_cast<CZuDVStructured*>(const_cast<CZuDV*>(val));
    const CPCOTypes typeOf(&dtd);
    bool isHandshake = false, isAppData = false;
    if (typeOf.pco == nullptr)
        ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), !tlsPCO");
    else {
        isHandshake = &dtd == typeOf("Handshake");
        isAppData = &dtd == typeOf("Application Data");
    }
    const bool inner13 = isAppData && dtd.FindMbrIdx("Content type (encapsulated)") >= 0;
    if ((isHandshake || isAppData) && Protect(dtd, rec, isHandshake, inner13)) {
        dtd.BaseEncode(val, out, flags);
        return;
    }
    // Unprotected.
    const CZuDV* clear = FindSubVal(rec, "Data (clear)");
    const CZuDV* ciphered = FindSubVal(rec, "Data (ciphered)");
    if (isHandshake && clear != nullptr) {
        const int32_t i = rec->FindMbrIdx("Data (ciphered)");
        if (i >= 0) rec->GetOrCreateSubVal(i, MbrCreationFlags(rec))->CopyFrom(clear, ZU_COPY_EXACT);
    } else if ((rec->GetFlags() & ZU_DV_RANDOM) && ciphered && !Octets(ciphered).empty()) {
        const int32_t i = rec->FindMbrIdx("Data (clear)");
        if (i >= 0) rec->GetOrCreateSubVal(i, MbrCreationFlags(rec))->CopyFrom(ciphered, ZU_COPY_EXACT);
    }
    dtd.BaseEncode(val, out, flags);
}

bool CTLSRecordBodies::Protect(const CTLSPDU& dtd, CZuDVStructured* rec, bool isHandshake, bool inner13) const
{
    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    if (ctx == nullptr) return false;
    const CZuDV* clearV = FindSubVal(rec, "Data (clear)");
    const CZuDV* alertV = inner13 ? FindSubVal(rec, "Alert") : nullptr;
    if (clearV == nullptr && alertV == nullptr) return false;
    BOOL byClient = 0;
    CZuDVStruct* conn = TLS_LookUpConnection(ctx, perPCO, GetCurrentPDUNode(), TRUE, TRUE, &byClient);
    if (conn == nullptr) return false;
    CTLSConnView c(conn, byClient);
    if (!c.Has(c.Seq())) return false;
    CGcryptSSLCipher* ciph = GetTLSSSLCipher();
    if (ciph == nullptr) {
        ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), !GetSSLCipher()");
        return false;
    }
    const bool tls13 = IsTLS13(conn);
    CWipedBytes secret;
    CTLSKeyMaterial keys;
    if (tls13) {
        const CZuBitString* s = c.Octets(c.RecordSecretName(isHandshake));
        const size_t len = s ? s->GetLengthInBytes() : 0;
        if (len != 32 && len != 48 && len != 64) {
            ZuTrace("WARNING: invalid secr len %d", static_cast<int>(len));
            return false;
        }
        secret.v.assign(s->GetData(), s->GetData() + len);
    } else {
        c.CopyKeyMaterial(keys);
    }
    if (!c.Has("Cipher Suite")) {
        ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), unspecified cipher suite");
        return false;
    }
    const CTLSSuiteRow* suite = CGcryptSSLCipher::FindSuite(static_cast<uint32_t>(c.Int("Cipher Suite", 0)));
    if (suite == nullptr) {
        ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), unsupported cipher suite %x",
                static_cast<unsigned>(c.Int("Cipher Suite", 0)));
        return false;
    }
    keys.pSuite = suite;

    // Plaintext.
    CWipedBytes plain;
    if (clearV != nullptr)
        plain.v = Octets(clearV);
    else {
        CZuBitString enc;
        alertV->EncodeSpecific(enc, 0);
        plain.v.assign(enc.GetData(), enc.GetData() + enc.GetLengthInBytes());
    }
    const CZuDV* encapsulated = inner13 ? FindSubVal(rec, "Content type (encapsulated)") : nullptr;

    // Compression, with the direction's history replayed into the compressor.
    CZuDVArray* hist = c.History(FALSE);
    bool compressed = false;
    CWipedBytes decompressed;
    if (c.Has("Compression Method") && c.Int("Compression Method", 0) != 0) {
        const int64_t method = c.Int("Compression Method", 0);
        if (method != 1) {
            ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), unknown compression method=%d", static_cast<int>(method));
            return false;
        }
        z_stream strm;
        if (!ZlibCompress_Begin(strm, FALSE, nullptr, nullptr, 0, 0, 0)) return false;
        bool ok = true;
        for (int32_t i = 0; hist && ok && i < hist->GetSize(); ++i) {
            const CZuBitString* d = CTLSConnView::ElementOctets(hist->GetElement(i), "Decompressed");
            if (d == nullptr) continue;
            CZuOctetString again;
            ok = ZlibCompress_Block(strm, *d, again, FALSE) != 0;
            const CZuBitString* was = CTLSConnView::ElementOctets(hist->GetElement(i), "Compressed");
            if (ok && !(was ? again.IsEqual(*was) : again.GetLengthInBits() == 0))
                ZuTrace("WARNING: CTLSPDU::EncodeValSpecific(), ZlibCompress_Block() diff hist");
        }
        CZuOctetString packed;
        if (ok)
            ok = ZlibCompress_Block(strm, CZuOctetString(plain.v.data(), static_cast<int>(plain.v.size())), packed,
                                    FALSE) != 0;
        ZlibCompress_End(strm, nullptr, FALSE);
        if (!ok) return false;
        decompressed.v = plain.v;
        plain.v.assign(packed.GetData(), packed.GetData() + packed.GetLengthInBytes());
        compressed = true;
    }
    if (tls13 && encapsulated) plain.v.push_back(static_cast<BYTE>(IntOr(encapsulated)));

    // The record's number: one after the last one written (or read) in this direction.
    const uint64_t seq = static_cast<uint64_t>(c.Int(c.Seq(), -1) + 1);
    const int64_t recType = IntOr(FindSubVal(rec, "Content Type"));
    const int64_t recVersion = IntOr(FindSubVal(rec, "Version"));

    std::vector<BYTE> protectedData, padded, explicitIV;
    const int32_t mode = suite->nMode;
    const bool aead = mode == 8 || mode == 9;
    if (tls13) {
        CTLS13CipherState st;
        st.nVersion = static_cast<int32_t>(c.Int("Version", 772));
        ciph->SetCipherSuite(st, *suite);
        st.SetSecret(secret.v.data(), secret.v.size());
        std::vector<BYTE> aad;
        if (st.nVersion == 772 || (st.nVersion >= 32537 && st.nVersion <= 32540)) {
            AppendBE(aad, static_cast<uint64_t>(recType), 1);
            AppendBE(aad, static_cast<uint64_t>(recVersion), 2);
            AppendBE(aad, plain.v.size() + kTagLen, 2);
        }
        if (!ciph->DeriveTrafficKeys(st, TRUE)) return false;
        protectedData = plain.v;
        BYTE tag[kTagLen];
        if (!ciph->EncryptAEAD(st, st.iv, seq, aad.data(), aad.size(), protectedData.data(), protectedData.size(),
                               tag)) {
            ZuTrace("WARNING: !ciph.EncryptTLSData()");
            return false;
        }
        protectedData.insert(protectedData.end(), tag, tag + kTagLen);
    } else {
        const int32_t versionIdx = static_cast<int32_t>(recVersion - 769);
        std::vector<BYTE> aad;
        if (mode == 8 || mode == 9 || mode == 3 || mode == 4) {
            AppendBE(aad, seq, 8);
            AppendBE(aad, static_cast<uint64_t>(recType), 1);
            AppendBE(aad, static_cast<uint64_t>(recVersion), 2);
            if (aead) AppendBE(aad, plain.v.size(), 2);
        }
        // The explicit IV or nonce: "Cipher parameters" when given; else the sequence number
        // for GCM and CCM (never repeated under one key) and fresh random octets for CBC.
        if (const CZuDV* cp = FindSubVal(rec, "Cipher parameters"))
            explicitIV = Octets(cp);
        else if (aead)
            AppendBE(explicitIV, seq, 8);
        else if (mode == 3 && versionIdx >= 1) {
            explicitIV.resize(static_cast<size_t>(suite->nBlockSize));
            if (getrandom(explicitIV.data(), explicitIV.size(), 0) != static_cast<ssize_t>(explicitIV.size()))
                return false;
        }
        // Stream ciphers and TLS 1.0 CBC continue from the direction's earlier records.
        CWipedBytes history;
        const bool chained = mode == 4 || (mode == 3 && versionIdx == 0);
        for (int32_t i = 0; chained && hist && i < hist->GetSize(); ++i)
            if (const CZuBitString* d = CTLSConnView::ElementOctets(hist->GetElement(i), "Decrypted"))
                history.v.insert(history.v.end(), d->GetData(), d->GetData() + d->GetLengthInBytes());
        std::vector<BYTE> enc;
        if (!ciph->EncryptTLSData(keys, byClient, versionIdx, plain.v.data(), plain.v.size(), aad.data(), aad.size(),
                                  explicitIV.data(), explicitIV.size(), history.v.data(), history.v.size(), enc,
                                  &padded)) {
            ZuTrace("WARNING: !ciph.EncryptTLSData()");
            return false;
        }
        protectedData = explicitIV;
        protectedData.insert(protectedData.end(), enc.begin(), enc.end());
        if (!chained) SecureWipe(padded.data(), padded.size()), padded.clear();
    }

    // The protected data, then the writer's state moves on.
    const int32_t ci = rec->FindMbrIdx("Data (ciphered)");
    if (ci < 0) return false;
    CZuDV* ciphered = rec->GetOrCreateSubVal(ci, MbrCreationFlags(rec));
    if (auto* s = ZuAsOctetStrDV(ciphered)) {
        s->SetSize(static_cast<int32_t>(protectedData.size()));
        if (!protectedData.empty()) std::memcpy(s->GetData(), protectedData.data(), protectedData.size());
    }
    CZuDV* guarded = c.Guarded();
    CZuChangeGuard guard(guarded, TRUE);
    c.SetInt(c.Seq(), static_cast<int64_t>(seq));
    if (!padded.empty() || compressed) {
        CZuDVArray* h = c.History(TRUE);
        if (h != nullptr) {
            CZuDV* e = CTLSConnView::AppendElement(h);
            if (!padded.empty()) {
                CTLSConnView::SetElementOctets(e, "Decrypted", padded.data(), padded.size());
                // The ciphertext alone (an encrypt-then-MAC record's MAC follows it).
                const size_t ivLen = explicitIV.size();
                CTLSConnView::SetElementOctets(e, "Encrypted", protectedData.data() + ivLen,
                                               std::min(padded.size(), protectedData.size() - ivLen));
            }
            if (compressed) {
                CTLSConnView::SetElementOctets(e, "Decompressed", decompressed.v.data(), decompressed.v.size());
                const size_t n = plain.v.size() - (tls13 && encapsulated ? 1 : 0);
                CTLSConnView::SetElementOctets(e, "Compressed", plain.v.data(), n);
            }
        }
    }
    SecureWipe(padded.data(), padded.size());
    (void)dtd;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The TLS octet string

CTLSConsistentOctetStr::CTLSConsistentOctetStr(BOOL takeRest) : m_bTakeRest(takeRest) {}

void CTLSConsistentOctetStr::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    auto* s = static_cast<CZuDVOctetStr*>(val);
    const UINT end = in.GetLengthInBits();
    const UINT left = pos >= 0 && static_cast<UINT>(pos) < end ? end - static_cast<UINT>(pos) : 0;
    if (flags & 0x2) {
        if (left < 32) throw CZuExceptionDV(val, ZuErr::genericEncoding, "no size");
        const uint64_t size = in.GetBits(static_cast<UINT>(pos), 32, 0);
        pos += 32;
        if (size > (left - 32) / 8) throw CZuExceptionDV(val, ZuErr::genericEncoding, "size beyond the data");
        s->SetSize(static_cast<int32_t>(size));
    } else if (m_bTakeRest) {
        s->SetSize(static_cast<int32_t>(left / 8));
        if (left < 8) return;
    }
    CZuDTDOctetStr::DecodeValSpecific(val, in, pos, flags);
}

std::unique_ptr<CZuDTD> CTLSConsistentOctetStr::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

CTLSConsistentOctetStr* CTLSConsistentOctetStr::GetShared()
{
    static CTLSConsistentOctetStr s_shared(FALSE);
    return &s_shared;
}

// ---------------------------------------------------------------------------------------------
// Length callbacks

namespace {
int32_t MeasureUnit(const CZuBitString& stream, int32_t& pos, UINT headerOctets, UINT lengthOctet, UINT lengthBits)
{
    const UINT end = stream.GetLengthInBits();
    if (pos < 0 || static_cast<UINT>(pos) > end) return 0;
    const uint64_t left = end - static_cast<UINT>(pos);
    if (left < 8u * headerOctets) return 0;
    const uint64_t len = stream.GetBits(static_cast<UINT>(pos) + 8 * lengthOctet, lengthBits, 0);
    if (left < 8u * (headerOctets + len)) return 0;
    pos += static_cast<int32_t>(8u * (headerOctets + len));
    return 2;
}
} // namespace

int32_t TLS_MeasureRecord(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    return MeasureUnit(stream, pos, 5, 3, 16);
}

int32_t TLS_MeasureHandshakeMsg(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos)
{
    return MeasureUnit(stream, pos, 4, 1, 24);
}

bool ZuInstallTLSHooks()
{
    static const CTLSRecordBodies s_bodies;
    ZuInstallTLSConnectionHook();
    ZuSetTLSCodecBodies(&s_bodies);
    return ZuInstallRecordCiphers();
}
