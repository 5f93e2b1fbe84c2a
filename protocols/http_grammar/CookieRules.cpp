// The header rules of origins and cookies (Origin, the access-control headers, Cookie and
// Set-Cookie with their attributes) and, in the legacy text style, the raw octet body rule.
#include "protocols/http_grammar/GrammarBuilder.h"

#include "foundation/bits/TextStyle.h"

namespace httpgrammar {

namespace {

// A single-value header whose one member, "uri", is "absoluteURI" or one of the literals.
void OriginHeader(CBuilder& b, const char* name, std::initializer_list<const char*> literals)
{
    auto* h = b.Header<CTextIEStruct>(name, name[0] == 'O' ? "= 'Origin' ':' origin-list-or-null"
                                                           : "= 'Access-Control-Allow-Origin' ':' origin-list-or-null");
    auto* u = b.Choice({"absoluteURI"});
    for (const char* l : literals)
        b.AltLit(u, l, l);
    b.MemberOf(h, "uri", u);
    b.EndHeader(h);
}

// A list whose items are separated by ";" and one blank.
CTextRepeatedHeaderIE2* CookieList(CBuilder& b, const char* name, const char* abnf, CZuTextType* item)
{
    auto* h = b.Header<CTextRepeatedHeaderIE2>(name, abnf);
    auto* list = b.Arr(item, 1);
    b.BetweenLit(list, ";");
    b.Between(list, "SP");
    b.MemberOf(h, "cookie-pairs", list);
    b.EndHeader(h);
    return h;
}

// "name=value" of a cookie.
CZuTextTypeStruct* CookiePair(CBuilder& b)
{
    auto* p = b.Struct();
    b.MemberAs(p, "name", "token");
    b.BetweenLit(p, "=");
    b.MemberAs(p, "value", "cookie-value");
    return p;
}

// An attribute value led by its name: a decorated copy of the rule.
void Attribute(CBuilder& b, CZuTextTypeUnion* av, const char* name, const char* prefix, const char* rule)
{
    b.AltOf(av, name, b.Decorated<CZuTextType>(rule, [&](CZuTextType* c) { b.LeadLit(c, prefix); }));
}

} // namespace

void AddCookieHeaderRules(CBuilder& b)
{
    OriginHeader(b, "Origin", {"null"});
    OriginHeader(b, "Access-Control-Allow-Origin", {"null", "*"});
    {
        auto* h = b.Header<CTextIEStruct>("Access-Control-Allow-Credentials",
                                          "= 'Access-Control-Allow-Credentials' ':' true");
        b.MemberOf(h, "value", b.Lit("true"));
        b.EndHeader(h);
    }
    {
        // The cookie-octet set; a comma and a blank are tolerated inside a value, but fail the
        // check of "cookie-value".
        auto* octets = b.Add("cookie-octets", b.Str(-1, -1, TRUE));
        for (const auto& [from, to] : {std::pair<DWORD, DWORD>{33, 33}, {35, 43}, {45, 58}, {60, 91}, {93, 126}})
            octets->AddCharRange(from, to);
        octets->AddTolerantCharRange(44, 44);
        octets->AddTolerantCharRange(32, 32);
    }
    {
        auto* v = b.Add("cookie-value", b.TokWG(), "= *cookie-octet / ( DQUOTE *cookie-octet DQUOTE )");
        auto* choice = b.Grammar(v, b.Union());
        b.Alt(choice, "cookie-octets");
        b.AltOf(choice, "cookie-octets-quoted", b.Decorated<CZuTextType>("cookie-octets", [&](CZuTextType* c) {
            b.Lead(c, "DQUOTE");
            b.Trail(c, "DQUOTE");
        }));
        // A quoted value is tried before a bare one.
        choice->SetReverse(1);
    }
    CookieList(b, "Cookie", "= 'Cookie' ':' 1# cookie-pair *( \";\" SP cookie-pair )", CookiePair(b));
    {
        auto* s = b.Add("no-ctl-and-semi", b.Str(-1, -1, TRUE), "= <any CHAR except CTL and ';'");
        b.CopyAlphabet(s, "CTL");
        s->AddChar(59);
        s->InvertAlphabet();
    }
    {
        auto* av = b.Add("cookie-av", b.Union(),
                         "= expires-av / max-age-av / domain-av / path-av / secure-av / httponly-av / extension-av");
        b.LeadLit(av, ";");
        b.Lead(av, "SP");
        Attribute(b, av, "expires", "Expires=", "RFC 1123-date");
        Attribute(b, av, "max-age", "Max-Age=", "NUMBER");
        Attribute(b, av, "domain", "Domain=", "_host");
        Attribute(b, av, "path", "Path=", "no-ctl-and-semi");
        b.AltLit(av, "Secure", "Secure");
        b.AltLit(av, "HttpOnly", "HttpOnly");
        b.AltOf(av, "extension", b.Rule("no-ctl-and-semi"));
    }
    {
        auto* p = b.Add("cookie-pair-with-avs", CookiePair(b));
        // Each attribute brings its own "; ".
        b.MemberOf(p, "av", b.Arr("cookie-av"));
    }
    CookieList(b, "Set-Cookie", "= 'Set-Cookie' ':' cookie-pair *( ';' SP cookie-av )", b.Rule("cookie-pair-with-avs"));
    if (!ZuIsLowercaseTextStyle()) {
        // The rest of the message as raw octets.
        auto* body = b.New<CBinaryOctetsInTextProtocol>(b.Width());
        body->SetCharBits(b.Width());
        b.Add("Message-Body octets", body);
    }
}

} // namespace httpgrammar
