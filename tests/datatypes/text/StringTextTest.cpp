#include "datatypes/datatypes.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/text/CharStrEscape.h"
#include "datatypes/text/ValueFromText.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TextStyleScope
{
    explicit TextStyleScope(int32_t style) { ZuSetTextStyle(style); }
    ~TextStyleScope() { ZuSetTextStyle(0); }
};

std::unique_ptr<CZuDV> New(const CZuDTD* dtd)
{
    return std::unique_ptr<CZuDV>(dtd->CreateDV(0, nullptr, -1));
}

std::unique_ptr<CZuDV> Chars(const CZuDTDCharStr* dtd, const char* text)
{
    auto v = New(dtd);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString(text));
    return v;
}

TEST(StringText, CharacterStringQuotes)
{
    CZuDTDCharStr dtd;
    auto v = Chars(&dtd, "a\"b");
    struct Case
    {
        DWORD flags;
        const char* text;
        int32_t prefix;
    };
    const Case cases[] = {
        {0x10, "\"a\\\"b\"", 0},      {0x11, "\"a\"\"b\"", 0}, {0x13, "'a\"b'", 0},
        {0, "3 Chars: \"a\"b\"", 10}, {0x40, "\"a\"b\"", 1},   {0x400, "3 Chars: a\"b", 9},
    };
    for (const Case& c : cases) {
        CString text;
        int32_t prefix = -1;
        ZuValToStr(v.get(), text, c.flags, nullptr, &prefix);
        EXPECT_STREQ(text, c.text) << c.flags;
        EXPECT_EQ(prefix, c.prefix) << c.flags;
    }
    auto empty = Chars(&dtd, "");
    {
        TextStyleScope lower(1);
        EXPECT_STREQ(ZuValToStr(empty.get(), 0), "0 chars");
    }
    EXPECT_STREQ(ZuValToStr(empty.get(), 0x40), "\"\"");
    auto slash = Chars(&dtd, "a\\b\x07");
    EXPECT_STREQ(ZuValToStr(slash.get(), 0x40), "\"a\\\\b\\07\"");
}

TEST(StringText, Escapes)
{
    CZuDTDCharStr narrow;
    CZuDTDCharStr wide(16, FALSE, 0, FALSE);
    EXPECT_EQ(ZuCharEscapeDigits(&narrow), 2);
    EXPECT_EQ(ZuCharEscapeDigits(&wide), 4);
    EXPECT_STREQ(ZuCharToText(&narrow, 0x07, 0), "\\07");
    EXPECT_STREQ(ZuCharToText(&wide, 0x263A, 0), "\\263A");
    EXPECT_STREQ(ZuCharToText(&narrow, '\\', 0), "\\\\");
    EXPECT_STREQ(ZuCharToText(&narrow, '\\', 0x8000), "\\");
    EXPECT_STREQ(ZuCharToText(&narrow, '\n', 0x200), "\n");
    EXPECT_STREQ(ZuCharToText(&narrow, '\n', 0), "\\0A");
    EXPECT_STREQ(ZuCharToText(&narrow, 0x1234, 0), "\\1234"); // more digits than the width asks
    ZuLowercaseHexDigits = TRUE;
    EXPECT_STREQ(ZuCharToText(&narrow, 0xAB, 0), "\\ab");
    ZuLowercaseHexDigits = FALSE;
    const CZuCharString control("a\x01\\");
    EXPECT_STREQ(ZuCharStrToText(&narrow, control, 0x8100), "a\x01\\");
    EXPECT_STREQ(ZuCharStrToText(&narrow, control, 0), "a\\01\\\\");
    EXPECT_STREQ(ZuCharStrToText(&narrow, CZuCharString("plain text"), 0), "plain text");
}

TEST(StringText, ReadingEscapesBack)
{
    CZuDTDCharStr narrow;
    struct Case
    {
        const char* text;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"a\\41", {'a', 'A'}},
        {"\\\\", {'\\'}},
        {"x\\4", {'x', '\\', '4'}},
        {"\\zz", {'\\', 'z', 'z'}},
        {"\\0a", {10}},
        {"no escapes", {'n', 'o', ' ', 'e', 's', 'c', 'a', 'p', 'e', 's'}},
    };
    for (const Case& c : cases) {
        CZuCharString out;
        EXPECT_EQ(ZuCharStrFromText(&narrow, c.text, out), 1);
        ASSERT_EQ(out.GetLength(), static_cast<int32_t>(c.codes.size())) << c.text;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(out.GetAt(static_cast<int32_t>(i)), c.codes[i]) << c.text;
    }
    CZuDTDCharStr wide(16, FALSE, 0, FALSE);
    CZuCharString s;
    s.AppendChar('x');
    s.AppendChar(0x263A);
    s.AppendChar('\\');
    s.AppendChar(1);
    const CString text = ZuCharStrToText(&wide, s, 0);
    CZuCharString back;
    ZuCharStrFromText(&wide, text, back);
    EXPECT_TRUE(back.Compare(s, true));
}

TEST(StringText, BitAndOctetTexts)
{
    struct Case
    {
        const CZuDTD* dtd;
        const char* text;
        bool ok;
        int32_t size; // bits for bit strings, octets for octet strings
    };
    const Case cases[] = {
        {CZuDTDBitStr::Default(), "0101", true, 4},    {CZuDTDBitStr::Default(), "0A FF", true, 16},
        {CZuDTDBitStr::Default(), "", true, 0},        {CZuDTDBitStr::Default(), "012", false, 0},
        {CZuDTDOctetStr::Default(), "0A FF", true, 2}, {CZuDTDOctetStr::Default(), " 0A  FF", true, 2},
        {CZuDTDOctetStr::Default(), "0AFF", false, 0}, {CZuDTDOctetStr::Default(), "0000111100001111", true, 2},
        {CZuDTDOctetStr::Default(), "0101", false, 0}, {CZuDTDOctetStr::Default(), "", true, 0},
        {CZuDTDOctetStr::Default(), "0G", false, 0},
    };
    for (const Case& c : cases) {
        auto v = New(c.dtd);
        EXPECT_EQ(ZuValFromStr(v.get(), c.text) != FALSE, c.ok) << c.text;
        EXPECT_EQ(dynamic_cast<CZuDVSized*>(v.get())->GetSize(), c.size) << c.text;
    }
}

TEST(StringText, BitAndOctetDisplay)
{
    CZuDTDBitStr named;
    named.m_namedBits.push_back({CZuIdentified("urgent"), 1});
    named.m_namedBits.push_back({CZuIdentified("beyond"), 9});
    auto b = New(&named);
    ASSERT_TRUE(ZuValFromStr(b.get(), "0100"));
    EXPECT_STREQ(ZuValToStr(b.get(), 0), "4 Bits: 0100 (urgent (bit #1): 1)");
    EXPECT_STREQ(ZuValToStr(b.get(), 0x80), "4 Bits: 0100");
    EXPECT_STREQ(ZuValToStr(b.get(), 0x10000), "4 Bits: 0100\r\nurgent (bit #1): 1");
    EXPECT_STREQ(ZuValToStr(b.get(), 0x10), "\"0100\"");
    EXPECT_STREQ(ZuValToStr(b.get(), 0xC0), "0100");

    auto o = New(CZuDTDOctetStr::Default());
    ASSERT_TRUE(ZuValFromStr(o.get(), "01 02 03 04 05 06"));
    CString text;
    int32_t prefix = 0;
    ZuValToStr(o.get(), text, 0x4000, nullptr, &prefix);
    EXPECT_STREQ(text, "6 Octets (hex): 01 02 03 04 05...");
    EXPECT_EQ(prefix, 16);
    EXPECT_STREQ(ZuValToStr(o.get(), 0x13), "'01 02 03 04 05 06'");
    o->SetEncPos(CZuDV::EncPos(12, 59)); // not on an octet boundary: no maximum
    EXPECT_STREQ(ZuValToStr(o.get(), 0x4040), "01 02 03 04 05 06");
}

TEST(StringText, RoundTripsOfStringKinds)
{
    CZuDTDCharStr wide(16, FALSE, 0, FALSE);
    const std::pair<const CZuDTD*, const char*> cases[] = {
        {CZuDTDBitStr::Default(), "0110011"},     {CZuDTDOctetStr::Default(), "00 7F 80 FF"},
        {CZuDTDCharStr::Default(), "a\\07b\\\\"}, {&wide, "x\\263Ay"},
        {CZuDTDOctetStr::Default(), ""},
    };
    for (const auto& c : cases) {
        auto v = New(c.first);
        ASSERT_TRUE(ZuValFromStr(v.get(), c.second)) << c.second;
        // The plain form without count or quotes is the text that reads back.
        const CString text = ZuValToStr(v.get(), 0x4C0);
        auto back = New(c.first);
        ASSERT_TRUE(ZuValFromStr(back.get(), text)) << static_cast<const char*>(text);
        EXPECT_TRUE(ZuIsEqual(v.get(), back.get(), 0)) << static_cast<const char*>(text);
        EXPECT_STREQ(ZuValToStr(back.get(), 0x4C0), text);
    }
}

TEST(StringText, CaseInsensitiveEquality)
{
    CZuDTDCharStr exact;
    CZuDTDCharStr loose(8, TRUE, 0, FALSE);
    auto a = Chars(&exact, "Abc");
    auto b = Chars(&exact, "aBC");
    auto c = Chars(&loose, "aBC");
    EXPECT_FALSE(ZuIsEqual(a.get(), b.get(), 0));
    EXPECT_TRUE(ZuIsEqual(a.get(), c.get(), 0));
    EXPECT_TRUE(ZuIsEqual(c.get(), a.get(), 0));
}

TEST(StringText, OctetVariants)
{
    auto o = New(CZuDTDOctetStr::Default());
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 5;
    try {
        ZuValFromVariant(o.get(), v);
        FAIL();
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    v.vt = VT_BSTR;
    v.bstrVal = ZuSysAllocString("05");
    ZuValFromVariant(o.get(), v);
    VariantClear(&v);
    EXPECT_STREQ(ZuValToStr(o.get(), 0x40), "05");
}

} // namespace
