#include "datatypes/text/ValueText.h"
#include "../paths/PathTestTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TextStyleScope
{
    explicit TextStyleScope(int32_t style) { ZuSetTextStyle(style); }
    ~TextStyleScope() { ZuSetTextStyle(0); }
};

std::unique_ptr<CZuDVInteger> Int(CZuDTDInteger& dtd, int64_t n)
{
    std::unique_ptr<CZuDVInteger> v = ZuDowncast<CZuDVInteger>(dtd.CreateDV(0, nullptr, -1));
    v->SetVal(n);
    return v;
}

TEST(ValueText, IntegerWithNamedValuesAndRanges)
{
    CZuDTDInteger open;
    open.AddNamedVal(6, CZuIdentified("tcp"));
    open.AddNamedVal(17, CZuIdentified("udp"));
    open.AddNamedRange(CZuRangeInt(256, 511), CZuIdentified("reserved"));
    CZuDTDInteger confined(TRUE);
    confined.AddNamedVal(6, CZuIdentified("tcp"));
    confined.AddNamedVal(17, CZuIdentified("udp-lite port"));

    struct Case
    {
        CZuDTDInteger* dtd;
        int64_t n;
        DWORD flags;
        const char* text;
        int32_t prefix;
    };
    const Case cases[] = {
        {&open, 6, 0, "6 (tcp)", 0},           {&open, 6, 0x80, "6", 0},
        {&open, 300, 0, "300 -> reserved", 0}, {&open, 5, 0, "5", 0},
        {&confined, 6, 0, "tcp (6)", 5},       {&confined, 7, 0, "??? (7)", 5},
        {&confined, 6, 0x10, "tcp", 0},        {&confined, 17, 0x10, "udp_lite_port", 0},
        {&confined, 6, 0x80, "6", 0},
    };
    for (const Case& c : cases) {
        auto v = Int(*c.dtd, c.n);
        CString text;
        int32_t prefix = -1;
        ZuValToStr(v.get(), text, c.flags, nullptr, &prefix);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(prefix, c.prefix) << c.text;
    }
    std::unique_ptr<CZuDV> undefined(open.CreateDV(0, nullptr, -1));
    EXPECT_STREQ(ZuValToStr(undefined.get(), 0), "[undefined]");
}

TEST(ValueText, BooleanTextModes)
{
    std::unique_ptr<CZuDVBoolean> b = ZuDowncast<CZuDVBoolean>(CZuDTDBoolean::Default()->CreateDV(0, nullptr, -1));
    EXPECT_STREQ(ZuValToStr(b.get(), 0), "[undefined]");
    b->SetVal(1);
    const std::pair<DWORD, const char*> cases[] = {{3, "1"}, {5, "True"}, {0, "true"}, {1, "true"}, {0x24E0, "true"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ZuValToStr(b.get(), c.first), c.second);
    b->SetVal(0);
    EXPECT_STREQ(ZuValToStr(b.get(), 3), "0");
    EXPECT_STREQ(ZuValToStr(b.get(), 5), "False");
}

TEST(ValueText, ComposedKinds)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDVRef w(root.get(), 0);
    EXPECT_STREQ(ZuValToStr(root.get(), 0), "{...}");
    EXPECT_STREQ(ZuValToStr(root.get(), 0x20), "");
    CZuDV* list = w.FindByPath(CZuValPath("list", "2"))->GetParent();
    {
        TextStyleScope lower(1);
        EXPECT_STREQ(ZuValToStr(list, 0), "3 elements");
    }
    EXPECT_STREQ(ZuValToStr(list, 0), "3 Elements");
    EXPECT_STREQ(ZuValToStr(list, 0x2000), "");
    CZuDV* u = w.FindByPath(CZuValPath("u", "y"))->GetParent();
    EXPECT_STREQ(ZuValToStr(u, 0), "y");
    CZuDV* n = w.FindByPath(CZuValPath("anything", "integer"));
    static_cast<CZuDVInteger*>(n)->SetVal(42);
    CZuDV* any = n->GetParent();
    EXPECT_STREQ(ZuValToStr(any, 0), "integer");
    EXPECT_STREQ(ZuValToStr(any, 0x10), "42");
    std::unique_ptr<CZuDV> emptyAny(t.any.CreateDV(0, nullptr, -1));
    EXPECT_STREQ(ZuValToStr(emptyAny.get(), 0), "[undefined]");
    std::unique_ptr<CZuDV> empty(CZuDTDEmpty::Default()->CreateDV(0, nullptr, -1));
    EXPECT_STREQ(ZuValToStr(empty.get(), 0), "null");
}

TEST(ValueText, EncodingPositionsAreAppended)
{
    CZuDTDInteger dtd;
    auto v = Int(dtd, 5);
    v->SetEncPos(CZuDV::EncPos(8, 32));
    EXPECT_STREQ(ZuValToStr(v.get(), 0x800), "5(1:0..4:0)     ");
    CZuDV::EncPos full(16, 23);
    full.tagPos.push_back({3, 0, 7});
    full.lenPos.push_back({3, 8, 15});
    v->SetEncPos(full);
    EXPECT_STREQ(ZuValToStr(v.get(), 0x800), "5(tag[0]: 0:0..0:7, len[0]: 1:0..1:7) (2:0..2:7)     ");
    auto bare = Int(dtd, 5);
    EXPECT_STREQ(ZuValToStr(bare.get(), 0x800), "5");
}

TEST(ValueText, NamedValueDecorationOfOtherKinds)
{
    CZuDTDBoolean dtd;
    auto named = ZuDowncast<CZuDVBoolean>(dtd.CreateDV(0, nullptr, -1));
    named->SetVal(1);
    dtd.AddNamedValDV(std::move(named), CZuIdentified("on"));
    std::unique_ptr<CZuDVBoolean> v = ZuDowncast<CZuDVBoolean>(dtd.CreateDV(0, nullptr, -1));
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "[undefined]"); // an undefined value has no name
    v->SetVal(1);
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "true (on)");
    EXPECT_STREQ(ZuValToStr(v.get(), 0x80), "true");
    EXPECT_STREQ(ZuValToStr(v.get(), 0x10), "true");
    v->SetVal(0);
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "false");
}

TEST(ValueText, RawDataStandsForTheValue)
{
    CZuDTDInteger dtd;
    auto v = Int(dtd, 9);
    CZuDV* raw = CZuDVRef(v.get(), 0).FindByPath(CZuValPath("raw_data_"));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetDTD(), dtd.GetDefaultPlaceHolder());
    EXPECT_STREQ(ZuValToStr(v.get(), 0), "[undefined]"); // the (empty) raw data
    EXPECT_STREQ(ZuValToStr(v.get(), 0x10), "9");
    EXPECT_STREQ(ZuGetDisplayText(v.get(), FALSE), "[raw data]");
}

TEST(ValueText, FormattedTree)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDVRef w(root.get(), 0);
    static_cast<CZuDVInteger*>(w.FindByPath(CZuValPath("a", "c")))->SetVal(1);
    static_cast<CZuDVInteger*>(w.FindByPath(CZuValPath("list", "0", "c")))->SetVal(2);
    static_cast<CZuDVInteger*>(w.FindByPath(CZuValPath("u", "x")))->SetVal(3);
    CZuFormatted tree;
    ZuValToFormattedLine(root.get(), tree, 0, "pdu");
    const CString expected = "pdu = {...}\r\n"
                             "\ta = {...}\r\n"
                             "\t\tc = 1\r\n"
                             "\t\td: absent\r\n"
                             "\tlist = 1 Elements\r\n"
                             "\t\t[0] = {...}\r\n"
                             "\t\t\tc = 2\r\n"
                             "\t\t\td: absent\r\n"
                             "\tu = x\r\n"
                             "\t\tx = 3\r\n"
                             "\tkind: absent\r\n"
                             "\tcond: absent\r\n"
                             "\topt: absent\r\n"
                             "\tINAP-CS1+: absent\r\n"
                             "\tnums: absent\r\n"
                             "\tanything: absent";
    EXPECT_STREQ(tree.ToText(), expected);
    CZuFormatted leaf;
    ZuValToFormattedLine(root.get(), leaf, 0x20, "pdu");
    EXPECT_STREQ(leaf.GetText(), "pdu");
}

TEST(ValueText, QuoteStyles)
{
    EXPECT_STREQ(ZuQuoteValText("ab", 0), "\"ab\"");
    EXPECT_STREQ(ZuQuoteValText("ab", 3), "'ab'");
    EXPECT_STREQ(ZuQuoteValText("ab", 0x13), "'ab'");
}

} // namespace

#include "datatypes/model/DVCharStr.h"

namespace {

TEST(ValueText, MemberForms)
{
    PathTestTypes t;
    std::unique_ptr<CZuDV> root(t.NewRoot());
    CZuDV* c = CZuDVRef(root.get(), 0).FindByPath(CZuValPath("a", "c"));
    CString error;
    EXPECT_TRUE(c->SetValueFromText("0x11", &error, TRUE));
    CString line;
    c->ToStr(line, 0);
    EXPECT_STREQ(line, "17");
    EXPECT_STREQ(c->GetText(), "17");
    EXPECT_STREQ(c->GetTextEx(TRUE), "17");
    EXPECT_STREQ(root->GetDisplayText(FALSE), "");
    EXPECT_EQ(t.root.GetSubDTDByPath(CZuValPath("a", "c"), 0), &t.i32);
    EXPECT_EQ(t.root.FindMbrIdx("^u$"), 2);
    EXPECT_EQ(t.any.FindAltIdx("integer"), 0);
    EXPECT_EQ(CZuDV::FromDispatch(nullptr), nullptr);

    CZuDTDCharStr dtd;
    CZuCharString chars;
    EXPECT_EQ(dtd.FromText("a\\07", chars), 1);
    EXPECT_STREQ(dtd.ToText(chars, 0), "a\\07");
    std::unique_ptr<CZuDV> s(dtd.CreateDV(0, nullptr, -1));
    ASSERT_TRUE(s->FromStr("x\\\\y", nullptr));
    EXPECT_STREQ(static_cast<CZuDVCharStr*>(s.get())->GetText(), "x\\\\y");
    EXPECT_EQ(static_cast<CZuDVCharStr*>(s.get())->GetChars().GetLength(), 3);

    std::unique_ptr<CZuDV> o(CZuDTDObjId::Default()->CreateDV(0, nullptr, -1));
    auto* oid = static_cast<CZuDVObjId*>(o.get());
    CZuDVObjId::CComponent comp;
    comp.nArc = 2;
    oid->AddComponent(comp);
    EXPECT_NO_THROW(oid->CheckArcs());
    EXPECT_STREQ(o->GetText(), "{joint-iso-itu-t(2)}");
}

} // namespace
