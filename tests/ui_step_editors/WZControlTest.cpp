// The wizard-control interface: what each opener's implementation answers, and the wizard's
// type switch over a fake opener (a refused value leaves the wizard's value as it was).
#include "ui/step_editors/model/WZControl.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "datatypes/paths/ValRef.h"
#include "flowchart/model/TID.h"
#include "tests/ui_step_editors/TwoLayerRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(WZControl, NamesOfEachImplementation)
{
    CZuTIDObject id;
    CString msg;
    CZuWZControlVar var;
    CZuWZControlLastUsed lastUsed;
    EXPECT_STREQ(var.SuggestName(id, "var", nullptr).GetString(), "x");
    EXPECT_STREQ(lastUsed.SuggestName(id, "var", nullptr).GetString(), "");
    for (const char* name : {"", "x", "1bad", "a b", "very_long_name_of_a_variable"}) {
        EXPECT_NE(var.CheckName(name, nullptr, msg), 0) << name;
        EXPECT_NE(lastUsed.CheckName(name, nullptr, msg), 0) << name;
    }
    EXPECT_TRUE(msg.IsEmpty());
}

TEST(WZControl, VariableEditorAnswersAFreshValueOfTheType)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuWZControlVar var;
    auto v = var.CreateValue(&u8, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &u8);
    EXPECT_FALSE(var.CreateValue(nullptr, nullptr));
}

// An opener that answers from a script and records what the wizard gave it.
class CFakeOpener : public IWZControl
{
public:
    bool refuse = false;
    const CZuDV* seenCurrent = nullptr;
    int calls = 0;
    CString SuggestName(const CZuTIDObject&, const char*, CZuProvider*) override { return CString("fake"); }
    int32_t CheckName(const char*, CZuProvider*, CString&) override { return 1; }
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) override
    {
        ++calls;
        seenCurrent = current;
        return refuse ? nullptr : type->CreateDV(16, nullptr, -1);
    }
};

TEST(WZControl, TypeSwitchKeepsTheValueWhenTheOpenerRefuses)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    std::unique_ptr<CZuDV> value = u8.CreateDV(16, nullptr, -1);
    const CZuDV* before = value.get();
    CFakeOpener opener;
    opener.refuse = true;
    EXPECT_FALSE(ZuWZSwitchType(opener, &u16, value));
    EXPECT_EQ(value.get(), before);
    EXPECT_EQ(opener.seenCurrent, before);
    opener.refuse = false;
    EXPECT_TRUE(ZuWZSwitchType(opener, &u16, value));
    EXPECT_EQ(value->GetDTD(), &u16);
    EXPECT_EQ(opener.calls, 2);
}

// The assignment editor's implementation over the two-layer registry.
class WZControlAss : public ::testing::Test, public CTwoLayerRegistry
{
protected:
    void SetUp() override
    {
        ass.m_pduType = CZuGnrlzdPDUType(ip, &datagram);
        ass.m_nSameTypeIdx = 2;
        ass.m_path = CZuValPath("opt");
        control.m_pAss = &ass;
    }

    CZuEngineRecords::CUDVarAss ass;
    CZuWZControlAss control;
};

TEST_F(WZControlAss, WithoutATreeAFreshValueAndTheRecordFollows)
{
    EXPECT_STREQ(control.SuggestName(CZuTIDObject(), "var", nullptr).GetString(), "");
    CString msg;
    EXPECT_NE(control.CheckName("any", nullptr, msg), 0);
    auto v = control.CreateValue(&other, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &other);
    EXPECT_EQ(ass.m_pduType.GetDTD(), &other);
    EXPECT_EQ(ass.m_nSameTypeIdx, -1);
    // The field path exists in the answer.
    EXPECT_NE(CZuDVRef(v.get(), 1).FindByPathReadOnly(CZuValPath("opt")), nullptr);
}

TEST_F(WZControlAss, AWholePCOBecomesThePCOOfTheRequestedType)
{
    ass.m_pduType = CZuGnrlzdPDUType(ip);
    ASSERT_TRUE(control.CreateValue(&other, nullptr));
    EXPECT_TRUE(ass.m_pduType.IsWholePCO());
    EXPECT_EQ(ass.m_pduType.GetPCO(), udp);
}

TEST_F(WZControlAss, FromTheTreeACopyOfTheFirstPDUOfTheType)
{
    CZuPDUNode root(datagram.CreateDV(16, nullptr, -1).release());
    auto* child = new CZuPDUNode(other.CreateDV(16, nullptr, -1).release());
    root.InsertChild(child);
    control.m_pTree = &root;
    auto v = control.CreateValue(&other, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &other);
    EXPECT_NE(v.get(), child->GetValue());
    EXPECT_EQ(ass.m_pduType.GetDTD(), &other);

    // No PDU of the type in the tree: refused, and the record keeps its PDU type.
    CZuDTDStruct absent;
    ass.m_pduType = CZuGnrlzdPDUType(ip, &datagram);
    ass.m_nSameTypeIdx = 1;
    EXPECT_FALSE(control.CreateValue(&absent, nullptr));
    EXPECT_EQ(ass.m_pduType.GetDTD(), &datagram);
    EXPECT_EQ(ass.m_nSameTypeIdx, 1);
    delete child->GetValue();
    delete root.GetValue();
}

} // namespace
