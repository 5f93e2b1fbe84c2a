// The content-negotiation header rules: Accept and its media ranges and parameters,
// Accept-Charset, Accept-Encoding, Accept-Language and Accept-Ranges.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// An item of a name and an optional whole quality parameter (";q=" with white space around).
CZuTextTypeStruct* QualifiedItem(CBuilder& b, const char* rule)
{
    auto* item = b.Struct();
    b.Member(item, rule);
    b.MemberAs(item, "qvalue", "qqvalue", TRUE);
    return item;
}

} // namespace

void AddNegotiationHeaderRules(CBuilder& b)
{
    // A parameter named q ends the parameters of a media range.
    b.MediaType("media-range", "token", "parameter-without-q")->SetAbnfText("type '/' subtype *( ';' parameter )");
    {
        auto* e = b.Add("accept-extensions", b.Struct(), "= ';' token [ '=' ( token | quoted-string ) ]");
        b.Lead(e, "SEMI");
        b.MemberAs(e, "name", "token");
        b.MemberOf(e, "value", b.EqualTokenOrQuoted(), TRUE);
    }
    {
        auto* p = b.Add("accept-params", b.Struct(), "= ';' 'q' '=' qvalue *( accept-extension )");
        b.Lead(p, "SEMI");
        b.LeadLit(p, "q");
        b.Lead(p, "EQUAL");
        b.Member(p, "qvalue");
        b.MemberOf(p, "accept-extension", b.Arr("accept-extensions"));
    }
    {
        auto* item = b.Struct();
        b.Member(item, "media-range");
        b.Member(item, "accept-params", TRUE);
        b.ListHeader("Accept", "= 'Accept' ':' #( media-range [ accept-params ] )", "values", item, 0,
                     "= media-range [ accept-params ]");
    }
    b.ListHeader("Accept-Charset", "= 'Accept-Charset' ':' 1#( ( charset | '*' )[ ';' 'q' '=' qvalue ] )", "values",
                 QualifiedItem(b, "token"), 1);
    b.ListHeader("Accept-Encoding", "= 'Accept-Encoding' ':' 1#( codings [ ';' 'q' '=' qvalue ] )", "values",
                 QualifiedItem(b, "token"), 1);
    {
        auto* r = b.Add("language-range", b.Union(), "= ( ( 1*8ALPHA *( '-' 1*8ALPHA ) ) | '*' )");
        b.Alt(r, "language-tag");
        b.AltLit(r, "asterisk", "*");
    }
    b.ListHeader("Accept-Language", "= 'Accept-Language' ':' 1#( language-range [ ';' 'q' '=' qvalue ] )", "values",
                 QualifiedItem(b, "language-range"), 1);
    b.NamedValueToken("acceptable-ranges", {"bytes", "none"}, "none");
    b.ListHeader("Accept-Ranges", "= 'Accept-Ranges' ':' acceptable-ranges", "acceptable-range", "acceptable-ranges",
                 1);
}

} // namespace httpgrammar
