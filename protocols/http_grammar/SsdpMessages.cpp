// The SSDP message types: the requests NOTIFY and M-SEARCH and the response "200 OK", each an
// HTTP/1.1-formed message with its own header list, the extension lines and a body, selected by
// its first characters. Registered in this order at the provider's rule target PCO.
#include "protocols/http_grammar/MessageSkeleton.h"

namespace httpgrammar {

namespace {

const char* const kSsdpRequestAbnf = "= Request-Line *(( entity-header ) CRLF) CRLF [ message-body ] ";

struct CSsdpRequest
{
    const char* method;
    std::vector<const char*> headers;
};

const CSsdpRequest kSsdpRequests[] = {
    {"NOTIFY", {"Host", "Cache-Control", "Location", "NT", "NTS", "Server", "USN", "Content-Length", "Content-Type"}},
    {"M-SEARCH", {"Host", "MAN", "MX", "ST", "User-Agent", "Content-Length", "Content-Type"}},
};

const std::vector<const char*> kSsdpResponseHeaders = {"Cache-Control", "Date",           "Location",    "Server", "ST",
                                                       "USN",           "Content-Length", "Content-Type"};

CMessageShape SsdpShape(const char* name, CZuTextTypeStruct* line, const char* lineName)
{
    CMessageShape shape;
    shape.name = name;
    shape.startLineName = lineName;
    shape.startLine = line;
    shape.obsoleteContentType = false;
    shape.body = true;
    return shape;
}

} // namespace

} // namespace httpgrammar

void ZuBuildSsdpMessages(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    using namespace httpgrammar;
    CBuilder b(http, rules);
    auto* methods = b.RuleAs<CZuTextTypeToken>("Arbitrary-Method");
    for (const CSsdpRequest& request : kSsdpRequests) {
        methods->AddLiteral(nullptr, CZuCharString(request.method), FALSE);
        CMessageShape shape = SsdpShape(request.method, RequestLine(b, request.method), "Request-Line");
        shape.abnf = kSsdpRequestAbnf;
        shape.prefixes = {CString(request.method)};
        shape.headers = request.headers;
        BuildHttpMessage(b, shape);
    }

    CMessageShape shape = SsdpShape("200 OK", FixedStatusLine(b, 200, "OK"), "Status-Line");
    shape.separator = ' ';
    shape.prefixes = {CString("HTTP"), CString("200")};
    shape.headers = kSsdpResponseHeaders;
    BuildHttpMessage(b, shape);
}
