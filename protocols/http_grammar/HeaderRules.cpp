// The header-rule builder: the header-field rules of HTTP/1.1 in their fixed order, each built on
// one pattern (header name, "HCOLON", the value members, "WSP-arr", "CRLF").
#include "protocols/http_grammar/GrammarBuilder.h"

#include "foundation/bits/TextStyle.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"

void ZuAddHttpHeaderRules(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    httpgrammar::CBuilder b(http, rules);
    const int32_t elemOption = rules.m_nElemOption;
    httpgrammar::AddNegotiationHeaderRules(b);
    httpgrammar::AddCredentialHeaderRules(b);
    httpgrammar::AddEntityHeaderRules(b);
    httpgrammar::AddConditionalHeaderRules(b);
    httpgrammar::AddResponseHeaderRules(b);
    httpgrammar::AddTransferHeaderRules(b);
    httpgrammar::AddConnectionHeaderRules(b);
    httpgrammar::AddCookieHeaderRules(b);
    rules.m_nElemOption = elemOption;
}

void ZuFillHttpRuleTableToHeaders(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    ZuBuildMIMEDefinitions();
    ZuAddHttpBasicRules(http, rules);
    http.GetMIME().AddMailboxRule(rules);
    http.GetMIME().AddHeaderRulesTo(rules, nullptr, 0);
    if (ZuIsLowercaseTextStyle()) http.GetMIME().AddMessageBodyRule(rules);
    ZuAddHttpHeaderRules(http, rules);
}
