#include "stack/provider/ValueCopies.h"
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Encoco : public ::testing::Test
{
protected:
    Encoco()
    {
        CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
        elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified("Connections"), &u32});
        rxOnly = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("RxOnly"), 0x2, elems, nullptr, nullptr);
        both = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("Both"), 0x3, elems, nullptr, nullptr);
        other = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("Other"), 0x7, elems, nullptr, nullptr);
        rejecting = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("Rejecting"), 0x2, elems, nullptr,
                                                                [](CZuDV*, const CZuPCO*) { return int32_t(1); });
        pRx = Add("RX", rxOnly.get());
        pBoth = Add("BOTH", both.get());
        pBoth2 = Add("BOTH2", both.get());
        pOther = Add("OTHER", other.get());
        pReject = Add("REJ", rejecting.get());
        pNone = Add("NONE", nullptr);
        savedReg = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&reg);
        tx = std::make_unique<CZuEncoco>(1);
        rx = std::make_unique<CZuEncoco>(0);
    }
    ~Encoco() override { ZuSetCurrentRegistry(savedReg); }

    CZuPCO* Add(const char* id, CZuPCO::CEncocoGroupDescr* g)
    {
        return reg.AddPCO("test", CZuIdentified(id), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, g, {}, {});
    }
    static bool Has(const CZuDTDStruct* s, const char* name)
    {
        for (int32_t i = 0; i < s->GetMbrCount(); ++i)
            if (ZuScriptIdEqual(s->GetMbr(i).ident.GetIdText(), name)) return true;
        return false;
    }

    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDataTypeRegistry reg;
    std::unique_ptr<CZuPCO::CEncocoGroupDescr> rxOnly, both, other, rejecting;
    CZuPCO *pRx, *pBoth, *pBoth2, *pOther, *pReject, *pNone;
    CZuDataTypeRegistry* savedReg = nullptr;
    std::unique_ptr<CZuEncoco> tx, rx;
};

TEST_F(Encoco, GroupsJoinTheContextStructuresOfTheirSides)
{
    EXPECT_TRUE(Has(reg.GetReceiveSideStruct(), "RxOnly"));
    EXPECT_FALSE(Has(reg.GetSendSideStruct(), "RxOnly"));
    EXPECT_TRUE(Has(reg.GetSendSideStruct(), "Both"));
    EXPECT_EQ(reg.GetEncocoGroups().GetSize(), 4); // "Both" once, though two PCOs name it
    EXPECT_EQ(ChooseEncocoGroup4TX(tx.get(), 0, nullptr, pRx, nullptr, 1, nullptr, 0), nullptr);
    EXPECT_EQ(ChooseEncocoGroup4TX(tx.get(), 0, nullptr, pNone, nullptr, 1, nullptr, 0), nullptr);
}

TEST_F(Encoco, CreateFlagAndSharing)
{
    int32_t fromSplit = -1;
    EXPECT_EQ(ChooseEncocoGroup4TX(tx.get(), 0, nullptr, pBoth, &fromSplit, 0, nullptr, 0), nullptr);
    EXPECT_EQ(ChooseEncocoGroup4RX(rx.get(), nullptr, pBoth, &fromSplit, 0, nullptr, 0), nullptr);
    CZuDV* g = ChooseEncocoGroup4TX(tx.get(), 0, nullptr, pBoth, &fromSplit, 1, nullptr, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(fromSplit, 0);
    EXPECT_EQ(g->GetParent(), tx.get());
    // The PCOs that name one group share its value.
    EXPECT_EQ(ChooseEncocoGroup4TX(tx.get(), 0, nullptr, pBoth2, nullptr, 0, nullptr, 0), g);
    // A copy of a context copies its groups.
    CZuEncoco copy(*tx);
    CZuDV* g2 = ChooseEncocoGroup4TX(&copy, 0, nullptr, pBoth, nullptr, 0, nullptr, 0);
    ASSERT_NE(g2, nullptr);
    EXPECT_NE(g2, g);
}

TEST_F(Encoco, OtherSideFlagTakesTheReceiveSideContext)
{
    CZuDV* g = ChooseEncocoGroup4TX(tx.get(), 0, rx.get(), pOther, nullptr, 1, nullptr, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetParent(), rx.get());
}

TEST_F(Encoco, SplitAnswersWithoutAContext)
{
    CZuPCO::CEncocoSplit split;
    split.Set(pBoth, 3, ZuNewDV(both->GetGroupType(), 0));
    int32_t fromSplit = 0;
    EXPECT_EQ(ChooseEncocoGroup4TX(nullptr, 0, nullptr, pBoth, &fromSplit, 1, &split, 3), split.Find(pBoth, 3));
    EXPECT_EQ(fromSplit, 1);
    fromSplit = 7;
    EXPECT_EQ(ChooseEncocoGroup4TX(nullptr, 0, nullptr, pBoth, &fromSplit, 1, &split, 4), nullptr);
    EXPECT_EQ(fromSplit, 7);
    EXPECT_EQ(ChooseEncocoGroup4RX(nullptr, nullptr, pBoth, &fromSplit, 1, &split, 3), split.Find(pBoth, 3));
}

TEST_F(Encoco, RejectCallbackRefuses)
{
    EXPECT_EQ(ChooseEncocoGroup4RX(rx.get(), nullptr, pReject, nullptr, 1, nullptr, 0), nullptr);
    EXPECT_NE(ChooseEncocoGroup4RX(rx.get(), nullptr, pRx, nullptr, 1, nullptr, 0), nullptr);
}

TEST_F(Encoco, ProviderFindsGroupsByScriptName)
{
    class CEmptyProvider : public CZuProvider
    {
        void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
    } provider;
    provider.GetRegistry().AddPCO("test", CZuIdentified("X"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, both.get(),
                                  {}, {});
    EXPECT_EQ(provider.FindEncocoGroup("both"), both.get());
    EXPECT_EQ(provider.FindEncocoGroup("Nope"), nullptr);
    EXPECT_EQ(provider.GetEncocoType(1), provider.GetRegistry().GetSendSideStruct());
    EXPECT_EQ(provider.GetEncocoType(0), provider.GetRegistry().GetReceiveSideStruct());
}

} // namespace
