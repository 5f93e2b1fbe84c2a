// The message builder: the request and response types of the "HTTP" PCO in their registration
// order, each made by one skeleton. The order decides which type receives a message that several
// selectors accept: the first registered one.
#include "protocols/http_grammar/MessageSkeleton.h"

#include "foundation/bits/TextStyle.h"

namespace httpgrammar {

void AddBodyMember(CBuilder& b, CZuTextTypeStruct* message)
{
    if (ZuIsLowercaseTextStyle())
        b.Member(message, "Message-Body");
    else
        b.MemberAs(message, "entity-body", "Message-Body octets");
}

CIMFMessage* BuildHttpMessage(CBuilder& b, const CMessageShape& shape)
{
    CZuTextRuleTable& table = b.Table();
    auto* message = b.New<CIMFMessage>(FALSE);
    message->SetCharBits(b.Width());
    const CZuIdentified ident(CString(shape.name), CString(), CString(), table.m_docRef);
    if (shape.abnf) message->SetAbnfText(shape.abnf);
    if (!shape.prefixes.empty()) {
        CZuTextPrefixDiscr selector(table.m_nCaseSensitive ? FALSE : TRUE, shape.separator);
        for (const CString& p : shape.prefixes)
            selector.AddPrefix(p.GetString());
        message->SetTextPrefixDiscr(selector);
    }

    const CZuIdentified lineIdent(CString(shape.startLineName), CString(), CString(), table.m_docRef);
    if (shape.startLineAsPlainMember)
        message->CZuTextTypeStruct::AddMember(lineIdent, shape.startLine, FALSE, nullptr);
    else
        message->AddMemberIE(lineIdent, shape.startLine, FALSE, FALSE);
    if (shape.legacyExtensionHeaders && !ZuIsLowercaseTextStyle()) b.Member(message, "extension-headers");

    message->BeginHeaders();
    for (const char* rule : shape.headers) {
        if (shape.obsoleteContentType && std::string(rule) == "Content-Type" && !ZuIsLowercaseTextStyle()) {
            const auto& e = b.Entry("Content-Type-obsolete");
            message->AddMemberIE(
                CZuIdentified(CString("Content-Type"), CString(), e.ident.GetDescription(), table.m_docRef), e.pType,
                TRUE, FALSE);
            continue;
        }
        const auto& e = b.Entry(rule);
        message->AddMemberIE(e.ident, e.pType, TRUE, FALSE);
    }
    message->EndHeaders();
    if (shape.body) AddBodyMember(b, message);
    message->SetExtensionRule(b.Rule("extensionString"));

    RegisterAtRuleTarget(b, ident, message->AsDTD());
    return message;
}

void RegisterAtRuleTarget(CBuilder& b, const CZuIdentified& ident, CZuDTD* type)
{
    CZuPCO* pco = b.Http().m_pRuleTarget;
    if (!pco) throw std::logic_error("HTTP grammar: the types have no PCO to register at");
    b.Http().GetRegistry().RegisterType(ident, type, kHttpMessageFlags, pco, 0);
}

} // namespace httpgrammar

void ZuAddHttpMessageRules(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    httpgrammar::CBuilder b(http, rules);
    const int32_t elemOption = rules.m_nElemOption;
    httpgrammar::AddRequestUriRule(b);
    httpgrammar::AddRequestMessages(b);
    httpgrammar::AddResponseMessages(b);
    httpgrammar::AddExtensionResponse(b);
    httpgrammar::AddExtensionRequest(b);
    rules.m_nElemOption = elemOption;
}
