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
    // The value: a URI union of its own, or a rule under the member name.
    struct CRow
    {
        const char* name;
        const char* abnf;
        const char* member; // null: "uri"
        const char* rule;
    };
    const CRow rows[] = {
        {"USN", "= 'USN' ':' AbsoluteURI ", nullptr, nullptr},
        {"ST", "= 'ST' ':'  serviceType", "serviceType", "extensionValue"},
        {"NT", "= 'NT' ':' AbsoluteURI ", nullptr, nullptr},
        {"MX", "= 'MX' ':'  1*DIGIT ", "value", "NUMBER"},
        {"NTS", "= 'NTS' ':' AbsoluteURI ", nullptr, nullptr},
        {"MAN", "= 'MAN' ':'  quoted-string ", "value", "quoted-string"},
    };
    for (const CRow& row : rows) {
        auto* header = b.Header<CTextIEStruct>(row.name, row.abnf);
        if (row.member)
            b.MemberAs(header, row.member, row.rule);
        else
            UriValue(b, header);
        b.EndHeader(header);
    }
}
