// The SSDP header rules: six header lines of one value each, built on the HTTP header pattern
// (name in any letter case, "HCOLON", the value, "WSP-arr", "CRLF") from rules of the HTTP
// grammar.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace {

// "absoluteURI | relativeURI" as the member "uri". The member is added while the union is empty,
// so it takes no default; each header has a union of its own over the two shared URI rules.
void UriValue(httpgrammar::CBuilder& b, CTextIEStruct* header)
{
    auto* uri = b.Union();
    b.MemberOf(header, "uri", uri);
    b.Alt(uri, "absoluteURI");
    b.Alt(uri, "relativeURI");
}

} // namespace

int ZuIsCaseSensitive(const CZuTextType* type)
{
    const auto* chars = dynamic_cast<const CZuDTDCharStr*>(type);
    return chars && chars->IsCaseInsensitive() ? 0 : 1;
}

void ZuBuildSsdpHeaderRules(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    httpgrammar::CBuilder b(http, rules);
    using H = CTextIEStruct;

    auto* usn = b.Header<H>("USN", "= 'USN' ':' AbsoluteURI ");
    UriValue(b, usn);
    b.EndHeader(usn);

    auto* st = b.Header<H>("ST", "= 'ST' ':'  serviceType");
    b.MemberAs(st, "serviceType", "extensionValue");
    b.EndHeader(st);

    auto* nt = b.Header<H>("NT", "= 'NT' ':' AbsoluteURI ");
    UriValue(b, nt);
    b.EndHeader(nt);

    auto* mx = b.Header<H>("MX", "= 'MX' ':'  1*DIGIT ");
    b.MemberAs(mx, "value", "NUMBER");
    b.EndHeader(mx);

    auto* nts = b.Header<H>("NTS", "= 'NTS' ':' AbsoluteURI ");
    UriValue(b, nts);
    b.EndHeader(nts);

    auto* man = b.Header<H>("MAN", "= 'MAN' ':'  quoted-string ");
    b.MemberAs(man, "value", "quoted-string");
    b.EndHeader(man);
}
