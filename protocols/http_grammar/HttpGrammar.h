// The HTTP/1.1 grammar builders. The HTTP provider's construction fills its one rule table with
// them, in this order: the basic rules, the MIME rule additions, the header rules and the message
// rules; later builders find the earlier rules by name.
#pragma once

#include "protocols/http/HTTPProvider.h"

// The ABNF core rules, the basic rules, dates, separators, URI parts, hosts and the values that
// header fields share: 106 rules, 110 with the legacy text style.
void ZuAddHttpBasicRules(CPr_HTTP& http, CZuTextRuleTable& rules);

// The header-field rules: one rule per header line that the grammar knows, with its sub-rules.
void ZuAddHttpHeaderRules(CPr_HTTP& http, CZuTextRuleTable& rules);

// The message rules: "Request-URI", the sixteen method request types, the 58 response types,
// "extension-code", "extension-headers", "extension-response", "extension-method" and
// "extension-request", registered in this order at the provider's rule target PCO with the flags
// 0x30 (may be sent, may be received). Each request adds its method to "Arbitrary-Method", each
// response its code, named by its reason phrase, to "Arbitrary-Status-Code".
void ZuAddHttpMessageRules(CPr_HTTP& http, CZuTextRuleTable& rules);

// The form-content grammar in its own rule table ("Form item", "Form Items" over the ABNF core
// rules and "token-no-amp"), its list of items registered as "Message" at the provider's rule
// target PCO.
void ZuAddFormContentRules(CPr_HTTP& http, CZuTextRuleTable& rules);

// A rule table filled as the HTTP provider fills its own up to the header rules: the basic rules,
// the MIME mailbox and header rules (and the MIME body in the current text style), then the
// header rules. The MIME definitions are built again first (the provider set's construction
// frees their rule tables).
void ZuFillHttpRuleTableToHeaders(CPr_HTTP& http, CZuTextRuleTable& rules);

// The SSDP header rules "USN", "ST", "NT", "MX", "NTS" and "MAN", added to the table in this order
// after the HTTP rules they are made of.
void ZuBuildSsdpHeaderRules(CPr_HTTP& http, CZuTextRuleTable& rules);
// The SSDP message types "NOTIFY", "M-SEARCH" and "200 OK", registered in this order at the
// provider's rule target PCO; "Arbitrary-Method" gains the two methods.
void ZuBuildSsdpMessages(CPr_HTTP& http, CZuTextRuleTable& rules);

// 1 when the text type compares its text with letter case, 0 when it ignores case.
int ZuIsCaseSensitive(const CZuTextType* type);

// Installs the builders above as the HTTP builder's grammar steps.
void ZuInstallHTTPGrammarSteps();
