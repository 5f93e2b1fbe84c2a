// The hex editor's rules without a window: typing in both columns, the movement keys (Shift+Page
// moving by pages of rows), delete, insert, copy and paste in both clipboard forms, byte-pattern
// search in both directions, offset texts and the offset input, the hit test.
#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Editor
{
    Editor()
    {
        core.m_beep = [this] { ++beeps; };
        core.m_changed = [this] { ++changes; };
        core.m_setClipboard = [this](const CString& text, const std::vector<BYTE>& bytes) {
            clipText = text.GetString();
            clipBytes = bytes;
        };
        core.m_getClipboard = [this](std::vector<BYTE>& bytes, CString& text) {
            text = pasteText.c_str();
            if (!pasteBinary) return false;
            bytes = pasteBytes;
            return true;
        };
    }
    void Set(std::vector<BYTE> bytes) { core.SetData(bytes.data(), bytes.size()); }
    std::string Hex() const
    {
        std::string out;
        for (BYTE b : core.GetData())
            out += ZuFormat("%.2X", b).GetString();
        return out;
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            core.OnChar(static_cast<unsigned char>(*p), false);
    }
    std::pair<int32_t, int32_t> Sel() const
    {
        int32_t s = 0, e = 0;
        core.GetSel(s, e);
        return {s, e};
    }
    CHexEditCore core;
    int beeps = 0, changes = 0;
    std::string clipText;
    std::vector<BYTE> clipBytes;
    std::string pasteText;
    std::vector<BYTE> pasteBytes;
    bool pasteBinary = false;
};

} // namespace

TEST(HexEdit, TypingOnAnEmptyControlAppendsInBothColumns)
{
    Editor e;
    e.Type("4");
    EXPECT_EQ(e.Hex(), "40");
    EXPECT_EQ(e.core.GetCaretMode(), ZU_HEX_LOW_NIBBLE);
    e.Type("1");
    EXPECT_EQ(e.Hex(), "41");
    EXPECT_EQ(e.Sel(), std::make_pair(1, 1));
    EXPECT_EQ(e.core.GetCaretMode(), ZU_HEX_HIGH_NIBBLE);
    EXPECT_EQ(e.changes, 2);
    // A non-hex digit beeps and changes nothing.
    e.Type("g");
    EXPECT_EQ(e.beeps, 1);
    EXPECT_EQ(e.Hex(), "41");
    Editor c;
    c.core.OnKeyDown(ZU_HK_TAB, false, false);
    EXPECT_EQ(c.core.GetCaretMode(), ZU_HEX_CHAR_COLUMN);
    c.Type("A");
    EXPECT_EQ(c.Hex(), "41");
    // Typing over a byte replaces it.
    c.core.SetSel(0, 0);
    c.Type("B");
    EXPECT_EQ(c.Hex(), "42");
}

TEST(HexEdit, RefusedInputBeeps)
{
    Editor e;
    e.Set({1, 2});
    e.core.OnChar('\b', false);
    EXPECT_EQ(e.beeps, 1);
    e.core.m_bEditable = false;
    e.Type("5");
    e.core.OnKeyDown(ZU_HK_DELETE, false, false);
    e.core.OnKeyDown(ZU_HK_INSERT, false, false);
    EXPECT_EQ(e.beeps, 4);
    EXPECT_EQ(e.Hex(), "0102");
    // Delete on a low nibble beeps.
    e.core.m_bEditable = true;
    e.Type("7");
    e.core.OnKeyDown(ZU_HK_DELETE, false, false);
    EXPECT_EQ(e.beeps, 5);
    EXPECT_EQ(e.Hex(), "7102");
}

TEST(HexEdit, MovementKeys)
{
    Editor e;
    e.Set(std::vector<BYTE>(100, 0));
    e.core.SetVisibleRows(4);
    struct Case
    {
        UINT key;
        bool shift;
        std::pair<int32_t, int32_t> from, to;
    };
    const Case cases[] = {
        {ZU_HK_RIGHT, false, {5, 5}, {6, 6}},
        {ZU_HK_RIGHT, true, {5, 5}, {5, 6}},
        {ZU_HK_LEFT, false, {5, 5}, {4, 4}},
        {ZU_HK_LEFT, false, {0, 0}, {0, 0}},
        {ZU_HK_UP, false, {20, 20}, {4, 4}},
        {ZU_HK_UP, false, {10, 10}, {10, 10}},
        {ZU_HK_DOWN, false, {4, 4}, {20, 20}},
        {ZU_HK_HOME, false, {50, 50}, {0, 0}},
        {ZU_HK_END, false, {5, 5}, {100, 100}},
        {ZU_HK_END, true, {5, 5}, {5, 100}},
        // Shift+Page moves the end by the visible rows of bytes; without Shift nothing moves.
        {ZU_HK_NEXT, true, {5, 5}, {5, 69}},
        {ZU_HK_PRIOR, true, {80, 80}, {80, 16}},
        {ZU_HK_NEXT, false, {5, 5}, {5, 5}},
    };
    for (const Case& c : cases) {
        e.core.SetSel(c.from.first, c.from.second);
        e.core.OnKeyDown(c.key, false, c.shift);
        EXPECT_EQ(e.Sel(), c.to) << c.key << (c.shift ? " shift" : "");
    }
    // Left on a low nibble goes back to the high nibble without moving.
    e.core.SetSel(3, 3);
    e.Type("1");
    EXPECT_EQ(e.core.GetCaretMode(), ZU_HEX_LOW_NIBBLE);
    e.core.OnKeyDown(ZU_HK_LEFT, false, false);
    EXPECT_EQ(e.core.GetCaretMode(), ZU_HEX_HIGH_NIBBLE);
    EXPECT_EQ(e.Sel(), std::make_pair(3, 3));
    // Keeping the end in view scrolls by rows.
    e.core.SetSel(0, 0);
    e.core.OnKeyDown(ZU_HK_END, false, false);
    EXPECT_EQ(e.core.GetFirstVisible(), 48);
}

TEST(HexEdit, DeleteInsertAndSelectAll)
{
    Editor e;
    e.Set({0x10, 0x20, 0x30, 0x40});
    e.core.SetSel(1, 2);
    e.core.Clear();
    EXPECT_EQ(e.Hex(), "1040");
    EXPECT_EQ(e.Sel(), std::make_pair(1, 1));
    e.core.Insert();
    EXPECT_EQ(e.Hex(), "100040");
    EXPECT_EQ(e.Sel(), std::make_pair(2, 2));
    // At the slot behind the last byte there is nothing to delete.
    e.core.SetSel(-1, 0);
    e.core.Clear();
    EXPECT_EQ(e.Hex(), "100040");
    e.core.SelectAll();
    EXPECT_EQ(e.Sel(), std::make_pair(0, 2));
    EXPECT_EQ(e.changes, 2);
}

TEST(HexEdit, CopyGivesTextAndBinary)
{
    Editor e;
    e.Set({0x3A, 0xFE, 0x41});
    e.core.SetSel(0, 1);
    e.core.Copy();
    EXPECT_EQ(e.clipText, "3A FE ");
    EXPECT_EQ(e.clipBytes, (std::vector<BYTE>{0x3A, 0xFE}));
    e.core.m_bLowercase = true;
    e.core.Copy();
    EXPECT_EQ(e.clipText, "3a fe ");
    // The character column copies printable bytes as themselves.
    e.core.OnKeyDown(ZU_HK_TAB, false, false);
    e.core.SetSel(0, 2);
    e.core.Copy();
    EXPECT_EQ(e.clipText, ":.A");
    // Nothing is copied from the slot behind the last byte; Cut copies and deletes.
    e.clipText.clear();
    e.core.SetSel(-1, 0);
    e.core.Copy();
    EXPECT_EQ(e.clipText, "");
    e.core.OnKeyDown(ZU_HK_TAB, false, false);
    e.core.SetSel(2, 2);
    e.core.Cut();
    EXPECT_EQ(e.clipText, "41 ");
    EXPECT_EQ(e.Hex(), "3AFE");
}

TEST(HexEdit, PasteTextAndBinary)
{
    Editor e;
    e.Set({0x01});
    e.pasteText = "3a fe57";
    e.core.SetSel(-1, 0);
    e.core.Paste();
    EXPECT_EQ(e.Hex(), "013AFE57");
    EXPECT_EQ(e.Sel(), std::make_pair(1, 3));
    // A one-byte selection is replaced by the three.
    e.Set({0x01, 0x02, 0x03});
    e.core.SetSel(1, 1);
    e.core.Paste();
    EXPECT_EQ(e.Hex(), "013AFE5703");
    // A text with another character pastes nothing.
    e.pasteText = "3G";
    e.core.Paste();
    EXPECT_EQ(e.Hex(), "013AFE5703");
    // The binary form wins over the text; its count is clamped to the bytes that came with it.
    e.pasteBinary = true;
    e.pasteBytes = ZuBinaryClipboardBytes(std::vector<BYTE>{0xFF, 0xFF, 0, 0, 0xAB, 0xCD}.data(), 6);
    EXPECT_EQ(e.pasteBytes, (std::vector<BYTE>{0xAB, 0xCD}));
    e.core.SetSel(0, 0);
    e.core.Paste();
    EXPECT_EQ(e.Hex(), "ABCD3AFE5703");
    EXPECT_TRUE(ZuBinaryClipboardBytes(nullptr, 0).empty());
    EXPECT_TRUE(ZuBinaryClipboardBytes(std::vector<BYTE>{5, 0, 0}.data(), 3).empty());
    EXPECT_EQ(ZuBinaryClipboardBlock({0x3A, 0xFE}), (std::vector<BYTE>{2, 0, 0, 0, 0x3A, 0xFE}));
}

TEST(HexEdit, SearchPatternsAndDirections)
{
    Editor e;
    e.Set({0x3A, 0xFE, 0x00, 0x3A, 0xFE});
    e.core.SetSel(0, 0);
    // Pairs must be separated.
    EXPECT_EQ(e.core.DoFind("3AFE", true), 2);
    EXPECT_FALSE(e.core.HasSearchText());
    EXPECT_EQ(e.core.DoFind("3A FE", true), 0);
    EXPECT_EQ(e.Sel(), std::make_pair(3, 4));
    // Find Next after the last match beeps and keeps the selection.
    EXPECT_FALSE(e.core.FindNextStored());
    e.core.OnKeyDown(ZU_HK_F3, false, false);
    EXPECT_EQ(e.beeps, 1);
    EXPECT_EQ(e.Sel(), std::make_pair(3, 4));
    // Up from position 1 finds the match at 0; up from 0 finds nothing.
    e.core.SetSel(1, 1);
    EXPECT_TRUE(e.core.FindNext("3A FE", false));
    EXPECT_EQ(e.Sel(), std::make_pair(0, 1));
    EXPECT_FALSE(e.core.FindNext("3A FE", false));
    // Down from the last byte finds nothing.
    e.core.SetSel(4, 4);
    EXPECT_FALSE(e.core.FindNext("FE", true));
    EXPECT_FALSE(e.core.FindNext("", true));
}

TEST(HexEdit, OffsetTextsAndInput)
{
    Editor e;
    e.Set(std::vector<BYTE>(64, 0));
    struct Case
    {
        int32_t base;
        bool decimal, wide;
        int32_t position;
        const char* text;
    };
    const Case cases[] = {
        {0, false, true, 16, " 0010   "}, {0, true, true, 16, "   16   "},   {-32, false, true, 16, "-0010   "},
        {-32, true, true, 0, "-  32   "}, {0, false, false, 0x1234, " 123"}, {0x10000, false, true, 0, " 10000  "},
    };
    for (const Case& c : cases) {
        e.core.m_nOffsetBase = c.base;
        e.core.m_bDecimalOffsets = c.decimal;
        e.core.m_bWideOffsets = c.wide;
        EXPECT_EQ(std::string(e.core.OffsetText(c.position).GetString()), c.text) << c.base << " " << c.position;
    }
    EXPECT_TRUE(e.core.SetOffsetFromText(" 0xF7 "));
    EXPECT_EQ(e.core.m_nOffsetBase, 0xF7);
    EXPECT_TRUE(e.core.SetOffsetFromText("-2147483648"));
    EXPECT_EQ(e.core.m_nOffsetBase, INT32_MIN);
    EXPECT_FALSE(e.core.SetOffsetFromText("2147483648"));
    EXPECT_FALSE(e.core.SetOffsetFromText("12a"));
    EXPECT_EQ(e.core.m_nOffsetBase, INT32_MIN);
}

TEST(HexEdit, HitTestColumns)
{
    Editor e;
    e.Set(std::vector<BYTE>(40, 0));
    // Characters 8 pixels wide, rows 16 high, hex column at 64, character column at 64 + 51 * 8.
    const int hexX = 64, charX = 64 + (16 * 3 + 3) * 8;
    int32_t hex = -1, chr = -1;
    EXPECT_EQ(e.core.HitTest(hexX + 3 * 8 * 2, 20, 16, 8, hexX, charX, hex, chr), 1);
    EXPECT_EQ(hex, 18);
    EXPECT_EQ(chr, 15);
    EXPECT_EQ(e.core.HitTest(charX + 8 * 5, 36, 16, 8, hexX, charX, hex, chr), 2);
    EXPECT_EQ(chr, 37);
    EXPECT_EQ(hex, 40); // the row's last position, at most the length
}
