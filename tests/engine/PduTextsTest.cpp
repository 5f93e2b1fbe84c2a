// The PDU-tree accessor value and type, member numbers of composite array accessors and the
// display text of a PDU node.
#include "EngineTestStack.h"

#include "datatypes/model/DTDKinds.h"
#include "engine/run/DisplayTexts.h"
#include "engine/run/EngineServices.h"
#include "engine/run/PDUTreeAccessor.h"
#include "stack/script/StackScript.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

TEST(PDUTreeAccessor, TypeMakesAccessorsWithoutTree)
{
    CZuPDUTreeAccessorType type;
    std::unique_ptr<CZuDV> val = type.CreateDV(0, nullptr, -1);
    auto* acc = dynamic_cast<CZuPDUTreeAccessor*>(val.get());
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->GetTree(), nullptr);
    EXPECT_EQ(acc->GetAccessorType(), &type);
    EXPECT_EQ(acc->GetDTD(), &type);
    // A copy of the value is again an accessor.
    std::unique_ptr<CZuDV> copy = val->Clone(0, 0);
    EXPECT_NE(dynamic_cast<CZuPDUTreeAccessor*>(copy.get()), nullptr);

    CZuPDUNode tree;
    CZuPDUTreeAccessor withTree(&type, 0, nullptr, -1, &tree);
    EXPECT_EQ(withTree.GetTree(), &tree);
    EXPECT_EQ(CZuPDUTreeAccessorType::GetShared(), CZuPDUTreeAccessorType::GetShared());
}

TEST(PDUTreeAccessor, DeepCloneReplacesMemberTypes)
{
    CZuPDUTreeAccessorType type;
    type.AddMbr(CZuIdentified("n"), CZuDTDInteger::Default(), FALSE, nullptr);
    CZuDTD* own = type.GetSubDTDByPath(CZuValPath("n"), 0);
    ASSERT_NE(own, nullptr);

    std::unique_ptr<CZuDTD> shallow = type.Clone(FALSE);
    ASSERT_NE(dynamic_cast<CZuPDUTreeAccessorType*>(shallow.get()), nullptr);
    EXPECT_EQ(shallow->GetSubDTDByPath(CZuValPath("n"), 0), own);

    std::unique_ptr<CZuDTD> deep = type.Clone(TRUE);
    ASSERT_NE(dynamic_cast<CZuPDUTreeAccessorType*>(deep.get()), nullptr);
    CZuDTD* cloned = deep->GetSubDTDByPath(CZuValPath("n"), 0);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, own);
    EXPECT_EQ(cloned->GetKindName(), own->GetKindName());
}

TEST(AccessorMembers, NumbersAcrossArrays)
{
    CTestStack& stack = Stack();
    const auto& demo = stack.demo->GetRegisteredTypes();
    const auto& control = stack.control->GetRegisteredTypes();
    ASSERT_GT(demo.GetSize(), 1);
    ASSERT_GT(control.GetSize(), 0);
    CZuArrayMNOfIDispAccessor acc(&demo);
    acc.AddArray(&control);

    const CString second = demo[1]->GetIdentified()->GetId();
    const CString firstOfControl = control[0]->GetIdentified()->GetId();
    EXPECT_EQ(ZuFindAccessorMember(acc, second.GetString()), 6 + 1);
    CString lower = second;
    lower.MakeLower();
    EXPECT_EQ(ZuFindAccessorMember(acc, lower.GetString()), 6 + 1);
    EXPECT_EQ(ZuFindAccessorMember(acc, firstOfControl.GetString()), 6 + static_cast<int32_t>(demo.GetSize()));
    // The accessor's own names come first.
    EXPECT_EQ(ZuFindAccessorMember(acc, "getsize"), CZuArrayAccessorBase::dispidGetSize);
    EXPECT_EQ(ZuFindAccessorMember(acc, "NoSuchType"), -1);
}

TEST(PDUNodeText, NameAndSameTypeSuffix)
{
    CTestStack& stack = Stack();
    std::unique_ptr<CZuDV> outer = stack.hello->CreateDV(0, nullptr, -1);
    std::unique_ptr<CZuDV> inner = stack.hello->CreateDV(0, nullptr, -1);
    std::unique_ptr<CZuDV> bye = stack.bye->CreateDV(0, nullptr, -1);
    CZuPDUNode root(outer.get());
    auto* innerNode = new CZuPDUNode(inner.get());
    auto* byeNode = new CZuPDUNode(bye.get());
    root.InsertChild(innerNode);
    root.InsertChild(byeNode);

    const CZuPCO::CRegisteredType* helloType = stack.demo->FindRegisteredTypeOf(stack.hello);
    const CZuPCO::CRegisteredType* byeType = stack.demo->FindRegisteredTypeOf(stack.bye);
    ASSERT_NE(helloType, nullptr);
    ASSERT_NE(byeType, nullptr);
    const CString helloName = helloType->GetQualifiedName();

    CString display;
    CZuFormatted text = ZuFormatPDUNode(innerNode, &display, helloType);
    CZuFormatted expected;
    inner->ToFormattedLine(expected, 0, helloName.GetString());
    EXPECT_STREQ(text.GetText().GetString(), expected.GetText().GetString());
    EXPECT_EQ(text.GetSubItemCount(), expected.GetSubItemCount());
    EXPECT_STREQ(display.GetString(), (helloName + " (1)").GetString());

    ZuFormatPDUNode(&root, &display, helloType);
    EXPECT_STREQ(display.GetString(), (helloName + " (2)").GetString());
    ZuFormatPDUNode(byeNode, &display, byeType);
    EXPECT_STREQ(display.GetString(), byeType->GetQualifiedName().GetString());

    CZuPDUNode empty;
    display = "x";
    EXPECT_STREQ(ZuFormatPDUNode(&empty, &display).GetText().GetString(), "");
    EXPECT_TRUE(display.IsEmpty());
}

} // namespace
