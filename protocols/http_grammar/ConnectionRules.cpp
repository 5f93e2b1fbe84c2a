// The header rules Upgrade to Keep-Alive: upgrade products, User-Agent, Vary, the proxies of
// Via, warnings, WWW-Authenticate challenges and keep-alive parameters.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// "host [ ':' port ]" with the colon as a literal of the optional port.
CZuTextTypeStruct* HostPort(CBuilder& b)
{
    auto* s = b.Struct();
    b.MemberAs(s, "host", "_host");
    b.DecoratedMember(s, "port", TRUE, [&](CZuTextType* c) { b.LeadLit(c, ":"); });
    return s;
}

} // namespace

void AddConnectionHeaderRules(CBuilder& b)
{
    b.ListHeader("Upgrade", "= 'Upgrade' ':' 1#product", "product", "product", 1);
    {
        // The whole value as one text, not split into products and comments.
        auto* h = b.Header<CTextIEStruct>("User-Agent", "= 'User-Agent' ':' 1*( product | comment )");
        b.MemberAs(h, "value", "extensionValue");
        b.EndHeader(h);
    }
    b.ListHeader("Vary", "= 'Vary' ':' ( '*' | 1#field-name )", "fields", "field-name", 1);
    {
        auto* p = b.Add("received-protocol", b.Struct(), "= [ protocol-name '/' ] protocol-version");
        // The slash belongs to the name: a version alone has none.
        b.MemberOf(p, "protocol-name", b.Decorated<CZuTextType>("token", [&](CZuTextType* c) { b.TrailLit(c, "/"); }),
                   TRUE);
        b.MemberAs(p, "protocol-version", "token");
    }
    {
        auto* r = b.Add("received-by", b.Union(), "= ( host [ ':' port ] ) | pseudonym");
        b.AltOf(r, "hostport", HostPort(b));
    }
    {
        auto* item = b.Struct();
        b.Member(item, "received-protocol");
        b.Between(item, "LWS");
        b.Member(item, "received-by");
        b.DecoratedMember(item, "comment", TRUE, [&](CZuTextType* c) { b.Lead(c, "LWS"); });
        b.ListHeader("Via", "= 'Via' ':' 1# ( received-protocol received-by [ comment ]", "value", item, 1);
    }
    {
        auto* w = b.Add("warning-value", b.Struct(), "= warn-code SP warn-agent SP warn-text [SP warn-date]");
        b.MemberAs(w, "warn-code", "DIGIT3");
        b.Between(w, "SP");
        b.MemberOf(w, "warn-agent", HostPort(b));
        b.Between(w, "SP");
        b.MemberAs(w, "warn-text", "quoted-string");
        // The date in double quotes; the value holds it without them.
        b.MemberOf(w, "warn-data",
                   b.Decorated<CZuTextType>("HTTP-date",
                                            [&](CZuTextType* c) {
                                                b.Lead(c, "SP");
                                                b.LeadLit(c, "\"");
                                                b.TrailLit(c, "\"");
                                            }),
                   TRUE);
    }
    b.ListHeader("Warning", "= 'Warning' ':' 1# warning-value", "warning-value", "warning-value", 1);
    b.ListHeader("WWW-Authenticate", "= 'WWW-Authenticate' ':' 1#challenge", "challenge", "challenge", 1);
    b.Add("keepalive-param-value",
          b.Decorated<CZuTextTypeTokenWithGrammar>("token", [&](CZuTextType* c) { b.Lead(c, "EQUAL"); }));
    {
        auto* item = b.Struct();
        b.MemberAs(item, "param-name", "token");
        b.MemberAs(item, "value", "keepalive-param-value", TRUE);
        b.ListHeader("Keep-Alive", "= 'Keep-Alive' ':' 0# keepalive-param", "keepalive-param", item, 0);
    }
}

} // namespace httpgrammar
