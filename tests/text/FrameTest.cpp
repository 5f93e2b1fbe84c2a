// The decoding and encoding frame: methods, error reporting, raw fallback, elements and the
// element text cache.
#include "TextTestUtil.h"

#include <gtest/gtest.h>

#include <optional>

using namespace txttest;

namespace {

TEST(TextFrame, MethodZeroDecodesAsText)
{
    auto tok = Token({"GET", "PUT"});
    for (DWORD method : {0u, 4u}) {
        auto v = NewVal(*tok);
        CZuExceptions errors;
        int32_t end = 0;
        EXPECT_EQ(Decode(*tok, v.get(), "PUT /", errors, method, &end), 0);
        EXPECT_EQ(Chars(v.get()), "PUT");
        EXPECT_EQ(end, 24);
        EXPECT_EQ(Encode(*tok, v.get(), method), "PUT");
    }
}

TEST(TextFrame, GenericMethodBypassesText)
{
    CZuTextTypeInteger num(FALSE, 5, 1, 10, FALSE, FALSE, 64, FALSE);
    auto v = NewVal(num);
    static_cast<CZuDVInteger*>(v.get())->SetVal(1234);
    CZuBitString bits;
    num.AsDTD()->Encode(v.get(), bits, ZU_TXT_METHOD_GENERIC);
    EXPECT_NE(Str(bits), "1234");
    auto back = NewVal(num);
    int32_t pos = 0;
    num.AsDTD()->Decode(back.get(), bits, pos, nullptr, ZU_TXT_METHOD_GENERIC);
    EXPECT_EQ(static_cast<CZuDVInteger*>(back.get())->GetVal(), 1234);
}

TEST(TextFrame, FailureWithoutItemReports62004)
{
    // A string of at most 2 characters leaves characters over, which the frame does not
    // check; a token with no literals fails with its own item. A type that fails with no item
    // at all: a structure whose mandatory positioned element is an empty grammar.
    class CSilent : public CZuTextTypeToken
    {
    public:
        CSilent() : CZuTextTypeToken(8, TRUE) {}
        BOOL DecodeText(CZuDV*, const CZuCharString&, int32_t&, ErrorTrace&, int32_t, DWORD) const override
        {
            return FALSE;
        }
    } silent;
    auto v = NewVal(silent);
    CZuExceptions errors;
    ASSERT_EQ(Decode(silent, v.get(), "x", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62004);
    EXPECT_STREQ(errors[0]->GetDescription(), "Decoding of text-encoded string failed");
}

TEST(TextFrame, EmptyArgumentCutsTrailingColon)
{
    CZuTextTypeStr s(8, FALSE);
    s.GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(3, 10));
    auto v = NewVal(s);
    CZuExceptions errors;
    ASSERT_EQ(Decode(s, v.get(), "ab", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62022);
    EXPECT_STREQ(errors[0]->GetDescription(), "decoding of text-encoded string failed: Wrong string size");

    // The same code with no argument ends at its last word.
    class CBare : public CZuTextTypeToken
    {
    public:
        CBare() : CZuTextTypeToken(8, TRUE) {}
        BOOL DecodeText(CZuDV*, const CZuCharString&, int32_t& pos, ErrorTrace& trace, int32_t, DWORD) const override
        {
            trace.SetError(ZU_ERR_TXT_STRING_ARG, pos);
            return FALSE;
        }
    } bare;
    auto b = NewVal(bare);
    CZuExceptions errors2;
    ASSERT_EQ(Decode(bare, b.get(), "x", errors2), 1);
    EXPECT_STREQ(errors2[0]->GetDescription(), "decoding of text-encoded string failed");
}

TEST(TextFrame, WithoutErrorListTheFirstErrorIsThrown)
{
    auto tok = Token({"A"});
    auto v = NewVal(*tok);
    CZuBitString bits = Bits("B");
    int32_t pos = 0;
    try {
        tok->AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
        FAIL() << "no error raised";
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62004);
    }
}

TEST(TextFrame, RawFallbackKeepsTheWholeTextAndEncodesItBack)
{
    CZuTextTypeInteger num(FALSE, 5, 1, 10, FALSE, FALSE, 64, FALSE);
    num.SetRawFallback();
    auto v = NewVal(num);
    CZuExceptions errors;
    EXPECT_EQ(Decode(num, v.get(), "abc 12", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62007);
    ASSERT_NE(v->GetRawData(), nullptr);
    EXPECT_EQ(Encode(num, v.get()), "abc 12");
}

TEST(TextFrame, ContextLinesPrefixTheMessageOfAValueWithoutPath)
{
    class CContext : public CZuTextTypeToken
    {
    public:
        CContext() : CZuTextTypeToken(8, TRUE) {}
        BOOL DecodeText(CZuDV*, const CZuCharString&, int32_t& pos, ErrorTrace& trace, int32_t, DWORD) const override
        {
            trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "Wrong string size");
            trace.current.context = {"Header", "Value"};
            return FALSE;
        }
    } ctx;
    auto v = NewVal(ctx);
    CZuExceptions errors;
    ASSERT_EQ(Decode(ctx, v.get(), "x", errors), 1);
    EXPECT_STREQ(errors[0]->GetDescription(),
                 "Header.Value: decoding of text-encoded string failed: Wrong string size");
}

TEST(TextFrame, EncodingFailureThrowsTheFirstItem)
{
    CZuTextTypeStruct st;
    auto tok = Token({"A"});
    st.AddMember("a", tok.get());
    CZuDVInteger wrong(5);
    try {
        Encode(st, &wrong);
        FAIL();
    } catch (CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62003);
        EXPECT_STREQ(e.GetDescription(), "Internal error: Invalid class of text-encoded value. Expected - 'DVStruct'.");
    }
}

TEST(TextElems, PrependedBatchLandsBeforeEarlierLeadingElements)
{
    CZuTextTypeStr s(8, TRUE);
    auto a = Token({"A"}), b = Token({"B"}), c = Token({"C"}), d = Token({"D"});
    s.AddElem(CZuIdentified(), c.get(), 0, ZU_TXT_ELEM_LEADING, 0);
    s.AddElem(CZuIdentified(), a.get(), 0, ZU_TXT_ELEM_LEADING, 1);
    s.AddElem(CZuIdentified(), b.get(), 0, ZU_TXT_ELEM_LEADING, 1);
    ASSERT_EQ(s.GetElemCount(), 3);
    EXPECT_EQ(s.GetElem(0).pRule, a.get());
    EXPECT_EQ(s.GetElem(1).pRule, b.get());
    EXPECT_EQ(s.GetElem(2).pRule, c.get());
    s.ResetElemPositions();
    s.AddElem(CZuIdentified(), d.get(), 0, ZU_TXT_ELEM_LEADING, 1);
    EXPECT_EQ(s.GetElem(0).pRule, d.get());
    EXPECT_EQ(s.GetElem(1).pRule, a.get());
}

TEST(TextElems, TrailingAfterLeadingWhateverTheOrderOfAdding)
{
    CZuTextTypeStr s(8, TRUE);
    auto lt = Token({"<"}), gt = Token({">"});
    s.AddElem(CZuIdentified(), gt.get(), 0, ZU_TXT_ELEM_TRAILING, 0);
    s.AddLeadingElem(lt.get(), 0);
    s.AddCharRange('a', 'z');
    auto v = NewVal(s);
    CZuExceptions errors;
    EXPECT_EQ(Decode(s, v.get(), "<abc>", errors), 0);
    EXPECT_EQ(Chars(v.get()), "abc");
    EXPECT_EQ(Encode(s, v.get()), "<abc>");
}

TEST(TextElems, OptionalElementConsumesNothingMandatoryFails)
{
    CZuTextTypeStr s(8, TRUE);
    auto sp = Token({" "}), colon = Token({":"});
    s.AddElem(CZuIdentified(), sp.get(), 1, ZU_TXT_ELEM_LEADING, 0);
    s.AddElem(CZuIdentified(), colon.get(), 0, ZU_TXT_ELEM_LEADING, 0);
    s.AddCharRange('a', 'z');
    auto v = NewVal(s);
    auto r = DecodeDirect(s, v.get(), ":ab");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Chars(v.get()), "ab");
    auto f = DecodeDirect(s, v.get(), " ab");
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.trace.current.nCode, 62004);
    EXPECT_EQ(f.trace.current.nPos, 1);
}

TEST(TextElems, KeptFormRecordsOptionalAndVariableElements)
{
    // "a" [" "] ";" — the optional space is recorded (matched or not), the fixed ";" is not.
    CZuTextTypeStr s(8, TRUE);
    auto sp = Token({" "}), semi = Token({";"});
    s.AddCharRange('a', 'z');
    s.AddElem(CZuIdentified(), sp.get(), 1, ZU_TXT_ELEM_TRAILING, 0);
    s.AddElem(CZuIdentified(), semi.get(), 0, ZU_TXT_ELEM_TRAILING, 0);
    for (const char* text : {"ab ;", "ab;"}) {
        auto v = NewVal(s);
        CZuExceptions errors;
        EXPECT_EQ(Decode(s, v.get(), text, errors, ZU_TXT_KEEP_FORM), 0);
        auto* o = ZuGetTextSenderOpts(v.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetElemTextCount(), 1);
        EXPECT_EQ(Encode(s, v.get(), ZU_TXT_KEEP_FORM), text);
    }
    // Without the kept form the optional element is not written.
    auto v = NewVal(s);
    CZuExceptions errors;
    Decode(s, v.get(), "ab ;", errors, ZU_TXT_KEEP_FORM);
    EXPECT_EQ(Encode(s, v.get()), "ab;");
}

TEST(TextElems, DefaultTextIsCachedOnce)
{
    // A rule that counts its encodings.
    class CCounting : public CZuTextTypeToken
    {
    public:
        CCounting() : CZuTextTypeToken(8, TRUE) { AddLiteral(nullptr, CZuCharString("--"), TRUE); }
        BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override
        {
            ++m_nCalls;
            return CZuTextTypeToken::EncodeText(val, out, trace, flags);
        }
        mutable int m_nCalls = 0;
    } rule;
    CZuTextTypeStr s(8, TRUE);
    s.AddLeadingElem(&rule, 0);
    auto v = NewVal(s);
    static_cast<CZuDVCharStr*>(v.get())->SetChars(CZuCharString("x"));
    EXPECT_EQ(Encode(s, v.get()), "--x");
    EXPECT_EQ(Encode(s, v.get()), "--x");
    EXPECT_EQ(rule.m_nCalls, 1);
}

TEST(TextElems, RandomOptionalElementsAppearAboutHalfTheTime)
{
    CZuTextTypeStr s(8, TRUE);
    auto opt = Token({"!"});
    s.AddElem(CZuIdentified(), opt.get(), 1, ZU_TXT_ELEM_LEADING, 0);
    int written = 0;
    for (int i = 0; i < 400; ++i) {
        CZuCharString out;
        CZuTextType::ErrorTrace trace;
        ASSERT_TRUE(s.EncodeElem(0, nullptr, {0, -1}, out, trace, ZU_DV_RANDOM, 0));
        written += out.GetLength();
    }
    EXPECT_GT(written, 120);
    EXPECT_LT(written, 280);
}

TEST(TextElems, RemoveElemShiftsLaterPositions)
{
    CZuTextTypeStruct st;
    auto a = Token({"a"}), sep = Token({","}), sep2 = Token({";"});
    st.AddMember("a", a.get());
    st.AddElem(CZuIdentified(), sep.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    st.AddMember("b", a.get());
    st.AddElem(CZuIdentified(), sep2.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    EXPECT_EQ(st.GetElem(0).nPos, 1);
    EXPECT_EQ(st.GetElem(1).nPos, 2);
    st.RemoveElem(0);
    EXPECT_EQ(st.GetElem(0).nPos, 1);
}

TEST(TextFrame, DescriptorSlots)
{
    auto tok = Token({"A"});
    CZuDTD* d = tok->AsDTD();
    EXPECT_EQ(d->AsTextType(), tok.get());
    std::vector<CZuDTD::CEncMethodDescr> methods;
    d->GetEncMethods(methods);
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_STREQ(methods[0].strName, "text");
    EXPECT_EQ(methods[1].nCode, 8);
    tok->SetOptions(ZU_TXT_OPT_COMPACT_METHOD);
    methods.clear();
    d->GetEncMethods(methods);
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[1].nCode, 132);
    EXPECT_NE(d->GetDefaultPlaceHolder()->AsTextType(), nullptr);
    std::unique_ptr<CZuDTD> copy(d->Clone(FALSE));
    ASSERT_NE(copy->AsTextType(), nullptr);
    auto v = ZuNewTextDV(copy.get(), ZU_DV_SAMPLE);
    EXPECT_EQ(Chars(v.get()), "A");
}

} // namespace

namespace {

// A character set of 16-bit units, most significant octet first, that reads every unit to the
// end of the data.
class CWideCharSet : public CZuDTDCharStr
{
public:
    CWideCharSet() : CZuDTDCharStr(16, FALSE, 0, FALSE) {}
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const override
    {
        CZuCharString text;
        while (static_cast<UINT>(pos) + 16 <= bits.GetLengthInBits()) {
            text.AppendChar(static_cast<int32_t>(bits.GetBits(static_cast<UINT>(pos), 16, 0)));
            pos += 16;
        }
        static_cast<CZuDVCharStr*>(val)->SetChars(text);
    }
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const override
    {
        const CZuCharString& text = static_cast<const CZuDVCharStr*>(val)->GetChars();
        for (int32_t i = 0; i < text.GetLength(); ++i)
            bits.AppendBits(static_cast<ULONGLONG>(text.GetAt(i)), 16, 0);
    }
};

TEST(TextFrame, CharacterSetTurnsUnitsIntoText)
{
    CWideCharSet wide;
    CZuTextTypeStr str(8, FALSE);
    str.SetCharSet(&wide);
    // "OK", then a code point above 255.
    CZuBitString bits;
    for (int32_t c : {int32_t('O'), int32_t('K'), int32_t(0x263A)})
        bits.AppendBits(static_cast<ULONGLONG>(c), 16, 0);
    auto v = NewVal(str);
    int32_t pos = 0;
    CZuExceptions errors;
    str.AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(pos, 48);
    const CZuCharString& chars = static_cast<CZuDVCharStr*>(v.get())->GetChars();
    ASSERT_EQ(chars.GetLength(), 3);
    EXPECT_EQ(chars.GetAt(2), 0x263A);
    CZuBitString out;
    str.AsDTD()->Encode(v.get(), out, 0);
    EXPECT_EQ(out.GetLengthInBits(), 48u);
    EXPECT_FALSE(out != bits);
    EXPECT_EQ(str.GetTextMethodTarget(), static_cast<CZuDTD*>(&wide));
}

TEST(TextFrame, UnitsOfAnotherWidth)
{
    // A 7-bit text type reads units of 7 bits.
    CZuTextTypeStr s(7, FALSE);
    CZuBitString bits;
    for (int32_t c : {int32_t('h'), int32_t('i')})
        bits.AppendBits(static_cast<ULONGLONG>(c), 7, 0);
    auto v = NewVal(s);
    int32_t pos = 0;
    s.AsDTD()->Decode(v.get(), bits, pos, nullptr, 0);
    EXPECT_EQ(Chars(v.get()), "hi");
    EXPECT_EQ(pos, 14);
    CZuBitString out;
    s.AsDTD()->Encode(v.get(), out, 0);
    EXPECT_FALSE(out != bits);
}

TEST(TextFrame, DeeplyNestedInputFailsInsteadOfExhaustingTheStack)
{
    // value = "(" [value] ")" — a recursive grammar over a text of many opening brackets.
    CZuTextTypeStruct nest;
    auto open = Token({"("}), close = Token({")"});
    nest.AddLeadingElem(open.get(), 0);
    nest.AddMember("inner", &nest, TRUE);
    nest.AddElem(CZuIdentified(), close.get(), 0, ZU_TXT_ELEM_TRAILING, 0);
    auto ok = DecodeDirect(nest, nullptr, "((()))");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.pos, 6);
    const std::string deep(100000, '(');
    auto r = DecodeDirect(nest, nullptr, deep);
    EXPECT_FALSE(r.ok);
}

} // namespace

namespace {

TEST(TextEncCache, SubValuesAreCachedPerFlagsAndDroppedOnChange)
{
    auto name = Token({"Host"}, FALSE);
    CZuTextTypeStr value(8, TRUE);
    auto sp = Token({" "});
    value.AddCharRange(0x21, 0x7E);
    value.AddElem(CZuIdentified(), sp.get(), 1, ZU_TXT_ELEM_LEADING, 0);
    CZuTextTypeStruct hdr;
    hdr.AddMember("name", name.get());
    hdr.AddMember("value", &value);
    auto v = NewVal(hdr);
    CZuExceptions errors;
    ASSERT_EQ(Decode(hdr, v.get(), "host example", errors, ZU_TXT_KEEP_FORM), 0);
    CZuDV* val = static_cast<CZuDVStruct*>(v.get())->GetSubVal(1);
    // Threshold 1 in the top byte: the first encoding already caches.
    const DWORD cacheAtOnce = 0x01000000;
    EXPECT_EQ(Encode(hdr, v.get(), cacheAtOnce), "hostexample");
    ASSERT_NE(dynamic_cast<CZuTextType::CEncCache*>(val->GetEncCache()), nullptr);
    // The kept form is another text: the cache of the plain form does not serve it.
    EXPECT_EQ(Encode(hdr, v.get(), cacheAtOnce | ZU_TXT_KEEP_FORM), "host example");
    // A change drops the cache up to the root.
    static_cast<CZuDVCharStr*>(val)->SetChars(CZuCharString("other"));
    EXPECT_EQ(val->GetEncCache(), nullptr);
    EXPECT_EQ(Encode(hdr, v.get(), cacheAtOnce), "hostother");
}

} // namespace

namespace {

TEST(TextFrame, ValueErrorsWhileDecodingAreReportedNotThrown)
{
    class CRefusing : public CZuTextTypeToken
    {
    public:
        CRefusing() : CZuTextTypeToken(8, TRUE) {}
        BOOL DecodeText(CZuDV* val, const CZuCharString&, int32_t&, ErrorTrace&, int32_t, DWORD) const override
        {
            throw CZuExceptionDV(val, ZuErr::tooBigSize, 5, 4);
        }
    } refusing;
    CZuTextTypeStruct st;
    st.AddMember("a", &refusing);
    auto v = NewVal(st);
    CZuExceptions errors;
    ASSERT_EQ(Decode(st, v.get(), "abcde", errors), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62023);
    // The member that threw and the structure around it are marked changed and free again.
    const CZuDV* member = static_cast<CZuDVStruct*>(v.get())->GetSubVal(0);
    ASSERT_NE(nullptr, member);
    for (const CZuDV* d : {static_cast<const CZuDV*>(v.get()), member}) {
        EXPECT_FALSE(d->IsSuspended());
        EXPECT_TRUE(d->IsChanged());
    }
}

} // namespace

namespace {

TEST(TextEncCache, ADecodingDropsTheCachedTextsOfItsValueAndItsParentsWhoeverSuspendedIt)
{
    auto name = Token({"Host"}, FALSE);
    auto sp = Token({" "});
    CZuTextTypeStr value(8, FALSE);
    value.AddCharRange(0x21, 0x7E);
    CZuTextTypeStruct hdr;
    hdr.AddMember("name", name.get());
    hdr.AddElem(CZuIdentified(), sp.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    hdr.AddMember("value", &value);
    CZuTextTypeArray list(&hdr);
    list.AddElem(CZuIdentified(), sp.get(), 0, ZU_TXT_ELEM_POSITIONED, 0);
    CZuTextTypeStruct outer;
    outer.AddMember("list", &list);
    const DWORD cacheAtOnce = 0x01000000;
    const struct
    {
        bool suspendHeader; // the caller holds the header's change notification
        bool suspendList;   // and the list's
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.suspendHeader << c.suspendList);
        auto v = NewVal(outer);
        CZuExceptions errors;
        ASSERT_EQ(Decode(outer, v.get(), "host a Host b", errors), 0);
        ASSERT_EQ(Encode(outer, v.get(), cacheAtOnce), "host a Host b");
        auto* lv = static_cast<CZuDVArray*>(static_cast<CZuDVStruct*>(v.get())->GetSubVal(0));
        CZuDV* second = lv->GetElement(1);
        ASSERT_NE(nullptr, second->GetEncCache());
        {
            std::optional<CZuChangeGuard> listGuard, headerGuard;
            if (c.suspendList) listGuard.emplace(lv, FALSE);
            if (c.suspendHeader) headerGuard.emplace(second, FALSE);
            CZuTextType::ErrorTrace trace;
            int32_t pos = 0;
            ASSERT_TRUE(DecodeTextAt(&hdr, second, CZuCharString("HOST zz"), pos, trace, -1, 0));
        }
        EXPECT_EQ(nullptr, second->GetEncCache());
        EXPECT_FALSE(second->IsSuspended());
        EXPECT_EQ(Encode(outer, v.get(), cacheAtOnce), "host a HOST zz");
    }
}

} // namespace
