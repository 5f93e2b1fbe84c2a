// "Copy as bytes" of hex rows: the continuation over wrapped rows, bracketed parts, words that
// are not hex, and the clipboard block read back with its count.
#include "ui/panes/model/LogHexCopy.h"
#include "LogPaneFixture.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

namespace {

TEST(LogHexCopy, WrappedRowsAndBracketsGiveTheOctets)
{
    CTreeItems tree;
    HTREEITEM row = tree.InsertItem("Data (hex): 0A 1B ...");
    tree.InsertItem("... 2C [offset 2]  3D");
    tree.InsertItem("4E");
    EXPECT_EQ(ZuHexRowOctets(row), (std::vector<uint8_t>{0x0A, 0x1B, 0x2C, 0x3D}));
    const std::vector<BYTE> block = ZuHexRowBinaryBlock(row);
    std::vector<BYTE> back;
    ASSERT_TRUE(ZuReadBinaryBlock(block.data(), block.size(), back));
    EXPECT_EQ(back, (std::vector<BYTE>{0x0A, 0x1B, 0x2C, 0x3D}));
    ASSERT_EQ(block.size(), 8u);
    EXPECT_EQ(block[0], 4);
}

// The lower-case text style's octet text has no "(hex)": the octets after its count are taken.
TEST(LogHexCopy, TheLowerCaseOctetTextGivesItsOctets)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> octets;
    } cases[] = {
        {"Data = 4 octets: 23 00 49 4e", {0x23, 0x00, 0x49, 0x4E}},
        {"2 octets: 0a ff", {0x0A, 0xFF}},
        {"Data = 2 Octets (hex): 0A FF", {0x0A, 0xFF}},
        {"Note = many octets: 01 02", {}},
        {"Data = 0 octets", {}},
        {"Text = 3 chars: \"a octets: 01\"", {}},
    };
    for (const Case& c : cases) {
        CTreeItems tree;
        EXPECT_EQ(ZuHexRowOctets(tree.InsertItem(c.text)), c.octets) << c.text;
    }
}

// A field row's octets stand in its value column: the row's copy text has them after a tab.
TEST(LogHexCopy, TheValueColumnOfACopyTextGivesTheOctets)
{
    std::vector<BYTE> back;
    const std::vector<BYTE> block = ZuHexTextBinaryBlock("Data\t3 octets: 23 00 4e");
    ASSERT_TRUE(ZuReadBinaryBlock(block.data(), block.size(), back));
    EXPECT_EQ(back, (std::vector<BYTE>{0x23, 0x00, 0x4E}));
    EXPECT_TRUE(ZuHexTextBinaryBlock("Data\t3 chars: \"abc\"").empty());
}

TEST(LogHexCopy, TextsWithoutOctets)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> octets;
    } cases[] = {
        {"0a1B ff", {0x0A, 0x1B, 0xFF}}, {"  01   02 ", {0x01, 0x02}}, {"01 xyz", {}}, {"012", {}}, {"", {}},
        {"[only a note]", {}},           {"01 [unclosed 02", {0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuParseHexOctets(c.text), c.octets) << c.text;
    CTreeItems tree;
    EXPECT_TRUE(ZuHexRowOctets(tree.InsertItem("Received NTP.NTP")).empty());
    EXPECT_TRUE(ZuHexRowBinaryBlock(tree.InsertItem("(hex): zz")).empty());
}

} // namespace
