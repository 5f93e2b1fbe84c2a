// Text structure types answer the descriptor interface as structures whose values travel as text;
// copies share or clone their members; the discriminator pair keeps its order.
#include "MIMEGrammarTestUtil.h"

using namespace mimetest;

TEST(MIMETextStruct, HeaderFieldAnswersAsAStructureAndClones)
{
    auto* ct = dynamic_cast<CTextIEStruct*>(Rule("Content-Type"));
    ASSERT_NE(ct, nullptr);
    CZuDTD* dtd = ct->AsDTD();
    EXPECT_FALSE(dtd->IsPrimitive());
    EXPECT_EQ(dtd->AsStruct(), static_cast<CZuDTDStruct*>(ct));
    EXPECT_EQ(dtd->AsTextType(), static_cast<CZuTextType*>(ct));
    std::vector<CZuDTD::CEncMethodDescr> methods;
    dtd->GetEncMethods(methods);
    EXPECT_GE(methods.size(), 2u);

    // A shallow copy shares the member types; a deep copy clones them. Both decode the same line.
    const std::string line = "Content-Type: text/html; charset=utf-8\r\n";
    for (BOOL deep : {FALSE, TRUE}) {
        std::unique_ptr<CZuDTD> copy = dtd->Clone(deep);
        auto* c = dynamic_cast<CTextIEStruct*>(copy.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetMbrTextType(0) == ct->GetMbrTextType(0), !deep);
        CResult r = Parse(c, line, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), line);
    }
    std::unique_ptr<CZuTextType> text = ct->CloneText(FALSE);
    EXPECT_NE(dynamic_cast<CTextIE*>(text.get()), nullptr);
}

TEST(MIMETextStruct, GenericEncodingRoundTrip)
{
    const CZuTextType* ct = Rule("Content-Type");
    CResult r = Parse(ct, "Content-Type: multipart/mixed; boundary=\"x\"\r\n", ZU_TXT_KEEP_FORM);
    ASSERT_TRUE(r.ok);
    CZuBitString generic;
    const_cast<CZuTextType*>(ct)->AsDTD()->Encode(r.val.get(), generic, ZU_TXT_METHOD_GENERIC);
    auto back = NewVal(ct);
    CZuExceptions errors;
    int32_t pos = 0;
    const_cast<CZuTextType*>(ct)->AsDTD()->Decode(back.get(), generic, pos, &errors, ZU_TXT_METHOD_GENERIC);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(Write(back.get()), Write(r.val.get()));
}

TEST(MIMETextStruct, TypeDiscrPairKeepsItsOrder)
{
    auto* a = reinterpret_cast<CZuTypeDiscr*>(0x10);
    auto* b = reinterpret_cast<CZuTypeDiscr*>(0x20);
    CArrayEx<CZuTypeDiscr*> pair = ZuTypeDiscrPair(a, b);
    ASSERT_EQ(pair.GetSize(), 2);
    EXPECT_EQ(pair[0], a);
    EXPECT_EQ(pair[1], b);
}
