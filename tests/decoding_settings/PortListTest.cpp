// The port-list text: parsing into ranges and flags with the exact error texts, and printing.
#include "decoding_settings/decoding_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Ranges(const IPPortMapItem& item)
{
    std::string s;
    for (const IPPortRange& r : item.m_Ports) {
        if (r.m_min == -1 && r.m_max == -1) continue;
        if (!s.empty()) s += " ";
        s += "(" + std::to_string(r.m_min) + "," + std::to_string(r.m_max) + ")";
    }
    return s;
}

} // namespace

TEST(PortListTest, ParseTable)
{
    struct Case
    {
        int32_t proto;
        const char* text;
        bool ok;
        const char* ranges;
        const char* error;
        const char* printed; // null: not checked
        bool odd = false;
        bool even = false;
    } cases[] = {
        {IPP_DNS, "5060, 5070-5080", true, "(5060,-1) (5070,5080)", "", "5060, 5070-5080"},
        {IPP_DNS, "5080 - 5070", true, "(5070,5080)", "", "5070-5080"},
        {IPP_RTP, "auto", true, "(0,-1)", "", "Auto"},
        {IPP_RTP, "AuTo, 5004", true, "(0,-1) (5004,-1)", "", "Auto, 5004"},
        {IPP_SIP, "auto", false, "", "Automatic port detection isn't allowed for this protocol.", nullptr},
        {IPP_DNS, "53, 0", false, "(53,-1)", "Automatic port detection isn't allowed for this protocol.", nullptr},
        {IPP_DNS, "5000-6000 odd", true, "(5000,6000)", "", "5000-6000 odd", true},
        {IPP_DNS, "5000-6000 EVEN", true, "(5000,6000)", "", "5000-6000 even", false, true},
        {IPP_DNS, "5060 odd", false, "(5060,-1)", "'odd'/'even' postfix is allowed only after a single port range",
         nullptr, true},
        {IPP_DNS, "1-2, 3-4 odd", false, "(1,2) (3,4)",
         "'odd'/'even' postfix is allowed only after a single port range", nullptr, true},
        {IPP_DNS, "5000-6000 even odd", false, "", "'odd' and 'even' postfixes are incompatible", nullptr},
        {IPP_DNS, "70000", false, "", "Port value must be less or equal to 65535", nullptr},
        {IPP_DNS, "53, 99999999999999", false, "(53,-1)", "Port value must be less or equal to 65535", nullptr},
        {IPP_DNS, "53;x", false, "", "Invalid value for ports.", nullptr},
        {IPP_DNS, ", ;", false, "", "Invalid value for ports.", nullptr},
        {IPP_DNS, "   ", false, "", "Invalid value for ports.", nullptr},
        {IPP_DNS, "1/2\\3", true, "(1,-1) (2,-1) (3,-1)", "", "1, 2, 3"},
        {IPP_DNS, "7", true, "(7,-1)", "", "7"},
        {IPP_DNS, "7-7", true, "(7,7)", "", "7"},
    };
    for (const Case& c : cases) {
        IPPortMapItem item;
        item.proto = c.proto;
        CString error;
        EXPECT_EQ(c.ok, IPPortMapItem::ParsePorts(item, c.text, error)) << c.text;
        EXPECT_EQ(std::string(c.error), error.GetString()) << c.text;
        EXPECT_EQ(std::string(c.ranges), Ranges(item)) << c.text;
        EXPECT_TRUE(item.m_Enabled) << c.text;
        EXPECT_EQ(c.odd, item.m_Odd) << c.text;
        EXPECT_EQ(c.even, item.m_Even) << c.text;
        if (c.printed) {
            EXPECT_EQ(std::string(c.printed), IPPortMapItem::FormatPorts(item).GetString()) << c.text;
        }
    }
}

TEST(PortListTest, EmptyTextDisablesAndKeepsRanges)
{
    IPPortMapItem item;
    item.proto = IPP_DNS;
    CString error;
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, "53", error));
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, "", error));
    EXPECT_FALSE(item.m_Enabled);
    EXPECT_EQ(53, item.m_Ports[0].m_min);
    EXPECT_EQ(CString(""), IPPortMapItem::FormatPorts(item));
    // Both postfixes refused: flags unchanged.
    item.m_Odd = true;
    EXPECT_FALSE(IPPortMapItem::ParsePorts(item, "1-9 odd even", error));
    EXPECT_TRUE(item.m_Odd);
    EXPECT_FALSE(item.m_Even);
}

TEST(PortListTest, SixteenRangesAtMost)
{
    IPPortMapItem item;
    item.proto = IPP_DNS;
    CString error;
    std::string text;
    for (int i = 1; i <= 17; ++i)
        text += (i > 1 ? ", " : "") + std::to_string(i * 10);
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, text.c_str(), error)) << error.GetString();
    EXPECT_EQ(160, item.m_Ports[15].m_min);
    // Ranges after the 14th are read as ranges (not as one repeated number).
    text.clear();
    for (int i = 1; i <= 16; ++i)
        text += (i > 1 ? ", " : "") + std::to_string(i * 100) + "-" + std::to_string(i * 100 + 9);
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, text.c_str(), error)) << error.GetString();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((i + 1) * 100, item.m_Ports[i].m_min) << i;
        EXPECT_EQ((i + 1) * 100 + 9, item.m_Ports[i].m_max) << i;
    }
    EXPECT_EQ(CString(text.c_str()), IPPortMapItem::FormatPorts(item));
}
