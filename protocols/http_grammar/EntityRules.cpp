// The header rules Content-Encoding to Host: content codings and languages, locations, digests
// and ranges of entities, the legacy Content-Type, Date, ETag, Expect, Expires, From and Host.
#include "protocols/http_grammar/GrammarBuilder.h"

#include "foundation/bits/TextStyle.h"

namespace httpgrammar {

namespace {

void AddExpectRules(CBuilder& b)
{
    b.RestrictedToken("expectation-extension-name", {"100-continue"});
    {
        auto* p = b.Add("expect-params", b.Struct(), "= ';' token [ '=' ( token | quoted-string ) ]");
        b.Lead(p, "SEMI");
        b.Member(p, "token");
        b.MemberOf(p, "value", b.EqualTokenOrQuoted(), TRUE);
    }
    {
        auto* e =
            b.Add("expectation-extension", b.Struct(), "=  token [ '=' ( token | quoted-string ) *expect-params ]");
        b.MemberAs(e, "token", "expectation-extension-name");
        auto* opt = b.Struct();
        b.Lead(opt, "EQUAL");
        auto* value = b.Union();
        b.Alt(value, "token");
        b.Alt(value, "quoted-string");
        b.MemberOf(opt, "value", value);
        b.MemberOf(opt, "expect-params", b.Arr("expect-params"));
        b.MemberOf(e, "opt-part", opt, TRUE);
    }
    {
        auto* e = b.Add("expectation", b.Union(), "= '100-continue' | expectation-extension");
        b.AltLit(e, "100-continue", "100-continue");
        b.Alt(e, "expectation-extension");
    }
    b.ListHeader("Expect", "= 'Expect' ':' 1#expectation", "expectation", "expectation", 1);
}

void AddRangeRules(CBuilder& b)
{
    {
        auto* r = b.Add("byte-range-resp-spec", b.Union(), "= (first-byte-pos '-' last-byte-pos) | '*'");
        auto* range = b.Struct();
        b.MemberAs(range, "first-byte-pos", "NUMBER");
        b.Between(range, "MINUS");
        b.MemberAs(range, "last-byte-pos", "NUMBER");
        b.AltOf(r, "range", range);
        b.AltLit(r, "asterisk", "*");
    }
    {
        auto* s = b.Add("content-range-spec", b.Struct(),
                        "= bytes-unit SP byte-range-resp-spec '/' ( instance-length | '*' )");
        b.LeadLit(s, "bytes");
        b.Lead(s, "SP");
        b.Member(s, "byte-range-resp-spec");
        b.Between(s, "SLASH");
        auto* length = b.Union();
        b.AltOf(length, "instance-length", b.Rule("NUMBER"));
        b.AltLit(length, "asterisk", "*");
        b.MemberOf(s, "length", length);
    }
    b.RuleHeader("Content-Range", "= 'Content-Range' ':' content-range-spec", "content-range-spec");
}

} // namespace

void AddEntityHeaderRules(CBuilder& b)
{
    b.NamedValueToken("content-coding", {"gzip", "compress", "deflate", "identity"}, "identity");
    b.ListHeader("Content-Encoding", "= 'Content-Encoding' ':' 1#content-coding", "content-coding", "content-coding",
                 1);
    b.ListHeader("Content-Language", "= 'Content-Language' ':' 1#language-tag", "language-tag", "language-tag", 1);
    {
        auto* h = b.Header<CTextIEStruct>("Content-Location", "= 'Content-Location' ':'  (absoluteURI | relativeURI) ");
        b.MemberOf(h, "uri", b.Choice({"absoluteURI", "relativeURI"}));
        b.EndHeader(h);
    }
    {
        // The Base64 alphabet and the "=" that fills out a Base64 text; no size, so it may be empty.
        auto* digest = b.Add("md5-digest", b.Str(-1, -1));
        b.CopyAlphabet(digest, "ALPHA");
        b.CopyAlphabet(digest, "DIGIT");
        for (DWORD c : {43u, 47u, 61u})
            digest->AddChar(c);
    }
    b.RuleHeader("Content-MD5", "= 'Content-MD5' ':' md5-digest ", "md5-digest");
    AddRangeRules(b);
    if (!ZuIsLowercaseTextStyle()) {
        auto* h = b.Header<CTextIEStruct>("Content-Type-obsolete", "= 'Content-Type' ':' media-type", "Content-Type");
        b.MemberAs(h, "media-type", "media-type-obsolete");
        b.EndHeader(h);
    }
    b.RuleHeader("Date", "= 'Date' ':' HTTP-date", "HTTP-date");
    b.RuleHeader("ETag", "= 'ETag' ':' entity-tag", "entity-tag");
    AddExpectRules(b);
    b.RuleHeader("Expires", "= 'Expires' ':' HTTP-date", "HTTP-date");
    b.RuleHeader("From", "= 'From' ':' mailbox", "mailbox");
    {
        auto* h = b.Header<CTextIEStruct>("Host", "= 'Host' ':' host [ ':' port ]");
        b.MemberAs(h, "host", "_host");
        b.DecoratedMember(h, "port", TRUE, [&](CZuTextType* c) { b.Lead(c, "HCOLON1"); });
        b.EndHeader(h);
    }
}

} // namespace httpgrammar
