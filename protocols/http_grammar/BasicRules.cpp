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

void ZuInstallHTTPGrammarSteps()
{
    CZuHTTPGrammarSteps steps;
    steps.buildBasicRules = &ZuAddHttpBasicRules;
    steps.buildHeaderRules = &ZuAddHttpHeaderRules;
    steps.buildMessageTypes = &ZuAddHttpMessageRules;
    steps.buildSSDPHeaderRules = &ZuBuildSsdpHeaderRules;
    steps.buildSSDPMessageTypes = &ZuBuildSsdpMessages;
    steps.buildFormGrammar = &ZuAddFormContentRules;
    ZuSetHTTPGrammarSteps(steps);
}
