// The header rules Location to Server: locations and referers, Max-Forwards, pragma directives,
// authentication challenges and proxy credentials, byte ranges, Retry-After and Server.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// A single-value header whose one member, "uri", is a union of the rules.
void UnionHeader(CBuilder& b, const char* name, const char* abnf, std::initializer_list<const char*> rules)
{
    auto* h = b.Header<CTextIEStruct>(name, abnf);
    b.MemberOf(h, "uri", b.Choice(rules));
    b.EndHeader(h);
}

void AddRangeRules(CBuilder& b)
{
    {
        auto* s = b.Add("byte-range-spec", b.Struct(), "= first-byte-pos '-' [last-byte-pos]");
        b.MemberAs(s, "first-byte-pos", "NUMBER");
        b.Between(s, "MINUS");
        b.MemberAs(s, "last-byte-pos", "NUMBER", TRUE);
    }
    {
        auto* s = b.Add("suffix-byte-range-spec", b.Struct(), "= '-' suffix-length");
        b.Lead(s, "MINUS");
        b.MemberAs(s, "suffix-length", "NUMBER");
    }
    {
        auto* set = b.Add("byte-range-set", b.Arr(b.Choice({"byte-range-spec", "suffix-byte-range-spec"}), 1),
                          "1#( byte-range-spec | suffix-byte-range-spec )");
        b.Between(set, "COMMA");
    }
    b.Add("byte-ranges-specifier",
          b.Decorated<CZuTextTypeArray>("byte-range-set",
                                        [&](CZuTextType* c) {
                                            b.LeadLit(c, "bytes");
                                            b.Lead(c, "EQUAL");
                                        }),
          "bytes-unit '=' byte-range-set");
    {
        auto* h = b.Header<CTextIEStruct>("Range", "= 'Range' ':' ranges-specifier");
        b.MemberAs(h, "ranges-specifier", "byte-ranges-specifier");
        b.EndHeader(h);
    }
}

} // namespace

void AddResponseHeaderRules(CBuilder& b)
{
    UnionHeader(b, "Location", "= 'Location' ':' absoluteURI", {"absoluteURI", "relativeURI"});
    {
        auto* h = b.Header<CTextIEStruct>("Max-Forwards", "= 'Max-Forwards' ':' 1*DIGIT");
        b.MemberAs(h, "value", "NUMBER");
        b.EndHeader(h);
    }
    b.RestrictedToken("extension-pragma-name", {"no-cache"});
    {
        auto* e = b.Add("extension-pragma", b.Struct(), "=  token [ '=' ( token | quoted-string ) ]");
        b.MemberAs(e, "token", "extension-pragma-name");
        b.MemberOf(e, "value", b.EqualTokenOrQuoted(), TRUE);
    }
    {
        auto* d = b.Add("pragma-directive", b.Union(), "= 'no-cache' | extension-pragma");
        b.AltLit(d, "no-cache", "no-cache");
        b.Alt(d, "extension-pragma");
    }
    b.ListHeader("Pragma", "= 'Pragma' ':' 1#pragma-directive", "pragma-directive", "pragma-directive", 1);
    {
        auto* c = b.Add("challenge", b.Struct(), "= auth-scheme 1*SP 1#auth-param");
        b.MemberAs(c, "auth-scheme", "token");
        b.Between(c, "LWS");
        auto* params = b.Arr("auth-param", 1);
        b.Between(params, "COMMA");
        b.MemberOf(c, "auth-param", params);
    }
    b.ListHeader("Proxy-Authenticate", "= 'Proxy-Authenticate' ':' 1#challenge", "challenge", "challenge", 1);
    {
        auto* h = b.Header<CTextIEStruct>("Proxy-Authorization", "= 'Proxy-Authorization' ':' credentials");
        b.MemberAs(h, "credentials", "old-credentials");
        b.EndHeader(h);
    }
    AddRangeRules(b);
    UnionHeader(b, "Referer", "= 'Referer' ':'  (absoluteURI | relativeURI) ", {"absoluteURI", "relativeURI"});
    // The member is named "uri" although it holds a date or seconds.
    UnionHeader(b, "Retry-After", "= 'Retry-After' ':'  (HTTP-date | delta-seconds) ", {"HTTP-date", "delta-seconds"});
    {
        auto* h = b.Header<CTextIEStruct>("Server", "= 'Server' ':' 1*( product | comment )");
        auto* list = b.Arr(b.Choice({"product", "comment"}), 1);
        b.Between(list, "LWS");
        b.MemberOf(h, "value", list);
        b.EndHeader(h);
    }
}

} // namespace httpgrammar
