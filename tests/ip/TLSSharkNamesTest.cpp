// The cipher-suite names compared with tshark's table of the same values (tshark -G values).
// Where the two differ, the registry's spelling holds and the difference is listed below.
#include "tests/ip/IPTestSupport.h"

#include "protocols/ip/IPFamilyInternal.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

TEST(TLSSharkNames, CipherSuiteNamesAgreeWithTshark)
{
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    ASSERT_EQ(ZuTestRunTool("tshark", {"-G", "values"}, "", out), 0);
    std::map<int64_t, std::string> shark;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cols(line);
        std::string kind, field, value, name;
        if (!std::getline(cols, kind, '\t') || kind != "V") continue;
        if (!std::getline(cols, field, '\t') || field != "tls.handshake.ciphersuite") continue;
        if (!std::getline(cols, value, '\t') || !std::getline(cols, name)) continue;
        shark[std::stoll(value)] = name;
    }
    ASSERT_GT(shark.size(), 300u);
    // Values whose tshark name differs from the registry's (none with tshark 4.0).
    const std::map<int64_t, std::string> knownDifferences = {};
    int32_t count = 0;
    const CZuTLSCipherSuiteName* table = ZuTLSCipherSuiteNames(count);
    int32_t compared = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto s = shark.find(table[i].value);
        if (s == shark.end()) continue; // a value tshark does not name
        ++compared;
        const auto known = knownDifferences.find(table[i].value);
        if (known != knownDifferences.end())
            EXPECT_EQ(s->second, known->second) << std::hex << table[i].value;
        else
            EXPECT_EQ(s->second, table[i].name) << std::hex << table[i].value;
    }
    EXPECT_EQ(compared, count);
}
