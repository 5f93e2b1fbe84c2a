#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/paths/ValRef.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/text/ValueText.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

namespace {

CZuDV* ValueOf(const ScriptVariant& v)
{
    return dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(v.Dispatch()));
}

struct ValueScript : ::testing::Test
{
    ValueScript()
    {
        st.AddMbr(CZuIdentified("Msg Type"), &u8, FALSE, nullptr);
        st.AddMbr(CZuIdentified("opt"), &u8, TRUE, nullptr);
        st.AddMbr(CZuIdentified("items"), &list, TRUE, nullptr);
        root = st.CreateDV(0, nullptr, -1);
    }
    CZuDVStruct* Root() { return static_cast<CZuDVStruct*>(root.get()); }

    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDArray list{&u8};
    CZuDTDStruct st;
    std::unique_ptr<CZuDV> root;
};

TEST_F(ValueScript, MemberNamesAndDefaultMember)
{
    ScriptHost host(root->GetIDispatch(false));
    EXPECT_EQ(host.Id("zu_"), 1);
    EXPECT_EQ(host.Id("msg_type"), 6);
    EXPECT_EQ(host.Id("OPT"), 7);
    EXPECT_EQ(host.Id("getsize"), DISPID_UNKNOWN);
    // Structured values have no default member.
    EXPECT_EQ(host.Get("").hr, DISP_E_MEMBERNOTFOUND);
    // An absent member reads as null.
    ScriptCall opt = host.Get("opt");
    ASSERT_TRUE(opt.Ok());
    EXPECT_EQ(opt.result.Type(), VT_NULL);
}

TEST_F(ValueScript, MemberPutsWithPresenceIndicatorAndNull)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptVariant present(CZuDVMembered::CPresenceIndicator::Get()->GetIDispatch(false));
    ASSERT_TRUE(host.Put("opt", present).Ok());
    ASSERT_NE(Root()->GetSubValAt(1), nullptr);
    ScriptCall opt = host.Get("opt");
    EXPECT_EQ(ValueOf(opt.result), Root()->GetSubValAt(1));

    ASSERT_TRUE(host.Put("opt", ScriptVariant::Null()).Ok());
    EXPECT_EQ(Root()->GetSubValAt(1), nullptr);

    ScriptCall mandatory = host.Put("Msg_Type", ScriptVariant::Null());
    EXPECT_EQ(mandatory.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(mandatory.code, 61249);
    EXPECT_NE(mandatory.description.Find("field \"Msg Type\" is not optional"), -1) << mandatory.description;
}

TEST_F(ValueScript, MemberPutOfAValueAssignsIt)
{
    ScriptHost host(root->GetIDispatch(false));
    CZuDVInteger seven(int64_t{7}, &u8);
    ASSERT_TRUE(host.Put("opt", ScriptVariant(seven.GetIDispatch(false))).Ok());
    auto* opt = dynamic_cast<CZuDVInteger*>(Root()->GetSubValAt(1));
    ASSERT_NE(opt, nullptr);
    EXPECT_EQ(opt->GetVal(), 7);
    // A value of another kind is refused.
    CZuDVBoolean yes(TRUE);
    EXPECT_EQ(host.Put("opt", ScriptVariant(yes.GetIDispatch(false))).hr, DISP_E_TYPEMISMATCH);
}

TEST_F(ValueScript, ScalarDefaultMemberReadsTheVariantForm)
{
    CZuDVInteger n(int64_t{300}, &u8);
    ScriptHost host(n.GetIDispatch(false));
    ScriptCall v = host.Get("");
    ASSERT_TRUE(v.Ok());
    EXPECT_EQ(v.result.Type(), VT_I4);
    EXPECT_EQ(v.result.Int(), 300);
    EXPECT_EQ(host.Id("zu_"), 1);
    EXPECT_EQ(host.Id("0"), DISPID_UNKNOWN);

    CZuDVInteger big(int64_t{0x100000000}, nullptr);
    ScriptHost bigHost(big.GetIDispatch(false));
    EXPECT_EQ(bigHost.Get("").result.Type(), VT_I8);
}

TEST_F(ValueScript, ReadOnlyValueRefusesPuts)
{
    CZuDVInteger n(int64_t{1}, &u8);
    n.AddFlags(ZU_DV_READONLY);
    ScriptHost host(n.GetIDispatch(false));
    ScriptCall put = host.Put("", ScriptVariant(2));
    EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(put.code, 61230);
    EXPECT_NE(put.description.Find("value is read-only"), -1);
    EXPECT_EQ(n.GetVal(), 1);
}

TEST_F(ValueScript, ArrayItemsThroughTheValue)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptVariant present(CZuDVMembered::CPresenceIndicator::Get()->GetIDispatch(false));
    ASSERT_TRUE(host.Put("items", present).Ok());
    ScriptHost items(host.Get("items").result.Dispatch());
    EXPECT_EQ(items.Id("getsize"), 2);
    EXPECT_EQ(items.Id("4"), 10);
    EXPECT_EQ(items.Call("getsize").result.Int(), 0);
    ASSERT_TRUE(items.CallVoid("setsize", {3}).Ok());
    EXPECT_EQ(items.Call("getsize").result.Int(), 3);
    auto* arr = dynamic_cast<CZuDVArray*>(Root()->GetSubValAt(2));
    ASSERT_NE(arr, nullptr);
    ScriptCall e1 = items.Get("", {1});
    ASSERT_TRUE(e1.Ok());
    EXPECT_EQ(ValueOf(e1.result), arr->GetElement(1));
    EXPECT_EQ(items.Get("1").hr, S_OK);
    EXPECT_EQ(items.Get("", {5}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(items.Get("", {"abc"}).hr, DISP_E_BADINDEX);
    std::vector<ScriptVariant> all;
    EXPECT_EQ(items.Enumerate(all), S_OK);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(ValueScript, StaleMetaAccessorsFailWithTypeMismatch)
{
    std::unique_ptr<CZuDV> n(u8.CreateDV(0, nullptr, -1));
    ScriptVariant zu;
    ScriptVariant encpos;
    {
        ScriptHost host(n->GetIDispatch(false));
        zu = host.Get("zu_").result;
        ScriptHost meta(zu.Dispatch());
        encpos = meta.Get("encpos").result;
        EXPECT_EQ(meta.Id("valpos"), DISPID_UNKNOWN);
        ScriptHost enc(encpos.Dispatch());
        EXPECT_EQ(enc.Id("valpos"), 1);
    }
    n.reset();
    ScriptHost meta(zu.Dispatch());
    EXPECT_EQ(meta.Invoke(1, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_TYPEMISMATCH);
    ScriptHost enc(encpos.Dispatch());
    EXPECT_EQ(enc.Id("valpos"), DISPID_UNKNOWN);
    EXPECT_EQ(enc.Invoke(1, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_TYPEMISMATCH);
}

TEST_F(ValueScript, MetaAccessorProperties)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(meta.Get("type").result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(&st));
    EXPECT_EQ(meta.Call("type").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(meta.Get("primitive").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(meta.Get("autocalc").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(meta.Call("getsubvalidx", {"OPT"}).result.Int(), 1);
    EXPECT_EQ(meta.Call("getsubvalidx", {"none"}).result.Int(), -1);
    EXPECT_EQ(meta.Call("clone", {1, 2, 3}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(meta.CallVoid("clone").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(meta.Get("subvalues", {1, 2}).hr, DISP_E_BADPARAMCOUNT);

    ScriptHost subs(meta.Get("subvalues").result.Dispatch());
    EXPECT_EQ(subs.Call("getsize").result.Int(), 3);
    EXPECT_EQ(subs.Id("opt"), 7);
    EXPECT_EQ(subs.Call("remove", {0}).hr, DISP_E_MEMBERNOTFOUND);
    ScriptHost place(subs.Get("opt").result.Dispatch());
    EXPECT_EQ(place.Get("optional").result.boolVal, VARIANT_TRUE);
    EXPECT_EQ(place.Get("present").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(place.Get("value").result.Type(), VT_NULL);
    ScriptHost id(place.Get("id").result.Dispatch());
    EXPECT_EQ(id.Get("id").result.Text(), CString("opt"));
    EXPECT_EQ(subs.Get("", {3}).hr, DISP_E_BADINDEX);

    CZuDVInteger n(int64_t{1}, &u8);
    ScriptHost nHost(n.GetIDispatch(false));
    ScriptHost nMeta(nHost.Get("zu_").result.Dispatch());
    ScriptHost nSubs(nMeta.Get("subvalues").result.Dispatch());
    EXPECT_EQ(nSubs.Call("getsize").result.Int(), 0);
}

TEST_F(ValueScript, SetSubValuePresenceByIndexOrName)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    EXPECT_EQ(meta.Call("setsubvaluepresence", {"nothing", true}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(meta.Call("setsubvaluepresence", {1}).hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(ValueScript, CloneKeepsBitsFourToSevenOfItsFlags)
{
    CZuDVInteger n(int64_t{9}, &u8);
    ScriptHost host(n.GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    struct Case
    {
        uint32_t arg;
        DWORD flags;
    } cases[] = {{0x13, 0x13}, {0x0C, 0x03}, {0x80, 0x83}};
    for (const Case& c : cases) {
        ScriptCall clone = meta.Call("clone", {ScriptVariant(c.arg)});
        ASSERT_TRUE(clone.Ok()) << c.arg;
        CZuDV* v = ValueOf(clone.result);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetFlags() & 0xFF & ~ZU_DV_DEFINED & ~ZU_DV_CHANGED, c.flags) << c.arg;
        EXPECT_NE(v, &n);
    }
}

// "recreate" of a value that only scripts hold: the scripts' references reach the clone.
TEST_F(ValueScript, RecreateMovesTheFaceOfAScriptOwnedValue)
{
    ScriptHost typeHost(u8.GetIDispatch(false));
    ScriptHost typeMeta(typeHost.Get("zu_").result.Dispatch());
    ScriptCall created = typeMeta.Call("create", {0x10}); // a sample: defined
    ASSERT_TRUE(created.Ok());
    CZuDV* before = ValueOf(created.result);
    ScriptHost meta(ScriptHost(created.result.Dispatch()).Get("zu_").result.Dispatch());
    ScriptCall rc = meta.CallVoid("recreate", {0x10});
    ASSERT_TRUE(rc.Ok()) << std::hex << rc.hr << " " << rc.description;
    CZuDV* after = ValueOf(created.result);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetDTD(), &u8);
    // The meta accessor obtained before reaches the new value too.
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(meta.Get("type").result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(&u8));
}

// "recreate" of a member: the parent never holds a destroyed value.
TEST_F(ValueScript, RecreateOfAMemberKeepsTheParentValid)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptVariant present(CZuDVMembered::CPresenceIndicator::Get()->GetIDispatch(false));
    ASSERT_TRUE(host.Put("opt", present).Ok());
    CZuDV* member = Root()->GetSubValAt(1);
    static_cast<CZuDVInteger*>(member)->SetVal(42);
    ScriptCall opt = host.Get("opt");
    ScriptHost meta(ScriptHost(opt.result.Dispatch()).Get("zu_").result.Dispatch());
    ASSERT_TRUE(meta.CallVoid("recreate").Ok());
    EXPECT_EQ(Root()->GetSubValAt(1), member);
    EXPECT_EQ(member->GetParent(), root.get());
    EXPECT_EQ(ValueOf(opt.result), member);
    EXPECT_EQ(static_cast<CZuDVInteger*>(member)->GetVal(), 42);

    // A value that a holder other than the scripts owns (here the fixture) stays where it is.
    ScriptHost rootMeta(host.Get("zu_").result.Dispatch());
    ASSERT_TRUE(rootMeta.CallVoid("recreate").Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(host.Object()), static_cast<CZuIDispatchImplWoTI*>(root.get()));
    EXPECT_NE(Root()->GetSubValAt(1), nullptr);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(meta.Get("type").result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(&u8));

    // A constant is never rewritten.
    CZuDVInteger constant(int64_t{3}, &u8);
    constant.AddFlags(ZU_DV_READONLY);
    ScriptHost constMeta(ScriptHost(constant.GetIDispatch(false)).Get("zu_").result.Dispatch());
    EXPECT_EQ(constMeta.CallVoid("recreate").hr, DISP_E_EXCEPTION);
    EXPECT_EQ(constant.GetVal(), 3);
}

TEST_F(ValueScript, TextMembersNeedTheTextLayer)
{
    CZuDVInteger n(int64_t{5}, &u8);
    ScriptHost host(n.GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    ScriptCall plain = meta.Call("getvalue");
    ScriptCall notDetailed = meta.Call("getvalue", {false});
    ASSERT_TRUE(plain.Ok());
    EXPECT_EQ(plain.result.Text(), notDetailed.result.Text());
    EXPECT_EQ(meta.Call("setvalueex", {"7"}).result.Type(), VT_NULL);
    EXPECT_EQ(n.GetVal(), 7);
    ScriptCall bad = meta.Call("setvalueex", {"x7"});
    ASSERT_EQ(bad.result.Type(), VT_BSTR);
    EXPECT_EQ(bad.result.Text().Left(14), CString("invalid syntax"));
    EXPECT_EQ(n.GetVal(), 7);
    EXPECT_EQ(meta.Call("setvalue", {"9"}).result.boolVal, VARIANT_TRUE);
    EXPECT_EQ(n.GetVal(), 9);
}

} // namespace

namespace {

TEST_F(ValueScript, PresenceAbsolutePathAndRawData)
{
    ScriptHost host(root->GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    ScriptVariant present(CZuDVMembered::CPresenceIndicator::Get()->GetIDispatch(false));
    ASSERT_TRUE(host.Put("opt", present).Ok());
    ScriptHost opt(host.Get("opt").result.Dispatch());
    ScriptHost optMeta(opt.Get("zu_").result.Dispatch());
    EXPECT_EQ(optMeta.Get("abspath").result.Text(), CString("opt"));

    // Array elements come and go by index given as a number or a digit string.
    ASSERT_TRUE(host.Put("items", present).Ok());
    auto* arr = static_cast<CZuDVArray*>(Root()->GetSubValAt(2));
    ScriptHost items(host.Get("items").result.Dispatch());
    ScriptHost itemsMeta(items.Get("zu_").result.Dispatch());
    EXPECT_EQ(itemsMeta.Call("setsubvaluepresence", {0, true}).result.Type(), VT_NULL);
    EXPECT_EQ(itemsMeta.Call("setsubvaluepresence", {"1", true}).result.Type(), VT_NULL);
    EXPECT_EQ(arr->GetSize(), 2);
    EXPECT_EQ(itemsMeta.Call("setsubvaluepresence", {"0", false}).result.Type(), VT_NULL);
    EXPECT_EQ(arr->GetSize(), 1);
    // Only the free place after the elements adds one; an index past it changes nothing.
    ScriptCall past = itemsMeta.Call("setsubvaluepresence", {5, true});
    ASSERT_TRUE(past.Ok());
    EXPECT_EQ(past.result.Type(), VT_NULL);
    EXPECT_EQ(arr->GetSize(), 1);

    // A value replaced by raw data: detailed "getvalue" answers "[raw data]".
    CZuDVInteger n(int64_t{5}, &u8);
    ZuGetPseudoSubVal(&n, ZU_IDX_RAW_DATA, TRUE);
    ScriptHost nHost(n.GetIDispatch(false));
    ScriptHost nMeta(nHost.Get("zu_").result.Dispatch());
    EXPECT_EQ(nMeta.Call("getvalue", {true}).result.Text(), CString("[raw data]"));
    ScriptHost subs(nMeta.Get("subvalues").result.Dispatch());
    EXPECT_EQ(subs.Call("getsize").result.Int(), 1);
    EXPECT_EQ(subs.Id("raw_data_"), 6);
}

} // namespace

namespace {

// An any-type descriptor whose only possible type is the character string.
class CTextOnlyAny : public CZuDTDAny
{
public:
    const std::vector<CZuDTD*>& GetRegisteredDTDs() const override
    {
        static const std::vector<CZuDTD*> s_types{CZuDTDCharStr::Default()};
        return s_types;
    }
};

TEST(AnyValueScript, EmptyAnyTakesAStringThroughItsOnlyType)
{
    CTextOnlyAny dtd;
    std::unique_ptr<CZuDV> v(dtd.CreateDV(0, nullptr, -1));
    auto* any = static_cast<CZuDVAny*>(v.get());
    ScriptHost host(v->GetIDispatch(false));
    EXPECT_EQ(host.Get("").hr, DISP_E_MEMBERNOTFOUND); // nothing held yet
    ASSERT_TRUE(host.Put("", ScriptVariant("hello")).Ok());
    auto* held = dynamic_cast<CZuDVCharStr*>(any->GetContained());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetChars().GetStr(), CString("hello"));
    // The alternative by kind name, "getvalue" and forwarding to the held value.
    EXPECT_EQ(host.Id("charStr"), 6);
    EXPECT_EQ(host.Id("getvalue"), 7);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(host.Get("getvalue").result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(held));
    EXPECT_EQ(host.Put("getvalue", ScriptVariant(1)).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Id("getsize"), 8 + 2);
    EXPECT_EQ(host.Call("getsize").result.Int(), 5);
    // The default member goes to the held value.
    ScriptCall value = host.Get("");
    ASSERT_TRUE(value.Ok());
    EXPECT_EQ(value.result.Text(), CString("hello"));
}

} // namespace
