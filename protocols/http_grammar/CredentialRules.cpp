// The header rules Age, Allow, Authorization, Cache-Control, Connection and Proxy-Connection, with
// methods, credentials and cache directives.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// "scheme LWS #auth-param" with the scheme read by the rule.
void Credentials(CBuilder& b, const char* name, const char* schemeRule)
{
    auto* c = b.Add(name, b.Struct(), "= auth-scheme #auth-param");
    b.MemberAs(c, "auth-scheme", schemeRule);
    b.Between(c, "LWS");
    auto* params = b.Arr("auth-param");
    b.Between(params, "COMMA");
    b.MemberOf(c, "auth-param", params);
}

// The Base64 text of Basic credentials, as token68: 1*( ALPHA / DIGIT / "-" / "." / "_" / "~" /
// "+" / "/" ) *"=". Its value is the whole text.
CZuTextTypeTokenWithGrammar* Token68(CBuilder& b)
{
    auto* tok = b.TokWG();
    tok->SetAbnfText("= 1*( ALPHA / DIGIT / '-' / '.' / '_' / '~' / '+' / '/' ) *'='");
    auto* body = b.Grammar(tok, b.Struct());
    auto* chars = b.Str(1, -1, TRUE);
    b.CopyAlphabet(chars, "ALPHA");
    b.CopyAlphabet(chars, "DIGIT");
    for (char c : {'-', '.', '_', '~', '+', '/'})
        chars->AddChar(static_cast<BYTE>(c));
    b.MemberOf(body, "chars", chars);
    auto* padding = b.Str(0, -1, TRUE);
    padding->AddChar('=');
    b.MemberOf(body, "padding", padding);
    return tok;
}

// A directive of a name, "=" and seconds.
CZuTextTypeStruct* SecondsDirective(CBuilder& b, const char* name)
{
    auto* d = b.Struct();
    b.LeadLit(d, name);
    b.Lead(d, "EQUAL");
    b.Member(d, "delta-seconds");
    return d;
}

// A list of field names in double quotes, one or more.
CZuTextTypeArray* QuotedFieldNames(CBuilder& b, bool equalFirst)
{
    auto* list = b.Arr("field-name", 1);
    if (equalFirst) b.Lead(list, "EQUAL");
    b.LeadLit(list, "\"");
    b.Between(list, "COMMA");
    b.TrailLit(list, "\"");
    return list;
}

void AddCacheDirective(CBuilder& b)
{
    auto* d = b.Add("cache-directive", b.Union(), nullptr);
    {
        auto* noCache = b.Struct();
        b.LeadLit(noCache, "no-cache");
        auto* fields = b.Union();
        b.Lead(fields, "EQUAL");
        b.AltOf(fields, "fields", QuotedFieldNames(b, false));
        b.AltOf(fields, "single-unquoted-field (non-standard extension)", b.Rule("field-name"));
        b.MemberOf(noCache, "fields", fields, TRUE);
        b.AltOf(d, "no-cache", noCache);
    }
    b.AltLit(d, "no-store", "no-store");
    b.AltOf(d, "max-age", SecondsDirective(b, "max-age"));
    {
        auto* maxStale = b.Struct();
        b.LeadLit(maxStale, "max-stale");
        b.DecoratedMember(maxStale, "delta-seconds", TRUE, [&](CZuTextType* c) { b.Lead(c, "EQUAL"); });
        b.AltOf(d, "max-stale", maxStale);
    }
    b.AltOf(d, "min-fresh", SecondsDirective(b, "min-fresh"));
    for (const char* name : {"no-transform", "only-if-cached", "public"})
        b.AltLit(d, name, name);
    {
        auto* priv = b.Struct();
        b.LeadLit(priv, "private");
        b.MemberOf(priv, "fields", QuotedFieldNames(b, true), TRUE);
        b.AltOf(d, "private", priv);
    }
    for (const char* name : {"must-revalidate", "proxy-revalidate"})
        b.AltLit(d, name, name);
    b.AltOf(d, "s-maxage", SecondsDirective(b, "s-maxage"));
    b.Alt(d, "cache-extension");
}

} // namespace

void AddCredentialHeaderRules(CBuilder& b)
{
    b.RuleHeader("Age", "= 'Age' = ':' age-value", "delta-seconds");
    b.NamedValueToken("Method", {"OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT", "PATCH"},
                      "GET");
    b.ListHeader("Allow", "= 'Allow' ':' #Method", "Method", "Method", 0);
    b.RestrictedToken("auth-scheme-name", {"Basic"});
    {
        auto* p = b.Add("auth-param", b.Struct(), "token '=' ( token | quoted-string )");
        b.MemberAs(p, "name", "token");
        b.MemberOf(p, "value", b.EqualTokenOrQuoted());
    }
    Credentials(b, "auth-credentials", "auth-scheme-name");
    Credentials(b, "old-credentials", "token");
    {
        auto* basic = b.Add("basic-credentials", b.Struct(), "= \"Basic\" basic-cookie");
        b.LeadLit(basic, "Basic");
        b.Lead(basic, "SP");
        // Base64 holds "+" and "/", which a host name does not: the cookie takes the token68
        // alphabet.
        b.MemberOf(basic, "basic-cookie", Token68(b));
    }
    {
        auto* h = b.Header<CTextIEStruct>("Authorization", "= 'Authorization' ':' credentials");
        auto* credentials = b.Union();
        b.Alt(credentials, "auth-credentials");
        b.Alt(credentials, "basic-credentials");
        b.MemberOf(h, "credentials", credentials);
        b.EndHeader(h);
    }
    b.RestrictedToken("cache-extension-name",
                      {"no-cache", "no-store", "max-age", "max-stale", "min-fresh", "no-transform", "only-if-cached",
                       "public", "private", "must-revalidate", "proxy-revalidate", "s-maxage"});
    {
        auto* e = b.Add("cache-extension", b.Struct(), "token ['=' ( token | quoted-string )]");
        b.MemberAs(e, "name", "cache-extension-name");
        b.MemberOf(e, "value", b.EqualTokenOrQuoted(), TRUE);
    }
    AddCacheDirective(b);
    b.ListHeader("Cache-Control", "= 'Cache-Control' ':' 1#cache-directive", "cache-directive", "cache-directive", 1);
    b.ListHeader("Connection", "= 'Connection' ':' 1#connection-token", "connection-token", "token", 1);
    b.ListHeader("Proxy-Connection", "= 'Proxy-Connection' ':' 1#connection-token", "connection-token", "token", 1);
}

} // namespace httpgrammar
