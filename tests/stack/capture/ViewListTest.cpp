#include "foundation/net/SockAddr.h"
#include "stack/capture/DecodedMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewRows, NewRowsAndCopies)
{
    const view_data fresh;
    EXPECT_EQ(0xFFFF, fresh.kind);
    EXPECT_EQ(0xFFFFFFFFu, fresh.dwMessageNumber);
    EXPECT_EQ(0, fresh.wIndex);
    EXPECT_EQ(1, fresh.treeFlags);
    EXPECT_EQ(0, fresh.flags);
    EXPECT_EQ(0xFFFF, fresh.level);
    EXPECT_EQ(0xFFFF, fresh.wNodeNumber);
    EXPECT_EQ(-1, fresh.nFirstBit);
    EXPECT_EQ(-1, fresh.nLastBit);
    EXPECT_FALSE(fresh.pTexts);

    view_data header;
    header.MakeFrameHeader(1700000000, 5, 77);
    header.dwMessageNumber = 3;
    header.Columns().texts[CViewDataTexts::colSummary] = "summary";
    view_data copy(header);
    ASSERT_TRUE(copy.pTexts);
    EXPECT_NE(header.pTexts.get(), copy.pTexts.get()); // deep
    EXPECT_EQ("summary", copy.pTexts->texts[CViewDataTexts::colSummary]);
    EXPECT_EQ(1700000000u, copy.pTexts->dwTimeSeconds);
    EXPECT_EQ(77u, copy.pTexts->qwSecondTime);
    EXPECT_EQ(view_data::kindHeader, copy.kind);
    EXPECT_EQ(0xFFFFFFFFu, CViewDataTexts().dwFrameNumber);

    // Copying a row without column texts deletes the target's.
    copy = fresh;
    EXPECT_FALSE(copy.pTexts);
    std::unique_ptr<CViewDataTexts> target;
    CViewDataTexts::AssignPtr(target, header.pTexts.get());
    ASSERT_TRUE(target);
    CViewDataTexts::AssignPtr(target, nullptr);
    EXPECT_FALSE(target);
}

TEST(ViewRows, AddressColumnsCarryThePorts)
{
    view_data row;
    const CSockAddr a("192.0.2.1", 5060), b("2001:db8::1", 443);
    row.SetAddresses(a, b);
    EXPECT_EQ("192.0.2.1:5060", row.pTexts->texts[CViewDataTexts::colSource]);
    EXPECT_EQ("[2001:db8::1]:443", row.pTexts->texts[CViewDataTexts::colDestination]);
}

TEST(ViewRows, ListCountsAndFirstRows)
{
    CViewList empty(10);
    EXPECT_EQ(0u, empty.CountRows(false));
    EXPECT_EQ(nullptr, empty.FirstRow(false));

    CViewList rows(10);
    rows.AddEmptyRow().treeFlags = 0;
    rows.AddRow(view_data(view_data::kindTextDump, 1, "line"));
    rows.back().treeFlags = 0;
    EXPECT_EQ(2u, rows.CountRows(false));
    EXPECT_EQ(0u, rows.CountRows(true));
    EXPECT_EQ(nullptr, rows.FirstRow(true));
    EXPECT_EQ(&rows.front(), rows.FirstRow(false)); // the head whatever its flags
}

TEST(ViewRows, TreeFlagsShowOneRowPerMessage)
{
    struct Row
    {
        DWORD message;
        WORD kind, level;
        BYTE flags;
        WORD node, index;
    };
    // Rows as given, then the flags, node numbers and indexes expected.
    const Row rows[] = {
        {1, 8, 0xFFFF, 3, 1, 0},       // frame header: shown parent, node 1
        {1, 11, 0, 2, 2, 1},           // a PCO row with deeper rows below
        {1, 12, 1, 0, 0xFFFF, 2},      // a value row: next is not deeper
        {1, 12, 1, 2, 3, 3},           // next is deeper
        {1, 12, 2, 0, 0xFFFF, 4},      //
        {1, 10, 0xFFFF, 0, 0xFFFF, 5}, // a dump line without a level is never a parent
        {2, 1, 0xFFFF, 1, 0xFFFF, 0},  // another message: its first row is shown, not a parent
        {2, 10, 1, 0, 0xFFFF, 1},      {3, 9, 0xFFFF, 3, 1, 0},
    };
    CViewList list(10);
    for (const Row& r : rows) {
        view_data& d = list.AddEmptyRow();
        d.dwMessageNumber = r.message;
        d.kind = r.kind;
        d.level = r.level;
        d.treeFlags = 7;
    }
    list.SetTreeFlags();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].flags, list[i].treeFlags);
        EXPECT_EQ(rows[i].node, list[i].wNodeNumber);
        EXPECT_EQ(rows[i].index, list[i].wIndex);
    }
    EXPECT_EQ(3u, list.CountRows(true));

    // A frame header followed by text-dump lines counts one shown row.
    CViewList message(10);
    message.AddEmptyRow().MakeFrameHeader(1, 2, 3);
    for (int i = 0; i < 4; ++i)
        message.AddRow(view_data(view_data::kindTextDump, static_cast<WORD>(i % 2), "x"));
    for (view_data& r : message)
        r.dwMessageNumber = 9;
    message.SetTreeFlags();
    EXPECT_EQ(1u, message.CountRows(true));
}

} // namespace

// The hex dump fills its lines into a message's rows: one default row per 16 bytes, with the
// dump's kind, the caller's attribute as the row flags and the line as the text; the tree flags
// then show only the frame header.
TEST(ViewRows, HexDumpLinesBecomeRows)
{
    BYTE bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<BYTE>(0x30 + i % 10); // hex digits and characters without letters
    struct Case
    {
        int64_t length;
        bool offsets;
        size_t rows;
        const char* lastText;
    };
    const Case cases[] = {
        {0, true, 0, nullptr},
        {3, false, 1, "30 31 32"},
        {16, false, 1, "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35"},
        {20, true, 2, "0010   36 37 38 39                                        6789"},
    };
    for (const Case& c : cases) {
        CViewList list(10);
        view_data& header = list.AddEmptyRow();
        header.MakeFrameHeader(1, 2, 3);
        ZuHexDump(&list, nullptr, nullptr, nullptr, bytes, c.length, c.offsets, view_data::flagWarning);
        ASSERT_EQ(c.rows + 1, list.CountRows(false)) << c.length;
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_EQ(view_data::kindTextDump, list[i].kind);
            EXPECT_EQ(view_data::flagWarning, list[i].flags);
            EXPECT_EQ(0xFFFF, list[i].level);
            EXPECT_EQ(0xFFFFFFFFu, list[i].dwMessageNumber);
            EXPECT_FALSE(list[i].pTexts);
        }
        if (c.lastText) {
            EXPECT_EQ(CString(c.lastText), list.back().text) << c.length;
        }
        list.SetTreeFlags();
        EXPECT_EQ(1u, list.CountRows(true)) << c.length;
        EXPECT_EQ(&list[0], list.FirstRow(true));
    }
}
