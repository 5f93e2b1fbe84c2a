// Hello extension blocks of real handshakes (openssl s_client against openssl s_server on
// 127.0.0.1, TLS 1.2 and 1.3, with server name, ALPN, status request, groups, signature
// algorithms, session resumption with early data and padding) decoded with the client or the
// server list: the extension types, order and lengths, and the fields tshark reads in them, equal
// tshark's; "Preserve" writes the received octets again.
#include "tests/ip/TLSHelloExtensionsSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "IPTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace tlstest;

using iptest::DataDir;

namespace {

struct CExt
{
    int64_t type = 0;
    int64_t length = 0;
    std::vector<std::pair<std::string, std::string>> fields;
};

struct CHello
{
    std::string scenario;
    int kind = 0;
    Bytes block;
    std::vector<CExt> exts;
};

std::vector<CHello> Parse(const std::string& text)
{
    std::vector<CHello> hellos;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "HELLO") {
            CHello h;
            std::string hex;
            in >> h.scenario >> h.kind >> hex;
            h.block = iptest::Hex(hex.c_str());
            hellos.push_back(h);
        } else if (tag == "EXT" && !hellos.empty()) {
            CExt e;
            in >> e.type >> e.length;
            hellos.back().exts.push_back(e);
        } else if (tag == "F" && !hellos.empty() && !hellos.back().exts.empty()) {
            std::string name;
            std::string value;
            in >> name;
            std::getline(in >> std::ws, value);
            hellos.back().exts.back().fields.emplace_back(name, value);
        }
    }
    return hellos;
}

std::string Hex4(int64_t n)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04llx", static_cast<long long>(n));
    return buf;
}

int32_t Count(const CZuDV* v)
{
    const auto* a = dynamic_cast<const CZuDVArray*>(v);
    return a ? a->GetSize() : 0;
}

// The fields tshark shows for one extension, read from our decoded element.
std::vector<std::pair<std::string, std::string>> OurFields(const CListed& e, bool client)
{
    std::vector<std::pair<std::string, std::string>> f;
    const CZuDV* v = e.val;
    auto each = [&](std::initializer_list<const char*> arrayPath, auto fn) {
        const CZuDV* arr = At(v, arrayPath);
        for (int32_t i = 0; i < Count(arr); ++i)
            fn(static_cast<const CZuDVArray*>(arr)->GetElement(i));
    };
    if (e.name == "server_name" && client) {
        each({"Server Name List", "server_name_list"}, [&](const CZuDV* entry) {
            f.emplace_back("tls.handshake.extensions_server_name", TextAt(entry, {"HostName", "name"}));
        });
    } else if (e.name == "application_layer_protocol_negotiation") {
        each({"ProtocolNameList", "protocol_name_list"}, [&](const CZuDV* name) {
            f.emplace_back("tls.handshake.extensions_alpn_str", TextAt(name, {"ProtocolName"}));
        });
    } else if (e.name == "supported_versions") {
        if (client)
            each({"ProtocolVersions", "ProtocolVersions"}, [&](const CZuDV* n) {
                f.emplace_back("tls.handshake.extensions.supported_version", Hex4(NumAt(n, {})));
            });
        else
            f.emplace_back("tls.handshake.extensions.supported_version", Hex4(NumAt(v, {"ProtocolVersion"})));
    } else if (e.name == "key_share") {
        if (client)
            each({"KeyShareClientHello", "client_shares"}, [&](const CZuDV* s) {
                f.emplace_back("tls.handshake.extensions_key_share_group", std::to_string(NumAt(s, {"NamedGroup"})));
            });
        else
            f.emplace_back("tls.handshake.extensions_key_share_group", std::to_string(NumAt(v, {"NamedGroup"})));
    } else if (e.name == "signature_algorithms") {
        each({"SignatureSchemeList", "supported_signature_algorithms"}, [&](const CZuDV* p) {
            f.emplace_back("tls.handshake.sig_hash_alg",
                           Hex4(NumAt(p, {"HashAlgorithm"}) << 8 | NumAt(p, {"SignatureAlgorithm"})));
        });
    } else if (e.name == "pre_shared_key" && client) {
        each({"identities", "identities"}, [&](const CZuDV* id) {
            f.emplace_back("tls.handshake.extensions.psk.identity.identity_length",
                           std::to_string(NumAt(id, {"identity", "length"})));
        });
    } else if (e.name == "pre_shared_key") {
        f.emplace_back("tls.handshake.extensions.psk.identity.selected",
                       std::to_string(NumAt(v, {"selected_identity"})));
    } else if (e.name == "supported_groups") {
        each({"EllipticCurveList", "elliptic_curve_list"},
             [&](const CZuDV* g) { f.emplace_back("tls.handshake.extensions_supported_group", Hex4(NumAt(g, {}))); });
    }
    return f;
}

} // namespace

class TLSHelloLive : public TempFolderTest
{
};

TEST_F(TLSHelloLive, OpensslHellosDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("openssl");
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tls_hellos.py", P("")}, "", out);
    if (rc == 77) GTEST_SKIP() << "no TLS peer or tshark here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CHello> hellos = Parse(out);
    // Client and server hellos of each handshake and the encrypted extensions of TLS 1.3.
    ASSERT_GE(hellos.size(), 10u) << out;
    std::set<std::string> seenTypes;
    for (const CHello& h : hellos) {
        const bool client = h.kind == 1;
        SCOPED_TRACE(h.scenario + " type " + std::to_string(h.kind));
        CDecoded d = DecodeList(client ? Shared().Client() : Shared().Server(), h.block);
        EXPECT_TRUE(d.errors.empty()) << d.errors[0];
        EXPECT_EQ(d.endBits, static_cast<int32_t>(h.block.size() * 8));
        const auto listed = Listed(d.val.get());
        ASSERT_EQ(listed.size(), h.exts.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].type, h.exts[i].type) << listed[i].name;
            EXPECT_EQ(listed[i].length, h.exts[i].length) << listed[i].name;
            EXPECT_NE(listed[i].name[0], '#') << "type " << listed[i].type << " is not a defined element";
            EXPECT_EQ(OurFields(listed[i], client), h.exts[i].fields) << listed[i].name;
            seenTypes.insert(listed[i].name);
        }
        EXPECT_EQ(Encode(d.val.get(), ZU_CODE_PRESERVE), h.block);
    }
    for (const char* name : {"server_name", "application_layer_protocol_negotiation", "status_request",
                             "supported_versions", "key_share", "pre_shared_key", "psk_key_exchange_modes",
                             "early_data", "signature_algorithms", "supported_groups", "renegotiation_info"})
        EXPECT_EQ(seenTypes.count(name), 1u) << name;
}

// A scapy-built Client Hello with GREASE values, a repeated server_name and unassigned types: the
// types, order and lengths equal tshark's; 0x0A0A is "GREASE", the other GREASE values, the
// unassigned type and the second server_name are generic elements; "Preserve" keeps the order.
TEST_F(TLSHelloLive, ScapyHelloWithGreaseAndRepeatedTypes)
{
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/tls_hellos.py", P(""), "scapy"}, "", out);
    if (rc == 77) GTEST_SKIP() << "no tshark here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CHello> hellos = Parse(out);
    ASSERT_EQ(hellos.size(), 1u) << out;
    const CHello& h = hellos[0];
    CDecoded d = DecodeList(Shared().Client(), h.block);
    EXPECT_TRUE(d.errors.empty()) << d.errors[0];
    const auto listed = Listed(d.val.get());
    ASSERT_EQ(listed.size(), h.exts.size());
    std::vector<std::string> names;
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].type, h.exts[i].type);
        EXPECT_EQ(listed[i].length, h.exts[i].length);
        if (listed[i].name[0] != '#') {
            EXPECT_EQ(OurFields(listed[i], true), h.exts[i].fields) << listed[i].name;
        }
        names.push_back(listed[i].name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"#6682", "server_name", "supported_groups", "GREASE", "#0", "#65177",
                                               "#56026"}));
    EXPECT_EQ(OctetsAt(listed[4].val, {"Data"}), iptest::Hex("0009000006622e74657374"));
    EXPECT_EQ(Encode(d.val.get(), ZU_CODE_PRESERVE), h.block);
}
