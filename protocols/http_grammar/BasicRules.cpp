// The basic-rule builder and the installation of the HTTP grammar steps.
#include "protocols/http_grammar/GrammarBuilder.h"

void ZuAddHttpBasicRules(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    httpgrammar::CBuilder b(http, rules);
    const int32_t elemOption = rules.m_nElemOption;
    httpgrammar::AddCoreRules(b);
    httpgrammar::AddDateRules(b);
    httpgrammar::AddSeparatorRules(b);
    httpgrammar::AddUriRules(b);
    httpgrammar::AddSharedValueRules(b);
    httpgrammar::AddHostRules(b);
    httpgrammar::AddParameterRules(b);
    rules.m_nElemOption = elemOption;
}

namespace {

// The message step's part for "Arbitrary-Method": the sixteen request types add their method
// names to it, in this order. Until the request types are built, the step adds the names alone,
// so that the values that copies of the rule read (the HTTP/2 ":method") decode.
void AddMethodNames(CPr_HTTP&, CZuTextRuleTable& rules)
{
    auto* methods = dynamic_cast<CZuTextTypeToken*>(rules.FindRule("Arbitrary-Method"));
    if (!methods) return;
    for (const char* name : {"OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT", "PATCH", "PROPFIND",
                             "PROPPATCH", "MKCOL", "COPY", "MOVE", "LOCK", "UNLOCK"})
        methods->AddLiteral(nullptr, CZuCharString(name), FALSE);
}

} // namespace

void ZuInstallHTTPGrammarSteps()
{
    CZuHTTPGrammarSteps steps;
    steps.buildBasicRules = &ZuAddHttpBasicRules;
    steps.buildHeaderRules = &ZuAddHttpHeaderRules;
    steps.buildMessageTypes = &AddMethodNames;
    ZuSetHTTPGrammarSteps(steps);
}
