// The self-delimiting ("consistent") forms: fixed byte cases and round trips.
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "FieldTestTypes.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

CZuDTDInteger g_u8{FALSE, 8, TRUE, 0};
CZuDTDInteger g_u16{FALSE, 16, TRUE, 0};

CZuDV* Elem(CZuDV* arr, int32_t i)
{
    return dynamic_cast<CZuDVArray*>(arr)->GetElement(i);
}

void SetChars(CZuDV* v, const char* text)
{
    ASSERT_TRUE(v->FromStr(text, nullptr));
}

bool IsValid(const CZuDV* v)
{
    try {
        v->Validate(0);
        return true;
    } catch (CExceptionEx&) {
        return false;
    }
}

// Decodes from the octets and answers the position reached; errors are raised.
int32_t DecodeRaw(CZuDV* v, const std::vector<int>& octets)
{
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets(octets), pos, 0);
    return pos;
}

template <class F> int32_t RaisedCode(F f, CString* text = nullptr)
{
    try {
        f();
    } catch (CExceptionEx& e) {
        if (text) *text = e.GetDescription();
        return e.GetCode();
    }
    return 0;
}

// A structure: "A" (8 bits, mandatory), "B" (16 bits, optional), "C" (8 bits, optional).
template <class T> void AddThreeMembers(T& s)
{
    s.AddMbr(CZuIdentified("A"), &g_u8, FALSE, nullptr);
    s.AddMbr(CZuIdentified("B"), &g_u16, TRUE, nullptr);
    s.AddMbr(CZuIdentified("C"), &g_u8, TRUE, nullptr);
}

} // namespace

TEST(ConsistentOctetStr, EmptyAndFilled)
{
    auto v = NewDV(*CConsistentOctetStr::GetShared());
    const CZuBitString empty = Encode(v.get());
    EXPECT_EQ(Octets(empty), (std::vector<int>{0, 0, 0, 0}));
    auto d = NewDV(*CConsistentOctetStr::GetShared());
    EXPECT_EQ(DecodeRaw(d.get(), {0, 0, 0, 0}), 32);
    EXPECT_EQ(dynamic_cast<CZuDVOctetStr*>(d.get())->GetSize(), 0);

    EXPECT_EQ(DecodeRaw(d.get(), {0, 0, 0, 3, 0xA, 0xB, 0xC, 0xD}), 56);
    EXPECT_EQ(Octets(*ZuAsBitsDV(d.get())), (std::vector<int>{0xA, 0xB, 0xC}));
    EXPECT_EQ(Octets(Encode(d.get())), (std::vector<int>{0, 0, 0, 3, 0xA, 0xB, 0xC}));
}

TEST(ConsistentOctetStr, CountBeyondTheDataIsRefusedBeforeSizing)
{
    auto d = NewDV(*CConsistentOctetStr::GetShared());
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(d.get(), {0xFF, 0xFF, 0xFF, 0xFF, 1}); }), 61265);
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(d.get(), {0, 0, 0}); }), 61265);
    // Through the decode entry the error is collected.
    auto e = NewDV(*CConsistentOctetStr::GetShared());
    EXPECT_EQ(Decode(e.get(), FromOctets({0, 0, 0, 5, 1})), (std::vector<int32_t>{61265}));
}

TEST(ConsistentOctetStr, FixedSizesArePermittedSizes)
{
    CConsistentFixedSizeOctetStr secret(32, 48);
    const CZuDCSize* size = secret.GetSizeSet();
    ASSERT_NE(size, nullptr);
    auto v = NewDV(secret);
    auto* o = dynamic_cast<CZuDVOctetStr*>(v.get());
    o->SetSize(32);
    EXPECT_TRUE(IsValid(v.get()));
    o->SetSize(33);
    EXPECT_FALSE(IsValid(v.get()));
    o->SetSize(48);
    EXPECT_TRUE(IsValid(v.get()));
    auto c = secret.Clone(FALSE);
    EXPECT_NE(dynamic_cast<CConsistentFixedSizeOctetStr*>(c.get()), nullptr);
}

TEST(ConsistentArray, CountThenElements)
{
    CConsistentArray arr(&g_u16);
    auto v = NewDV(arr);
    dynamic_cast<CZuDVArray*>(v.get())->SetSize(2);
    dynamic_cast<CZuDVInteger*>(Elem(v.get(), 0))->SetVal(0x0102);
    dynamic_cast<CZuDVInteger*>(Elem(v.get(), 1))->SetVal(0x0304);
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0, 0, 0, 2, 1, 2, 3, 4}));
    auto d = NewDV(arr);
    EXPECT_EQ(DecodeRaw(d.get(), Octets(bits)), 64);
    EXPECT_TRUE(d->IsEqualTo(v.get(), 0));

    // A huge count with too few bits behind it allocates nothing.
    auto h = NewDV(arr);
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(h.get(), {0x7F, 0xFF, 0xFF, 0xFF, 1, 2}); }), 61265);
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(h.get(), {0, 0, 0, 2, 1, 2}); }), 61265);
}

TEST(ConsistentArray, ElementsWithoutBitsAreBoundedByTheArrayLimit)
{
    CZuDTDStruct empty;
    CConsistentArray arr(&empty);
    auto d = NewDV(arr);
    EXPECT_EQ(DecodeRaw(d.get(), {0, 0, 0, 3}), 32);
    EXPECT_EQ(dynamic_cast<CZuDVArray*>(d.get())->GetSize(), 3);
    EXPECT_EQ(DecodeRaw(d.get(), {0, 0, 0x10, 0}), 32);
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(d.get(), {0, 0, 0x10, 1}); }), 61265);
}

TEST(ConsistentCharStr, LengthOfItsWidthThenCharacters)
{
    CConsistentCharStr s8(8);
    auto v = NewDV(s8);
    SetChars(v.get(), "abc");
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{3, 'a', 'b', 'c'}));
    auto d = NewDV(s8);
    EXPECT_EQ(DecodeRaw(d.get(), {3, 'x', 'y', 'z', '!'}), 32);
    EXPECT_NE(Text(d.get()).Find("\"xyz\""), -1) << Text(d.get());

    auto w = NewDV(*CConsistentCharStr::GetShared());
    SetChars(w.get(), "hi");
    const CZuBitString bits = Encode(w.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0, 0, 0, 2, 'h', 'i'}));
    auto e = NewDV(*CConsistentCharStr::GetShared());
    DecodeRaw(e.get(), Octets(bits));
    EXPECT_TRUE(e->IsEqualTo(w.get(), 0));
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(e.get(), {0xFF, 0xFF, 0xFF, 0xF0, 'a'}); }), 61265);
}

TEST(ConsistentStruct, PresenceWordsBeforeOptionalMembers)
{
    CConsistentStruct s;
    AddThreeMembers(s);
    auto v = NewDV(s);
    SetInt(v.get(), "A", 0x11);
    SetInt(v.get(), "C", 0x33);
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0x11, 0, 0, 0, 0, 0, 0, 0, 1, 0x33}));

    auto d = NewDV(s);
    EXPECT_EQ(DecodeRaw(d.get(), Octets(bits)), 80);
    EXPECT_EQ(GetInt(d.get(), "A"), 0x11);
    EXPECT_EQ(St(d.get())->GetSubValByName("B"), nullptr);
    EXPECT_EQ(GetInt(d.get(), "C"), 0x33);
    EXPECT_TRUE(d->IsEqualTo(v.get(), 0));

    // The plain structure needs every presence word.
    auto e = NewDV(s);
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(e.get(), {0x11, 0, 0, 0, 0}); }), 61265);
}

TEST(ConsistentStruct, ExtensibleStructTakesAShorterEncoding)
{
    CConsistentExtensibleStruct s;
    AddThreeMembers(s);
    s.AddMbr(CZuIdentified("D"), &g_u8, TRUE, nullptr);
    auto d = NewDV(s);
    EXPECT_EQ(DecodeRaw(d.get(), {0x11, 0, 0, 0, 0, 0, 0, 0, 1, 0x33}), 80);
    EXPECT_EQ(GetInt(d.get(), "C"), 0x33);
    EXPECT_EQ(St(d.get())->GetSubValByName("D"), nullptr);
    // Fewer than 32 bits left: absent and nothing read.
    auto e = NewDV(s);
    EXPECT_EQ(DecodeRaw(e.get(), {0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE}), 72);
    EXPECT_EQ(St(e.get())->GetSubValByName("D"), nullptr);
}

TEST(ConsistentStruct, ConditionalMembersFollowTheirCondition)
{
    CConsistentStruct s;
    s.AddMbr(CZuIdentified("Kind"), &g_u8, FALSE, nullptr);
    s.AddCondMbrIfVal(CZuIdentified("Extra"), &g_u16, "Kind", 1, nullptr);
    s.AddMbr(CZuIdentified("Last"), &g_u8, FALSE, nullptr);
    auto d = NewDV(s);
    EXPECT_EQ(DecodeRaw(d.get(), {1, 0xAB, 0xCD, 7}), 32);
    EXPECT_EQ(GetInt(d.get(), "Extra"), 0xABCD);
    EXPECT_EQ(GetInt(d.get(), "Last"), 7);
    auto e = NewDV(s);
    EXPECT_EQ(DecodeRaw(e.get(), {2, 7}), 16);
    EXPECT_EQ(St(e.get())->GetSubValByName("Extra"), nullptr);
    EXPECT_EQ(GetInt(e.get(), "Last"), 7);
    EXPECT_EQ(Octets(Encode(e.get())), (std::vector<int>{2, 7}));
}

TEST(ConsistentUnion, IndexThenAlternative)
{
    CConsistentUnion u;
    u.AddAlt(CZuIdentified("byte"), &g_u8);
    u.AddAlt(CZuIdentified("word"), &g_u16);
    u.AddAlt(CZuIdentified("text"), CConsistentCharStr::GetShared());
    auto v = NewDV(u);
    dynamic_cast<CZuDVInteger*>(dynamic_cast<CZuDVUnion*>(v.get())->SelectAlt(1, 0))->SetVal(0xBEEF);
    const CZuBitString bits = Encode(v.get());
    EXPECT_EQ(Octets(bits), (std::vector<int>{0, 0, 0, 1, 0xBE, 0xEF}));
    auto d = NewDV(u);
    EXPECT_EQ(DecodeRaw(d.get(), Octets(bits)), 48);
    EXPECT_EQ(dynamic_cast<CZuDVUnion*>(d.get())->GetChosen(), 1);
    EXPECT_TRUE(d->IsEqualTo(v.get(), 0));

    CString text;
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(d.get(), {0, 0, 0, 3, 1}); }, &text), 61330);
    EXPECT_NE(text.Find("3 is encoded as a choice alternative index, whereas the greatest alternative index is 2"), -1)
        << text;
    EXPECT_EQ(RaisedCode([&] { DecodeRaw(d.get(), {0xFF, 0xFF, 0xFF, 0xFF}); }, &text), 61330);
    EXPECT_NE(text.Find("-1 is encoded"), -1) << text;
}

TEST(ConsistentDiscriminateable, IdFirstAndChecked)
{
    CConsistentDiscriminateable<CConsistentExtensibleStruct> five(5, 8);
    five.AddMbr(CZuIdentified("A"), &g_u8, FALSE, nullptr);
    auto v = NewDV(five);
    SetInt(v.get(), "A", 0x42);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{5, 0x42}));
    auto d = NewDV(five);
    EXPECT_EQ(DecodeRaw(d.get(), {5, 0x42}), 16);
    EXPECT_EQ(GetInt(d.get(), "A"), 0x42);

    CString text;
    int32_t pos = 0;
    EXPECT_EQ(RaisedCode([&] { five.CheckId(d.get(), FromOctets({6}), pos); }, &text), 61313);
    EXPECT_NE(text.Find("Unrecognized parameter identifier value(s): 6 (must be 5)"), -1) << text;
    EXPECT_EQ(pos, 0);
    auto e = NewDV(five);
    EXPECT_EQ(Decode(e.get(), FromOctets({6, 0x42})), (std::vector<int32_t>{61313}));

    auto c = five.Clone(TRUE);
    EXPECT_NE(dynamic_cast<CConsistentDiscriminateableBase*>(c.get()), nullptr);
}

TEST(ConsistentStructTypeDiscr, PicksTheAlternativeById)
{
    CConsistentDiscriminateable<CConsistentStruct> one(1, 8);
    CConsistentDiscriminateable<CConsistentStruct> two(2, 8);
    CConsistentStructTypeDiscr discr;
    EXPECT_EQ(discr.GetIdWidth(), -1);
    EXPECT_EQ(discr.Get(FromOctets({1}), nullptr), -1);
    int64_t key = -1;
    discr.AddAlternative(&one, 0, &key);
    EXPECT_EQ(key, 0);
    discr.AddAlternative(&two, 1, &key);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(discr.GetIdWidth(), 8);
    EXPECT_EQ(discr.Get(FromOctets({2, 0xFF}), nullptr), 1);
    CString unmatched;
    EXPECT_EQ(discr.Get(FromOctets({7}), &unmatched), -1);
    EXPECT_EQ(unmatched, "numeric id 7");
    EXPECT_EQ(discr.Get(CZuBitString(), &unmatched), -1);
    EXPECT_EQ(discr.GetOrdinalCount(), 0);
    std::unique_ptr<CZuTypeDiscr> copy = discr.Clone();
    EXPECT_EQ(copy->Get(FromOctets({1}), nullptr), 0);
}

TEST(ConsistentArrayWithMap, IndexSurvivesCopiesOfItsTypeOnly)
{
    CConsistentArrayWithMap table(&g_u8);
    CConsistentArrayWithMap other(&g_u8);
    auto v = NewDV(table);
    auto* m = dynamic_cast<CConsistentArrayWithMapVal*>(v.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsIndexValid());
    m->SetSize(1);
    EXPECT_FALSE(m->IsIndexValid());
    dynamic_cast<CZuDVInteger*>(m->GetElement(0))->SetVal(5);
    m->GetIndexMap().SetAt(77, 0);
    m->SetIndexValid(TRUE);

    auto same = NewDV(table);
    same->CopyFrom(v.get(), 0);
    auto* s = dynamic_cast<CConsistentArrayWithMapVal*>(same.get());
    EXPECT_TRUE(s->IsIndexValid());
    int32_t idx = -1;
    EXPECT_TRUE(s->GetIndexMap().Lookup(77, idx));
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(s->GetSize(), 1);

    CZuTraceTail trace;
    auto foreign = NewDV(other);
    foreign->CopyFrom(v.get(), 0);
    EXPECT_FALSE(dynamic_cast<CConsistentArrayWithMapVal*>(foreign.get())->IsIndexValid());
    if (trace.IsAvailable()) {
        EXPECT_EQ(
            trace.MessagesWith("WARNING: CConsistentArrayWithMapVal::DoCopy(), src.GetType() != GetType()").size(), 1u);
    }

    // A change after the copy drops the index.
    dynamic_cast<CZuDVInteger*>(s->GetElement(0))->SetVal(9);
    EXPECT_FALSE(s->IsIndexValid());

    // Encoding and decoding are the consistent array's.
    auto d = NewDV(table);
    EXPECT_EQ(DecodeRaw(d.get(), {0, 0, 0, 1, 9}), 40);
    EXPECT_TRUE(d->IsEqualTo(same.get(), 0));
}

TEST(ConsistentTypes, NestedRoundTrip)
{
    CConsistentStruct conn;
    conn.AddMbr(CZuIdentified("Name"), CConsistentCharStr::GetShared(), FALSE, nullptr);
    conn.AddMbr(CZuIdentified("Secret"), CConsistentOctetStr::GetShared(), TRUE, nullptr);
    CConsistentArray list(&conn);
    auto v = NewDV(list);
    auto* a = dynamic_cast<CZuDVArray*>(v.get());
    a->SetSize(2);
    SetChars(St(a->GetElement(0))->CreateSubValByName("Name", 0), "first");
    SetChars(St(a->GetElement(1))->CreateSubValByName("Name", 0), "second");
    SetOctets(a->GetElement(1), "Secret", {1, 2, 3});
    const CZuBitString bits = Encode(v.get());
    auto d = NewDV(list);
    int32_t pos = 0;
    d->DecodeSpecific(bits, pos, 0);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    EXPECT_TRUE(d->IsEqualTo(v.get(), 0));
    EXPECT_EQ(Octets(Encode(d.get())), Octets(bits));
}
