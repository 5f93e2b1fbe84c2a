#include "protocols/oui/VendorTable.h"
#include "datatypes/model/DVStrings.h"
#include "fieldtypes/addresses/MACAddress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Decorated(const std::vector<BYTE>& octets, DWORD flags = 0)
{
    CMACAddress* mac = CMACAddress::GetShared();
    std::unique_ptr<CZuDV> v(mac->CreateDV(0, nullptr, -1));
    static_cast<CZuDVOctetStr*>(v.get())->SetData(octets.data(), static_cast<UINT>(octets.size()));
    CString plain, text;
    mac->CFixedSizeOctetStr::FormatValDecorations(v.get(), plain, flags);
    mac->FormatValDecorations(v.get(), text, flags);
    const std::string p(plain), t(text);
    EXPECT_EQ(t.substr(0, p.size()), p);
    return t.substr(p.size());
}

class VendorTable : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ZuBuildVendorTable(); }
};

TEST_F(VendorTable, SizedOnceAndEveryRowFound)
{
    EXPECT_EQ(g_ouiVendorMap.GetHashTableSize(), 41299u);
    EXPECT_EQ(g_ouiVendorMap.GetBlockSize(), kVendorMapExpectedCount);
    // The last row of a repeated OUI wins.
    std::map<uint32_t, const ZuVendorRow*> last;
    for (size_t i = 0; i < kVendorRowCount; ++i)
        last[kVendorRows[i].oui] = &kVendorRows[i];
    EXPECT_EQ(g_ouiVendorMap.GetCount(), static_cast<int64_t>(last.size()));
    for (const auto& [oui, row] : last) {
        const auto* a = g_ouiVendorMap.GetAssocAt(oui);
        ASSERT_NE(a, nullptr) << oui;
        // The record points at the constant texts; it owns none.
        EXPECT_EQ(a->value.GetIdText(), row->fullName);
        EXPECT_EQ(a->value.GetAliasText(), row->shortName);
        EXPECT_EQ(a->value.GetOwnership(), 0u);
        ASSERT_NE(row->shortName[0], '\0');
    }
}

TEST_F(VendorTable, BuildingAgainLeavesTheTable)
{
    const int64_t count = g_ouiVendorMap.GetCount();
    const auto* before = g_ouiVendorMap.GetAssocAt(0x00000C);
    ZuBuildVendorTable();
    EXPECT_EQ(g_ouiVendorMap.GetCount(), count);
    EXPECT_EQ(g_ouiVendorMap.GetAssocAt(0x00000C), before);
    EXPECT_EQ(Decorated({0x00, 0x00, 0x0C, 1, 2, 3}), " (Cisco)");
}

TEST_F(VendorTable, MACAddressDisplay)
{
    struct Case
    {
        std::vector<BYTE> octets;
        DWORD flags;
        const char* suffix;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 2, 3}, 0, " (XEROX)"},
        {{0x11, 0x11, 0x11, 0, 0, 1}, 0, " (Private)"},
        {{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}, 0, " (Cisco)"},
        {{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}, 0x10, ""},
        {{0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}, 0x80, ""},
        {{0x00, 0x00}, 0, ""},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decorated(c.octets, c.flags), c.suffix);
}

// Every OUI of Debian's copy of the IEEE listing is in the table with the listing's name.
std::vector<std::string> SplitCsvLine(std::istream& in)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    char ch;
    while (in.get(ch)) {
        if (quoted) {
            if (ch == '"') {
                if (in.peek() == '"') {
                    in.get(ch);
                    fields.back() += '"';
                } else {
                    quoted = false;
                }
            } else {
                fields.back() += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            fields.emplace_back();
        } else if (ch == '\n') {
            break;
        } else if (ch != '\r') {
            fields.back() += ch;
        }
    }
    return fields;
}

TEST_F(VendorTable, MatchesTheIEEEListing)
{
    std::ifstream in("/usr/share/ieee-data/oui.csv", std::ios::binary);
    if (!in) GTEST_SKIP() << "ieee-data is not installed";
    SplitCsvLine(in);
    std::map<uint32_t, std::string> listed;
    while (in.peek() != EOF) {
        const auto f = SplitCsvLine(in);
        if (f.size() < 3 || f[0] != "MA-L" || f[2].empty()) continue;
        listed[static_cast<uint32_t>(std::stoul(f[1], nullptr, 16))] = f[2];
    }
    ASSERT_GT(listed.size(), 20000u);
    EXPECT_EQ(listed.size(), static_cast<size_t>(g_ouiVendorMap.GetCount()));
    for (const auto& [oui, name] : listed) {
        const auto* a = g_ouiVendorMap.GetAssocAt(oui);
        ASSERT_NE(a, nullptr) << std::hex << oui;
        EXPECT_EQ(std::string(a->value.GetIdText()), name) << std::hex << oui;
    }
}

} // namespace

TEST(VendorTableBeforeBuild, LookupAddsNothing)
{
    // Runs in its own process only when filtered; otherwise the map may be built already.
    if (!g_ouiVendorMap.IsEmpty()) GTEST_SKIP();
    CString text;
    const BYTE octets[6] = {0, 0, 0x0C, 1, 2, 3};
    AppendMACVendorName(octets, 48, text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(g_ouiVendorMap.IsEmpty());
}
