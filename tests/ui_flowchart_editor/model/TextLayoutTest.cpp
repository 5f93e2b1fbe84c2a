#include "ui/flowchart_editor/model/TextLayout.h"
#include "ui/flowchart_editor/model/Painter.h"

#include <gtest/gtest.h>

TEST(TextLayoutTest, WordsWrapAtTheWidthAndTooWideWordsAreCut)
{
    // One unit per character.
    const auto measure = [](const std::string& s) { return int32_t(s.size()); };
    const uint32_t wrap = ZU_TEXT_WORDBREAK | ZU_TEXT_WORD_ELLIPSIS;
    struct Case
    {
        const char* text;
        int32_t width;
        uint32_t flags;
        const char* lines;
    } cases[] = {
        {"a = 1", 10, wrap, "a = 1"},
        {"one two three", 7, wrap, "one two\nthree"},
        {"one\ntwo", 20, wrap, "one\ntwo"},
        {"one\r\n\r\ntwo", 20, wrap, "one\n\ntwo"},
        {"abcdefghijkl", 8, wrap, "abcde..."},
        {"ab abcdefghijkl", 8, wrap, "ab\nabcde..."},
        {"abcdefghijkl", 8, ZU_TEXT_WORDBREAK, "abcdefghijkl"},
        {"one two three", 7, 0, "one two three"},
        {"", 7, wrap, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZuJoinLines(ZuLayoutLines(c.text, c.width, c.flags, measure)), c.lines) << c.text;
}
