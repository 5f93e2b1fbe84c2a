// Structures, unions, arrays and the default place holder as text.
#include "TextTestUtil.h"

#include <gtest/gtest.h>

using namespace txttest;

namespace {

std::unique_ptr<CZuTextTypeStr> Letters()
{
    auto s = std::make_unique<CZuTextTypeStr>(8, FALSE);
    s->AddCharRange('a', 'z');
    s->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(1, 100));
    return s;
}

TEST(TextStruct, OptionalMemberAbsentAndWrittenOnlyWhenPresent)
{
    auto a = Token({"A"}), b = Token({"B"}), c = Token({"C"});
    CZuTextTypeStruct st;
    st.AddMember("a", a.get());
    st.AddMember("b", b.get(), TRUE);
    st.AddMember("c", c.get());
    auto v = NewVal(st);
    CZuExceptions errors;
    EXPECT_EQ(Decode(st, v.get(), "AC", errors), 0);
    auto* sv = static_cast<CZuDVStruct*>(v.get());
    EXPECT_EQ(sv->GetSubVal(1), nullptr);
    EXPECT_EQ(Encode(st, v.get()), "AC");
    EXPECT_EQ(Decode(st, v.get(), "ABC", errors), 0);
    ASSERT_NE(sv->GetSubVal(1), nullptr);
    EXPECT_EQ(Encode(st, v.get()), "ABC");
}

TEST(TextStruct, PositionedElementsStandBetweenMembers)
{
    auto w = Letters();
    auto sp = Token({" "}), end = Token({"!"});
    CZuTextTypeStruct st;
    st.AddMember("a", w.get());
    st.AddMember("b", w.get());
    st.AddElem(CZuIdentified(), sp.get(), 0, ZU_TXT_ELEM_POSITIONED, 0); // after b, before c
    st.AddMember("c", w.get());
    st.AddElem(CZuIdentified(), end.get(), 0, ZU_TXT_ELEM_POSITIONED, 0); // after the last member
    auto colon = Token({":"});
    // An element before a letters member keeps the first two apart.
    CZuTextTypeStruct st2;
    st2.AddMember("a", w.get());
    st2.AddElem(CZuIdentified(), colon.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    st2.AddMember("b", w.get());
    auto v2 = NewVal(st2);
    auto r2 = DecodeDirect(st2, v2.get(), "ab:cd");
    EXPECT_TRUE(r2.ok);
    EXPECT_EQ(Encode(st2, v2.get()), "ab:cd");

    // With tokens: "A" "B" " " "C" "!".
    auto ta = Token({"A"}), tb = Token({"B"}), tc = Token({"C"});
    CZuTextTypeStruct st3;
    st3.AddMember("a", ta.get());
    st3.AddMember("b", tb.get());
    st3.AddElem(CZuIdentified(), sp.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    st3.AddMember("c", tc.get());
    st3.AddElem(CZuIdentified(), end.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    auto v = NewVal(st3);
    auto r = DecodeDirect(st3, v.get(), "AB C!");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 5);
    EXPECT_EQ(Encode(st3, v.get()), "AB C!");
    auto bad = DecodeDirect(st3, v.get(), "A BC!");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.trace.current.nCode, 62004);
    EXPECT_EQ(bad.trace.current.nPos, 1);
}

TEST(TextStruct, MandatoryMemberFailureKeepsItsError)
{
    auto a = Token({"A"}), b = Token({"B"});
    CZuTextTypeStruct st;
    st.AddMember("a", a.get());
    st.AddMember("b", b.get());
    auto v = NewVal(st);
    CZuExceptions errors;
    ASSERT_EQ(Decode(st, v.get(), "AX", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62004);
    // Members decoded before the failure stay.
    EXPECT_EQ(Chars(static_cast<CZuDVStruct*>(v.get())->GetSubVal(0)), "A");
}

TEST(TextStruct, EncodingPositionsInBits)
{
    auto a = Token({"GET"}), sp = Token({" "});
    auto w = Letters();
    CZuTextTypeStruct st;
    st.AddMember("m", a.get());
    st.AddElem(CZuIdentified(), sp.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    st.AddMember("p", w.get());
    auto v = NewVal(st);
    CZuExceptions errors;
    Decode(st, v.get(), "GET abc", errors);
    const CZuDV* p = static_cast<CZuDVStruct*>(v.get())->GetSubVal(1);
    EXPECT_EQ(p->GetEncPos().valuePos.first, 32);
    EXPECT_EQ(p->GetEncPos().valuePos.last, 55);
}

TEST(TextUnion, LiteralYieldsToALongerCatchAll)
{
    auto close = Token({"close"});
    auto w = Letters();
    CZuTextTypeUnion u;
    u.AddAlternative("token", close.get());
    u.AddAlternative("other", w.get());
    auto v = NewVal(u);
    auto r = DecodeDirect(u, v.get(), "closed");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 6);
    auto* uv = static_cast<CZuDVUnion*>(v.get());
    EXPECT_EQ(uv->GetChosen(), 1);
    EXPECT_EQ(Chars(uv->GetChosenVal()), "closed");
    r = DecodeDirect(u, v.get(), "close");
    EXPECT_EQ(uv->GetChosen(), 0);
    EXPECT_EQ(Encode(u, v.get()), "close");
    // Reversed: the free text is tried first.
    u.SetReverse(1);
    r = DecodeDirect(u, v.get(), "close");
    EXPECT_EQ(uv->GetChosen(), 1);
}

TEST(TextUnion, NoAlternativeReports62006AtItsStart)
{
    auto a = Token({"a"}), b = Token({"b"});
    CZuTextTypeUnion u;
    u.AddAlternative("a", a.get());
    u.AddAlternative("b", b.get());
    auto v = NewVal(u);
    auto r = DecodeDirect(u, v.get(), "xxc", 0, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.trace.current.nCode, 62006);
    EXPECT_EQ(r.trace.current.nPos, 2);
    CZuExceptions errors;
    ASSERT_EQ(Decode(u, v.get(), "c", errors), 1);
    EXPECT_STREQ(errors[0]->GetDescription(), "Decoding of text-encoded union failed");
}

TEST(TextUnion, EncodingWithoutChoiceFails)
{
    auto a = Token({"a"});
    CZuTextTypeUnion u;
    u.AddAlternative("a", a.get());
    auto v = NewVal(u);
    static_cast<CZuDVUnion*>(v.get())->SetChosenVal(0, nullptr);
    try {
        Encode(u, v.get());
        FAIL();
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62002);
    }
}

struct CList
{
    std::unique_ptr<CZuTextTypeToken> item = Token({"a", "b"});
    std::unique_ptr<CZuTextTypeToken> comma = Token({","});
    std::unique_ptr<CZuTextTypeToken> open = Token({"["});
    std::unique_ptr<CZuTextTypeToken> close = Token({"]"});
    CZuTextTypeArray arr{item.get()};
    explicit CList(uint32_t minCount, bool brackets = false)
    {
        arr.AddElem(CZuIdentified(), comma.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
        if (brackets) {
            arr.AddLeadingElem(open.get(), 0);
            arr.AddElem(CZuIdentified(), close.get(), 0, ZU_TXT_ELEM_TRAILING, 0);
        }
        if (minCount) arr.GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(minCount, 1000));
    }
};

TEST(TextArray, SeparatorsBetweenItems)
{
    CList l(0);
    auto v = NewVal(l.arr);
    auto r = DecodeDirect(l.arr, v.get(), "a,b,");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 3);
    EXPECT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 2);
    EXPECT_EQ(Encode(l.arr, v.get()), "a,b");
}

TEST(TextArray, EmptyTextWithMinimumZeroAndOne)
{
    CList zero(0);
    auto v = NewVal(zero.arr);
    auto r = DecodeDirect(zero.arr, v.get(), "");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.trace.current.nCode, 0);
    EXPECT_TRUE(r.trace.items.empty());
    EXPECT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 0);

    CList one(1);
    auto w = NewVal(one.arr);
    CZuExceptions errors;
    ASSERT_EQ(Decode(one.arr, w.get(), "", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62022);
    EXPECT_STREQ(errors[0]->GetDescription(), "decoding of text-encoded string failed: Wrong array size");
}

// The builders' size operation: the first size constraint stays, a later one adds nothing, and
// an array with fewer items than its minimum fails with 62022 "Wrong array size".
TEST(TextArray, AddSizeRangeKeepsTheFirstSizeConstraint)
{
    CList l(0);
    CZuDCSize* first = l.arr.AddSizeRange(2, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(l.arr.GetSetCount(), 1);
    EXPECT_EQ(l.arr.AddSizeRange(0, 0xFFFFFFFF), first);
    EXPECT_EQ(l.arr.GetSetCount(), 1);
    int32_t lo = -1, hi = -1;
    l.arr.GetSizeBounds(lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 3);
    auto v = NewVal(l.arr);
    CZuExceptions errors;
    ASSERT_EQ(Decode(l.arr, v.get(), "a", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62022);
    EXPECT_STREQ(errors[0]->GetDescription(), "decoding of text-encoded string failed: Wrong array size");
    auto w = NewVal(l.arr);
    auto r = DecodeDirect(l.arr, w.get(), "a,b,a,b");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(static_cast<CZuDVArray*>(w.get())->GetSize(), 3);
    // A closed range with equal bounds is a single size.
    CList exact(0);
    exact.arr.AddSizeRange(2, 2);
    auto x = NewVal(exact.arr);
    EXPECT_TRUE(DecodeDirect(exact.arr, x.get(), "a,b,a").ok);
    EXPECT_EQ(static_cast<CZuDVArray*>(x.get())->GetSize(), 2);
    // A set that holds more than a size constraint is no size constraint of its own.
    CList other(0);
    other.arr.GetNewSetTyped()->GetPart1().AddSize(1);
    static_cast<CZuDCInnerSingle&>(*other.arr.GetSetAt(0)).m_pConstraint = CZuDCTrue::Default();
    other.arr.AddSizeRange(4, 5);
    EXPECT_EQ(other.arr.GetSetCount(), 2);
    static_cast<CZuDCInnerSingle&>(*other.arr.GetSetAt(0)).m_pConstraint = nullptr;
}

TEST(TextArray, AppendFlagAddsAfterExistingItems)
{
    CList l(0);
    auto v = NewVal(l.arr);
    DecodeDirect(l.arr, v.get(), "a,b");
    auto r = DecodeDirect(l.arr, v.get(), "b,a,a", ZU_TXT_APPEND_ITEMS);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 5);
    EXPECT_EQ(Encode(l.arr, v.get()), "a,b,b,a,a");
}

TEST(TextArray, EncodeRange)
{
    CList l(0, true);
    auto v = NewVal(l.arr);
    ASSERT_TRUE(DecodeDirect(l.arr, v.get(), "[a,b,a,b,a]").ok);
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    ASSERT_TRUE(l.arr.EncodeRange(v.get(), 1, 4, out, trace, 0));
    EXPECT_EQ(Str(out), "[b,a,b]");
    CZuCharString bad;
    EXPECT_FALSE(l.arr.EncodeRange(v.get(), 3, 7, bad, trace, 0));
    EXPECT_EQ(trace.current.nCode, 62005);
    EXPECT_EQ(trace.current.nPos, -1);
}

TEST(TextArray, ItemsThatConsumeNothingEndTheRepetition)
{
    // An array of optional-only structures matches empty text at every step.
    auto dash = Token({"-"});
    CZuTextTypeStruct st;
    st.AddMember("d", dash.get(), TRUE);
    CZuTextTypeArray arr(&st);
    auto v = NewVal(arr);
    auto r = DecodeDirect(arr, v.get(), "xyz");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pos, 0);
    EXPECT_LE(static_cast<CZuDVArray*>(v.get())->GetSize(), 1);
}

TEST(TextPlaceHolder, TakesTheRestAndEncodesIt)
{
    CZuTextTypeDefaultPlaceHolder ph;
    auto v = NewVal(ph);
    auto r = DecodeDirect(ph, v.get(), "abc\r\n", 0, 5);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Encode(ph, v.get()), "");
    r = DecodeDirect(ph, v.get(), "abc\r\n", 0, 1);
    EXPECT_EQ(Encode(ph, v.get()), "bc\r\n");
    auto past = DecodeDirect(ph, v.get(), "abc", 0, 4);
    EXPECT_FALSE(past.ok);
    EXPECT_EQ(past.trace.current.nCode, 62004);
}

TEST(TextPlaceHolder, NonTextValueIsWrittenAsItsWireBits)
{
    CZuTextTypeDefaultPlaceHolder ph;
    auto v = NewVal(ph);
    auto* any = static_cast<CZuDVAny*>(v.get());
    CZuDTDOctetStr* kind = CZuDTDOctetStr::Default();
    auto oct = ZuNewTextDV(kind, 0, any, ph.GetRegisteredIdx(kind));
    static_cast<CZuDVOctetStr*>(oct.get())->SetData("Hi!", 3);
    any->SetContained(std::move(oct));
    EXPECT_EQ(Encode(ph, v.get()), "Hi!");
    auto empty = NewVal(ph);
    try {
        Encode(ph, empty.get());
        FAIL();
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62002);
    }
}

TEST(TextStruct, DeepCloneRelinksMemberTypes)
{
    auto a = Token({"A"});
    CZuTextTypeStruct st;
    st.AddMember("a", a.get());
    std::unique_ptr<CZuTextType> copy(st.CloneText(TRUE));
    auto* cs = dynamic_cast<CZuTextTypeStruct*>(copy.get());
    ASSERT_NE(cs, nullptr);
    EXPECT_NE(cs->GetMbrTextType(0), a.get());
    EXPECT_EQ(cs->GetMbrTextType(0)->AsDTD(), cs->GetMbr(0).pDTD);
    auto v = NewVal(*cs);
    CZuExceptions errors;
    EXPECT_EQ(Decode(*cs, v.get(), "A", errors), 0);
}

} // namespace
