// Display texts and whole-value copies of variables.
#include "EngineVarsFixture.h"

#include "engine/run/DisplayTexts.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <vector>

using namespace enginetest;

namespace {

class VariableTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_stack = &Stack(); }
    CZuGnrlzdPDUType Hello() { return CZuGnrlzdPDUType(m_stack->demo, m_stack->hello); }

    CTestStack* m_stack = nullptr;
};

TEST_F(VariableTextsTest, ValueTextOfPrimitiveAndStructuredValues)
{
    EXPECT_STREQ(MakeVar("n", CZuDTDInteger::Default(), IntVal(-7)).GetValueText().GetString(), "-7");
    EXPECT_STREQ(MakeVar("b", CZuDTDBoolean::Default()).GetValueText().GetString(), "");

    std::unique_ptr<CZuDV> hello = m_stack->hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(hello.get(), "Value", 9);
    const CString expected = hello->GetText();
    CZuEngine::CUDVar whole = MakeVar("h", m_stack->hello, std::move(hello));
    EXPECT_STREQ(whole.GetValueText().GetString(), expected.GetString());
}

TEST_F(VariableTextsTest, MakeValueCopy)
{
    // No PDU value: a default value of the PDU type in which the field lies.
    CZuEngine::CUDVar like = MakeLikeVar("v", Hello(), {"Value"});
    std::unique_ptr<CZuDV> fresh = like.MakeValueCopy();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetDTD(), m_stack->hello);

    // With a PDU value: a deep copy of it, not the value itself.
    std::unique_ptr<CZuDV> pdu = m_stack->hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(pdu.get(), "Value", 33);
    like.m_pVal2 = std::move(pdu);
    std::unique_ptr<CZuDV> copy = like.MakeValueCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), like.m_pVal2.get());
    EXPECT_EQ(ZuIntOf(ZuMbr(copy.get(), "Value")), 33);
    ZuSetMbrInt(copy.get(), "Value", 1);
    EXPECT_EQ(ZuIntOf(ZuMbr(like.m_pVal2.get(), "Value")), 33);

    // A field path that does not reach a field, or no PDU type at all: none.
    EXPECT_EQ(MakeLikeVar("lost", Hello(), {"Nope"}).MakeValueCopy(), nullptr);
    EXPECT_EQ(MakeLikeVar("none", CZuGnrlzdPDUType(), {"Value"}).MakeValueCopy(), nullptr);
}

TEST_F(VariableTextsTest, FindPDUTypeDTDOfWholePCO)
{
    const CZuPCO::CRegisteredTypes& types = m_stack->demo->GetRegisteredTypes();
    int32_t helloAt = -1, byeAt = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(types.GetSize()); ++i) {
        if (types[i]->GetType() == m_stack->hello) helloAt = i;
        if (types[i]->GetType() == m_stack->bye) byeAt = i;
    }
    ASSERT_GE(helloAt, 0);
    ASSERT_GE(byeAt, 0);
    auto assignment = [](const CZuGnrlzdPDUType& type, const char* field) {
        CZuEngine::CUDVarAss a;
        a.m_pduType = type;
        a.m_path.AddStep(field);
        return a;
    };
    auto indexes = [](std::initializer_list<int32_t> list) {
        CArrayEx<int32_t> out;
        for (int32_t i : list)
            out.Add(i);
        return out;
    };

    // A named type answers its own descriptor; an empty one none.
    EXPECT_EQ(assignment(Hello(), "Nope").FindPDUTypeDTD(), m_stack->hello);
    EXPECT_EQ(assignment(CZuGnrlzdPDUType(), "Text").FindPDUTypeDTD(), nullptr);

    const CZuGnrlzdPDUType whole(m_stack->demo);
    std::vector<DWORD> saved;
    for (int32_t i = 0; i < static_cast<int32_t>(types.GetSize()); ++i) {
        saved.push_back(types[i]->GetFlags());
        types[i]->SetFlags(saved.back() & ~DWORD{0x20});
    }
    EXPECT_EQ(assignment(whole, "Text").FindPDUTypeDTD(), nullptr); // no candidate type

    types[helloAt]->SetFlags(saved[helloAt] | 0x20);
    types[byeAt]->SetFlags(saved[byeAt] | 0x20);
    EXPECT_EQ(assignment(whole, "Text").FindPDUTypeDTD(), m_stack->hello);
    EXPECT_EQ(assignment(whole, "Code").FindPDUTypeDTD(), m_stack->bye);
    const CArrayEx<int32_t> helloFirst = indexes({99, helloAt, byeAt}), byeFirst = indexes({byeAt, helloAt});
    EXPECT_EQ(assignment(whole, "Nope").FindPDUTypeDTD(&helloFirst), m_stack->hello);
    EXPECT_EQ(assignment(whole, "Nope").FindPDUTypeDTD(&byeFirst), m_stack->bye);
    EXPECT_EQ(assignment(whole, "Text").FindPDUTypeDTD(&byeFirst), m_stack->hello);
    const CArrayEx<int32_t> byeOnly = indexes({byeAt});
    EXPECT_EQ(assignment(whole, "Text").FindPDUTypeDTD(&byeOnly), m_stack->bye);

    for (int32_t i = 0; i < static_cast<int32_t>(types.GetSize()); ++i)
        types[i]->SetFlags(saved[i]);
}

TEST(VariableDefSources, JoinedTexts)
{
    CArrayEx<CString> files;
    files.Add("a.qdl");
    files.Add("b.qdl");
    CArrayEx<CZuEngine::CTextIncludesGroupCompiled> groups;
    groups.SetSize(1);
    groups[0].m_includes.Add(CZuTextInclude{"defs.txt", "p1.py"});

    struct Case
    {
        int32_t own, origin;
        std::vector<std::pair<int32_t, int32_t>> further; // definition source, text-include origin
        const char* text;
    };
    const std::vector<Case> cases = {
        {-1, -1, {}, "This file"},
        {0, -1, {{1, -1}}, "a.qdl, b.qdl"},
        {-1, -1, {{0, 0}, {1, -1}}, "This file, a.qdl / defs.txt, b.qdl"},
        {-1, 0, {{1, 3}}, "defs.txt, b.qdl / ???"},
        {7, -1, {}, "???"},
    };
    for (const Case& c : cases) {
        CZuEngine::CUDVar var = MakeVar("x", CZuDTDInteger::Default());
        var.m_defSrc = CZuSDLDefSrc(c.own);
        var.m_nOrigin = c.origin;
        for (const auto& [src, origin] : c.further) {
            var.m_defSrcs.Add(CZuSDLDefSrc(src));
            var.m_indices.Add(origin);
        }
        EXPECT_STREQ(ZuFormatDefSources(var, groups, files).GetString(), c.text) << c.text;
    }
}

} // namespace
