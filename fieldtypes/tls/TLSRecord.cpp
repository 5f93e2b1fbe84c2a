#include "fieldtypes/tls/TLSRecord.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/trace/Trace.h"
#include "stack/model/RegistryGeneration.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

using namespace fieldtypes;

namespace {

std::atomic<const CTLSCodecBodies*> g_bodies{nullptr};

constexpr size_t kTagLen = 16;

// The octets [first, first + count) of a bit string from an octet boundary.
std::vector<BYTE> OctetsAt(const CZuBitString& bits, UINT firstBit, UINT count)
{
    std::vector<BYTE> out(count);
    for (UINT i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(bits.GetBits(firstBit + 8 * i, 8, 0));
    return out;
}

// The few octets of a record's additional data or explicit IV (13 and one cipher block at most),
// kept in place; a longer run would go on in a vector. Like a vector's, the data of an empty run
// is null.
class CSmallOctets
{
public:
    void push_back(BYTE b)
    {
        if (m_heap.empty() && m_nSize < kInline) {
            m_inline[m_nSize++] = b;
            return;
        }
        if (m_heap.empty()) m_heap.assign(m_inline, m_inline + m_nSize);
        m_heap.push_back(b);
        ++m_nSize;
    }
    void append(const BYTE* p, size_t n)
    {
        if (m_heap.empty() && n <= kInline - m_nSize) {
            std::memcpy(m_inline + m_nSize, p, n);
            m_nSize += n;
            return;
        }
        for (size_t i = 0; i < n; ++i)
            push_back(p[i]);
    }
    const BYTE* data() const { return m_nSize == 0 ? nullptr : m_heap.empty() ? m_inline : m_heap.data(); }
    size_t size() const { return m_nSize; }

private:
    static constexpr size_t kInline = 32;
    BYTE m_inline[kInline];
    std::vector<BYTE> m_heap;
    size_t m_nSize = 0;
};

// Appends the octets [first, first + count) of a bit string from an octet boundary.
// Octets that lie whole in the string's data are copied from it at once; the others are read
// one by one (a read past the end raises as GetBits does).
void AppendOctetsAt(CSmallOctets& out, const CZuBitString& bits, UINT firstBit, UINT count)
{
    UINT length = 0;
    const BYTE* p = bits.GetBitOffset() % 8 == 0 && firstBit % 8 == 0 ? bits.GetDataAndLength(length) : nullptr;
    if (p != nullptr && uint64_t{firstBit} + 8ull * count <= length) {
        out.append(p + firstBit / 8, count);
        return;
    }
    for (UINT i = 0; i < count; ++i)
        out.push_back(static_cast<BYTE>(bits.GetBits(firstBit + 8 * i, 8, 0)));
}

void AppendBE(CSmallOctets& out, uint64_t v, int octets)
{
    BYTE be[8];
    for (int i = 0; i < octets; ++i)
        be[i] = static_cast<BYTE>(v >> (8 * (octets - 1 - i)));
    out.append(be, static_cast<size_t>(octets));
}

// Clears the encoding positions of a value and all its sub-values.
void ClearEncPositions(CZuDV* v)
{
    v->SetEncPos(CZuDV::EncPos());
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* s = v->GetSubValAt(i)) ClearEncPositions(s);
}

// A handshake record whose fragment is one whole client hello in clear: message type 1, a length
// that fills the fragment, and a legacy version 0x0300 to 0x0304. Protected octets pass all three
// only by a chance of about one in 2^45.
bool IsClearClientHello(const CZuDVStructured* rec)
{
    const auto* data = ZuAsOctetStrDV(FindSubVal(rec, "Data (ciphered)"));
    if (data == nullptr || data->GetLengthInBytes() < 6) return false;
    const BYTE* d = data->GetData();
    const size_t length = size_t(d[1]) << 16 | size_t(d[2]) << 8 | d[3];
    return d[0] == 1 && length + 4 == data->GetLengthInBytes() && d[4] == 3 && d[5] <= 4;
}

// Where the last Change Cipher Spec record decoded on this thread ended, and the lower PDU that
// carried it. A handshake record that begins right there, in the same lower PDU, follows a Change
// Cipher Spec of its writer and is protected, whatever state the decoding keeps (a decoding
// without encoding context keeps none, a read-only context does not record the change). Only
// compared, never read through.
struct CChangeCipherSpecEnd
{
    const CZuPDUNode* pLower = nullptr;
    const BYTE* pEnd = nullptr;
};
thread_local CChangeCipherSpecEnd t_lastChangeCipherSpec;

// The address of an octet-aligned bit position of a bit string (null when not aligned).
const BYTE* OctetAddress(const CZuBitString& bits, int32_t bitPos)
{
    const BYTE* p = bits.GetData();
    return p != nullptr && bitPos >= 0 && bitPos % 8 == 0 ? p + bitPos / 8 : nullptr;
}

// Wipes a byte vector before it is freed.
struct CWipedBytes
{
    std::vector<BYTE> v;
    ~CWipedBytes() { SecureWipe(v.data(), v.size()); }
};

// The clear octets of the record being decrypted, in the thread's scratch room: the room keeps
// its capacity from record to record, and its octets are wiped as a CWipedBytes wipes its own
// when a record is done with them. A decryption that would begin while another holds the room
// takes a vector of its own.
struct CClearRoom
{
    CClearRoom() : shared(!t_bBusy), v(shared ? t_room : own) { t_bBusy = true; }
    ~CClearRoom()
    {
        SecureWipe(v.data(), v.size());
        v.clear();
        if (shared) t_bBusy = false;
    }
    CClearRoom(const CClearRoom&) = delete;
    CClearRoom& operator=(const CClearRoom&) = delete;

    const bool shared;
    std::vector<BYTE> own;
    std::vector<BYTE>& v;

    static inline thread_local std::vector<BYTE> t_room;
    static inline thread_local bool t_bBusy = false;
};

// The key material of the record being decrypted, in the thread's room: its strings keep their
// storage from record to record, and their octets are wiped as the key material's destructor
// wipes them when a record is done with them. The strings it copies from the connection are set
// or emptied for every record; the cipher sets the derived ones before it reads them. A decryption
// that would begin while another holds the room takes key material of its own.
class CKeyRoom
{
public:
    CKeyRoom() : m_bShared(!t_bBusy)
    {
        if (!m_bShared) m_own.emplace();
        t_bBusy = true;
    }
    ~CKeyRoom()
    {
        if (!m_bShared) return;
        CTLSKeyMaterial& k = t_keys;
        for (CZuOctetString* s :
             {&k.masterKey, &k.clientRandom, &k.serverRandom, &k.premasterKey, &k.encPremasterKey, &k.clientWriteIV,
              &k.serverWriteIV, &k.clientMACKey, &k.serverMACKey, &k.clientKey, &k.serverKey})
            SecureWipe(s->GetData(), s->GetLengthInBytes());
        k.pSuite = nullptr;
        k.bEncryptThenMAC = false;
        t_bBusy = false;
    }
    CKeyRoom(const CKeyRoom&) = delete;
    CKeyRoom& operator=(const CKeyRoom&) = delete;

    CTLSKeyMaterial& Keys() { return m_bShared ? t_keys : *m_own; }

private:
    const bool m_bShared;
    std::optional<CTLSKeyMaterial> m_own;

    static inline thread_local CTLSKeyMaterial t_keys;
    static inline thread_local bool t_bBusy = false;
};

} // namespace

void ZuSetTLSCodecBodies(const CTLSCodecBodies* bodies)
{
    g_bodies = bodies;
}

const CTLSCodecBodies* ZuGetTLSCodecBodies()
{
    return g_bodies.load();
}

namespace {

// The content types of the record types.
constexpr int32_t kChangeCipherSpec = 20, kAlert = 21, kHandshake = 22, kApplicationData = 23;

// The record types that a TLS layer registers for content types 20 to 23 (null where it has none),
// looked up by name once per layer and registry generation (this thread's few last layers): every
// record asks for them.
const CZuDTD* const* LayerRecordTypes(const CZuPCO* pco)
{
    static const char* const kNames[] = {"Change Cipher Spec", "Alert", "Handshake", "Application Data"};
    struct CKept
    {
        const CZuPCO* pco = nullptr;
        uint64_t generation = 0;
        const CZuDTD* types[std::size(kNames)] = {};
    };
    thread_local CKept t_kept[4];
    thread_local size_t t_next = 0;
    const uint64_t generation = ZuGetRegistryGeneration();
    for (const CKept& k : t_kept)
        if (k.pco == pco && k.generation == generation) return k.types;
    CKept& k = t_kept[t_next];
    t_next = (t_next + 1) % std::size(t_kept);
    for (size_t i = 0; i < std::size(kNames); ++i) {
        const CZuPCO::CRegisteredType* rt = pco->FindRegisteredType(kNames[i]);
        k.types[i] = rt ? rt->GetType() : nullptr;
    }
    k.pco = pco;
    k.generation = generation;
    return k.types;
}

} // namespace

CTLSPDU::CTLSPDU(BOOL /*mostDerived*/) {}

void CTLSPDU::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    if (const CTLSCodecBodies* b = g_bodies.load())
        b->EncodeRecord(*this, val, out, flags);
    else
        Base::EncodeValSpecific(val, out, flags);
}

std::unique_ptr<CZuDV> CTLSPDU::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    if (const CTLSCodecBodies* b = g_bodies.load()) return b->CreateRecordDV(*this, creationFlags, parent, idx);
    return Base::CreateDV(creationFlags, parent, idx);
}

void CTLSPDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    const int32_t recStart = pos;
    Base::DecodeValSpecific(val, in, pos, flags);
    auto* rec = static_cast<CZuDVStructured*>(val);

    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (reg == nullptr || !reg->LookupType(this, where) || where.pPCO == nullptr) {
        ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), !tlsPCO");
        return;
    }
    const CZuDTD* const* recordTypes = LayerRecordTypes(where.pPCO);
    auto typeOf = [recordTypes](int32_t contentType) { return recordTypes[contentType - 20]; };

    // Only the record type of the record's content type touches the connection: the decoding may
    // try the other record types of the layer on the same octets first, and such a trial must
    // neither count the record nor act on it (a Change Cipher Spec trial would turn protection on).
    const uint64_t contentType = pos - recStart >= 8 ? in.GetBits(static_cast<UINT>(recStart), 8, 0) : 0;
    if (contentType < 20 || contentType > 23 || this != typeOf(static_cast<int32_t>(contentType))) return;
    const BYTE* const recAddress = OctetAddress(in, recStart);
    const bool followsChangeCipherSpec = recAddress != nullptr && t_lastChangeCipherSpec.pEnd == recAddress &&
                                         t_lastChangeCipherSpec.pLower == GetCurrentPDUNode();
    if (contentType == 20) t_lastChangeCipherSpec = {GetCurrentPDUNode(), OctetAddress(in, pos)};

    int32_t perPCO = 0;
    CZuDV* ctx = GetCurrentEncoco(&perPCO);
    if (ctx == nullptr) perPCO = 0;
    BOOL byClient = 0;
    CZuDVStruct* conn = ctx ? TLS_GetConnection(ctx, perPCO, GetCurrentPDUNode(), FALSE, &byClient) : nullptr;
    CTLSConnView c(conn, byClient);
    bool tls13 = false;
    if (conn) {
        tls13 = IsTLS13Version(c.Int("Version", 0));
        if (!perPCO && c.Has(c.Seq())) {
            CZuChangeGuard guard(c.Guarded(), TRUE);
            c.SetInt(c.Seq(), c.Int(c.Seq(), 0) + 1);
        }
    }

    // Change Cipher Spec: the writer's next record is the first protected one. A connection whose
    // hellos were not seen (a capture that begins late) is made here, so that what follows is
    // known to be protected.
    if (this == typeOf(kChangeCipherSpec)) {
        if (ctx != nullptr && !perPCO && conn == nullptr) {
            conn = TLS_GetConnection(ctx, perPCO, GetCurrentPDUNode(), TRUE, &byClient);
            c = CTLSConnView(conn, byClient);
        }
        if (conn == nullptr || perPCO) return;
        CZuChangeGuard guard(c.Guarded(), TRUE);
        c.SetInt("Change Cipher Spec received", 1);
        if (!tls13)
            c.SetInt(c.Seq(), -1);
        else if (c.Has("Server Random")) {
            c.SetInt(c.Seq(), -1);
            c.SetInt(byClient ? "Client Treat App Data As Handshake" : "Server Treat App Data As Handshake", 1);
        }
        return;
    }
    const bool isHandshake = this == typeOf(kHandshake);
    const bool isAppData = this == typeOf(kApplicationData);
    if (this == typeOf(kAlert)) {
        // An alert that its writer sent protected (TLS 1.0 to 1.2, after its Change Cipher Spec):
        // the record body is decrypted as the direction's next record and the alert's members
        // are decoded from the clear fragment.
        if (conn == nullptr || tls13 || !c.Has(c.Seq())) return;
        if (FindMbrIdx("Data (ciphered)") >= 0 && FindMbrIdx("Data (clear)") >= 0) {
            // An alert type laid out as the protected records are: decrypted in place.
            DeleteMbr(rec, "Cipher parameters");
            CZuChangeGuard guard(c.Guarded(), TRUE);
            DecryptRecord(rec, in, recStart, flags, c, perPCO, false, false, false);
            return;
        }
        DecryptAlert(rec, in, recStart, pos, flags, c, perPCO, typeOf(kApplicationData));
        return;
    }
    if (!isHandshake && !isAppData) return;

    DeleteMbr(rec, "Cipher parameters");
    bool encapsulated = false;
    if (isAppData && FindMbrIdx("Content type (encapsulated)") >= 0) {
        DeleteMbr(rec, "Content type (encapsulated)");
        encapsulated = true;
    }

    // A client hello in clear where the client's records were protected opens a new handshake
    // between the same ends: the connection starts afresh (protected octets never read so).
    if (conn && isHandshake && byClient && !perPCO && c.Has(c.Seq()) && IsClearClientHello(rec)) {
        CZuChangeGuard guard(c.Guarded(), TRUE);
        c.Restart();
        tls13 = false;
    }
    if (conn && c.Has(c.Seq())) {
        CZuChangeGuard guard(c.Guarded(), TRUE);
        DecryptRecord(rec, in, recStart, flags, c, perPCO, tls13, isHandshake, encapsulated);
        return;
    }
    // Nothing decrypted: clear handshake records go up as they are; one that follows its writer's
    // Change Cipher Spec is protected, and without keys it stays so.
    if (isHandshake && followsChangeCipherSpec)
        throw CZuExceptionDV(rec, ZuErr::genericEncoding, "decryption failed, no key known for this connection");
    if (isHandshake) {
        CZuDV* ciphered = FindSubVal(rec, "Data (ciphered)");
        if (ciphered && ZuAsOctetStrDV(ciphered)->GetLengthInBytes() != 0) {
            const int32_t idx = rec->FindMbrIdx("Data (clear)");
            if (idx >= 0) rec->GetOrCreateSubVal(idx, MbrCreationFlags(rec))->CopyFrom(ciphered, ZU_COPY_EXACT);
        }
    }
}

void CTLSPDU::DeleteMbr(CZuDVStructured* rec, const char* name) const
{
    const int32_t idx = rec->FindMbrIdx(name);
    if (idx >= 0 && rec->GetSubVal(idx)) rec->DeleteSubVal(idx);
}

void CTLSPDU::DecryptRecord(CZuDVStructured* rec, const CZuBitString& in, int32_t recStart, DWORD flags,
                            CTLSConnView& c, int32_t perPCO, bool tls13, bool isHandshake, bool encapsulated) const
{
    const uint64_t seq = static_cast<uint64_t>(c.Int(c.Seq(), 0));
    DeleteMbr(rec, "Data (clear)");
    const bool byClient = c.ByClient();
    // A protected record without keys keeps its protected form and says so: the key log lacks
    // this connection (a resumed session's line, a capture decoded without its key log).
    const bool keys13 = c.Has("Client Handshake Secret") || c.Has("Client Traffic Secret") ||
                        c.Has("Server Handshake Secret") || c.Has("Server Traffic Secret");
    if (tls13 ? !keys13 : !c.Has("Master Key"))
        throw CZuExceptionDV(rec, ZuErr::genericEncoding, "decryption failed, no key known for this connection");
    CSSLCipher* ciph = GetSSLCipher();
    if (ciph == nullptr) {
        ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), !GetSSLCipher()");
        return;
    }

    CTLS13CipherState st13;
    CKeyRoom keyRoom;
    CTLSKeyMaterial& keys = keyRoom.Keys();
    if (tls13) {
        st13.nVersion = static_cast<int32_t>(c.Int("Version", 0x0304));
        if (const CZuBitString* secret = c.Octets(c.RecordSecretName(isHandshake))) {
            const UINT len = secret->GetLengthInBytes();
            if (len == 32 || len == 48 || len == 64)
                st13.SetSecret(secret->GetData(), len);
            else
                ZuTrace("WARNING: invalid secr len %d", static_cast<int>(len));
        }
    } else {
        c.CopyKeyMaterial(keys);
    }

    if (!c.Has("Cipher Suite")) {
        ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), unspecified cipher suite");
        return;
    }
    const WORD code = static_cast<WORD>(c.Int("Cipher Suite", 0));
    const CTLSCipherSuite* suite = ciph->FindCipherSuite(code);
    if (suite == nullptr) {
        ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), unsupported cipher suite %x", static_cast<unsigned>(code));
        return;
    }
    if (tls13)
        ciph->SetCipherSuite(st13, *suite);
    else
        keys.pSuite = suite;

    auto* ciphered = ZuAsOctetStrDV(FindSubVal(rec, "Data (ciphered)"));
    if (ciphered == nullptr) return;
    const int64_t recVersion = static_cast<int64_t>(in.GetBits(recStart + 8, 16, 0));
    CSmallOctets aad;
    bool prepared = true;
    bool versionOk = true;
    CSmallOctets explicitIV;
    if (tls13) {
        if (st13.nVersion == 0x0304 || (st13.nVersion >= 0x7F19 && st13.nVersion <= 0x7F1C))
            AppendOctetsAt(aad, in, recStart, 5);
        prepared = st13.nSecretLen != 0 && ciph->TLS13_Prepare_Chiphers(st13, TRUE);
    } else {
        // Only TLS 1.0 to 1.2 records reach the cipher (the version selects its key schedule).
        versionOk = recVersion >= 0x0301 && recVersion <= 0x0303;
        const bool aead = suite->nMode == ZU_GCRY_MODE_CCM || suite->nMode == ZU_GCRY_MODE_GCM;
        UINT ivLen = 0;
        if (suite->nMode == ZU_GCRY_MODE_CBC && (recVersion == 0x0302 || recVersion == 0x0303))
            ivLen = static_cast<UINT>(suite->nBlockSize);
        else if (aead)
            ivLen = 8;
        if (versionOk && ivLen != 0 && ciphered->GetLengthInBytes() >= ivLen) {
            AppendOctetsAt(explicitIV, *ciphered, 0, ivLen);
            const CZuDV::EncPos ep = ciphered->GetEncPos();
            // The octets after the IV, in the thread's scratch room until they are written back.
            thread_local std::vector<BYTE> rest;
            const BYTE* octets = ciphered->GetData();
            rest.assign(octets + ivLen, octets + ciphered->GetLengthInBytes());
            const int32_t idx = rec->FindMbrIdx("Cipher parameters");
            CZuDV* params = idx >= 0 ? rec->GetOrCreateSubVal(idx, MbrCreationFlags(rec)) : nullptr;
            if (auto* p = ZuAsOctetStrDV(params)) {
                p->SetSize(static_cast<int32_t>(ivLen));
                std::memcpy(p->GetData(), explicitIV.data(), ivLen);
            }
            ciphered->SetSize(static_cast<int32_t>(rest.size()));
            if (!rest.empty()) std::memcpy(ciphered->GetData(), rest.data(), rest.size());
            const int32_t first = ep.valuePos.first;
            if (first >= 0 && ep.valuePos.last >= first + static_cast<int32_t>(8 * ivLen) - 1) {
                if (params) params->SetEncPos(CZuDV::EncPos(first, first + static_cast<int32_t>(8 * ivLen) - 1));
                ciphered->SetEncPos(CZuDV::EncPos(first + static_cast<int32_t>(8 * ivLen), ep.valuePos.last));
            }
        }
        AppendBE(aad, seq, 8);
        AppendOctetsAt(aad, in, recStart, 3);
        if (aead) {
            const UINT n = ciphered->GetLengthInBytes();
            AppendBE(aad, n >= kTagLen ? n - kTagLen : 0, 2);
        }
    }

    // Cipher history of the direction: stream ciphers, and CBC in TLS 1.0, whose records chain
    // their IVs, carry the cipher state from one record to the next.
    const bool stream =
        !tls13 && (suite->nMode == ZU_GCRY_MODE_STREAM || (suite->nMode == ZU_GCRY_MODE_CBC && recVersion == 0x0301));
    CWipedBytes history;
    CZuDVArray* hist = nullptr;
    if (stream && (c.Has(c.Hist()) || !perPCO)) {
        hist = c.History(!perPCO);
        const int32_t n = hist ? hist->GetSize() : 0;
        const int32_t upto = perPCO ? n - 1 : n;
        for (int32_t i = 0; i < upto; ++i)
            if (const CZuBitString* e = CTLSConnView::ElementOctets(hist->GetElement(i), "Encrypted")) {
                const BYTE* p = e->GetData();
                history.v.insert(history.v.end(), p, p + e->GetLengthInBytes());
            }
    }

    // The ciphered octets as they stand (nothing changes them until the decryption is done).
    const std::span<const BYTE> data(ciphered->GetLengthInBytes() ? ciphered->GetData() : nullptr,
                                     ciphered->GetLengthInBytes());
    CClearRoom clear;
    CWipedBytes cipherCopy, clearCopy;
    size_t clearLen = 0, cipherCopyLen = 0, clearCopyLen = 0;
    BOOL ok = 0, tagFailed = 0, macFailed = 0;
    if (tls13) {
        if (data.size() < kTagLen) {
            ZuTrace("WARNING: encrypted.GetLengthInBytes() < sizeof(tls13tag)");
        } else if (prepared) {
            clear.v.assign(data.begin(), data.end() - kTagLen);
            clearLen = clear.v.size();
            ok = ciph->TLS13_Decrypt_Payload(st13, st13.iv, seq, aad.data(), aad.size(), clear.v.data(), clearLen,
                                             data.data() + clearLen, &tagFailed);
        }
    } else if (versionOk) {
        clear.v.resize(data.size() + 32);
        if (stream && !perPCO) {
            // The copies' capacities go in, the lengths copied come back.
            cipherCopy.v.resize(data.size());
            clearCopy.v.resize(data.size());
            cipherCopyLen = cipherCopy.v.size();
            clearCopyLen = clearCopy.v.size();
        }
        ok = ciph->DecryptTLSData(keys, byClient, static_cast<int32_t>(recVersion - 0x0301), data.data(), data.size(),
                                  aad.data(), aad.size(), explicitIV.data(), explicitIV.size(), history.v.data(),
                                  history.v.size(), clear.v.data(), &clearLen,
                                  cipherCopy.v.empty() ? nullptr : cipherCopy.v.data(), &cipherCopyLen,
                                  clearCopy.v.empty() ? nullptr : clearCopy.v.data(), &clearCopyLen, &macFailed);
    }
    // An AEAD tag that does not match leaves no trustworthy clear text: the record fails. A CBC or
    // stream record whose MAC is wrong keeps its clear text and carries the error (below).
    const bool aeadSuite = suite->nMode == ZU_GCRY_MODE_CCM || suite->nMode == ZU_GCRY_MODE_GCM;
    if (ok && macFailed && aeadSuite) ok = 0;
    if (!ok) {
        ZuTrace("WARNING: !ciph.DecryptTLSData()");
        throw CZuExceptionDV(rec, ZuErr::genericEncoding,
                             tagFailed ? "decryption failed, incorrect tag" : "decryption failed");
    }
    clear.v.resize(clearLen);

    // DEFLATE record compression, with the direction's history replayed into the window.
    bool inflated = false;
    CZuOctetString inflatedText;
    if (c.Has("Compression Method") && c.Int("Compression Method", 0) != 0) {
        const int64_t method = c.Int("Compression Method", 0);
        bool okInflate = false;
        if (method == 1) {
            z_stream strm;
            if (ZlibDecompress_Begin(strm, 0, nullptr)) {
                okInflate = true;
                CZuDVArray* h = (c.Has(c.Hist()) || !perPCO) ? c.History(!perPCO) : nullptr;
                hist = h ? h : hist;
                const int32_t n = h ? h->GetSize() : 0;
                if (h && n != (perPCO ? 1 : 0)) {
                    const int32_t upto = perPCO ? n - 1 : n;
                    for (int32_t i = 0; i < upto && okInflate; ++i) {
                        const CZuBitString* comp = CTLSConnView::ElementOctets(h->GetElement(i), "Compressed");
                        if (comp == nullptr) continue;
                        CZuOctetString scratch;
                        if (!ZlibDecompress_Block(strm, *comp, scratch)) {
                            okInflate = false;
                            break;
                        }
                        const CZuBitString* dec = CTLSConnView::ElementOctets(h->GetElement(i), "Decompressed");
                        const bool same = dec ? scratch.IsEqual(*dec) : scratch.GetLengthInBits() == 0;
                        if (!same) ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), ZlibDecompress_Block() diff hist");
                    }
                }
                // The first record of a direction whose stream lacks the zlib header: the header
                // that the history will hold in front of it is given to the inflater first.
                const bool firstOfDirection = h == nullptr || h->GetSize() == (perPCO ? 1 : 0);
                if (okInflate && firstOfDirection &&
                    !(clear.v.size() >= 2 && clear.v[0] == 0x78 && clear.v[1] == 0x9C)) {
                    static const BYTE kZlibHeader[2] = {0x78, 0x9C};
                    CZuOctetString scratch;
                    okInflate = ZlibDecompress_Block(strm, CZuOctetString(kZlibHeader, 2), scratch) != 0;
                }
                if (okInflate) {
                    const CZuOctetString input(clear.v.data(), static_cast<int>(clear.v.size()));
                    okInflate = ZlibDecompress_Block(strm, input, inflatedText) != 0;
                }
                if (!ZlibDecompress_End(strm, nullptr, nullptr, nullptr)) okInflate = false;
            }
        } else
            ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), unknown compression method=%d", static_cast<int>(method));
        if (!okInflate) throw CZuExceptionDV(rec, ZuErr::genericEncoding, "DEFLATE decompression failed");
        inflated = true;
    }
    // The clear fragment: the inflated text, else the decrypted octets where they stand.
    const BYTE* fragment = inflated ? inflatedText.GetData() : clear.v.data();
    const size_t fragmentLen = inflated ? inflatedText.GetLengthInBytes() : clear.v.size();

    bool alertDone = false;
    if (tls13 && encapsulated) {
        CZuOctetString inner = fragmentLen ? CZuOctetString(fragment, static_cast<int>(fragmentLen)) : CZuOctetString();
        const UINT n = inner.GetLengthInBytes();
        if (n >= 1) {
            const int32_t ctIdx = rec->FindMbrIdx("Content type (encapsulated)");
            if (ctIdx >= 0) {
                CZuDV* ct = rec->GetOrCreateSubVal(ctIdx, MbrCreationFlags(rec));
                if (auto* iv = ZuAsIntegerDV(ct)) iv->SetVal(inner.GetOctetAt(n - 1));
                if (rec->IsSubValControlling(ctIdx)) rec->UpdateCondMbrs(ctIdx, MbrCreationFlags(rec));
            }
            inner.SetLength(n - 1);
        }
        if (CZuDV* alert = FindSubVal(rec, "Alert")) {
            int32_t p = 0;
            alert->DecodeSpecific(inner, p, flags);
            ClearEncPositions(alert);
            alertDone = true;
        } else
            SetClear(rec, inner.GetData(), inner.GetLengthInBytes());
    }
    if (!alertDone && !(tls13 && encapsulated)) SetClear(rec, fragment, fragmentLen);

    // History append.
    if (!perPCO && (stream || inflated)) {
        CZuDVArray* h = c.History(TRUE);
        if (h) {
            if (h->GetSize() == 0 && inflated && !(clear.v.size() >= 2 && clear.v[0] == 0x78 && clear.v[1] == 0x9C)) {
                ZuTrace("WARNING: CTLSPDU::DecodeValSpecific(), adding artificial zlib header");
                CZuDV* e = CTLSConnView::AppendElement(h);
                const BYTE hdr[2] = {0x78, 0x9C};
                CTLSConnView::SetElementOctets(e, "Compressed", hdr, 2);
            }
            CZuDV* e = CTLSConnView::AppendElement(h);
            if (stream) {
                CTLSConnView::SetElementOctets(e, "Decrypted", clearCopy.v.data(),
                                               std::min(clearCopyLen, clearCopy.v.size()));
                CTLSConnView::SetElementOctets(e, "Encrypted", cipherCopy.v.data(),
                                               std::min(cipherCopyLen, cipherCopy.v.size()));
            }
            if (inflated) {
                CTLSConnView::SetElementOctets(e, "Decompressed", inflatedText.GetData(),
                                               inflatedText.GetLengthInBytes());
                CTLSConnView::SetElementOctets(e, "Compressed", clear.v.data(), clear.v.size());
            }
        }
    }
    // A wrong MAC or tag: the clear text stays shown and the record carries the error.
    if (macFailed) throw CZuExceptionDV(rec, ZuErr::genericEncoding, "decryption failed, incorrect MAC");
}

void CTLSPDU::DecryptAlert(CZuDVStructured* rec, const CZuBitString& in, int32_t recStart, int32_t recEnd, DWORD flags,
                           CTLSConnView& c, int32_t perPCO, const CZuDTD* appType) const
{
    // The protection of a record does not depend on its type: an "Application Data" record of the
    // same layer, holding the alert's body as its ciphered data, goes through the decryption.
    if (appType == nullptr || recEnd - recStart < 40) return;
    std::unique_ptr<CZuDV> scratch = appType->CreateDV(MbrCreationFlags(rec), nullptr, -1);
    auto* sv = static_cast<CZuDVStructured*>(scratch.get());
    const int32_t cipheredIdx = sv->FindMbrIdx("Data (ciphered)");
    auto* ciphered =
        cipheredIdx >= 0 ? ZuAsOctetStrDV(sv->GetOrCreateSubVal(cipheredIdx, MbrCreationFlags(sv))) : nullptr;
    if (ciphered == nullptr) return;
    const std::vector<BYTE> body = OctetsAt(in, recStart + 40, static_cast<UINT>((recEnd - recStart - 40) / 8));
    ciphered->SetSize(static_cast<int32_t>(body.size()));
    if (!body.empty()) std::memcpy(ciphered->GetData(), body.data(), body.size());

    bool macFailed = false;
    {
        CZuChangeGuard guard(c.Guarded(), TRUE);
        try {
            DecryptRecord(sv, in, recStart, flags, c, perPCO, false, false, false);
        } catch (CZuExceptionDV& e) {
            // Without clear text the alert keeps its wire octets; a wrong MAC keeps the clear text.
            e.SetVal(rec);
            if (FindSubVal(sv, "Data (clear)") == nullptr) throw;
            macFailed = true;
        }
    }
    const auto* clear = dynamic_cast<const CZuBitString*>(FindSubVal(sv, "Data (clear)"));
    if (clear == nullptr) return;
    const int32_t first = FindMbrIdx("Length") + 1;
    int32_t p = 0;
    for (int32_t i = first; first > 0 && i < GetMbrCount(); ++i) {
        if (rec->GetSubVal(i)) rec->DeleteSubVal(i);
        CZuDV* m = rec->GetOrCreateSubVal(i, MbrCreationFlags(rec));
        if (m == nullptr) continue;
        m->DecodeSpecific(*clear, p, flags);
        ClearEncPositions(m);
    }
    if (macFailed) throw CZuExceptionDV(rec, ZuErr::genericEncoding, "decryption failed, incorrect MAC");
}

void CTLSPDU::SetClear(CZuDVStructured* rec, const BYTE* fragment, size_t length) const
{
    const int32_t idx = rec->FindMbrIdx("Data (clear)");
    if (idx < 0) return;
    auto* s = ZuAsOctetStrDV(rec->GetOrCreateSubVal(idx, MbrCreationFlags(rec)));
    if (s == nullptr) return;
    s->SetSize(static_cast<int32_t>(length));
    if (length) std::memcpy(s->GetData(), fragment, length);
}

CTLSHandshakePDU::CTLSHandshakePDU(BOOL /*mostDerived*/) {}

void CTLSHandshakePDU::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    if (const CTLSCodecBodies* b = g_bodies.load())
        b->DecodeHandshake(*this, val, in, pos, flags);
    else
        Base::DecodeValSpecific(val, in, pos, flags);
}

std::unique_ptr<CZuDV> CTLSHandshakePDU::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    if (const CTLSCodecBodies* b = g_bodies.load()) return b->CreateHandshakeDV(*this, creationFlags, parent, idx);
    return Base::CreateDV(creationFlags, parent, idx);
}

CTLSCertificateEntry::CTLSCertificateEntry(BOOL /*mostDerived*/) {}

void CTLSCertificateEntry::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    if (const CTLSCodecBodies* b = g_bodies.load())
        b->DecodeCertificateEntry(*this, val, in, pos, flags);
    else
        CZuDTDStruct::DecodeValSpecific(val, in, pos, flags);
}

std::unique_ptr<CZuDV> CTLSCertificateEntry::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    if (const CTLSCodecBodies* b = g_bodies.load())
        return b->CreateCertificateEntryDV(*this, creationFlags, parent, idx);
    return CZuDTDStruct::CreateDV(creationFlags, parent, idx);
}
