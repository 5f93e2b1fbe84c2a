// The fifteen TLS handshake message types of the 'TLS Handshake' PCO: registration, defaults,
// the version-dependent members, hand-built octets, and every message of real openssl handshakes
// (TLS 1.2 and 1.3, the encrypted ones read through tshark with the key log) decoded as tshark
// reads it and written again to the same octets.
#include "tests/ip/TLSHelloExtensionsSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/tls/TLSRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace tlstest;
using iptest::Colons;
using iptest::DataDir;
using iptest::Hex;

namespace {

struct CMsgFamily
{
    CMsgFamily()
    {
        if (tls.family.ip.m_pTLSHandshake->GetRegisteredTypeCount() == 0)
            tls.family.ip.BuildTLSHandshakeMessages(&tls.cipherSuite, nullptr);
        tls.family.reg.Finish();
    }
    CTLSFamily tls;
    CZuPCO* PCO() const { return tls.family.ip.m_pTLSHandshake; }
};

CMsgFamily& Family()
{
    static CMsgFamily f;
    return f;
}

// Stands in for the connection look-up of the handshake decoder: the version-dependent members
// follow the version set here (0: no connection record).
class CVersionBodies : public CTLSCodecBodies
{
public:
    int64_t m_version = 0;

    void EncodeRecord(const CTLSPDU& dtd, const CZuDV* val, CZuBitString& out, DWORD flags) const override
    {
        dtd.BaseEncode(val, out, flags);
    }
    std::unique_ptr<CZuDV> CreateRecordDV(const CTLSPDU& dtd, DWORD creationFlags, CZuDV* parent,
                                          int32_t idx) const override
    {
        return dtd.BaseCreateDV(creationFlags, parent, idx);
    }
    void DecodeHandshake(const CTLSHandshakePDU& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                         DWORD flags) const override
    {
        auto* msg = static_cast<CZuDVStructured*>(val);
        const bool tls13 = fieldtypes::IsTLS13Version(m_version);
        if (tls13 && dtd.GetMbrIdxByName("Session Ticket Age Add") >= 0) {
            for (const char* m : {"Session Ticket Age Add", "Session Ticket Nonce", "Extensions"})
                Present(msg, m);
        } else if (tls13 && dtd.GetMbrIdxByName("certificate_request_context") >= 0) {
            Present(msg, "certificate_request_context");
        } else if (m_version == 771 && dtd.GetMbrIdxByName("supported_signature_algorithms") >= 0) {
            Present(msg, "supported_signature_algorithms");
        }
        dtd.BaseDecode(val, in, pos, flags);
    }
    std::unique_ptr<CZuDV> CreateHandshakeDV(const CTLSHandshakePDU& dtd, DWORD creationFlags, CZuDV* parent,
                                             int32_t idx) const override
    {
        std::unique_ptr<CZuDV> v = dtd.BaseCreateDV(creationFlags, parent, idx);
        if (dtd.m_nTrailingOpts) return v;
        auto* sv = static_cast<CZuDVStructured*>(v.get());
        for (int32_t i = 0; i < dtd.GetMbrCount(); ++i)
            if (dtd.GetMbr(i).nKind == ZU_MBR_OPTIONAL && sv->GetSubVal(i)) sv->DeleteSubVal(i);
        return v;
    }
    void DecodeCertificateEntry(const CTLSCertificateEntry& dtd, CZuDV* val, const CZuBitString& in, int32_t& pos,
                                DWORD flags) const override
    {
        auto* sv = static_cast<CZuDVStructured*>(val);
        const int32_t i = sv->FindMbrIdx("Extensions");
        if (fieldtypes::IsTLS13Version(m_version))
            Present(sv, "Extensions");
        else if (i >= 0 && sv->GetSubVal(i))
            sv->DeleteSubVal(i);
        dtd.BaseDecode(val, in, pos, flags);
    }
    std::unique_ptr<CZuDV> CreateCertificateEntryDV(const CTLSCertificateEntry& dtd, DWORD creationFlags, CZuDV* parent,
                                                    int32_t idx) const override
    {
        std::unique_ptr<CZuDV> v = dtd.BaseCreateDV(creationFlags, parent, idx);
        auto* sv = static_cast<CZuDVStructured*>(v.get());
        const int32_t i = sv->FindMbrIdx("Extensions");
        if (i >= 0 && sv->GetSubVal(i)) sv->DeleteSubVal(i);
        return v;
    }

private:
    static void Present(CZuDVStructured* v, const char* name)
    {
        const int32_t i = v->FindMbrIdx(name);
        if (i >= 0 && !v->GetSubVal(i)) v->GetOrCreateSubVal(i, fieldtypes::MbrCreationFlags(v));
    }
};

struct CMsg
{
    std::string type; // the registered name, empty when no type matched
    std::unique_ptr<CZuDV> val;
    std::vector<std::string> errors;
    int32_t endBits = 0;
};

class TLSHandshakeMessages : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_old = ZuGetTLSCodecBodies();
        ZuSetTLSCodecBodies(&m_bodies);
    }
    void TearDown() override
    {
        ZuSetTLSCodecBodies(m_old);
        TempFolderTest::TearDown();
    }

    // Decodes a message with the type that the PCO chooses, on a connection of the version.
    CMsg Decode(const Bytes& octets, int64_t version = 0)
    {
        m_bodies.m_version = version;
        CMsg m;
        CZuBitString bits(octets.data(), static_cast<int>(octets.size()));
        CZuDTD* type = Family().PCO()->ChooseTypeOfData(bits);
        if (!type) return m;
        m.type = Family().PCO()->FindRegisteredTypeOf(type)->GetId().str();
        m.val = type->CreateDV(3, nullptr, -1);
        CZuExceptions found;
        try {
            type->Decode(m.val.get(), bits, m.endBits, &found, 0);
        } catch (const CExceptionEx& e) {
            m.errors.push_back(static_cast<const char*>(e.GetErrorText()));
        }
        for (CExceptionEx* e : found)
            m.errors.push_back(static_cast<const char*>(e->GetErrorText()));
        return m;
    }

    std::unique_ptr<CZuDV> New(const char* name)
    {
        m_bodies.m_version = 0;
        return Family().PCO()->FindRegisteredType(name)->GetType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
    }

    CVersionBodies m_bodies;
    const CTLSCodecBodies* m_old = nullptr;
};

bool Valid(const CZuDV* v)
{
    try {
        ZuValidate(v, 0);
        return true;
    } catch (const CExceptionEx&) {
        return false;
    }
}

int32_t Count(const CZuDV* v)
{
    const auto* a = dynamic_cast<const CZuDVArray*>(v);
    return a ? a->GetSize() : -1;
}

const CZuDV* Elem(const CZuDV* v, int32_t i)
{
    return static_cast<const CZuDVArray*>(v)->GetElement(i);
}

// A member of a value, made with its default when absent.
CZuDV* Mbr(CZuDV* v, const char* name)
{
    auto* sv = static_cast<CZuDVStructured*>(v);
    return sv->GetOrCreateSubVal(sv->FindMbrIdx(name), ZU_DV_MBR_DEFAULTS);
}

// The member names of a structured value that are present, in member order.
std::vector<std::string> Present(const CZuDV* v)
{
    std::vector<std::string> names;
    const auto* sv = static_cast<const CZuDVStructured*>(v);
    for (int32_t i = 0; i < sv->GetDTD()->AsStructured()->GetMbrCount(); ++i)
        if (sv->GetSubVal(i)) names.push_back(v->GetSubValName(i, FALSE).str());
    return names;
}

struct CCode
{
    int64_t code;
    const char* name;
};
const CCode kMessages[] = {{0, "Hello Request"},        {1, "Client Hello"},         {2, "Server Hello"},
                           {4, "New Session Ticket"},   {8, "Encrypted Extensions"}, {11, "Certificate"},
                           {12, "Server Key Exchange"}, {13, "Certificate Request"}, {14, "Server Hello Done"},
                           {15, "Certificate Verify"},  {16, "Client Key Exchange"}, {20, "Finished"},
                           {21, "Certificate URL"},     {22, "Certificate Status"},  {24, "Key Update"}};

// A Client Hello: TLS 1.2, a fixed random, an empty session id, the given cipher suite and
// compression octets (with their lengths) and the extension block (with its length) or nothing.
Bytes ClientHello(const std::string& suites, const std::string& compression, const std::string& extensions)
{
    const std::string body = "0303" + std::string(64, 'a') + "00" + suites + compression + extensions;
    Bytes b = Hex(body.c_str());
    Bytes msg = {1, 0, static_cast<uint8_t>(b.size() >> 8), static_cast<uint8_t>(b.size())};
    msg.insert(msg.end(), b.begin(), b.end());
    return msg;
}

} // namespace

TEST_F(TLSHandshakeMessages, FifteenTypesInCodeOrderEachChosenByItsCode)
{
    CZuPCO* pco = Family().PCO();
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 15);
    for (int32_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(kMessages[i].name);
        const CZuPCO::CRegisteredType* r = pco->GetRegisteredType(i);
        EXPECT_EQ(r->GetId().str(), kMessages[i].name);
        EXPECT_EQ(r->GetDocRef().GetDocName().str(), "The TLS Protocol");
        EXPECT_EQ(r->GetRegFlags(), 0x30u);
        CZuDTD* type = r->GetType();
        EXPECT_NE(dynamic_cast<CTLSHandshakePDU*>(type), nullptr);
        // The code is the default and the only name of "Handshake Type"; "Length" follows.
        std::unique_ptr<CZuDV> v = type->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
        EXPECT_EQ(NumAt(Mbr(v.get(), "Handshake Type"), {}), kMessages[i].code);
        EXPECT_EQ(NameOf(Mbr(v.get(), "Handshake Type")), kMessages[i].name);
        EXPECT_EQ(v->GetSubValName(1, FALSE).str(), "Length");
        const uint8_t frame[] = {static_cast<uint8_t>(kMessages[i].code), 0, 0, 0};
        EXPECT_EQ(pco->ChooseTypeOfData(CZuBitString(frame, 4)), type);
    }
    for (uint8_t code : {3, 5, 9, 17, 23, 25, 254, 255}) {
        const uint8_t frame[] = {code, 0, 0, 0};
        EXPECT_EQ(pco->ChooseTypeOfData(CZuBitString(frame, 4)), nullptr) << int(code);
    }
}

TEST_F(TLSHandshakeMessages, DefaultsOfTheHellosAndAnEmptyMessage)
{
    std::unique_ptr<CZuDV> ch = New("Client Hello");
    EXPECT_EQ(NumAt(Mbr(ch.get(), "Protocol Version"), {}), 0xFEFF);
    EXPECT_EQ(NameOf(Mbr(ch.get(), "Protocol Version")), "DTLS 1.0");
    std::unique_ptr<CZuDV> sh = New("Server Hello");
    EXPECT_EQ(NumAt(Mbr(sh.get(), "Server Version"), {}), 0x0303);
    EXPECT_EQ(NameOf(Mbr(sh.get(), "Server Version")), "TLS 1.2");
    std::unique_ptr<CZuDV> done = New("Server Hello Done");
    Mbr(done.get(), "Handshake Type");
    Mbr(done.get(), "Data");
    EXPECT_EQ(Encode(done.get()), Hex("0e000000"));
}

TEST_F(TLSHandshakeMessages, ClientHelloExtensionsByRemainingOctetsAndListSizes)
{
    struct
    {
        const char* suites;
        const char* compression;
        const char* extensions;
        bool hasExtensions;
        bool valid;
    } cases[] = {
        {"0002c02f", "0100", "", false, true},
        {"0004c02f1301", "0100", "0005ff01000100", true, true},
        {"0000", "0100", "", false, false},   // no cipher suite
        {"0002c02f", "00", "", false, false}, // no compression method
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suites) + " " + c.compression + " " + c.extensions);
        const Bytes octets = ClientHello(c.suites, c.compression, c.extensions);
        CMsg m = Decode(octets);
        EXPECT_EQ(m.type, "Client Hello");
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(m.endBits, static_cast<int32_t>(octets.size() * 8));
        EXPECT_EQ(At(m.val.get(), {"Extensions"}) != nullptr, c.hasExtensions);
        EXPECT_EQ(Valid(m.val.get()), c.valid);
        EXPECT_EQ(Encode(m.val.get()), octets);
    }
    CMsg m = Decode(ClientHello("0004c02f1301", "0100", "0005ff01000100"));
    EXPECT_EQ(Count(At(m.val.get(), {"cipher_suites", "CipherSuites"})), 2);
    EXPECT_EQ(NumAt(Elem(At(m.val.get(), {"cipher_suites", "CipherSuites"}), 1), {}), 0x1301);
    EXPECT_EQ(Listed(At(m.val.get(), {"Extensions"}))[0].name, "renegotiation_info");
    EXPECT_EQ(NumAt(m.val.get(), {"Random", "GMT Unix Time"}), 0xAAAAAAAA);
    EXPECT_EQ(OctetsAt(m.val.get(), {"Random", "Random Bytes"}), Bytes(28, 0xAA));
}

TEST_F(TLSHandshakeMessages, VersionDependentMembers)
{
    // New Session Ticket: lifetime 7200, then (TLS 1.3) age add, nonce, ticket, extensions.
    const Bytes nst12 = Hex("0400000a00001c200004deadbeef");
    const Bytes nst13 = Hex("0400001100001c2001020304020102000299990000");
    {
        CMsg m = Decode(nst12, 771);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(Present(m.val.get()), (std::vector<std::string>{"Handshake Type", "Length",
                                                                  "Session Ticket Lifetime Hint", "Session Ticket"}));
        EXPECT_EQ(OctetsAt(m.val.get(), {"Session Ticket", "data"}), Hex("deadbeef"));
        EXPECT_EQ(Encode(m.val.get()), nst12);
    }
    {
        CMsg m = Decode(nst13, 772);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(Present(m.val.get()),
                  (std::vector<std::string>{"Handshake Type", "Length", "Session Ticket Lifetime Hint",
                                            "Session Ticket Age Add", "Session Ticket Nonce", "Session Ticket",
                                            "Extensions"}));
        EXPECT_EQ(NumAt(m.val.get(), {"Session Ticket Age Add"}), 0x01020304);
        EXPECT_EQ(OctetsAt(m.val.get(), {"Session Ticket Nonce", "data"}), Hex("0102"));
        EXPECT_EQ(OctetsAt(m.val.get(), {"Session Ticket", "data"}), Hex("9999"));
        EXPECT_EQ(Encode(m.val.get()), nst13);
    }
    // Without a connection record a TLS 1.3 ticket is read in the TLS 1.2 layout.
    {
        CMsg m = Decode(nst13);
        EXPECT_EQ(At(m.val.get(), {"Session Ticket Age Add"}), nullptr);
        EXPECT_FALSE(m.errors.empty());
    }

    // Certificate: the request context and each entry's extensions on TLS 1.3 only.
    const Bytes cert12 = Hex("0b00000a000007000004c0ffee01");
    const Bytes cert13 = Hex("0b00000e0100000009000004c0ffee010000");
    {
        CMsg m = Decode(cert12, 771);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(At(m.val.get(), {"certificate_request_context"}), nullptr);
        const CZuDV* entries = At(m.val.get(), {"certificate_list", "Certificates"});
        ASSERT_EQ(Count(entries), 1);
        EXPECT_EQ(OctetsAt(Elem(entries, 0), {"cert_data", "data"}), Hex("c0ffee01"));
        EXPECT_EQ(At(Elem(entries, 0), {"Extensions"}), nullptr);
        EXPECT_EQ(Encode(m.val.get()), cert12);
    }
    {
        CMsg m = Decode(cert13, 772);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_NE(At(m.val.get(), {"certificate_request_context"}), nullptr);
        const CZuDV* entries = At(m.val.get(), {"certificate_list", "Certificates"});
        ASSERT_EQ(Count(entries), 1);
        EXPECT_NE(At(Elem(entries, 0), {"Extensions"}), nullptr);
        EXPECT_EQ(Encode(m.val.get()), cert13);
    }

    // Certificate Request: the signature algorithms on TLS 1.2; empty lists are valid.
    const Bytes req12 = Hex("0d0000090000040401040300 00");
    const Bytes reqEmpty = Hex("0d0000050000020000");
    {
        CMsg m = Decode(req12, 771);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(Count(At(m.val.get(), {"certificate_types", "ClientCertificateTypes"})), 0);
        const CZuDV* algs = At(m.val.get(), {"supported_signature_algorithms", "SignatureAndHashAlgorithms"});
        ASSERT_EQ(Count(algs), 2);
        EXPECT_EQ(NameOf(At(Elem(algs, 0), {"HashAlgorithm"})), "sha256");
        EXPECT_EQ(NameOf(At(Elem(algs, 0), {"SignatureAlgorithm"})), "rsa");
        EXPECT_EQ(NameOf(At(Elem(algs, 1), {"SignatureAlgorithm"})), "ecdsa");
        EXPECT_EQ(Count(At(m.val.get(), {"certificate_authorities", "DistinguishedNames"})), 0);
        EXPECT_TRUE(Valid(m.val.get()));
        EXPECT_EQ(Encode(m.val.get()), req12);
    }
    for (int64_t version : {0, 770}) {
        CMsg m = Decode(reqEmpty, version);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(At(m.val.get(), {"supported_signature_algorithms"}), nullptr);
        EXPECT_TRUE(Valid(m.val.get()));
        EXPECT_EQ(Encode(m.val.get()), reqEmpty);
    }
}

TEST_F(TLSHandshakeMessages, NamedAndUnnamedValues)
{
    struct
    {
        const char* hex;
        std::initializer_list<const char*> path;
        int64_t number;
        const char* name;
    } cases[] = {
        {"1800000101", {"request_update"}, 1, "update_requested"},
        {"1800000105", {"request_update"}, 5, ""},
        {"1500000301 0000", {"Cert Chain Type"}, 1, "pkipath"},
        {"1600000502 000001 aa", {"Certificate Status Type"}, 2, "ocsp multi"},
    };
    for (const auto& c : cases) {
        std::string hex = c.hex;
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        SCOPED_TRACE(hex);
        const Bytes octets = Hex(hex.c_str());
        CMsg m = Decode(octets);
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(NumAt(m.val.get(), c.path), c.number);
        EXPECT_EQ(NameOf(At(m.val.get(), c.path)), c.name);
        EXPECT_TRUE(Valid(m.val.get()));
        EXPECT_EQ(Encode(m.val.get()), octets);
    }
}

namespace {

struct CLive
{
    std::string scenario;
    int64_t version = 0;
    int64_t type = 0;
    Bytes octets;
    std::multimap<std::string, std::string> fields;
    std::vector<std::string> All(const std::string& name) const
    {
        std::vector<std::string> v;
        for (auto [a, b] = fields.equal_range(name); a != b; ++a)
            v.push_back(a->second);
        return v;
    }
    std::string One(const std::string& name) const
    {
        auto it = fields.find(name);
        return it == fields.end() ? "<none>" : it->second;
    }
};

std::vector<CLive> ParseLive(const std::string& text)
{
    std::vector<CLive> msgs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "MSG") {
            CLive m;
            std::string hex;
            in >> m.scenario >> m.version >> m.type >> hex;
            m.octets = Hex(hex.c_str());
            msgs.push_back(m);
        } else if (tag == "F" && !msgs.empty()) {
            std::string name;
            std::string value;
            in >> name;
            std::getline(in >> std::ws, value);
            msgs.back().fields.emplace(name, value);
        }
    }
    return msgs;
}

std::string Hex4(int64_t n)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04llx", static_cast<long long>(n));
    return buf;
}

std::string N(int64_t n)
{
    return std::to_string(n);
}

// What tshark shows of a message, read from our value (the fields the message has).
void CompareFields(const CLive& l, const CZuDV* v)
{
    auto each = [&](std::initializer_list<const char*> path, auto fn) {
        const CZuDV* arr = At(v, path);
        std::vector<std::string> out;
        for (int32_t i = 0; i < Count(arr); ++i)
            out.push_back(fn(Elem(arr, i)));
        return out;
    };
    const auto ext = [&](const char* name) {
        if (At(v, {"Extensions"})) {
            EXPECT_EQ(l.One(name), N(NumAt(v, {"Extensions", "Length"})));
        }
    };
    switch (l.type) {
    case 1:
    case 2: {
        const bool client = l.type == 1;
        EXPECT_EQ(l.One("tls.handshake.version"), Hex4(NumAt(v, {client ? "Protocol Version" : "Server Version"})));
        Bytes random(4);
        const int64_t t = NumAt(v, {"Random", "GMT Unix Time"});
        for (int i = 0; i < 4; ++i)
            random[i] = static_cast<uint8_t>(t >> (24 - 8 * i));
        const Bytes rest = OctetsAt(v, {"Random", "Random Bytes"});
        random.insert(random.end(), rest.begin(), rest.end());
        EXPECT_EQ(l.One("tls.handshake.random"), Colons(random));
        EXPECT_EQ(l.One("tls.handshake.session_id_length"), N(NumAt(v, {"session_id", "length"})));
        if (client) {
            EXPECT_EQ(l.One("tls.handshake.cipher_suites_length"), N(NumAt(v, {"cipher_suites", "length"})));
            EXPECT_EQ(l.All("tls.handshake.ciphersuite"),
                      each({"cipher_suites", "CipherSuites"}, [](const CZuDV* e) { return Hex4(NumAt(e, {})); }));
            EXPECT_EQ(l.One("tls.handshake.comp_methods_length"), N(NumAt(v, {"compression_methods", "length"})));
        } else {
            EXPECT_EQ(l.One("tls.handshake.ciphersuite"), Hex4(NumAt(v, {"Cipher Suite"})));
            EXPECT_EQ(l.One("tls.handshake.comp_method"), N(NumAt(v, {"Compression Method"})));
        }
        ext("tls.handshake.extensions_length");
        break;
    }
    case 4:
        EXPECT_EQ(l.One("tls.handshake.session_ticket_lifetime_hint"), N(NumAt(v, {"Session Ticket Lifetime Hint"})));
        EXPECT_EQ(l.One("tls.handshake.session_ticket_length"), N(NumAt(v, {"Session Ticket", "length"})));
        if (l.version == 772) {
            EXPECT_EQ(l.One("tls.handshake.session_ticket_age_add"), N(NumAt(v, {"Session Ticket Age Add"})));
            EXPECT_EQ(l.One("tls.handshake.session_ticket_nonce_length"),
                      N(NumAt(v, {"Session Ticket Nonce", "length"})));
            ext("tls.handshake.extensions_length");
        }
        break;
    case 8: ext("tls.handshake.extensions_length"); break;
    case 11:
        EXPECT_EQ(l.One("tls.handshake.certificates_length"), N(NumAt(v, {"certificate_list", "length"})));
        EXPECT_EQ(l.All("tls.handshake.certificate_length"),
                  each({"certificate_list", "Certificates"}, [](const CZuDV* e) {
                      return N(NumAt(e, {"cert_data", "length"}));
                  }));
        if (l.version == 772) {
            EXPECT_EQ(l.One("tls.handshake.certificate_request_context_length"),
                      N(NumAt(v, {"certificate_request_context", "length"})));
        }
        break;
    case 13:
        if (l.version == 771) {
            EXPECT_EQ(l.One("tls.handshake.cert_types_count"), N(NumAt(v, {"certificate_types", "length"})));
            EXPECT_EQ(l.All("tls.handshake.cert_type"), each({"certificate_types", "ClientCertificateTypes"},
                                                             [](const CZuDV* e) { return N(NumAt(e, {})); }));
            EXPECT_EQ(l.One("tls.handshake.sig_hash_alg_len"),
                      N(NumAt(v, {"supported_signature_algorithms", "length"})));
            EXPECT_EQ(l.All("tls.handshake.sig_hash_alg"),
                      each({"supported_signature_algorithms", "SignatureAndHashAlgorithms"}, [](const CZuDV* e) {
                          return Hex4(NumAt(e, {"HashAlgorithm"}) << 8 | NumAt(e, {"SignatureAlgorithm"}));
                      }));
            EXPECT_EQ(l.One("tls.handshake.dnames_len"), N(NumAt(v, {"certificate_authorities", "length"})));
        } else {
            // The TLS 1.3 request in the TLS 1.2 layout: the context as the certificate types, the
            // extension block as the authorities.
            EXPECT_EQ(l.One("tls.handshake.certificate_request_context_length"),
                      N(NumAt(v, {"certificate_types", "length"})));
            EXPECT_EQ(At(v, {"supported_signature_algorithms"}), nullptr);
            EXPECT_EQ(l.One("tls.handshake.extensions_length"), N(NumAt(v, {"certificate_authorities", "length"})));
        }
        break;
    case 22:
        EXPECT_EQ(NameOf(At(v, {"Certificate Status Type"})), "ocsp");
        EXPECT_EQ(l.One("tls.handshake.ocsp_response_len"), N(NumAt(v, {"Certificate Status", "length"})));
        break;
    case 24: EXPECT_EQ(NumAt(v, {"request_update"}), l.octets.back()); break;
    default: break;
    }
}

} // namespace

TEST_F(TLSHandshakeMessages, OpensslHandshakesDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("openssl");
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tls_handshakes.py", P("")}, "", out);
    if (rc == 77) GTEST_SKIP() << "no TLS peer or tshark here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CLive> msgs = ParseLive(out);
    ASSERT_GE(msgs.size(), 30u) << out;
    std::set<std::string> seen;
    for (const CLive& l : msgs) {
        SCOPED_TRACE(l.scenario + " type " + N(l.type));
        CMsg m = Decode(l.octets, l.version);
        ASSERT_NE(m.type, "") << "no registered type";
        EXPECT_EQ(NumAt(m.val.get(), {"Handshake Type"}), l.type);
        EXPECT_EQ(l.One("tls.handshake.type"), N(l.type));
        EXPECT_EQ(m.endBits, static_cast<int32_t>(l.octets.size() * 8));
        EXPECT_EQ(l.One("tls.handshake.length"), N(NumAt(m.val.get(), {"Length"})));
        CompareFields(l, m.val.get());
        seen.insert(m.type);
        if (l.type == 13 && l.version == 772) {
            // The TLS 1.3 request read in the TLS 1.2 layout: its extensions do not form
            // distinguished names.
            for (const std::string& e : m.errors)
                EXPECT_EQ(e.rfind("certificate_authorities.DistinguishedNames", 0), 0u) << e;
            continue;
        }
        EXPECT_TRUE(m.errors.empty()) << m.errors[0];
        EXPECT_EQ(Encode(m.val.get(), ZU_CODE_PRESERVE), l.octets);
    }
    for (const char* name :
         {"Client Hello", "Server Hello", "New Session Ticket", "Encrypted Extensions", "Certificate",
          "Server Key Exchange", "Certificate Request", "Server Hello Done", "Certificate Verify",
          "Client Key Exchange", "Finished", "Certificate Status", "Key Update"})
        EXPECT_EQ(seen.count(name), 1u) << name;
}
