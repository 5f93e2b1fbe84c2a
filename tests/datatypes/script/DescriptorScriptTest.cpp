#include "datatypes/script/ScriptAccessors.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

namespace {

struct DescriptorScript : ::testing::Test
{
    DescriptorScript()
    {
        st.AddMbr(CZuIdentified("Source Port"), &u8, FALSE, nullptr);
        st.AddMbr(CZuIdentified("list"), &list, TRUE, nullptr);
        hidden.AddMbr(CZuIdentified("zu_"), &u8, FALSE, nullptr);
        named.AddNamedValStr(3, "three");
        named.AddNamedValStr(4, "four");
    }

    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger named{TRUE, 8, TRUE, 0};
    CZuDTDArray list{&u8};
    CZuDTDStruct st;
    CZuDTDStruct hidden;
};

TEST_F(DescriptorScript, MembersByScriptNameAndMetaAccessor)
{
    ScriptHost host(st.GetIDispatch(false));
    for (const char* name : {"zu_", "ZU_", "Zu_"})
        EXPECT_EQ(host.Id(name), 1) << name;
    EXPECT_EQ(host.Id("source_port"), 2);
    EXPECT_EQ(host.Id("LIST"), 3);
    EXPECT_EQ(host.Id("nothing"), DISPID_UNKNOWN);

    ScriptCall member = host.Get("Source_Port");
    ASSERT_TRUE(member.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(member.result.Dispatch()), static_cast<CZuIDispatchImplWoTI*>(&u8));

    ScriptCall serial = host.Get("");
    ASSERT_TRUE(serial.Ok());
    EXPECT_EQ(serial.result.Int(), st.GetSerialNo());

    // list(0) reads the default member of the list's descriptor: its element descriptor.
    ScriptCall element = host.Get("list", {0});
    ASSERT_TRUE(element.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(element.result.Dispatch()), static_cast<CZuIDispatchImplWoTI*>(&u8));

    // A member called "zu_" hides the meta accessor.
    ScriptHost hiddenHost(hidden.GetIDispatch(false));
    EXPECT_EQ(hiddenHost.Id("zu_"), 2);
}

TEST_F(DescriptorScript, AccessErrors)
{
    ScriptHost host(st.GetIDispatch(false));
    const ScriptVariant one(1);
    EXPECT_EQ(host.Put("Source_Port", one).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(2, DISPATCH_PROPERTYGET, {}, false).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(1, DISPATCH_PROPERTYGET, {}, false).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.Invoke(0, DISPATCH_PROPERTYGET, {ScriptVariant(1)}, true).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.Invoke(99, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(1, DISPATCH_METHOD, {}, true).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(DescriptorScript, MetaAccessorMembers)
{
    ScriptHost host(st.GetIDispatch(false));
    ScriptCall zu = host.Get("zu_");
    ASSERT_TRUE(zu.Ok());
    ScriptHost meta(zu.result.Dispatch());
    EXPECT_EQ(meta.Get("id").result.Text(), CString("struct"));
    EXPECT_EQ(meta.Get("UID").result.Int(), st.GetSerialNo());
    EXPECT_EQ(meta.Get("primitive").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(meta.Get("fixed").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(meta.Get("aresubvalsmutuallyexclusive").result.boolVal, VARIANT_FALSE);
    EXPECT_EQ(meta.Call("id").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(meta.Get("id", {1}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(meta.Get("create").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(meta.Call("create", {1, 2}).hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(DescriptorScript, CreateKeepsBitsFourToSeven)
{
    ScriptHost host(u8.GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    ScriptCall created = meta.Call("create", {0x25});
    ASSERT_TRUE(created.Ok());
    auto* val = dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(created.result.Dispatch()));
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(val->GetDTD(), &u8);
    EXPECT_EQ(val->GetFlags() & 0xFF, 0x23u);
    EXPECT_EQ(val->GetParent(), nullptr);
    // The script reference owns the value: releasing the result frees it (checked by the
    // sanitizer builds).
    ScriptCall plain = meta.Call("create");
    ASSERT_TRUE(plain.Ok());
    auto* v2 = dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(plain.result.Dispatch()));
    EXPECT_EQ(v2->GetFlags() & 0xFF, 0x3u);
}

TEST_F(DescriptorScript, EnumerableValues)
{
    ScriptHost host(named.GetIDispatch(false));
    ScriptHost meta(host.Get("zu_").result.Dispatch());
    EXPECT_EQ(meta.Get("fixed").result.boolVal, VARIANT_TRUE);
    ScriptHost list(meta.Get("specvalues").result.Dispatch());
    EXPECT_EQ(list.Call("getsize").result.Int(), 2);
    ScriptCall second = list.Get("", {1});
    ASSERT_TRUE(second.Ok());
    ScriptHost item(second.result.Dispatch());
    ScriptHost id(item.Get("id").result.Dispatch());
    EXPECT_EQ(id.Get("id").result.Text(), CString("four"));
    ScriptCall value = item.Get("value");
    ASSERT_TRUE(value.Ok());
    auto* v = dynamic_cast<CZuDVInteger*>(CZuIDispatchImplWoTI::FromIDispatch(value.result.Dispatch()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetVal(), 4);
    EXPECT_EQ(list.Get("", {2}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(list.Call("setsize", {0}).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(list.Put("", ScriptVariant(1), {0}).hr, DISP_E_MEMBERNOTFOUND);

    // Booleans enumerate true and false.
    ScriptHost boolHost(CZuDTDBoolean::Default()->GetIDispatch(false));
    ScriptHost boolMeta(boolHost.Get("zu_").result.Dispatch());
    ScriptHost boolList(boolMeta.Get("specvalues").result.Dispatch());
    EXPECT_EQ(boolList.Call("getsize").result.Int(), 2);
    std::vector<ScriptVariant> items;
    EXPECT_EQ(boolList.Enumerate(items), S_OK);
    ASSERT_EQ(items.size(), 2u);
    ScriptHost first(items[0].Dispatch());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(first.Get("value").result.Dispatch()),
              static_cast<CZuIDispatchImplWoTI*>(CZuDVBoolean::SharedTrue()));
}

TEST_F(DescriptorScript, AnyAlternativesByKindName)
{
    CZuDTDAny* any = CZuDTDAny::Default();
    const std::vector<CZuDTD*>& alts = any->GetRegisteredDTDs();
    ASSERT_FALSE(alts.empty());
    ScriptHost host(any->GetIDispatch(false));
    const CString kind = alts[0]->GetKindName();
    EXPECT_EQ(host.Id(kind), 2);
    ScriptCall alt = host.Get(kind);
    ASSERT_TRUE(alt.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(alt.result.Dispatch()), static_cast<CZuIDispatchImplWoTI*>(alts[0]));
}

} // namespace
