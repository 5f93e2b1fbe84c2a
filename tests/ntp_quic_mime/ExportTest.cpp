// The exports through which the HTTP definitions take over the MIME grammar, played by a fake
// HTTP builder; the body type keeps working after the rule tables are freed.
#include "MIMEGrammarTestUtil.h"

using namespace mimetest;

namespace {

const char* const kHeaderNames[] = {"Content-Length",      "Content-Type", "Content-Transfer-Encoding",
                                    "Content-Disposition", "Content-ID",   "Content-Description",
                                    "MIME-Version"};

// What an HTTP builder does with the MIME provider: its own table with the header rules, the
// mailbox and the body rule.
struct CFakeHttpBuilder
{
    CZuTextRuleTable table{8, 0};
    explicit CFakeHttpBuilder(CPr_MIME& mime, const CZuTextRuleTable* extra = nullptr, int32_t prefixed = 0)
    {
        table.m_docRef = CZuDocReference("RFC 9110 - HTTP Semantics", "");
        mime.AddHeaderRulesTo(table, extra, prefixed);
        mime.AddMailboxRule(table);
        mime.AddMessageBodyRule(table);
    }
};

std::unique_ptr<CZuDV> DecodeEntity(const CMIMEBody* body, const std::string& wire, CZuExceptions& errors)
{
    CIMFMessage* entity = body->GetEntityType();
    auto v = ZuNewTextDV(entity->AsDTD(), 0);
    CZuBitString bits(wire.data(), static_cast<int>(wire.size()));
    int32_t pos = 0;
    entity->AsDTD()->Decode(v.get(), bits, pos, &errors, ZU_TXT_KEEP_FORM);
    return v;
}

std::string EncodeEntity(const CMIMEBody* body, const CZuDV* v)
{
    CZuBitString bits;
    body->GetEntityType()->AsDTD()->Encode(v, bits, ZU_TXT_KEEP_FORM);
    return std::string(reinterpret_cast<const char*>(bits.GetData()), bits.GetLengthInBits() / 8);
}

const char kMultipart[] = "Content-Type: multipart/mixed; boundary=\"==b==\"\r\n"
                          "MIME-Version: 1.0\r\n"
                          "\r\n"
                          "--==b==\r\n"
                          "Content-Type: text/plain; charset=\"utf-8\"\r\n"
                          "Content-Transfer-Encoding: 7bit\r\n"
                          "\r\n"
                          "hello\r\n"
                          "--==b==\r\n"
                          "Content-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename=\"a b.bin\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n"
                          "\r\n"
                          "AAEC\r\n"
                          "--==b==--\r\n";

int32_t PartCount(const CZuDV* entity)
{
    const CZuDV* data = At(entity, "Message-Body/data");
    if (Chosen(data) != "multipart") return -1;
    const auto* parts = ZuAsArrayDV(At(data, "multipart/parts"));
    return parts ? parts->GetSize() : -1;
}

} // namespace

TEST(MIMEExports, FakeHttpBuilderGetsTheRulesInOrder)
{
    CPr_MIME mime;
    mime.BuildDefinitions();
    CFakeHttpBuilder http(mime);
    ASSERT_EQ(http.table.GetRuleCount(), 9);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(http.table.GetRule(i).ident.GetId(), CString(kHeaderNames[i]));
        EXPECT_EQ(http.table.GetRule(i).pType, mime.m_HeaderRules->GetRule(i).pType);
    }
    EXPECT_EQ(http.table.FindRule("mailbox"), mime.m_MessageRules->FindRule("mailbox"));
    EXPECT_EQ(http.table.FindRule("Message-Body"), static_cast<CZuTextType*>(mime.m_BodyType));
    EXPECT_STREQ(http.table.GetRule(8).ident.GetDocNameText(), "RFC 9110 - HTTP Semantics");
    // A second mailbox rule is a second entry; the name finds the later one.
    CZuTextTypeStr other(8, FALSE);
    http.table.AddRule(CZuIdentified("MAILBOX"), &other);
    mime.AddMailboxRule(http.table);
    EXPECT_EQ(http.table.GetRuleCount(), 11);
    EXPECT_EQ(http.table.FindRuleIndex("mailbox"), 10);
}

TEST(MIMEExports, ExtraTableRulesOverrideAndNameRulesApply)
{
    CPr_MIME mime;
    mime.BuildDefinitions();
    // The HTTP grammar's own token and field names.
    CZuTextRuleTable extra(8, 0);
    CZuTextTypeToken ctName(8, FALSE);
    ctName.AddLiteral(nullptr, CZuCharString("Content-Type"), TRUE);
    ctName.AddLiteral(nullptr, CZuCharString("c"), FALSE);
    CZuTextTypeToken clName(8, FALSE);
    clName.AddLiteral(nullptr, CZuCharString("Content-Length"), TRUE);
    clName.AddLiteral(nullptr, CZuCharString("l"), FALSE);
    extra.AddRule(CZuIdentified("Content-Type-Name"), &ctName);
    extra.AddRule(CZuIdentified("Content-Length-Name"), &clName);
    CFakeHttpBuilder http(mime, &extra);
    ASSERT_EQ(http.table.GetRuleCount(), 9);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(http.table.GetRule(i).ident.GetId(), CString(kHeaderNames[i]));
        // Built afresh for this table.
        EXPECT_NE(http.table.GetRule(i).pType, mime.m_HeaderRules->GetRule(i).pType);
    }
    EXPECT_TRUE(Parse(http.table.FindRule("Content-Type"), "c: text/html\r\n").ok);
    EXPECT_TRUE(Parse(http.table.FindRule("Content-Length"), "l: 5\r\n").ok);
    EXPECT_TRUE(Parse(http.table.FindRule("Content-Length"), "content-length: 5\r\n").ok);
    EXPECT_FALSE(Parse(mime.m_HeaderRules->GetRule(0).pType, "l: 5\r\n").ok);
    // With prefixed names as well.
    CFakeHttpBuilder both(mime, &extra, 1);
    CResult ct = Parse(both.table.FindRule("Content-Type"), "c: text/html; level=1\r\n");
    ASSERT_TRUE(ct.ok) << ct.error;
    EXPECT_EQ(Write(At(ct.val.get(), "media-type/m-parameter/0/m-parameter/m-value")), "1");
    // An HTTP body type made from the HTTP table reads the prefixed boundary.
    CZuTextRuleTable full(*mime.m_MessageRules);
    full.AppendRules(both.table, 7);
    CMIMEBody* body = mime.MakeBodyType(full);
    CZuExceptions errors;
    auto v = DecodeEntity(body, kMultipart, errors);
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(PartCount(v.get()), 2);
}

TEST(MIMEExports, BodyTypeOutlivesTheRuleTables)
{
    CPr_MIME mime;
    mime.BuildDefinitions();
    mime.FreeRuleTables();
    EXPECT_EQ(mime.m_MessageRules, nullptr);
    EXPECT_EQ(mime.m_HeaderRules, nullptr);
    ASSERT_NE(mime.m_BodyType, nullptr);
    // Exports after the release add nothing but the body rule.
    CFakeHttpBuilder late(mime);
    EXPECT_EQ(late.table.GetRuleCount(), 1);
    CZuExceptions errors;
    auto v = DecodeEntity(mime.m_BodyType, kMultipart, errors);
    for (int i = 0; i < errors.GetSize(); ++i)
        ADD_FAILURE() << errors[i]->GetDescription();
    EXPECT_EQ(PartCount(v.get()), 2);
    EXPECT_EQ(Write(At(v.get(), "Message-Body/data/multipart/parts/0/Content-Type/media-type/subtype")), "plain");
    EXPECT_EQ(Chosen(At(v.get(), "Message-Body/data/multipart/parts/1/Content-Transfer-Encoding/mechanism")), "base64");
    EXPECT_EQ(EncodeEntity(mime.m_BodyType, v.get()), kMultipart);
}

TEST(MIMEExports, ProcessWideProviderSteps)
{
    ZuBuildMIMEDefinitions();
    EXPECT_NE(ZuMIMEProvider().m_MessageRules, nullptr);
    ZuFreeMIMERuleTables();
    EXPECT_EQ(ZuMIMEProvider().m_MessageRules, nullptr);
    EXPECT_NE(ZuMIMEProvider().m_BodyType, nullptr);
}
