// Step 2g of ZuPrepareSDUs: after the lower PDU is made able to carry the upper PDU, the union
// that now holds it in another alternative gets its discriminating member brought into line, so
// that the PDU re-encodes and decodes to the same tree.
#include "stack/stack.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

#include <memory>

using namespace stacktest;

namespace {

// An octet string that takes the rest of the data.
class CRestOctets : public CZuDTDOctetStr
{
public:
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const override
    {
        CZuBitString rest;
        if (static_cast<UINT>(pos) < bits.GetLengthInBits())
            bits.ExtractBits(static_cast<UINT>(pos), rest, bits.GetLengthInBits() - static_cast<UINT>(pos));
        CZuDVRef(val, 0).SetBits(rest);
        pos = static_cast<int32_t>(bits.GetLengthInBits());
    }
};

// A carrier PDU {Kind, Body} whose "Body" is an open type of two octet strings chosen by "Kind" through
// a table (KINDS: Kind 1 = "a", Kind 2 = "b"); an upper PDU {Data} travels in alternative "b".
class PrepareSDUs : public ::testing::Test
{
protected:
    PrepareSDUs()
    {
        cls.AddField(CZuIdentified("Kind"), &kindField, 0, 1);
        cls.AddField(CZuIdentified("Type"), CZuIOCFTType::Default(), 0, 0);
        AddRow(1, "a");
        AddRow(2, "b");
        CZuDCInteger* kindSet = kindDTD.GetNewSetTyped();
        kindSet->SetTableBinding(&cls, 0);
        kindSet->m_objSets.push_back(&kinds);
        body.AddAlt(CZuIdentified("a"), &rest);
        body.AddAlt(CZuIdentified("b"), &rest);
        auto* bodySet = body.GetNewSetTyped();
        bodySet->SetTableBinding(&cls, 1);
        static_cast<CZuDCComponentRelation*>(bodySet)->AddSet(&kinds, "Kind");
        carrier.AddMbr(CZuIdentified("Kind"), &kindDTD, FALSE, nullptr);
        carrier.AddMbr(CZuIdentified("Body"), &body, FALSE, nullptr);
        upper.AddMbr(CZuIdentified("Data"), &octets, FALSE, nullptr);

        const CArrayEx<CZuTypeDiscr*> noDiscrs;
        const CArrayEx<CZuPCO::CTransceiver*> noTransceivers;
        const CArrayEx<CZuPCO::CEventSet*> noSets;
        const CArrayEx<CZuPCO::CPrimitiveMap> noMaps;
        const CArrayEx<CZuSegRules> noRules;
        const CArrayEx<CZuSegStreamIdExtender> noExtenders;
        lowerPCO = reg.AddPCO(
            "Test", CZuIdentified("Carrier"), CZuPCO::flagBottom, CZuEventCodeRange(ZU_RANGE_CLOSED, 9910, 9910),
            noDiscrs, CArrayEx<CZuPCO::CTransformer*>(), noTransceivers, noSets, noMaps, nullptr, noRules, noExtenders);
        reg.RegisterType(CZuIdentified("Carrier"), &carrier, 0x10, lowerPCO);
        m_transformer = std::make_unique<CZuPCO::CTransformer>(
            lowerPCO, CZuValPath("Body", "b"), nullptr, 0, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
            CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr, nullptr, nullptr, nullptr, CZuBitString(),
            nullptr);
        CArrayEx<CZuPCO::CTransformer*> down;
        down.Add(m_transformer.get());
        upperPCO = reg.AddPCO("Test", CZuIdentified("Payload"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 9911, 9911),
                              noDiscrs, down, noTransceivers, noSets, noMaps, nullptr, noRules, noExtenders);
        reg.RegisterType(CZuIdentified("Payload"), &upper, 0x10, upperPCO);
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
    }
    ~PrepareSDUs() override { ZuSetCurrentRegistry(nullptr); }

    void AddRow(int64_t kind, const char* alt)
    {
        auto r = std::make_unique<CZuIO>(&cls, "row");
        r->SetCell(0, std::make_unique<CZuIOCFVFixedTypeValue>(std::make_unique<CZuDVInteger>(kind, &kindDTD), 0));
        r->SetCell(1, std::make_unique<CZuIOCFVType>(&rest, alt));
        kinds.AddRecord(std::move(r));
    }

    CZuDTDInteger kindDTD{FALSE, 8, TRUE, 0};
    CZuIOCFTFixedTypeValue kindField{&kindDTD};
    CZuIOClass cls{CZuIdentified("KINDS")};
    CZuIOSet kinds{&cls, "Kinds"};
    CZuDTDOctetStr octets;
    CRestOctets rest;
    CZuDTDOpen body;
    CRestStruct carrier;
    CRestStruct upper;
    CZuDataTypeRegistry reg{1, 0};
    CZuPCO* lowerPCO = nullptr;
    CZuPCO* upperPCO = nullptr;

private:
    std::unique_ptr<CZuPCO::CTransformer> m_transformer;
};

TEST_F(PrepareSDUs, TheDiscriminatingMemberFollowsTheAlternativeThatHoldsTheUpperPdu)
{
    // The carrier starts as Kind 1 with alternative "a".
    CZuObjectPDUTree tree(TRUE, carrier.CreateDV(16, nullptr, -1).release());
    CZuDV* lower = tree.GetValue();
    CZuDVRef(lower, 0).GetSubValByName("Kind").SetVal(1);
    CZuDVRef(lower, 0).GetSubValByName("Body").GetSubValByName("a");
    auto* node = new CZuPDUNode(upper.CreateDV(16, nullptr, -1).release());
    tree.InsertChild(node);
    const uint8_t data[] = {0xC0, 0xFF, 0xEE};
    CZuDVRef(node->GetValue(), 0).GetSubValByName("Data").SetBits(CZuBitString(data, 3));
    ASSERT_TRUE(ZuPrepareSDUs(node, lower, TRUE));
    // The SDU went into alternative "b", and "Kind" now says so.
    EXPECT_EQ(MemberInt(lower, "Kind"), 2);
    EXPECT_EQ(CZuDVRef(lower, 1).Validate(0), nullptr);
    // Sent and received again: the same tree.
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    CZuBitString bits;
    lower->Encode(bits, 0);
    EXPECT_EQ(bits.GetLengthInBits(), 32u);
    EXPECT_EQ(bits.GetBits(0, 8, 0), 2u);
    std::unique_ptr<CZuDV> back = DecodePDU(&carrier, bits);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(MemberInt(back.get(), "Kind"), 2);
    // The same alternative holds the same octets.
    for (const CZuDV* v : {static_cast<const CZuDV*>(lower), static_cast<const CZuDV*>(back.get())}) {
        SCOPED_TRACE(v == lower ? "sent" : "received");
        const auto* u = dynamic_cast<const CZuDVUnion*>(Member(v, "Body"));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->GetChosen(), 1);
        const CZuDV* b = u->GetChosenVal();
        ASSERT_NE(b, nullptr);
        CZuBitString octets;
        b->EncodeSpecific(octets, 0);
        EXPECT_EQ(octets.GetLengthInBits(), 24u);
        EXPECT_EQ(octets.GetBits(0, 24, 0), 0xC0FFEEu);
    }
}

} // namespace
