// Integer nodes set from typed texts.
#include "flowchart/model/SDL.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NodeIntText, ParsesUnsignedDecimalsOnly)
{
    struct Case
    {
        const char* text;
        int32_t answer;
        int32_t value; // the node's value afterwards (it starts at 77)
    };
    const std::vector<Case> cases = {
        {"0", 1, 0},           {"7", 1, 7},     {"2147483647", 1, 2147483647},
        {"2147483648", 0, 77}, {"-1", 0, 77},   {"", 0, 77},
        {"12x", 0, 77},        {"0x10", 0, 77}, {"99999999999999999999", 0, 77},
    };
    for (const Case& c : cases) {
        CZuSDLNodeInt node;
        node.m_Value = 77;
        EXPECT_EQ(ZuSetNodeIntFromText(node, c.text), c.answer) << c.text;
        EXPECT_EQ(node.m_Value, c.value) << c.text;
    }
    CZuSDLNodeInt node;
    EXPECT_EQ(ZuSetNodeIntFromText(node, nullptr), 0);
}

} // namespace
