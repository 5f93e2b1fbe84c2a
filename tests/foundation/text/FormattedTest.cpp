// Formatted-text pieces: building trees of text and rendering them.
#include "foundation/text/Formatted.h"

#include <gtest/gtest.h>

#include <random>

namespace {
CString Texts(const CZuFormatted& piece)
{
    CString s;
    for (int32_t i = 0; i < piece.GetSubItemCount(); ++i)
        s += "[" + piece.GetSubItem(i).GetText() + "]";
    return s;
}

TEST(Formatted, ToText)
{
    CZuFormatted a("A");
    a += CZuFormatted("B");
    a.Add(CZuFormatted("C"));
    EXPECT_EQ(a.ToText(), "A\r\n\tB\r\n\tC");
    a.GetSubItem(0).Add("D");
    EXPECT_EQ(a.ToText(1), "\tA\r\n\t\tB\r\n\t\t\tD\r\n\t\tC");
    CZuFormatted empty;
    EXPECT_EQ(empty.ToText(), "");
    EXPECT_EQ(empty.ToText(3), "\t\t\t");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(CZuFormatted("x").IsEmpty());
    EXPECT_TRUE(CZuFormatted("x").IsLeaf());
}

TEST(Formatted, InsertAtGrowsWithEmptyPieces)
{
    CZuFormatted p;
    p.Add("a");
    p.Add("b");
    p.Add("c");
    p.InsertAt(5, CZuFormatted("x"), 2);
    EXPECT_EQ(p.GetSubItemCount(), 7);
    EXPECT_EQ(Texts(p), "[a][b][c][][][x][x]");
    p.InsertAt(1, CZuFormatted("y"), 2);
    EXPECT_EQ(Texts(p), "[a][y][y][b][c][][][x][x]");
    p.InsertAt(CZuFormatted("z"), -1);
    p.InsertAt(CZuFormatted("w"), 0);
    EXPECT_EQ(Texts(p), "[w][a][y][y][b][c][][][x][x][z]");
    p.RemoveAt(1, 3);
    EXPECT_EQ(Texts(p), "[w][b][c][][][x][x][z]");
    p.RemoveAt(0);
    EXPECT_EQ(Texts(p), "[b][c][][][x][x][z]");
    EXPECT_THROW(p.RemoveAt(6, 2), CInvalidArgException);
    p.SetSize(2);
    EXPECT_EQ(Texts(p), "[b][c]");
    p.SetSize(3, 10);
    EXPECT_EQ(Texts(p), "[b][c][]");
}

TEST(Formatted, LastSubItemAndAppend)
{
    CZuFormatted leaf("leaf");
    CZuFormatted& last = leaf.LastSubItem();
    EXPECT_EQ(leaf.GetSubItemCount(), 1);
    EXPECT_TRUE(last.IsEmpty());
    last.SetText("filled");
    EXPECT_EQ(leaf.LastSubItem().GetText(), "filled");

    CZuFormatted other("ignored");
    other.Add("1");
    other.Add("2");
    leaf.Append(other);
    EXPECT_EQ(Texts(leaf), "[filled][1][2]");
    leaf.Append(leaf); // its own sub-pieces
    EXPECT_EQ(Texts(leaf), "[filled][1][2][filled][1][2]");
    leaf.Add(leaf.GetSubItem(0)); // a piece of itself
    EXPECT_EQ(leaf.GetSubItemCount(), 7);
}

TEST(Formatted, CopiesAreDeep)
{
    CZuFormatted original("root");
    original.Add("child");
    original.GetSubItem(0).Add("grandchild");
    CZuFormatted copy(original);
    copy.GetSubItem(0).GetSubItem(0).SetText("changed");
    copy.GetSubItem(0).Add("more");
    EXPECT_EQ(original.ToText(), "root\r\n\tchild\r\n\t\tgrandchild");
    CZuFormatted assigned;
    assigned = original;
    assigned.RemoveSubItems();
    EXPECT_EQ(original.GetSubItemCount(), 1);
    original = original.GetSubItem(0); // a piece of itself
    EXPECT_EQ(original.ToText(), "child\r\n\tgrandchild");
}
// A random tree of pieces, as deep as depth, each with up to four sub-pieces.
CZuFormatted RandomPiece(std::mt19937& rng, int depth)
{
    CZuFormatted piece(CString(static_cast<int>(rng() % 40), static_cast<char>('a' + rng() % 26)));
    const int n = depth > 0 ? static_cast<int>(rng() % 5) : 0;
    for (int i = 0; i < n; ++i)
        piece.Add(RandomPiece(rng, depth - 1));
    return piece;
}

TEST(Formatted, MovedInPiecesEqualCopiedOnes)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        CZuFormatted copied("root"), moved("root");
        const int n = static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            const CZuFormatted piece = RandomPiece(rng, static_cast<int>(rng() % 4));
            EXPECT_EQ(copied.Add(piece), i);
            CZuFormatted temp(piece);
            EXPECT_EQ(moved.Add(std::move(temp)), i);
        }
        ASSERT_EQ(moved.ToText(), copied.ToText());
        // A piece moved in from among the sub-pieces of the same piece.
        if (n == 0) continue;
        const int32_t from = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
        const CString expected = copied.GetSubItem(from).ToText();
        EXPECT_EQ(moved.Add(std::move(moved.GetSubItem(from))), n);
        EXPECT_EQ(moved.GetSubItem(n).ToText(), expected);
    }
    CString text = "a text longer than a short string's own room";
    const CZuFormatted fromText(std::move(text));
    EXPECT_EQ(fromText.GetText(), "a text longer than a short string's own room");
}
} // namespace
