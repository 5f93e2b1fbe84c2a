// The script face of the stack model called as the script engine calls it: the registry's PCO and
// named-value members, a PCO's default member, registered types and meta object, the read-only
// lists of registered types and transformers, transformers and event sets, and the identifier
// hook that value texts use for PCO objects.
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class StackScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* id : {"First", "Second", "Third"}) {
            types.push_back(std::make_unique<CZuDTDStruct>());
            types.back()->AddMbr(CZuIdentified("F"), &set.u8, FALSE, nullptr);
            reg.RegisterType(CZuIdentified(id), types.back().get(), 0x30, three);
        }
        CPcoArgs hiddenArgs;
        hiddenArgs.flags = CZuPCO::flagHidden;
        hidden = AddTestPCO(reg, "Secret", hiddenArgs);
        number = set.u8.CreateDV(16, nullptr, -1);
        number->SetValueFromText("42", nullptr, 0);
        reg.AddNamedValue(CZuIdentified("answer"), number.get(), CZuDataTypeRegistry::CNamedValue::flagByValue);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CZuPCO* three = AddTestPCO(reg, "Three");
    CZuPCO* hidden = nullptr;
    std::vector<std::unique_ptr<CZuDTDStruct>> types;
    std::unique_ptr<CZuDV> number;
};

TEST_F(StackScript, RegistryMembers)
{
    ScriptHost host(reg.GetIDispatch(false));
    EXPECT_EQ(host.Id("IPv4"), reg.FindPCOIndex("IPv4") + 1);
    EXPECT_EQ(host.Id("ipv4"), reg.FindPCOIndex("IPv4") + 1);
    EXPECT_EQ(host.Id("Secret"), DISPID_UNKNOWN); // hidden
    EXPECT_EQ(host.Id("answer"), reg.GetPCOCount() + 1);
    ScriptCall pco = host.Get("IPv4");
    ASSERT_TRUE(pco.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(pco.result.Dispatch()), set.ipv4);
    EXPECT_EQ(host.Get("answer").result.Int(), 42);
    EXPECT_TRUE(host.Put("answer", ScriptVariant(int32_t{7})).Ok());
    EXPECT_EQ(host.Get("answer").result.Int(), 7);
    EXPECT_EQ(host.Put("IPv4", ScriptVariant(int32_t{7})).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(reg.GetPCOCount() + 5, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(StackScript, PCOAndMetaObject)
{
    ScriptHost pco(set.ipv4->GetIDispatch(false));
    EXPECT_EQ(pco.Get("").result.Int(), set.ipv4->GetSerialNo());
    EXPECT_EQ(pco.Id("zu_"), 1);
    EXPECT_EQ(pco.Id("Packet"), 2);
    ScriptCall type = pco.Get("Packet");
    ASSERT_TRUE(type.Ok());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(type.result.Dispatch()), &set.ipv4Packet);
    EXPECT_EQ(pco.Put("Packet", ScriptVariant(int32_t{1})).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(pco.Invoke(2, DISPATCH_PROPERTYGET, {}, false).hr, DISP_E_BADPARAMCOUNT);

    ScriptCall zu = pco.Get("zu_");
    ASSERT_TRUE(zu.Ok());
    ScriptHost meta(zu.result.Dispatch());
    EXPECT_EQ(meta.Get("domain").result.Text(), "IP");
    EXPECT_EQ(ScriptHost(meta.Get("id").result.Dispatch()).Get("id").result.Text(), "IPv4");
    EXPECT_TRUE(meta.Get("pduish").result.Int() != 0);
    ScriptHost ctl(ScriptHost(set.control->GetIDispatch(false)).Get("zu_").result.Dispatch());
    EXPECT_EQ(ctl.Get("pduish").result.Int(), 0);
}

TEST_F(StackScript, ListsOfTypesAndTransformers)
{
    ScriptHost meta(ScriptHost(three->GetIDispatch(false)).Get("zu_").result.Dispatch());
    ScriptHost list(meta.Get("types").result.Dispatch());
    EXPECT_EQ(list.Call("getsize").result.Int(), 3);
    EXPECT_EQ(list.Get("3").hr, DISP_E_OVERFLOW);
    ScriptCall second = list.Get("Second");
    ASSERT_TRUE(second.Ok());
    ScriptHost rt(second.result.Dispatch());
    EXPECT_EQ(ScriptHost(rt.Get("id").result.Dispatch()).Get("id").result.Text(), "Second");
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(rt.Get("type").result.Dispatch()), types[1].get());
    EXPECT_EQ(list.Call("setsize", {int32_t{1}}).hr, DISP_E_MEMBERNOTFOUND);
    std::vector<ScriptVariant> items;
    EXPECT_EQ(list.Enumerate(items), S_OK);
    EXPECT_EQ(items.size(), 3u);

    ScriptHost ipMeta(ScriptHost(set.ipv4->GetIDispatch(false)).Get("zu_").result.Dispatch());
    ScriptHost down(ipMeta.Get("trfs").result.Dispatch());
    ScriptHost up(ipMeta.Get("trfsup").result.Dispatch());
    EXPECT_EQ(down.Call("getsize").result.Int(), set.ipv4->GetTransformersDown().GetSize());
    EXPECT_EQ(up.Call("getsize").result.Int(), set.ipv4->GetTransformersUp().GetSize());
    ScriptHost t(down.Get("0").result.Dispatch());
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(t.Get("upper").result.Dispatch()), set.ipv4);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(t.Get("lower").result.Dispatch()),
              set.ipv4->GetTransformersDown()[0]->GetOwner());
    EXPECT_EQ(t.Get("mutex").result.Int(), 0);
    EXPECT_EQ(down.Get(std::to_string(set.ipv4->GetTransformersDown().GetSize()).c_str()).hr, DISP_E_OVERFLOW);
}

TEST_F(StackScript, EventSetsHaveNoReadableMembers)
{
    ScriptHost es(set.tcpFlagsEvents->GetIDispatch(false));
    EXPECT_EQ(es.Id("id"), 1);
    EXPECT_EQ(es.Id("events"), 2);
    EXPECT_EQ(es.Get("id").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(es.Invoke(1, DISPATCH_PROPERTYGET, {}, false).hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(StackScript, PCOIdentifierHook)
{
    CString id;
    EXPECT_TRUE(ZuPCOIdentifierOf(set.udp->GetIDispatch(false), id));
    EXPECT_EQ(id, "UDP");
    EXPECT_FALSE(ZuPCOIdentifierOf(number->GetIDispatch(false), id));
    EXPECT_FALSE(ZuPCOIdentifierOf(nullptr, id));
}

} // namespace
