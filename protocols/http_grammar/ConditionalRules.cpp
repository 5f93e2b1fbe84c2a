// The header rules of conditional requests and of the validator Last-Modified: entity-tag lists,
// dates and the generic parameters that If-Modified-Since takes behind its date.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

void AddConditionalHeaderRules(CBuilder& b)
{
    b.ListHeader("If-Match", "= 'If-Match' ':' ( '*' | 1#entity-tag )", "entity-tag", "entity-tag", 1);
    {
        // Its value is the matched text, quotes included.
        auto* v = b.Add("gen-value", b.TokWG(), "= token / host / quoted-string");
        auto* choice = b.Grammar(v, b.Union());
        b.Alt(choice, "token");
        b.Alt(choice, "quoted-string");
    }
    {
        auto* p = b.Add("generic-param", b.Struct(), "= token [ EQUAL gen-value ]");
        b.MemberAs(p, "name", "token");
        b.MemberOf(p, "value",
                   b.Decorated<CZuTextTypeTokenWithGrammar>("gen-value", [&](CZuTextType* c) { b.Lead(c, "EQUAL"); }),
                   TRUE);
    }
    b.Add("generic-param-elem",
          b.Decorated<CZuTextTypeStruct>("generic-param", [&](CZuTextType* c) { b.Lead(c, "SEMI"); }),
          "= *( SEMI generic-param ) ");
    b.Add("generic-param-array", b.Arr("generic-param-elem", 1), "= *( SEMI generic-param ) ");
    {
        auto* h = b.Header<CTextIEStruct>("If-Modified-Since", "= 'If-Modified-Since' ':' HTTP-date");
        b.Member(h, "HTTP-date");
        b.MemberAs(h, "generic-param", "generic-param-array", TRUE);
        b.EndHeader(h);
    }
    b.ListHeader("If-None-Match", "= 'If-None-Match' ':' ( '*' | 1#entity-tag )", "entity-tag", "entity-tag", 1);
    {
        // A date is tried first.
        auto* h = b.Header<CTextIEStruct>("If-Range", "= 'If-Range' ':' ( entity-tag | HTTP-date )");
        b.MemberOf(h, "value", b.Choice({"HTTP-date", "entity-tag"}));
        b.EndHeader(h);
    }
    b.RuleHeader("If-Unmodified-Since", "= 'If-Unmodified-Since' ':' HTTP-date", "HTTP-date");
    b.RuleHeader("Last-Modified", "= 'Last-Modified' ':' HTTP-date", "HTTP-date");
}

} // namespace httpgrammar
