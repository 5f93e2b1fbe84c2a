// The extension numbers and names, the signature schemes and the key-share groups compared with
// tshark's value tables ("tshark -G values"). Where the spelling differs, ours is kept; every
// difference is listed here, so that a changed name on either side shows.
#include "tests/ip/TLSHelloExtensionsSupport.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

using namespace tlstest;

namespace {

using CTable = std::map<int64_t, std::string>;

std::map<std::string, CTable> TsharkValues()
{
    std::map<std::string, CTable> tables;
    std::string out;
    if (ZuTestRunTool("tshark", {"-G", "values"}, "", out) != 0) return tables;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cols;
        std::istringstream in(line);
        for (std::string c; std::getline(in, c, '\t');)
            cols.push_back(c);
        if (cols.size() != 4 || cols[0] != "V" || cols[1].rfind("tls.handshake.", 0) != 0) continue;
        char* end = nullptr;
        const long long n = std::strtoll(cols[2].c_str(), &end, 0);
        if (end && *end == '\0') tables[cols[1]][n] = cols[3];
    }
    return tables;
}

// "number: ours / tshark's" for every number of ours that tshark names otherwise or not at all.
std::vector<std::string> Differences(const CTable& ours, const CTable& theirs)
{
    std::vector<std::string> diffs;
    for (const auto& [n, name] : ours) {
        auto it = theirs.find(n);
        const std::string other = it == theirs.end() ? "(none)" : it->second;
        if (other != name) diffs.push_back(std::to_string(n) + ": " + name + " / " + other);
    }
    return diffs;
}

CTable NamedValues(const CZuDTD* t)
{
    CTable table;
    for (int32_t i = 0; i < t->GetNamedValCount(); ++i)
        table[CZuDVRef(t->GetNamedVal(i).GetVal(), 1).GetVal64()] = t->GetNamedVal(i).ident.GetId().str();
    return table;
}

const CZuDTD* MemberType(const CZuDTD* t, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (const auto* arr = dynamic_cast<const CZuDTDArray*>(t)) t = arr->GetElementDTD();
        t = t->AsMembered()->GetMbrByName(n).pDTD;
    }
    if (const auto* arr = dynamic_cast<const CZuDTDArray*>(t)) t = arr->GetElementDTD();
    return t;
}

} // namespace

TEST(TLSNameTables, ComparedWithTshark)
{
    ZU_REQUIRE_TOOL("tshark");
    const auto tshark = TsharkValues();
    ASSERT_TRUE(tshark.count("tls.handshake.extension.type"));

    CTable extensions;
    for (const CWrapInLen<CTLVPDU>* list : {Shared().Client(), Shared().Server()})
        for (int32_t i = 1; i < list->GetMbrCount(); ++i)
            extensions[CTLVIEContainer::IEIOf(list->GetMbr(i).pDTD)] = list->GetMbr(i).GetId().str();
    EXPECT_EQ(extensions.size(), 61u);
    // tshark 4.0 has no names for these registry entries, and calls every GREASE value by one name.
    const std::vector<std::string> extensionDiffs = {
        "26: tls_lts / (none)",
        "29: pwd_protect / (none)",
        "30: pwd_clear / (none)",
        "31: password_salt / (none)",
        "32: ticket_pinning / (none)",
        "33: tls_cert_with_extern_psk / (none)",
        "36: TLMSP / (none)",
        "37: TLMSP_proxying / (none)",
        "38: TLMSP_delegate / (none)",
        "39: supported_ekt_ciphers / (none)",
        "2570: GREASE / Reserved (GREASE)",
    };
    EXPECT_EQ(Differences(extensions, tshark.at("tls.handshake.extension.type")), extensionDiffs);

    const CZuDTD* schemes = MemberType(Shared().Client()->GetMbrByName("signature_algorithms_cert").pDTD,
                                       {"supported_signature_algorithms", "SignatureSchemes"});
    const std::vector<std::string> schemeDiffs = {};
    EXPECT_EQ(Differences(NamedValues(schemes), tshark.at("tls.handshake.sig_hash_alg")), schemeDiffs);

    const CZuDTD* groups = MemberType(Shared().Server()->GetMbrByName("key_share").pDTD, {"NamedGroup"});
    // The reserved values that tshark leaves unnamed.
    const std::vector<std::string> groupDiffs = {
        "0: unallocated_RESERVED / (none)",
        "65535: obsolete_RESERVED / (none)",
    };
    EXPECT_EQ(Differences(NamedValues(groups), tshark.at("tls.handshake.extensions_key_share_group")), groupDiffs);

    const CZuDTD* curves = MemberType(Shared().Client()->GetMbrByName("supported_groups").pDTD,
                                      {"EllipticCurveList", "elliptic_curve_list"});
    const std::vector<std::string> curveDiffs = {};
    EXPECT_EQ(Differences(NamedValues(curves), tshark.at("tls.handshake.extensions_supported_group")), curveDiffs);
}
