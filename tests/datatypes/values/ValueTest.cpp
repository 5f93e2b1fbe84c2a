#include "datatypes/datatypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An encoding cache that counts its live instances.
class TestCache : public CZuDV::CEncCache
{
public:
    TestCache() : CEncCache(1) { ++s_live; }
    ~TestCache() override { --s_live; }
    const CZuBitString* GetBits() const override { return nullptr; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<TestCache>(); }
    static int s_live;
};
int TestCache::s_live = 0;

// A structure value that counts the notifications it receives from its members.
class CountingStruct : public CZuDVStruct
{
public:
    using CZuDVStruct::CZuDVStruct;
    void OnSubValChanged(int32_t idx) override
    {
        ++notifications;
        CZuDVStruct::OnSubValChanged(idx);
    }
    int notifications = 0;
};

struct Types
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct inner;
    CZuDTDArray list{&u8};
    CZuDTDUnion choice;
    CZuDTDStruct outer;
    CZuDVInteger seven{static_cast<int64_t>(7), &u8};

    Types()
    {
        inner.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
        inner.AddMbr(CZuIdentified("b"), &u8, TRUE, &seven);
        choice.AddAlt(CZuIdentified("num"), &u8);
        choice.AddAlt(CZuIdentified("pair"), &inner);
        list.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(1, 3));
        outer.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        outer.AddMbr(CZuIdentified("inner"), &inner, FALSE, nullptr);
        outer.AddCondMbrIfVal(CZuIdentified("extra"), &u8, "kind", 2, nullptr);
        outer.AddMbr(CZuIdentified("list"), &list, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("choice"), &choice, FALSE, nullptr);
        outer.AddMbr(CZuIdentified("count"), &u8, FALSE, nullptr);
        outer.AddSizedMbr(CZuIdentified("items"), &list, "count", nullptr);
    }
};

std::unique_ptr<CZuDVStruct> MakeOuter(Types& t, DWORD flags = ZU_DV_SAMPLE)
{
    return ZuDowncast<CZuDVStruct>(t.outer.CreateDV(flags, nullptr, -1));
}

TEST(Values, PlaceInTheTree)
{
    CZuDVInteger root(1);
    EXPECT_EQ(root.GetIdxInParent(), -1);
    EXPECT_EQ(root.GetParent(), nullptr);
    auto made = std::make_unique<CZuDVInteger>(2);
    CZuDVInteger* raw = made.get();
    root.SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(made));
    int32_t idx = 0;
    EXPECT_EQ(raw->GetParent(&idx), &root);
    EXPECT_EQ(idx, -2);
    EXPECT_EQ(root.GetSubValCount(), 1);
    EXPECT_EQ(root.GetSubValName(0, TRUE), "raw_data_");
    EXPECT_EQ(root.GetPseudoSubValName(-4), "[trailing stray data past PDU end]");
}

TEST(Values, IntegerFromANumber)
{
    CZuDVInteger v(5);
    EXPECT_EQ(v.GetDTD(), CZuDTDInteger::Default());
    EXPECT_TRUE(v.GetFlags() & 0x2000);
    EXPECT_TRUE(v.GetFlags() & 0x8);
    EXPECT_EQ(v.GetVal(), 5);
}

TEST(Values, UndefinedReadsRaiseWithThePath)
{
    Types t;
    auto v = MakeOuter(t, 0);
    auto* inner = static_cast<CZuDVStruct*>(v->GetOrCreateSubVal(1, 0));
    auto* a = static_cast<CZuDVInteger*>(inner->GetOrCreateSubVal(0, 0));
    EXPECT_TRUE(a->IsUndefined());
    try {
        a->GetVal();
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61216);
        EXPECT_EQ(e.GetDescription(), "using undefined value");
        ASSERT_EQ(e.GetPath().GetSize(), 2);
        EXPECT_EQ(e.GetPath()[0], "inner");
        EXPECT_EQ(e.GetPath()[1], "a");
        EXPECT_EQ(e.GetVal(), a);
    }
    CZuExceptionConstraintViolation cv(a, "1..5", 1);
    EXPECT_EQ(cv.GetCode(), 61220);
    EXPECT_EQ(cv.GetDescription(), "value not in specified subset (1..5)");
    EXPECT_EQ(cv.GetPath().GetSize(), 2);
    EXPECT_EQ(cv.IsWeak(), 1);
}

TEST(Values, RealsKeepTheShortestRoundTripText)
{
    struct Row
    {
        double in;
        const char* text;
    };
    const Row rows[] = {{1.5, "1.5"},        {2.0, "2"},      {100.0, "100"},
                        {0.000001, "1e-06"}, {1e-7, "1e-07"}, {0.1 + 0.2, "0.30000000000000004"},
                        {-584.32, "-584.32"}};
    for (const Row& r : rows) {
        auto v = ZuDowncast<CZuDVReal>(CZuDTDReal::Default()->CreateDV(0, nullptr, -1));
        EXPECT_TRUE(v->IsUndefined());
        EXPECT_THROW(v->GetVal(), CZuExceptionDV);
        v->SetVal(r.in);
        EXPECT_EQ(v->GetText(), r.text);
        EXPECT_EQ(v->GetVal(), r.in); // reads back exactly
    }
    CZuDVReal a(nullptr, 0, nullptr, -1);
    CZuDVReal b(nullptr, 0, nullptr, -1);
    a.SetText("1.50");
    b.SetVal(1.5);
    EXPECT_TRUE(a.IsEqualTo(&b, 0)); // compared as numbers
    a.SetText("abc");
    EXPECT_EQ(a.GetVal(), 0.0);
}

TEST(Values, UnionsHaveAnAlternativeAtOnce)
{
    Types t;
    std::unique_ptr<CZuDV> u(t.choice.CreateDV(0, nullptr, -1));
    auto* uv = static_cast<CZuDVUnion*>(u.get());
    EXPECT_EQ(uv->GetChosen(), 0);
    ASSERT_NE(uv->GetChosenVal(), nullptr);
    EXPECT_EQ(uv->GetChosenVal()->GetParent(), u.get());
    uv->SelectAlt(1, 0);
    EXPECT_EQ(uv->GetChosen(), 1);
    EXPECT_EQ(uv->GetChosenVal()->GetDTD(), &t.inner);
    EXPECT_EQ(uv->GetSubValAt(0), nullptr);
    EXPECT_EQ(uv->GetSubValAt(1), uv->GetChosenVal());
}

TEST(Values, SampleCreationMakesMandatoryMembers)
{
    Types t;
    auto v = MakeOuter(t);
    EXPECT_NE(v->GetSubValByName("kind"), nullptr);
    EXPECT_NE(v->GetSubValByName("inner"), nullptr);
    EXPECT_EQ(v->GetSubValByName("extra"), nullptr); // conditional: left to its condition
    EXPECT_EQ(v->GetSubValByName("list"), nullptr);  // optional
    // The sample of the inner structure: mandatory member only, and a default on demand.
    auto* inner = static_cast<CZuDVStruct*>(v->GetSubValByName("inner"));
    EXPECT_EQ(inner->GetSubValByName("b"), nullptr);
    auto* b = static_cast<CZuDVInteger*>(inner->GetOrCreateSubVal(1, ZU_DV_MBR_DEFAULTS));
    EXPECT_EQ(b->GetVal(), 7);
    // The size holder of a sized member is a size value.
    EXPECT_NE(dynamic_cast<CZuDVSize*>(v->GetSubValByName("count")), nullptr);

    auto plain = MakeOuter(t, 0);
    for (int32_t i = 0; i < plain->GetSubValCount(); ++i)
        EXPECT_EQ(plain->GetSubValAt(i), nullptr);
}

TEST(Values, SizeMembersFollowTheirSizedMember)
{
    Types t;
    auto v = MakeOuter(t);
    auto* count = static_cast<CZuDVSize*>(v->GetSubValByName("count"));
    auto* items = static_cast<CZuDVArray*>(v->GetSubValByName("items"));
    EXPECT_EQ(items->GetSize(), 1); // the smallest permitted size
    EXPECT_EQ(count->GetVal(), 1);
    count->SetVal(3);
    EXPECT_EQ(items->GetSize(), 3);
    items->SetSize(2);
    EXPECT_EQ(count->GetVal(), 2);
}

TEST(ChangeMarking, SameNumberIsAShallowChange)
{
    Types t;
    CountingStruct s(&t.inner, 0, nullptr, -1);
    auto* a = static_cast<CZuDVInteger*>(s.GetOrCreateSubVal(0, 0));
    a->SetVal(3);
    EXPECT_EQ(s.notifications, 1);
    a->SetEncCache(std::make_unique<TestCache>());
    s.SetEncCache(std::make_unique<TestCache>());
    a->ClearFlags(ZU_DV_CHANGED);
    a->SetVal(3);
    EXPECT_TRUE(a->IsChanged());
    EXPECT_NE(a->GetEncCache(), nullptr);
    EXPECT_NE(s.GetEncCache(), nullptr);
    EXPECT_EQ(s.notifications, 1);
    a->SetVal(4);
    EXPECT_EQ(a->GetEncCache(), nullptr);
    EXPECT_EQ(s.GetEncCache(), nullptr);
    EXPECT_EQ(s.notifications, 2);
    EXPECT_EQ(TestCache::s_live, 0);

    auto* b = static_cast<CZuDVInteger*>(s.GetOrCreateSubVal(1, 0));
    b->SetVal(0); // undefined to 0 is a deep change
    EXPECT_EQ(s.notifications, 3);
}

TEST(ChangeMarking, GuardNotifiesOnceAtTheEnd)
{
    Types t;
    CountingStruct s(&t.inner, 0, nullptr, -1);
    auto* a = static_cast<CZuDVInteger*>(s.GetOrCreateSubVal(0, 0));
    {
        CZuChangeGuard guard(a, TRUE);
        for (int i = 0; i < 10; ++i)
            a->SetVal(i + 100);
        EXPECT_EQ(s.notifications, 0);
    }
    EXPECT_EQ(s.notifications, 1);
    EXPECT_FALSE(a->IsSuspended());
    {
        CZuChangeGuard outer(a, FALSE);
        {
            CZuChangeGuard nested(a, TRUE);
        }
        EXPECT_TRUE(a->IsSuspended());
    }
    EXPECT_FALSE(a->IsSuspended());
    EXPECT_EQ(s.notifications, 1);
}

// Every change drops the cached encodings up to the root, also while a parent's notification
// is suspended and the guard does not mark at its end.
TEST(ChangeMarking, CachesUpToTheRootAreDroppedUnderSuspension)
{
    Types t;
    auto v = MakeOuter(t);
    auto* inner = static_cast<CZuDVStruct*>(v->GetSubValByName("inner"));
    auto* a = static_cast<CZuDVInteger*>(inner->GetSubValByName("a"));
    a->SetVal(1);
    v->SetEncCache(std::make_unique<TestCache>());
    inner->SetEncCache(std::make_unique<TestCache>());
    {
        CZuChangeGuard guard(inner, FALSE);
        a->SetVal(2);
    }
    EXPECT_EQ(inner->GetEncCache(), nullptr);
    EXPECT_EQ(v->GetEncCache(), nullptr);

    v->SetEncCache(std::make_unique<TestCache>());
    {
        CZuChangeGuard guard(a, FALSE);
        a->SetVal(5);
    }
    EXPECT_EQ(v->GetEncCache(), nullptr);

    std::unique_ptr<CZuDV> holder = CZuDTDReal::Default()->CreateDV(0, nullptr, -1);
    auto* real = static_cast<CZuDVReal*>(holder.get());
    real->SetEncCache(std::make_unique<TestCache>());
    real->SetText("2.5");
    EXPECT_EQ(real->GetEncCache(), nullptr);
    EXPECT_EQ(TestCache::s_live, 0);
}

TEST(Copying, UndefinedIntegersUnderTheCopyFlags)
{
    CZuDTDInteger d;
    CZuDVInteger src(&d, 0, nullptr, -1);
    CZuDVInteger dst(static_cast<int64_t>(9), &d);
    dst.CopyFrom(&src, ZU_COPY_KEEP_UNDEFINED);
    EXPECT_EQ(dst.GetVal(), 9);
    EXPECT_THROW(dst.CopyFrom(&src, 0), CZuExceptionDV);
    dst.CopyFrom(&src, ZU_COPY_EXACT);
    EXPECT_TRUE(dst.IsUndefined());
}

TEST(Copying, StructuresArraysAndUnionsCopyDeep)
{
    Types t;
    auto src = MakeOuter(t);
    static_cast<CZuDVInteger*>(src->GetSubValByName("kind"))->SetVal(2);
    auto* list = static_cast<CZuDVArray*>(src->GetOrCreateSubVal(3, 0));
    list->SetSize(3);
    for (int32_t i = 0; i < 3; ++i)
        static_cast<CZuDVInteger*>(list->GetElement(i))->SetVal(10 + i);
    auto* choice = static_cast<CZuDVUnion*>(src->GetSubValByName("choice"));
    auto* pair = static_cast<CZuDVStruct*>(choice->SelectAlt(1, ZU_DV_SAMPLE));
    static_cast<CZuDVInteger*>(pair->GetSubValByName("a"))->SetVal(42);
    static_cast<CZuDVInteger*>(static_cast<CZuDVStruct*>(src->GetSubValByName("inner"))->GetSubValByName("a"))
        ->SetVal(1);
    static_cast<CZuDVInteger*>(static_cast<CZuDVArray*>(src->GetSubValByName("items"))->GetElement(0))->SetVal(1);
    src->SetEncPos(CZuDV::EncPos(0, 99));
    src->SetEncCache(std::make_unique<TestCache>());

    std::unique_ptr<CZuDV> copy(src->Clone(0, 0));
    auto* c = static_cast<CZuDVStruct*>(copy.get());
    auto* clist = static_cast<CZuDVArray*>(c->GetSubValByName("list"));
    ASSERT_NE(clist, nullptr);
    EXPECT_EQ(clist->GetSize(), 3);
    EXPECT_EQ(static_cast<CZuDVInteger*>(clist->GetElement(2))->GetVal(), 12);
    EXPECT_EQ(clist->GetElement(2)->GetParent(), clist);
    auto* cchoice = static_cast<CZuDVUnion*>(c->GetSubValByName("choice"));
    EXPECT_EQ(cchoice->GetChosen(), 1);
    EXPECT_EQ(
        static_cast<CZuDVInteger*>(static_cast<CZuDVStruct*>(cchoice->GetChosenVal())->GetSubValByName("a"))->GetVal(),
        42);
    EXPECT_EQ(c->GetEncCache(), nullptr); // not an exact copy
    EXPECT_FALSE(c->HasEncPos());

    std::unique_ptr<CZuDV> exact(src->Clone(ZU_DV_SAMPLE, ZU_COPY_EXACT));
    EXPECT_NE(exact->GetEncCache(), nullptr);
    EXPECT_EQ(exact->GetEncPos().valuePos.last, 99);

    // An array copied from a 3-element array has 3 elements, whatever it held before.
    std::unique_ptr<CZuDV> other(t.list.CreateDV(0, nullptr, -1));
    static_cast<CZuDVArray*>(other.get())->SetSize(5);
    other->CopyFrom(list, 0);
    EXPECT_EQ(static_cast<CZuDVArray*>(other.get())->GetSize(), 3);

    // Absent members of the source delete the destination's.
    auto dst = MakeOuter(t);
    dst->GetOrCreateSubVal(2, 0);
    auto fresh = MakeOuter(t);
    static_cast<CZuDVInteger*>(fresh->GetSubValByName("kind"))->SetVal(0);
    static_cast<CZuDVInteger*>(static_cast<CZuDVStruct*>(fresh->GetSubValByName("inner"))->GetSubValByName("a"))
        ->SetVal(0);
    static_cast<CZuDVInteger*>(static_cast<CZuDVArray*>(fresh->GetSubValByName("items"))->GetElement(0))->SetVal(0);
    static_cast<CZuDVInteger*>(static_cast<CZuDVUnion*>(fresh->GetSubValByName("choice"))->GetChosenVal())->SetVal(0);
    dst->CopyFrom(fresh.get(), 0);
    EXPECT_EQ(dst->GetSubValByName("extra"), nullptr);
}

TEST(Copying, AssignChecksCompatibility)
{
    CZuDVInteger i(3);
    CZuDVBoolean b(TRUE);
    EXPECT_THROW(i.Assign(&b), COleException);
    CZuDVInteger j(static_cast<int64_t>(0), CZuDTDInteger::Default());
    j.Assign(&i);
    EXPECT_EQ(j.GetVal(), 3);

    // Shared booleans keep their values after being assigned into other values.
    CZuDVBoolean target(FALSE);
    target.Assign(CZuDVBoolean::SharedTrue());
    EXPECT_TRUE(target.GetVal());
    EXPECT_TRUE(CZuDVBoolean::SharedTrue()->GetVal());
    EXPECT_EQ(CZuDVBoolean::SharedTrue()->GetParent(), nullptr);
    EXPECT_FALSE(CZuDVBoolean::SharedFalse()->GetVal());

    // An any value takes a copy of whatever it is assigned.
    std::unique_ptr<CZuDV> any(CZuDTDAny::Default()->CreateDV(0, nullptr, -1));
    any->Assign(&i);
    auto* held = static_cast<CZuDVAny*>(any.get())->GetContained();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(static_cast<CZuDVInteger*>(held)->GetVal(), 3);
    EXPECT_EQ(held->GetIdxInParent(), 0); // the default integer's place among the possible types
    // ... and an integer takes the value an any holds.
    CZuDVInteger k(static_cast<int64_t>(0), CZuDTDInteger::Default());
    k.Assign(any.get());
    EXPECT_EQ(k.GetVal(), 3);
}

TEST(Values, LargeArraysNeedPermission)
{
    CZuDTDArray plain(CZuDTDInteger::Default());
    std::unique_ptr<CZuDV> v(plain.CreateDV(0, nullptr, -1));
    auto* arr = static_cast<CZuDVArray*>(v.get());
    try {
        arr->SetSize(5000);
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62015);
        EXPECT_EQ(e.GetDescription(),
                  "attempt to set too big size (5000), whereas maximum size for this type of data is 4096");
    }
    EXPECT_EQ(arr->GetSize(), 0);
    ZuSetAreHugeDVsAllowedHook([](const CZuDV*, int64_t) -> BOOL { return TRUE; });
    arr->SetSize(5000);
    ZuSetAreHugeDVsAllowedHook(nullptr);
    EXPECT_EQ(arr->GetSize(), 5000);

    CZuDTDArray bounded(CZuDTDInteger::Default());
    bounded.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0, 10000));
    std::unique_ptr<CZuDV> w(bounded.CreateDV(0, nullptr, -1));
    static_cast<CZuDVArray*>(w.get())->SetSize(6000);
    EXPECT_EQ(static_cast<CZuDVArray*>(w.get())->GetSize(), 6000);
}

TEST(Values, ArrayPresenceWithinTheSizeBounds)
{
    Types t;
    std::unique_ptr<CZuDV> v(t.list.CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    auto* arr = static_cast<CZuDVArray*>(v.get());
    EXPECT_EQ(arr->GetSize(), 1);
    EXPECT_TRUE(arr->_21_SetSubValPresence(1, TRUE));
    EXPECT_TRUE(arr->_21_SetSubValPresence(2, TRUE));
    CString message;
    EXPECT_FALSE(arr->_21_SetSubValPresence(3, TRUE, &message));
    EXPECT_EQ(message, ZuFormat("size of this array must be <= 3.\n%s.", ZU_SEE_TYPE_DEFINITION));
    EXPECT_EQ(arr->GetSize(), 3);
    EXPECT_TRUE(arr->_21_SetSubValPresence(0, FALSE));
    EXPECT_TRUE(arr->_21_SetSubValPresence(0, FALSE));
    EXPECT_EQ(arr->GetElement(0)->GetIdxInParent(), 0);
    message.Empty();
    EXPECT_FALSE(arr->_21_SetSubValPresence(0, FALSE, &message));
    EXPECT_EQ(message, ZuFormat("size of this array must be >= 1.\n%s.", ZU_SEE_TYPE_DEFINITION));
    EXPECT_EQ(arr->GetSize(), 1);
}

TEST(Values, SubValueNamesAndAttributes)
{
    Types t;
    t.outer.GetMbr(0).GetOrMakeAttrs().dwAttrs |= ZU_MBR_AUTOCALC | ZU_MBR_ATTR8;
    auto v = MakeOuter(t);
    EXPECT_EQ(v->GetSubValName(1, FALSE), "inner");
    EXPECT_EQ(v->GetSubValIdxByName("CHOICE"), 4);
    EXPECT_TRUE(v->IsSubValOptional(3));
    EXPECT_TRUE(v->IsSubValConditional(2));
    EXPECT_TRUE(v->IsSubValControlling(0));
    EXPECT_FALSE(v->IsSubValControlling(1));
    EXPECT_EQ(v->GetSubValDTD(3), &t.list);
    EXPECT_TRUE(v->GetSubValAt(0)->IsAutoCalc());
    EXPECT_TRUE(v->IsSubValAttr8Set(0));
    EXPECT_FALSE(v->IsSubValAttr8Set(99));
    auto* items = static_cast<CZuDVArray*>(v->GetSubValByName("items"));
    EXPECT_EQ(items->GetPseudoSubValName(0), "0");
    EXPECT_THROW(v->GetSubValByName("nothing"), COleException);
}

} // namespace

namespace {

TEST(Values, SetFromVariantRefusesReadOnlyValuesAndAssignsValueObjects)
{
    CZuDTDInteger d;
    d.AddNamedVal(1, CZuIdentified("one"));
    auto* constant = d.GetNamedVal(0).GetVal();
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_I4;
    var.lVal = 5;
    try {
        constant->SetFromVariant(var);
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 61230);
        EXPECT_EQ(e.GetDescription(), "value is read-only");
    }

    CZuDVInteger src(static_cast<int64_t>(77), &d);
    CZuDVInteger dst(static_cast<int64_t>(0), &d);
    VARIANT disp;
    VariantInit(&disp);
    src.ToVariant(disp, true);
    dst.SetFromVariant(disp);
    VariantClear(&disp);
    EXPECT_EQ(dst.GetVal(), 77);
}

} // namespace

namespace {

TEST(Values, CharacterStrings)
{
    CZuDVCharStr a("hello", nullptr);
    EXPECT_EQ(a.GetDTD(), CZuDTDCharStr::Default());
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_TRUE(a.IsChanged());
    CZuDTDCharStr ci(8, TRUE, 0, FALSE);
    CZuDVCharStr b("HELLO", &ci);
    CZuDVCharStr c("hello", &ci);
    EXPECT_TRUE(b.IsEqualTo(&c, 0)); // letters compared without regard to case
    EXPECT_FALSE(a.IsEqualTo(&b, 0));
    EXPECT_EQ(b.GetHash(), c.GetHash());

    // The setter marks the value changed even while its notification is suspended.
    a.ClearFlags(ZU_DV_CHANGED);
    {
        CZuChangeGuard guard(&a, FALSE);
        a.SetChars(CZuCharString("other"));
        EXPECT_TRUE(a.IsChanged());
    }
    std::unique_ptr<CZuDV> copy(a.Clone(0, 0));
    EXPECT_TRUE(copy->IsEqualTo(&a, 0));

    // A narrow 4-bit string refuses wide characters.
    CZuDTDCharStr nibbles(4, FALSE, 0, FALSE);
    EXPECT_THROW(CZuDVCharStr("A", &nibbles), COleException);

    // Large texts need the host's permission.
    std::unique_ptr<CZuDV> big(CZuDTDCharStr::Default()->CreateDV(0, nullptr, -1));
    EXPECT_THROW(static_cast<CZuDVCharStr*>(big.get())->SetSize(0x100001), CZuExceptionDV);
}

} // namespace

namespace {

TEST(Values, SkeletonFollowsThePresentSubValues)
{
    Types t;
    auto v = MakeOuter(t);
    CZuDV::CSkeletonNode root;
    v->BuildSkeleton(root);
    std::vector<int32_t> idx;
    for (const auto& c : root.children)
        idx.push_back(c->nIdx);
    EXPECT_EQ(idx, (std::vector<int32_t>{0, 1, 4, 5, 6})); // kind, inner, choice, count, items
    const auto& choice = *root.children[2];
    ASSERT_EQ(choice.children.size(), 1u);
    EXPECT_EQ(choice.children[0]->nIdx, 0);
    EXPECT_EQ(choice.children[0]->pParent, &choice);
    EXPECT_EQ(root.children[4]->children.size(), 1u); // one array element
}

TEST(Values, ExtensionValueHasThePlaceAfterTheMembers)
{
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), CZuDTDInteger::Default(), FALSE, nullptr);
    s.AddExtMarker(nullptr, CZuIdentified("ext"));
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    auto* sv = static_cast<CZuDVStruct*>(v.get());
    EXPECT_EQ(sv->GetSubValCount(), 2);
    sv->SetExtVal(std::make_unique<CZuDVInteger>(9));
    EXPECT_EQ(sv->GetSubValAt(1), sv->GetExtVal());
    EXPECT_EQ(sv->GetExtVal()->GetIdxInParent(), 1);
    EXPECT_EQ(sv->GetPseudoSubValName(1), "...extensions");
    std::unique_ptr<CZuDV> copy(sv->Clone(0, ZU_COPY_KEEP_UNDEFINED));
    ASSERT_NE(static_cast<CZuDVStruct*>(copy.get())->GetExtVal(), nullptr);
    EXPECT_EQ(static_cast<CZuDVInteger*>(static_cast<CZuDVStruct*>(copy.get())->GetExtVal())->GetVal(), 9);
}

} // namespace
