// The request types: "Request-URI", one type per method selected by the method name, and the
// catch-all "extension-request" with "extension-method", registered last. Each method also
// becomes a literal of "Arbitrary-Method".
#include "protocols/http_grammar/MessageSkeleton.h"

namespace httpgrammar {

namespace {

// The request header list: the general headers, the request headers, the entity headers.
const std::vector<const char*> kRequestOnlyHeaders = {"Accept",
                                                      "Accept-Charset",
                                                      "Accept-Encoding",
                                                      "Accept-Language",
                                                      "Authorization",
                                                      "Expect",
                                                      "From",
                                                      "Host",
                                                      "If-Match",
                                                      "If-Modified-Since",
                                                      "If-None-Match",
                                                      "If-Range",
                                                      "If-Unmodified-Since",
                                                      "Max-Forwards",
                                                      "Proxy-Authorization",
                                                      "Range",
                                                      "Referer",
                                                      "Origin",
                                                      "Cookie",
                                                      "TE",
                                                      "User-Agent"};

const char* const kMethods[] = {"OPTIONS", "GET",      "HEAD",      "POST",  "PUT",  "DELETE", "TRACE", "CONNECT",
                                "PATCH",   "PROPFIND", "PROPPATCH", "MKCOL", "COPY", "MOVE",   "LOCK",  "UNLOCK"};

const char* const kRequestAbnf =
    "= Request-Line *(( general-header | request-header | entity-header ) CRLF) CRLF [ message-body ] ";

// "SP Request-URI SP HTTP-Version CRLF" after the method member.
void CompleteRequestLine(CBuilder& b, CZuTextTypeStruct* line)
{
    b.Between(line, "SP");
    b.Member(line, "Request-URI");
    b.Between(line, "SP");
    b.Member(line, "HTTP-Version");
    b.Trail(line, "CRLF");
}

} // namespace

CZuTextTypeStruct* RequestLine(CBuilder& b, const char* method)
{
    auto* line = b.Struct();
    line->SetAbnfText("= Method SP Request-URI SP HTTP-Version CRLF");
    // "Method": a copy of "token" whose one permitted value, and default, is the method.
    const auto& token = b.Entry("token");
    const int32_t was = b.Table().m_nElemOption;
    b.Table().m_nElemOption = 1;
    auto* name = b.Copy<CZuTextTypeTokenWithGrammar>(token.pType);
    line->AddMember(CZuIdentified(CString("Method"), CString(), token.ident.GetDescription(), b.Table().m_docRef), name,
                    FALSE, nullptr);
    name->SetDefaultText(CZuCharString(method));
    // Of the copy's own type, so that the method compares under the table's case rule.
    const CZuDVCharStr permitted{CZuCharString(method), name};
    name->GetGrammarDC().AddValCopy(&permitted);
    b.Table().m_nElemOption = was;
    name->ResetElemPositions();
    CompleteRequestLine(b, line);
    return line;
}

void AddRequestUriRule(CBuilder& b)
{
    auto* uri = b.Add("Request-URI", b.TokWG(), " = '*' | absoluteURI | abs_path | authority");
    auto* choice = b.Grammar(uri, b.Union());
    b.AltOf(choice, "asterisk", b.Literals({"*"}));
    b.Alt(choice, "absoluteURI");
    auto* path = b.Struct();
    b.AltOf(choice, "abs-path", path);
    b.Member(path, "abs-path");
    b.OptionalQuery(path);
    b.Alt(choice, "authority");
}

void AddRequestMessages(CBuilder& b)
{
    auto* methods = b.RuleAs<CZuTextTypeToken>("Arbitrary-Method");
    for (const char* method : kMethods) {
        methods->AddLiteral(nullptr, CZuCharString(method), FALSE);

        CZuTextTypeStruct* line = RequestLine(b, method);

        const bool trace = std::string(method) == "TRACE";
        CMessageShape shape;
        shape.name = method;
        shape.abnf = kRequestAbnf;
        shape.separator = 0;
        shape.prefixes = {CString(method)};
        shape.startLineName = "Request-Line";
        shape.startLine = line;
        shape.headers = ZuJoinHeaders(kGeneralHeaders, kRequestOnlyHeaders);
        if (!trace) shape.headers = ZuJoinHeaders(shape.headers, kEntityHeaders);
        shape.body = !trace;
        BuildHttpMessage(b, shape);
    }
}

void AddExtensionRequest(CBuilder& b)
{
    b.PrefixRestrictedToken("extension-method",
                            {"OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT"});
    auto* line = b.Struct();
    b.MemberAs(line, "HTTP-Method", "extension-method");
    CompleteRequestLine(b, line);

    // No selector: it takes what no other type takes.
    BuildHttpMessage(b, CMessageShape::CatchAll("extension-request", "Request-Line", line));
}

} // namespace httpgrammar
