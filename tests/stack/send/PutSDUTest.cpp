// The transfer of one upper PDU into its lower PDU: direction maps (with and without flag 0x40),
// text SDU parts through the text hooks, the transformer choice among several, and the naming of
// the upper PDU in encoding errors.
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <gtest/gtest.h>

using namespace stacktest;

namespace {

class PutSDU : public ::testing::Test
{
protected:
    PutSDU()
    {
        CZuDataTypeRegistry::ResetEventCodeRanges();
        for (CZuDTDStruct* s : {&lowerType, &lowerTextType})
            s->AddMbr(CZuIdentified("Tag"), &u8, FALSE, nullptr);
        lowerType.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
        lowerType.AddMbr(CZuIdentified("Data"), &octets, FALSE, nullptr);
        lowerTextType.AddMbr(CZuIdentified("Text"), &chars, FALSE, nullptr);
        upperType.AddMbr(CZuIdentified("Tag"), &u8, FALSE, nullptr);
        upperType.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
        upperType.AddMbr(CZuIdentified("Body"), &u16, FALSE, nullptr);
        lower = AddTestPCO(reg, "Lower");
        reg.RegisterType(CZuIdentified("PDU"), &lowerType, 0x30, lower);
        lowerText = AddTestPCO(reg, "LowerText");
        reg.RegisterType(CZuIdentified("PDU"), &lowerTextType, 0x30, lowerText);
    }
    ~PutSDU() override
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetSendTextHooks(nullptr);
        CZuDataTypeRegistry::ResetEventCodeRanges();
    }
    CZuPCO::CTransformer* MapsTransformer(DWORD flags)
    {
        CArrayEx<CZuPCO::CTransformer::CDirMap> maps;
        maps.Add({CZuValPath("Tag"), CZuValPath("Tag")});
        maps.Add({CZuValPath("Kind"), CZuValPath("Kind")});
        owned.push_back(std::make_unique<CZuPCO::CTransformer>(
            lower, CZuValPath("Data"), nullptr, flags, CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(), maps, nullptr,
            nullptr, nullptr, nullptr, nullptr, CZuBitString(), nullptr));
        return owned.back().get();
    }
    void Finish(CArrayEx<CZuPCO::CTransformer*> down)
    {
        CPcoArgs a;
        a.down = down;
        upper = AddTestPCO(reg, "Upper", a);
        reg.RegisterType(CZuIdentified("PDU"), &upperType, 0x30, upper);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    CZuDV* NewUpper(int tag, int kind, int body)
    {
        CZuDV* v = upperType.CreateDV(0, nullptr, -1).release();
        CZuDVRef(v, 0).GetSubValByName("Tag").SetVal(tag);
        CZuDVRef(v, 0).GetSubValByName("Kind").SetVal(kind);
        CZuDVRef(v, 0).GetSubValByName("Body").SetVal(body);
        return v;
    }
    CZuDV* NewLower()
    {
        CZuDV* v = lowerType.CreateDV(0, nullptr, -1).release();
        CZuDVRef(v, 0).GetSubValByName("Tag").SetVal(0);
        CZuDVRef(v, 0).GetSubValByName("Kind").SetVal(0);
        CZuDVRef(v, 0).GetSubValByName("Data").SetBits(CZuBitString());
        return v;
    }
    static std::string Hex(const CZuDV* v)
    {
        const CZuBitString* b = dynamic_cast<const CZuBitString*>(v);
        std::string s;
        for (UINT i = 0; b && i < b->GetLengthInBytes(); ++i) {
            char x[4];
            std::snprintf(x, sizeof x, "%02x", b->GetData()[i]);
            s += x;
        }
        return s;
    }

    CZuDataTypeRegistry reg;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDCharStr chars;
    CZuDTDStruct lowerType, lowerTextType, upperType;
    CZuPCO* lower = nullptr;
    CZuPCO* lowerText = nullptr;
    CZuPCO* upper = nullptr;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> owned;
};

TEST_F(PutSDU, DirectionMapsFillTheHostAndLeaveTheirFieldsOutOfTheSdu)
{
    CZuPCO::CTransformer* withMaps = MapsTransformer(0);
    Finish(ListOf<CZuPCO::CTransformer*>({withMaps}));
    EXPECT_EQ(withMaps->GetDirMappedPrefixBits(), 16);
    CZuObjectPDUTree tree(TRUE, NewLower());
    tree.InsertChild(new CZuPDUNode(NewUpper(7, 9, 0x1234)));
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MemberInt(tree.GetValue(), "Tag"), 7);
    EXPECT_EQ(MemberInt(tree.GetValue(), "Kind"), 9);
    EXPECT_EQ(Hex(Member(tree.GetValue(), "Data")), "1234");
    // With call flag 2 nothing is encoded, but the maps still run.
    CZuDVRef(tree.GetChild(0)->GetValue(), 0).GetSubValByName("Tag").SetVal(8);
    CZuDVRef(tree.GetChild(0)->GetValue(), 0).GetSubValByName("Body").SetVal(0x5678);
    CZuProvider::EncodeForSend(&tree, CZuProvider::sendNoEncode, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(MemberInt(tree.GetValue(), "Tag"), 8);
    EXPECT_EQ(Hex(Member(tree.GetValue(), "Data")), "1234");
}

TEST_F(PutSDU, FlagNoDirMapsPutsTheWholeEncodingIntoTheSdu)
{
    Finish(ListOf<CZuPCO::CTransformer*>({MapsTransformer(CZuPCO::CTransformer::flagNoDirMaps)}));
    CZuObjectPDUTree tree(TRUE, NewLower());
    tree.InsertChild(new CZuPDUNode(NewUpper(7, 9, 0x1234)));
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Hex(Member(tree.GetValue(), "Data")), "07091234");
}

TEST_F(PutSDU, TheFirstTransformerThatAppliesIsChosen)
{
    auto first = NewTestTransformer(lower, CZuValPath("Data"), new CZuDCInnerMultiple("Kind", 1));
    auto second = NewTestTransformer(lower, CZuValPath("Data"), new CZuDCInnerMultiple("Kind", 2));
    Finish(ListOf<CZuPCO::CTransformer*>({first.get(), second.get()}));
    CZuObjectPDUTree tree(TRUE, NewLower());
    CZuDVRef(tree.GetValue(), 0).GetSubValByName("Kind").SetVal(2);
    tree.InsertChild(new CZuPDUNode(NewUpper(1, 1, 1)));
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MemberInt(tree.GetValue(), "Kind"), 2); // the second applies as it is
    // None applies: the first that can be applied (it makes Kind 1).
    CZuDVRef(tree.GetValue(), 0).GetSubValByName("Kind").SetVal(5);
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MemberInt(tree.GetValue(), "Kind"), 1);
    delete first->GetValueCheck();
    delete second->GetValueCheck();
}

bool IsUpperText(const CZuDV*)
{
    return true;
}
bool EncodeUpperText(const CZuDV* v, CString& text)
{
    text.Format("PING %d\r\n", static_cast<int>(MemberInt(v, "Body")));
    return true;
}

TEST_F(PutSDU, TextPartsTakeTheTextOfTheUpperPdu)
{
    auto t = NewTestTransformer(lowerText, CZuValPath("Text"));
    Finish(ListOf<CZuPCO::CTransformer*>({t.get()}));
    CZuObjectPDUTree tree(TRUE, lowerTextType.CreateDV(0, nullptr, -1).release());
    tree.InsertChild(new CZuPDUNode(NewUpper(1, 1, 42)));
    // Without the text engine's hooks a text part cannot be filled.
    EXPECT_THROW(CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
                 COleException);
    static const CZuSendTextHooks hooks{&IsUpperText, &EncodeUpperText, nullptr, nullptr};
    ZuSetSendTextHooks(&hooks);
    CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto* text = dynamic_cast<const CZuDVCharStr*>(Member(tree.GetValue(), "Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetChars().GetStr(), "PING 42\r\n");
}

TEST_F(PutSDU, EncodingErrorsNameTheUpperPdu)
{
    Finish(ListOf<CZuPCO::CTransformer*>({MapsTransformer(CZuPCO::CTransformer::flagNoDirMaps)}));
    CZuObjectPDUTree tree(TRUE, NewLower());
    CZuDV* up = upperType.CreateDV(0, nullptr, -1).release(); // Body left undefined
    CZuDVRef(up, 0).GetSubValByName("Tag").SetVal(1);
    CZuDVRef(up, 0).GetSubValByName("Kind").SetVal(1);
    CZuDVRef(up, 0).GetSubValByName("Body");
    tree.InsertChild(new CZuPDUNode(up));
    try {
        CZuProvider::EncodeForSend(&tree, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetContext(), "Upper.PDU");
        EXPECT_EQ(std::string(e.GetDescription()).rfind("Upper.PDU, ", 0), 0u) << e.GetDescription();
        // A second naming leaves it alone.
        CExceptionEx copy = e;
        SetExcTopOwner(copy, tree.GetChild(0), nullptr);
        EXPECT_EQ(copy.GetDescription(), e.GetDescription());
    }
}

} // namespace
