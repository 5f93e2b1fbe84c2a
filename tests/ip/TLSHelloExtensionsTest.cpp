// The 'TLS Handshake' PCO and its hello extension lists: the PCO's identification, the lists'
// shape, the worked byte vectors, the per-side variants, the conditional and optional members,
// the size constraints, the name tables and the generic elements of undefined and repeated types.
#include "tests/ip/TLSHelloExtensionsSupport.h"

#include "datatypes/values/Equality.h"
#include "foundation/bits/TextStyle.h"
#include "tests/support/OctetBits.h"
#include "tests/support/ValueTreeDump.h"

#include <gtest/gtest.h>

using namespace tlstest;
using iptest::Hex;

namespace {

CDecoded ClientOf(const char* hex)
{
    return DecodeList(Shared().Client(), Block(Hex(hex)));
}

CDecoded ServerOf(const char* hex)
{
    return DecodeList(Shared().Server(), Block(Hex(hex)));
}

// Whether the value and its sub-values satisfy their constraints.
bool Valid(const CZuDV* v)
{
    try {
        ZuValidate(v, 0);
        return true;
    } catch (const CExceptionEx&) {
        return false;
    }
}

} // namespace

TEST(TLSHandshakePCO, IdentificationAndDocumentName)
{
    CZuPCO* pco = Shared().family.ip.m_pTLSHandshake;
    ASSERT_NE(pco, nullptr);
    EXPECT_STREQ(pco->GetIdText(), "TLS Handshake");
    EXPECT_EQ(pco->GetAlias(), "TLS Handshake Protocol");
    const std::string doc = pco->GetDocName().str();
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 6);
    EXPECT_EQ(doc.rfind("RFC 2246 - The TLS 1.0 Protocol, ", 0), 0u);
    EXPECT_NE(doc.find("RFC 5764 -  Datagram"), std::string::npos);
    EXPECT_NE(doc.find("in TLS and DTSL, RFC 7366"), std::string::npos);
    EXPECT_EQ(doc.substr(doc.size() - 20), "Indication Extension") << doc;
}

TEST(TLSHandshakePCO, ListsAreClosedTLVListsLedByTheirLength)
{
    for (CWrapInLen<CTLVPDU>* list : {Shared().Client(), Shared().Server()}) {
        EXPECT_EQ(list->GetFlags() & ZU_TLV_OPTIONS, 0xF0000u);
        EXPECT_EQ(list->GetMbr(0).GetId(), "Length");
        ASSERT_NE(list->GetExtDTD(), nullptr);
        // Every element member is optional and named after its extension.
        for (int32_t i = 1; i < list->GetMbrCount(); ++i)
            EXPECT_EQ(list->GetMbr(i).nKind, ZU_MBR_OPTIONAL) << list->GetMbr(i).GetId();
    }
    EXPECT_EQ(Shared().Client()->GetMbr(1).GetId(), "server_name");
    EXPECT_EQ(Shared().Client()->GetMbr(Shared().Client()->GetMbrCount() - 1).GetId(), "renegotiation_info");
}

TEST(TLSHelloExtensions, ByteVectorsOfTheWorkedExamples)
{
    struct Case
    {
        bool client;
        const char* hex;
        const char* name;
    };
    const Case cases[] = {
        {true, "00010001 02", "max_fragment_length"},
        {true, "00000006 0004 00 0001 61", "server_name"},
        {true, "00100004 0002 01 78", "application_layer_protocol_negotiation"},
        {true, "002b0005 04 0304 0303", "supported_versions"},
        {true, "00310000", "post_handshake_auth"},
        {true, "00210000", "tls_cert_with_extern_psk"},
        {true, "00170000", "extended_master_secret"},
        {true, "001a0000", "tls_lts"},
        {true, "00120000", "signed_certificate_timestamp"},
    };
    for (const Case& c : cases) {
        const Bytes element = Hex(c.hex);
        CDecoded d = DecodeList(c.client ? Shared().Client() : Shared().Server(), Block(element));
        EXPECT_TRUE(d.errors.empty()) << c.name << ": " << d.errors[0];
        const auto listed = Listed(d.val.get());
        ASSERT_EQ(listed.size(), 1u) << c.name;
        EXPECT_EQ(listed[0].name, c.name);
        // Encoding from the members present recomputes every length and gives the octets.
        EXPECT_EQ(Encode(listed[0].val), element) << c.name;
        EXPECT_EQ(Encode(d.val.get()), Block(element)) << c.name;
    }
    CDecoded sni = ClientOf("00000006 0004 00 0001 61");
    EXPECT_EQ(NumAt(sni.val.get(), {"server_name", "Server Name List", "server_name_list", "0", "name_type"}), 0);
    EXPECT_EQ(TextAt(sni.val.get(), {"server_name", "Server Name List", "server_name_list", "0", "HostName", "name"}),
              "a");
}

TEST(TLSHelloExtensions, BuiltValuesEncodeWithComputedLengths)
{
    // max_fragment_length with "Value" 2, made from scratch.
    auto list = Shared().Client()->CreateDV(0, nullptr, -1);
    auto* lv = static_cast<CZuDVStruct*>(list.get());
    auto* mfl =
        static_cast<CZuDVStruct*>(lv->CreateSubValByName("max_fragment_length", ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS));
    ASSERT_NE(mfl, nullptr);
    static_cast<CZuDVInteger*>(mfl->GetOrCreateSubVal(mfl->FindMbrIdx("Value"), 0))->SetVal(2);
    EXPECT_EQ(Encode(mfl), Hex("00010001 02"));
    // Elements without body members encode as type and length 0.
    auto* ems = lv->CreateSubValByName("extended_master_secret", ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Encode(ems), Hex("00170000"));
    EXPECT_EQ(Encode(list.get()), Hex("0009 00010001 02 00170000"));
}

TEST(TLSHelloExtensions, ClientAndServerVariants)
{
    struct Case
    {
        const char* hex;
        const char* name;
        std::vector<const char*> clientHas;
        std::vector<const char*> serverHas;
    };
    const Case cases[] = {
        {"00000000", "server_name", {}, {}},
        {"0029 0002 0001", "pre_shared_key", {}, {"selected_identity"}},
        {"003a 0002 0203", "ticket_request", {"new_session_count", "resumption_count"}, {"expected_count"}},
        {"0033 0002 001d", "key_share", {}, {"NamedGroup"}},
        {"002b 0002 0304", "supported_versions", {}, {"ProtocolVersion"}},
        {"0009 0001 00", "cert_type", {}, {"certificate_type"}},
    };
    for (const Case& c : cases) {
        CDecoded s = ServerOf(c.hex);
        ASSERT_EQ(Listed(s.val.get()).size(), 1u) << c.name;
        EXPECT_EQ(Listed(s.val.get())[0].name, c.name);
        for (const char* m : c.serverHas)
            EXPECT_NE(At(s.val.get(), {c.name, m}), nullptr) << c.name << "." << m;
    }
    // The server's empty server_name; a server status with its 24-bit length.
    EXPECT_EQ(Listed(ServerOf("00000000").val.get())[0].length, 0);
    CDecoded status = ServerOf("0005 0008 01 000004 30020500");
    EXPECT_TRUE(status.errors.empty());
    EXPECT_EQ(NumAt(status.val.get(), {"status_request", "CertificateStatus", "OCSPResponse", "length"}), 4);
    EXPECT_EQ(OctetsAt(status.val.get(), {"status_request", "CertificateStatus", "OCSPResponse", "value"}),
              Hex("30020500"));
    EXPECT_EQ(At(ServerOf("00050000").val.get(), {"status_request", "CertificateStatus"}), nullptr);
    // The same octets decode differently on each side.
    CDecoded tr = ClientOf("003a 0002 0203");
    EXPECT_EQ(NumAt(tr.val.get(), {"ticket_request", "resumption_count"}), 3);
    EXPECT_EQ(At(tr.val.get(), {"ticket_request", "expected_count"}), nullptr);
    EXPECT_EQ(NumAt(ServerOf("003b 0002 0035").val.get(), {"dnssec_chain", "ExtSupportLifetime"}), 0x35);
    EXPECT_EQ(NumAt(ClientOf("003b 0002 0035").val.get(), {"dnssec_chain", "PortNumber"}), 0x35);
    // The client's pre_shared_key: identities and binders.
    CDecoded psk = ClientOf("0029 0011 0008 0002 abcd 00000007 0005 04 01020304");
    EXPECT_TRUE(psk.errors.empty());
    EXPECT_EQ(OctetsAt(psk.val.get(), {"pre_shared_key", "identities", "identities", "0", "identity", "data"}),
              Hex("abcd"));
    EXPECT_EQ(NumAt(psk.val.get(), {"pre_shared_key", "identities", "identities", "0", "obfuscated_ticket_age"}), 7);
    EXPECT_EQ(OctetsAt(psk.val.get(), {"pre_shared_key", "binders", "binders", "0", "data"}), Hex("01020304"));
    // The TLMSP variants are different types.
    EXPECT_NE(Shared().Client()->GetMbrByName("TLMSP").pDTD, Shared().Server()->GetMbrByName("TLMSP").pDTD);
    EXPECT_EQ(Shared().Client()->GetMbrByName("padding").pDTD, Shared().Server()->GetMbrByName("padding").pDTD);
}

TEST(TLSHelloExtensions, TrailingOptionalMembers)
{
    struct Case
    {
        bool client;
        const char* hex;
        const char* name;
        const char* member;
        bool present;
    };
    const Case cases[] = {
        {true, "002a0000", "early_data", "max_early_data_size", false},
        {true, "002a0004 00004000", "early_data", "max_early_data_size", true},
        {false, "00290000", "pre_shared_key", "selected_identity", false},
        {false, "00290002 0000", "pre_shared_key", "selected_identity", true},
        {false, "00330002 0017", "key_share", "key_exchange", false},
        {false, "00330008 001d 0004 01020304", "key_share", "key_exchange", true},
    };
    for (const Case& c : cases) {
        CDecoded d = c.client ? ClientOf(c.hex) : ServerOf(c.hex);
        EXPECT_TRUE(d.errors.empty()) << c.hex;
        EXPECT_EQ(At(d.val.get(), {c.name, c.member}) != nullptr, c.present) << c.hex;
        EXPECT_EQ(Encode(At(d.val.get(), {c.name})), Hex(c.hex));
    }
    // A value without the optional member encodes without it.
    CDecoded ks = ServerOf("00330008 001d 0004 01020304");
    auto* e = static_cast<CZuDVStruct*>(At(ks.val.get(), {"key_share"}));
    e->DeleteSubVal(e->FindMbrIdx("key_exchange"));
    EXPECT_EQ(Encode(e), Hex("00330002 001d"));
}

TEST(TLSHelloExtensions, ConditionalMembers)
{
    // trusted_ca_keys: pre_agreed alone, then an x509_name, then a key hash.
    CDecoded t = ClientOf("0003 001e 001c 00 02 0003 434e3d 01 0102030405060708090a0b0c0d0e0f1011121314");
    EXPECT_TRUE(t.errors.empty()) << t.errors[0];
    const char* list[] = {"trusted_ca_keys", "trusted_authorities_list", "trusted_authorities_list"};
    auto entry = [&](const char* i, const char* m) { return At(t.val.get(), {list[0], list[1], list[2], i, m}); };
    EXPECT_EQ(entry("0", "SHA1Hash"), nullptr);
    EXPECT_EQ(entry("0", "DistinguishedName"), nullptr);
    EXPECT_NE(entry("1", "DistinguishedName"), nullptr);
    EXPECT_EQ(OctetsAt(t.val.get(), {list[0], list[1], list[2], "2", "SHA1Hash"}),
              Hex("0102030405060708090a0b0c0d0e0f1011121314"));
    // server_name with another name type has no "HostName".
    CDecoded sni = ClientOf("0000 0003 0001 05");
    EXPECT_EQ(At(sni.val.get(), {"server_name", "Server Name List", "server_name_list", "0", "HostName"}), nullptr);
    // status_request_v2: type 2 carries a request; type 3 none, with a request length of 0.
    CDecoded v2 = ClientOf("0011 000c 000a 02 0004 0000 0000 03 0000");
    EXPECT_TRUE(v2.errors.empty()) << v2.errors[0];
    const char* items[] = {"status_request_v2", "CertificateStatusRequestListV2", "certificate_status_req_list"};
    EXPECT_NE(At(v2.val.get(), {items[0], items[1], items[2], "0", "OCSPStatusRequest"}), nullptr);
    EXPECT_EQ(NumAt(v2.val.get(), {items[0], items[1], items[2], "0", "request_length"}), 4);
    EXPECT_EQ(At(v2.val.get(), {items[0], items[1], items[2], "1", "OCSPStatusRequest"}), nullptr);
    EXPECT_EQ(NumAt(v2.val.get(), {items[0], items[1], items[2], "1", "request_length"}), 0);
    EXPECT_EQ(Encode(v2.val.get()), Block(Hex("0011 000c 000a 02 0004 0000 0000 03 0000")));
}

TEST(TLSHelloExtensions, TLMSPAddressesAndConditions)
{
    // TLMSP_delegate, then a TLMSP_proxying: plain members.
    CDecoded p = ClientOf("0025 0004 01020304");
    EXPECT_EQ(OctetsAt(p.val.get(), {"TLMSP_proxying", "hs_id"}), Hex("01020304"));
    // A client TLMSP: version, one suite, no anon, empty hbh_id, entity 0, no discovery ack,
    // addresses ipv4 (with port) and mac (broadcast), no resumption, one context.
    const char* body = "0100 0002 1301 00 00 00 00 "
                       "02 7f000001 01bb "
                       "04 ffffffffffff "
                       "00 0006 07 01 03 616263";
    const Bytes b = Hex(body);
    Bytes element = Hex("0024");
    element.push_back(static_cast<uint8_t>(b.size() >> 8));
    element.push_back(static_cast<uint8_t>(b.size()));
    element.insert(element.end(), b.begin(), b.end());
    CDecoded c = DecodeList(Shared().Client(), Block(element));
    EXPECT_TRUE(c.errors.empty()) << c.errors[0];
    EXPECT_EQ(At(c.val.get(), {"TLMSP", "disc_ack"}), nullptr);
    EXPECT_EQ(At(c.val.get(), {"TLMSP", "hs_id"}), nullptr);
    EXPECT_NE(At(c.val.get(), {"TLMSP", "cL"}), nullptr);
    EXPECT_EQ(NumAt(c.val.get(), {"TLMSP", "client_address", "ipv4_adr", "port"}), 443);
    EXPECT_EQ(NameOf(At(c.val.get(), {"TLMSP", "server address", "mac_adr", "primary"})), "broadcast");
    EXPECT_EQ(NumAt(c.val.get(), {"TLMSP", "cL", "ContextDescriptions", "0", "audit"}), 1);
    EXPECT_TRUE(Valid(c.val.get()));
    EXPECT_EQ(Encode(c.val.get(), ZU_CODE_PRESERVE), Block(element));
    // A type of 9 is the octet alone.
    auto* addr = Shared().Client()->GetMbrByName("TLMSP").pDTD->AsMembered()->GetMbrByName("client_address").pDTD;
    auto a = addr->CreateDV(3, nullptr, -1);
    CZuBitString one(Hex("09").data(), 1);
    int32_t pos = 0;
    a->Decode(one, pos, nullptr, 0);
    EXPECT_EQ(pos, 8);
}

TEST(TLSHelloExtensions, SizeConstraints)
{
    struct Case
    {
        bool client;
        const char* hex;
        bool valid;
    };
    const Case cases[] = {
        {true, "0038 0015 14 0102030405060708090a0b0c0d0e0f1011121314", true},
        {true, "0038 0014 13 0102030405060708090a0b0c0d0e0f10111213", false}, // session id of 19
        {false, "003b 0004 0001 0000", false},                                // empty authentication chain
        {false, "003b 0005 0001 0001 aa", true},
        {true, "002f 0002 0000", false},         // no distinguished name
        {true, "002f 0004 0002 0000", true},     // one empty name
        {true, "0019 0004 0002 01 00", false},   // a hash value of no octet
        {true, "0019 0005 0003 01 01 aa", true}, // one octet
        {true, "0037 0001 00", true},            // an empty binding hash
    };
    for (const Case& c : cases) {
        CDecoded d = c.client ? ClientOf(c.hex) : ServerOf(c.hex);
        EXPECT_TRUE(d.errors.empty()) << c.hex << ": " << d.errors[0];
        EXPECT_EQ(Valid(d.val.get()), c.valid) << c.hex;
    }
    // A binding hash of 33 octets.
    Bytes big = Hex("0037 0022 21");
    big.resize(big.size() + 33, 0x55);
    EXPECT_FALSE(Valid(DecodeList(Shared().Client(), Block(big)).val.get()));
}

TEST(TLSHelloExtensions, NamesAndUnnamedNumbers)
{
    struct Case
    {
        bool client;
        const char* hex;
        std::vector<const char*> path;
        const char* name; // empty: a number without a name
    };
    const Case cases[] = {
        {false, "0033 0002 01fd", {"key_share", "NamedGroup"}, "ffdhe_private_use"},
        {false, "0033 0002 01fc", {"key_share", "NamedGroup"}, "ffdhe_private_use"},
        {false, "0033 0002 01ff", {"key_share", "NamedGroup"}, "ffdhe_private_use"},
        {false, "0033 0002 fe10", {"key_share", "NamedGroup"}, "ecdhe_private_use"},
        {false, "0033 0002 0010", {"key_share", "NamedGroup"}, "obsolete_RESERVED"},
        {false, "0033 0002 ffff", {"key_share", "NamedGroup"}, "obsolete_RESERVED"},
        {false, "0033 0002 0200", {"key_share", "NamedGroup"}, ""},
        {false, "0033 0002 001d", {"key_share", "NamedGroup"}, "x25519"},
        {true,
         "0032 0004 0002 fe01",
         {"signature_algorithms_cert", "supported_signature_algorithms", "SignatureSchemes", "0"},
         "private_use"},
        {true,
         "0032 0004 0002 0403",
         {"signature_algorithms_cert", "supported_signature_algorithms", "SignatureSchemes", "0"},
         "ecdsa_secp256r1_sha256"},
        {false, "002b 0002 7f17", {"supported_versions", "ProtocolVersion"}, "TLS 1.3 (draft 23)"},
        {false, "002b 0002 7f0e", {"supported_versions", "ProtocolVersion"}, "TLS 1.3 (draft 14)"},
        {false, "002b 0002 7f1c", {"supported_versions", "ProtocolVersion"}, "TLS 1.3 (draft 28)"},
        {false, "002b 0002 7f1d", {"supported_versions", "ProtocolVersion"}, ""},
        {false, "002b 0002 fb17", {"supported_versions", "ProtocolVersion"}, "TLS 1.3 (Facebook draft 23)"},
        {false, "002b 0002 0305", {"supported_versions", "ProtocolVersion"}, ""},
        {true, "0001 0001 05", {"max_fragment_length", "Value"}, ""},
        {true, "000a 0004 0002 001d", {"supported_groups", "EllipticCurveList", "elliptic_curve_list", "0"}, ""},
        {true,
         "000a 0004 0002 ff02",
         {"supported_groups", "EllipticCurveList", "elliptic_curve_list", "0"},
         "arbitrary_explicit_char2_curves"},
        {true,
         "000d 0004 0002 0804",
         {"signature_algorithms", "SignatureSchemeList", "supported_signature_algorithms", "0", "HashAlgorithm"},
         ""},
        {true, "002d 0002 01 02", {"psk_key_exchange_modes", "PskKeyExchangeModes", "ke_modes", "0"}, ""},
        {true, "001c 0002 0040", {"record_size_limit", "RecordSizeLimit"}, ""},
    };
    for (const Case& c : cases) {
        CDecoded d = c.client ? ClientOf(c.hex) : ServerOf(c.hex);
        EXPECT_TRUE(d.errors.empty()) << c.hex << ": " << d.errors[0];
        CZuDV* v = nullptr;
        switch (c.path.size()) {
        case 2: v = At(d.val.get(), {c.path[0], c.path[1]}); break;
        case 4: v = At(d.val.get(), {c.path[0], c.path[1], c.path[2], c.path[3]}); break;
        case 5: v = At(d.val.get(), {c.path[0], c.path[1], c.path[2], c.path[3], c.path[4]}); break;
        }
        ASSERT_NE(v, nullptr) << c.hex;
        EXPECT_EQ(NameOf(v), c.name) << c.hex;
        EXPECT_TRUE(Valid(d.val.get())) << c.hex;
    }
}

TEST(TLSHelloExtensions, SharedBodies)
{
    // delegated_credentials takes the body descriptors of signature_algorithms.
    const CZuDTDMembered* sa = Shared().Client()->GetMbrByName("signature_algorithms").pDTD->AsMembered();
    const CZuDTDMembered* dc = Shared().Client()->GetMbrByName("delegated_credentials").pDTD->AsMembered();
    ASSERT_EQ(dc->GetMbrCount(), 3);
    EXPECT_EQ(dc->GetMbr(2).GetId(), "SignatureSchemeList");
    EXPECT_EQ(dc->GetMbr(2).pDTD, sa->GetMbr(2).pDTD);
    CDecoded d = ClientOf("0022 0006 0004 0403 0804");
    EXPECT_EQ(NumAt(d.val.get(), {"delegated_credentials", "SignatureSchemeList", "supported_signature_algorithms", "1",
                                  "SignatureAlgorithm"}),
              4);
    // connection_id (deprecated) and connection_id: same members, other name and number.
    for (const char* hex : {"0035 0003 02 abcd", "0036 0003 02 abcd"}) {
        CDecoded c = ClientOf(hex);
        const auto listed = Listed(c.val.get());
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(OctetsAt(listed[0].val, {"cid", "data"}), Hex("abcd"));
    }
    EXPECT_EQ(Listed(ClientOf("0035 0003 02 abcd").val.get())[0].name, "connection_id (deprecated)");
}

TEST(TLSHelloExtensions, UndefinedAndRepeatedTypesBecomeGenericElements)
{
    // padding before server_name, an unknown type, a second server_name, GREASE 0x0A0A and 0x1A1A.
    const char* hex = "0015 0002 0000 "
                      "0000 0006 0004 00 0001 61 "
                      "fe99 0001 07 "
                      "0000 0006 0004 00 0001 62 "
                      "0a0a 0001 00 "
                      "1a1a 0000";
    CDecoded d = ClientOf(hex);
    EXPECT_TRUE(d.errors.empty()) << d.errors[0];
    std::vector<std::string> names;
    for (const CListed& l : Listed(d.val.get()))
        names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"padding", "server_name", "#65177", "#0", "GREASE", "#6682"}));
    EXPECT_EQ(TextAt(d.val.get(), {"server_name", "Server Name List", "server_name_list", "0", "HostName", "name"}),
              "a");
    EXPECT_EQ(OctetsAt(d.val.get(), {"GREASE", "Data"}), Hex("00"));
    // "Preserve" writes the octets as received; without it, in member order, generic ones last.
    EXPECT_EQ(Encode(d.val.get(), ZU_CODE_PRESERVE), Block(Hex(hex)));
    EXPECT_EQ(Encode(d.val.get()), Block(Hex("0000 0006 0004 00 0001 61 0015 0002 0000 0a0a 0001 00 "
                                             "fe99 0001 07 0000 0006 0004 00 0001 62 1a1a 0000")));
    // The generic element's members in the new naming.
    const auto listed = Listed(d.val.get());
    const CZuDTDMembered* g = listed[2].val->GetDTD()->AsMembered();
    ASSERT_EQ(g->GetMbrCount(), 3);
    EXPECT_EQ(g->GetMbr(0).GetId(), "Extension Type");
    EXPECT_EQ(g->GetMbr(1).GetId(), "Extension Length");
    EXPECT_EQ(g->GetMbr(2).GetId(), "Data");
    // An empty list.
    CDecoded empty = ClientOf("");
    EXPECT_TRUE(empty.errors.empty());
    EXPECT_TRUE(Listed(empty.val.get()).empty());
}

TEST(TLSHelloExtensions, GenericElementsInTheLegacyNaming)
{
    CTLSFamily legacy(false);
    CDecoded d = DecodeList(legacy.Server(), Block(Hex("fe99 0001 07")));
    EXPECT_TRUE(d.errors.empty());
    const auto listed = Listed(d.val.get());
    ASSERT_EQ(listed.size(), 1u);
    const CZuDTDMembered* g = listed[0].val->GetDTD()->AsMembered();
    EXPECT_EQ(g->GetMbr(0).GetId(), "IEI");
    EXPECT_EQ(g->GetMbr(1).GetId(), "Length");
}

TEST(TLSHelloExtensions, MoreBodies)
{
    // Two ALPN names; encoding from the members recomputes all three lengths.
    CDecoded alpn = ClientOf("0010 000e 000c 02 6832 08 687474702f312e31");
    EXPECT_TRUE(alpn.errors.empty());
    const char* names[] = {"application_layer_protocol_negotiation", "ProtocolNameList", "protocol_name_list"};
    EXPECT_EQ(TextAt(alpn.val.get(), {names[0], names[1], names[2], "0", "ProtocolName"}), "h2");
    EXPECT_EQ(NumAt(alpn.val.get(), {names[0], names[1], names[2], "1", "length"}), 8);
    EXPECT_EQ(TextAt(alpn.val.get(), {names[0], names[1], names[2], "1", "ProtocolName"}), "http/1.1");
    EXPECT_EQ(Encode(alpn.val.get()), Block(Hex("0010 000e 000c 02 6832 08 687474702f312e31")));
    // Padding of 200 zero octets.
    Bytes padding = Hex("0015 00c8");
    padding.resize(padding.size() + 200, 0);
    CDecoded p = DecodeList(Shared().Client(), Block(padding));
    EXPECT_EQ(OctetsAt(p.val.get(), {"padding", "Data"}), Bytes(200, 0));
    // The server's signed certificate timestamps.
    CDecoded sct = ServerOf("0012 0007 0005 0003 aabbcc");
    EXPECT_EQ(OctetsAt(sct.val.get(), {"signed_certificate_timestamp", "SignedCertificateTimestampList", "sct_list",
                                       "0", "SerializedSCT"}),
              Hex("aabbcc"));
    // The server's ticket_pinning with empty proof and ticket lists keeps its lifetime.
    CDecoded tp = ServerOf("0020 0007 00 0000 00000e10");
    EXPECT_TRUE(tp.errors.empty());
    EXPECT_EQ(NumAt(tp.val.get(), {"ticket_pinning", "lifetime"}), 3600);
    // The server's cached_info has no hash.
    CDecoded ci = ServerOf("0019 0004 0002 01 02");
    EXPECT_EQ(NumAt(ci.val.get(), {"cached_info", "CachedInformation", "cached_info", "1", "type"}), 2);
    // A GREASE value inside a list body decodes as a number.
    CDecoded grease = ClientOf("000a 0006 0004 2a2a 001d");
    EXPECT_EQ(NumAt(grease.val.get(), {"supported_groups", "EllipticCurveList", "elliptic_curve_list", "0"}), 0x2a2a);
}

TEST(TLSHelloExtensions, TLMSPServerAndSizeConstraints)
{
    // The server's TLMSP: hs_id always after hbh_id; resumption with "hs_id-2" and no "cL".
    const char* body = "0100 0002 1301 01 00 aabbccdd 0002 0403 09 09 01 11223344";
    const Bytes b = Hex(body);
    Bytes element = Hex("0024");
    element.push_back(0);
    element.push_back(static_cast<uint8_t>(b.size()));
    element.insert(element.end(), b.begin(), b.end());
    CDecoded s = DecodeList(Shared().Server(), Block(element));
    EXPECT_TRUE(s.errors.empty()) << s.errors[0];
    EXPECT_EQ(OctetsAt(s.val.get(), {"TLMSP", "hs_id"}), Hex("aabbccdd"));
    EXPECT_EQ(OctetsAt(s.val.get(), {"TLMSP", "hs_id-2"}), Hex("11223344"));
    EXPECT_EQ(At(s.val.get(), {"TLMSP", "cL"}), nullptr);
    EXPECT_EQ(NumAt(s.val.get(), {"TLMSP", "supported_sig_algs", "supported_sig_algs", "0", "SignatureAlgorithm"}), 3);
    EXPECT_TRUE(Valid(s.val.get()));
    EXPECT_EQ(Encode(s.val.get()), Block(element));

    // Each of these makes the server TLMSP violate a size constraint.
    struct Case
    {
        const char* body;
        const char* what;
    };
    const Case cases[] = {
        {"0100 0000 01 00 aabbccdd 0000 09 09 01 11223344", "no cipher suite"},
        {"0100 0002 1301 01 11 000102030405060708090a0b0c0d0e0f10 aabbccdd 0000 09 09 01 11223344", "hbh_id of 17"},
        {"0100 0002 1301 01 00 aabbccdd 0000 09 09 00 0000", "no context description"},
    };
    for (const Case& c : cases) {
        const Bytes cb = Hex(c.body);
        Bytes e = Hex("0024");
        e.push_back(0);
        e.push_back(static_cast<uint8_t>(cb.size()));
        e.insert(e.end(), cb.begin(), cb.end());
        CDecoded d = DecodeList(Shared().Server(), Block(e));
        EXPECT_TRUE(d.errors.empty()) << c.what << ": " << d.errors[0];
        EXPECT_FALSE(Valid(d.val.get())) << c.what;
    }
    // A client TLMSP with a discovery ack: an empty pre_discovery violates its size; the "ml_d"
    // length covers middlebox to cipher_suite_options when "alt_cs" is absent.
    const char* client = "0100 0002 1301 00 00 00 01 "
                         "01020304 00 "
                         "000a 05 09 00 00 0000 02 0701 00 "
                         "09 09 01 55667788";
    const Bytes cb = Hex(client);
    Bytes ce = Hex("0024");
    ce.push_back(0);
    ce.push_back(static_cast<uint8_t>(cb.size()));
    ce.insert(ce.end(), cb.begin(), cb.end());
    CDecoded c = DecodeList(Shared().Client(), Block(ce));
    EXPECT_TRUE(c.errors.empty()) << c.errors[0];
    EXPECT_NE(At(c.val.get(), {"TLMSP", "disc_ack", "ml_d", "middlebox"}), nullptr);
    EXPECT_EQ(At(c.val.get(), {"TLMSP", "disc_ack", "ml_d", "alt_cs"}), nullptr);
    EXPECT_EQ(NumAt(c.val.get(), {"TLMSP", "disc_ack", "ml_d", "contexts", "contexts", "0", "authorization"}), 1);
    EXPECT_EQ(OctetsAt(c.val.get(), {"TLMSP", "hs_id"}), Hex("55667788"));
    EXPECT_FALSE(Valid(c.val.get()));
    EXPECT_EQ(Encode(c.val.get()), Block(ce));
}

TEST(TLSHelloExtensions, ElementIdentificationAndFixedType)
{
    const CZuDTDMembered::CMbr& m = Shared().Server()->GetMbrByName("renegotiation_info");
    EXPECT_EQ(m.ident.GetDocName(), "The TLS Protocol");
    EXPECT_EQ(m.ident.GetAlias(), "");
    const CZuDTDMembered* e = m.pDTD->AsMembered();
    EXPECT_EQ(e->GetMbr(0).GetId(), "Extension Type");
    EXPECT_EQ(e->GetMbr(0).ident.GetDocName(), "The TLS Protocol");
    EXPECT_EQ(e->GetMbr(1).GetId(), "Extension Length");
    const CZuDTD* type = e->GetMbr(0).pDTD;
    ASSERT_EQ(type->GetNamedValCount(), 1);
    EXPECT_EQ(type->GetNamedVal(0).ident.GetId(), "renegotiation_info");
    EXPECT_EQ(CZuDVRef(type->GetNamedVal(0).GetVal(), 1).GetVal64(), 0xFF01);
    // The "length" members carry an id alone.
    const CZuDTDMembered* body = e->GetMbr(2).pDTD->AsMembered();
    EXPECT_EQ(body->GetMbr(0).GetId(), "length");
    EXPECT_EQ(body->GetMbr(0).ident.GetDocName(), "");
    EXPECT_EQ(Shared().Client()->GetMbr(0).ident.GetDocName(), "");
}

namespace {

// The tree, errors and end of decoding a list from bits.
std::string ListDump(const CZuDTD* list, const CZuBitString& bits)
{
    std::unique_ptr<CZuDV> v = list->CreateDV(3, nullptr, -1);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errors, 0);
    } catch (const CExceptionEx& e) {
        return std::string("thrown ") + static_cast<const char*>(e.GetErrorText());
    }
    std::string out = "end " + std::to_string(pos) + "\n";
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out += std::string("error ") + static_cast<const char*>(errors[i]->GetErrorText()) + "\n";
    testsupport::DumpValueTree(v.get(), out, 0);
    return out;
}

CZuBitString BitsOf(const Bytes& octets)
{
    return CZuBitString(octets.data(), static_cast<int>(octets.size()));
}

} // namespace

// A list decodes to the same tree whether its length ends where the input ends (the elements
// and their length-wrapped bodies then read the input itself) or more data follows it (they read
// through views that end with the list), from a string of its own or from views at whole octets
// inside longer strings: the whole list of a client hello and the list with each octet after
// the list length garbled (elements cut, lengths beyond their list, unknown types, stray data).
TEST(TLSHelloExtensions, ListsDecodeAlikeWhetherOrNotDataFollows)
{
    testsupport::CTextStyleScope style(1);
    const Bytes whole = Hex("00b700000011000f00000c6578616d706c652e74657374000b000403000102000a00160014001d0017001e"
                            "0019001801000101010201030104002300000005000501000000000010000e000c02683208687474702f312e"
                            "310016000000170000000d001e001c040305030603080708080809080a080b08040805080604010501060100"
                            "2b0003020304002d00020101003300260024001d0020abb43d23d5076a5b839c552c14dccc577c7bb3ccd164"
                            "e60d983457417d0cd939");
    ASSERT_EQ(whole.size(), 0xb7u + 2);
    std::vector<Bytes> inputs{whole};
    for (size_t k = 2; k < whole.size(); ++k)
        for (int garble : {whole[k] ^ 0x01, whole[k] ^ 0x80}) {
            Bytes g = whole;
            g[k] = static_cast<uint8_t>(garble);
            if (g != whole) inputs.push_back(g);
        }
    const Bytes after = {0x00, 0x0a, 0x00, 0x02, 0x00, 0x17, 0xA5};
    int compared = 0;
    for (const CWrapInLen<CTLVPDU>* list : {Shared().Client(), Shared().Server()})
        for (const Bytes& in : inputs) {
            const std::string expected = ListDump(list, BitsOf(in));
            Bytes followed = in;
            followed.insert(followed.end(), after.begin(), after.end());
            Bytes padded = {0x16, 0x03, 0x01};
            padded.insert(padded.end(), followed.begin(), followed.end());
            CZuBitString outer = BitsOf(padded);
            CZuBitString view(&outer, 8);
            view.SetBitLength(static_cast<UINT>(followed.size() * 8 + 16));
            CZuBitString exact(&view, 16);
            exact.SetBitLength(static_cast<UINT>(in.size() * 8));
            CZuBitString longer(&view, 16);
            longer.SetBitLength(static_cast<UINT>(followed.size() * 8));
            SCOPED_TRACE(testing::Message() << "input " << compared);
            EXPECT_EQ(ListDump(list, BitsOf(followed)), expected);
            EXPECT_EQ(ListDump(list, exact), expected);
            EXPECT_EQ(ListDump(list, longer), expected);
            ++compared;
        }
    EXPECT_GT(compared, 700);
}
