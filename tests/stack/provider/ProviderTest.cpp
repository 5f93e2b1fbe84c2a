#include "datatypes/model/DVStrings.h"
#include "stack/stack.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

CZuPCO* NewPCO(CZuDataTypeRegistry& reg, const char* id, CZuPCO::CEncocoGroupDescr* group = nullptr)
{
    return reg.AddPCO("test", CZuIdentified(id), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, group, {}, {});
}

// A provider whose construction builds two layers and counts its runs.
class CTestProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD flags, const CSockAddr&, const CSockAddr&) override
    {
        ++runs;
        seenFlags = flags;
        lower = NewPCO(GetRegistry(), "Lower");
        upper = NewPCO(GetRegistry(), "Upper");
        down = std::make_unique<CZuPCO::CTransformer>(lower, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                                      CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(),
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, CZuBitString(),
                                                      nullptr);
        GetRegistry().AttachTransformer(upper, down.get());
    }
    int runs = 0;
    DWORD seenFlags = 0;
    CZuPCO* lower = nullptr;
    CZuPCO* upper = nullptr;
    std::unique_ptr<CZuPCO::CTransformer> down;
};

TEST(Provider, ConstructsOnceAndBecomesCurrent)
{
    CTestProvider p;
    EXPECT_EQ(p.IsConstructed(), 0);
    p.Construct(CSockAddr(), CSockAddr(), 0x10);
    EXPECT_EQ(p.IsConstructed(), 1);
    EXPECT_EQ(CZuProvider::GetCurrent(), &p);
    EXPECT_EQ(ZuGetCurrentRegistry(), &p.GetRegistry());
    EXPECT_EQ(p.seenFlags, 0x10u);
    EXPECT_TRUE(p.GetRegistry().IsFinished());
    EXPECT_EQ(p.upper->GetRelation(p.lower), CZuPCO::relBelow);
    p.Construct(CSockAddr(), CSockAddr(), 0x2);
    EXPECT_EQ(p.runs, 1);
    EXPECT_EQ(p.GetConstructionFlags(), 0x10u);
}

TEST(Provider, Flag400LeavesTheFinishingToTheCaller)
{
    CTestProvider p;
    p.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagsApplication);
    EXPECT_FALSE(p.GetRegistry().IsFinished());
    EXPECT_EQ(p.seenFlags, 0x171Cu);
}

TEST(Provider, AmbiguityErrorNamesThePCOs)
{
    CZuDataTypeRegistry reg;
    CZuPCO* ip = NewPCO(reg, "IPv4");
    CArrayEx<CZuPCO*> uppers;
    uppers.Add(NewPCO(reg, "UDP"));
    uppers.Add(NewPCO(reg, "TCP"));
    try {
        throw CZuProvider::CAmbiguityException(ip, uppers);
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62011);
        EXPECT_EQ(std::string(e.GetPlainMessage()), "specified PCO set is ambiguous - cannot determine what PCO to use "
                                                    "above IPv4; please, specify explicitly UDP or TCP");
        const auto* a = dynamic_cast<const CZuProvider::CAmbiguityException*>(&e);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetPCO(), ip);
        EXPECT_EQ(a->GetUpperPCOs().GetSize(), 2);
        EXPECT_EQ(e.GetVal(), nullptr);
    }
}

TEST(Registry, RemovePCORemovesTheOneGivenEvenWhenIdsRepeat)
{
    CZuDataTypeRegistry reg;
    CZuPCO* a = NewPCO(reg, "A");
    CZuPCO* dup1 = NewPCO(reg, "Dup");
    CZuPCO* dup2 = NewPCO(reg, "Dup");
    CZuPCO* d = NewPCO(reg, "D");
    auto t1 =
        std::make_unique<CZuPCO::CTransformer>(a, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                               CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr);
    auto t2 =
        std::make_unique<CZuPCO::CTransformer>(dup1, CZuValPath("data"), nullptr, 0, CArrayEx<CZuValPath>(),
                                               CArrayEx<CZuDC*>(), CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr);
    reg.AttachTransformer(dup1, t1.get());
    reg.AttachTransformer(d, t2.get());
    reg.RemovePCO(dup1);
    EXPECT_EQ(dup1->GetRegistryIndex(), -1);
    ASSERT_EQ(reg.GetPCOCount(), 3);
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        EXPECT_EQ(reg.GetPCO(i)->GetRegistryIndex(), i);
    EXPECT_EQ(reg.GetPCO(1), dup2);
    EXPECT_EQ(reg.FindPCO("Dup"), dup2);
    EXPECT_TRUE(a->GetTransformersUp().IsEmpty());
    EXPECT_TRUE(d->GetTransformersDown().IsEmpty());
    reg.HidePCO(d);
    EXPECT_TRUE(d->IsHidden());
}

// ---- per-thread slots -----------------------------------------------------------------------

TEST(Slots, EmptyOnAFreshThreadAndNestedScopesRestore)
{
    CZuPDUNode outer, inner;
    std::thread([] {
        EXPECT_EQ(GetCurrentPDUNode(), nullptr);
        EXPECT_EQ(GetCurrentEncoco(), nullptr);
    }).join();
    {
        CZuCurrentPDUNodeScope a(&outer);
        {
            CZuCurrentPDUNodeScope b(&inner);
            EXPECT_EQ(GetCurrentPDUNode(), &inner);
        }
        EXPECT_EQ(GetCurrentPDUNode(), &outer);
        std::thread([] { EXPECT_EQ(GetCurrentPDUNode(), nullptr); }).join();
    }
    EXPECT_EQ(GetCurrentPDUNode(), nullptr);
}

TEST(Slots, SurviveExceptions)
{
    CZuPDUNode node;
    std::unique_ptr<CZuDV> group(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    CZuCurrentPDUNodeScope keep(&node);
    try {
        CZuCurrentPDUNodeScope inner(nullptr);
        CZuCurrentEncocoScope ctx(group.get(), 1);
        throw std::runtime_error("decode failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetCurrentPDUNode(), &node);
    EXPECT_EQ(GetCurrentEncoco(), nullptr);
}

TEST(Slots, EncocoSetNullEmptiesAndRestoreOfEmptyEmpties)
{
    std::unique_ptr<CZuDV> g(CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1));
    const CZuCurrentEncoco empty = SetCurrentEncoco(g.get(), 1);
    EXPECT_EQ(empty.pGroup, nullptr);
    int32_t fromSplit = -5;
    EXPECT_EQ(GetCurrentEncoco(&fromSplit), g.get());
    EXPECT_EQ(fromSplit, 1);
    const CZuCurrentEncoco saved = SetCurrentEncoco(nullptr, 0);
    EXPECT_EQ(saved.pGroup, g.get());
    EXPECT_EQ(GetCurrentEncoco(), nullptr);
    RestoreCurrentEncoco(saved);
    EXPECT_EQ(GetCurrentEncoco(), g.get());
    RestoreCurrentEncoco(empty);
    fromSplit = -5;
    EXPECT_EQ(GetCurrentEncoco(&fromSplit), nullptr);
    EXPECT_EQ(fromSplit, -5);
}

// ---- Spoil ----------------------------------------------------------------------------------

TEST(Spoil, RawDataFromTheEncodingAndTheValueUnchanged)
{
    ZuInstallStackHooks();
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDStruct s;
    s.AddMbr(CZuIdentified("a"), &u16, FALSE, nullptr);
    s.AddMbr(CZuIdentified("b"), &u16, FALSE, nullptr);
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    CZuDVRef(v.get(), 0).GetSubValByName("a").SetVal(0x0102);
    CZuDVRef(v.get(), 0).GetSubValByName("b").SetVal(0x0304);
    std::unique_ptr<CZuDV> raw(Spoil(v.get()));
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->GetFlags() & ZU_DV_DEFINED);
    auto encoded = [](const CZuDV* val) {
        CZuBitString bits;
        val->Encode(bits, 0);
        return std::string(bits.FormatOctets(false));
    };
    EXPECT_EQ(encoded(raw.get()), "01 02 03 04");
    EXPECT_EQ(CZuDVRef(v.get(), 1).GetSubValByName("b").GetVal64(), 0x0304);
    // With raw data, that raw data is what gets encoded again, not the value.
    std::unique_ptr<CZuDV> other(s.CreateDV(0, nullptr, -1));
    CZuDVRef(other.get(), 0).GetSubValByName("a").SetVal(0xAABB);
    CZuDVRef(other.get(), 0).GetSubValByName("b").SetVal(0xCCDD);
    v->SetPseudoSubVal(ZU_IDX_RAW_DATA, Spoil(other.get()));
    std::unique_ptr<CZuDV> again(Spoil(v.get()));
    EXPECT_EQ(encoded(again.get()), "AA BB CC DD");
}

} // namespace
