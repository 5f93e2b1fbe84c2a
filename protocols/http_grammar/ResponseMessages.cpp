// The response types: one per status code of the built-in table, each selected by "HTTP" and the
// three digits after the first blank, then "extension-response" for every other code. Each code
// also names itself in "Arbitrary-Status-Code".
#include "protocols/http_grammar/MessageSkeleton.h"

#include <cstdio>

namespace httpgrammar {

namespace {

// The response header list: the general headers, the response headers, the entity headers.
const std::vector<const char*> kResponseOnlyHeaders = {"Accept-Ranges",
                                                       "Age",
                                                       "ETag",
                                                       "Location",
                                                       "Proxy-Authenticate",
                                                       "Retry-After",
                                                       "Server",
                                                       "Vary",
                                                       "Set-Cookie",
                                                       "WWW-Authenticate",
                                                       "Access-Control-Allow-Origin",
                                                       "Access-Control-Allow-Credentials"};

struct CStatusRow
{
    int32_t code;
    const char* phrase;
    bool entityHeaders;
    bool body;
};

// In registration order, which is also the order of the named values of "Arbitrary-Status-Code".
const CStatusRow kStatusRows[] = {
    {100, "Continue", true, false},
    {101, "Switching Protocols", true, false},
    {200, "OK", true, true},
    {201, "Created", true, true},
    {202, "Accepted", true, true},
    {203, "Non-Authoritative Information", false, true},
    {204, "No Content", true, false},
    {205, "Reset Content", false, false},
    {206, "Partial Content", false, true},
    {207, "Multi-Status", false, true},
    {300, "Multiple Choices", true, true},
    {301, "Moved Permanently", true, true},
    {302, "Found", true, true},
    {303, "See Other", true, true},
    {304, "Not Modified", true, false},
    {305, "Use Proxy", true, true},
    {306, "(Unused)", true, true},
    {307, "Temporary Redirect", true, true},
    {308, "Permanent Redirect", true, true},
    {400, "Bad Request", true, true},
    {401, "Unauthorized", true, true},
    {402, "Payment Required", true, true},
    {403, "Forbidden", true, true},
    {404, "Not Found", true, true},
    {405, "Method Not Allowed", true, true},
    {406, "Not Acceptable", true, true},
    {407, "Proxy Authentication Required", true, true},
    {408, "Request Timeout", true, true},
    {409, "Conflict", true, true},
    {410, "Gone", true, true},
    {411, "Length Required", true, true},
    {412, "Precondition Failed", true, true},
    {413, "Request Entity Too Large", true, true},
    {414, "Request-URI Too Long", true, true},
    {415, "Unsupported Media Type", true, true},
    {416, "Requested Range Not Satisfiable", true, true},
    {417, "Expectation Failed", true, true},
    {421, "Misdirected Request", true, true},
    {422, "Unprocessable Entity", true, true},
    {423, "Locked", true, true},
    {424, "Failed Dependency", true, true},
    {425, "Too Early", true, true},
    {426, "Upgrade Required", true, true},
    {428, "Precondition Required", true, true},
    {429, "Too Many Requests", true, true},
    {431, "Request Header Fields Too Large", true, true},
    {451, "Unavailable For Legal Reasons", true, true},
    {500, "Internal Server Error", true, true},
    {501, "Not Implemented", true, true},
    {502, "Bad Gateway", true, true},
    {503, "Service Unavailable", true, true},
    {504, "Gateway Timeout", true, true},
    {505, "HTTP Version Not Supported", true, true},
    {506, "Variant Also Negotiates", true, true},
    {507, "Insufficient Storage", true, true},
    {508, "Loop Detected", true, true},
    {510, "Not Extended", true, true},
    {511, "Network Authentication Required", true, true},
};

// The codes an "extension-code" must not begin with: the table's codes but 207 and 306.
const char* const kExtensionCodeProhibited[] = {
    "100", "101", "200", "201", "202", "203", "204", "205", "206", "300", "301", "302", "303", "304",
    "305", "307", "308", "400", "401", "402", "403", "404", "405", "406", "407", "408", "409", "410",
    "411", "412", "413", "414", "415", "416", "417", "421", "422", "423", "424", "425", "426", "428",
    "429", "431", "451", "500", "501", "502", "503", "504", "505", "506", "507", "508", "510", "511"};

const char* const kReasonPhraseAbnf = "=  *<TEXT, excluding CR, LF>";

CString ThreeDigits(int32_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", code);
    return CString(text);
}

CZuIdentified Named(CBuilder& b, const char* name)
{
    return CZuIdentified(CString(name), CString(), CString(), b.Table().m_docRef);
}

// "Reason-Phrase": any text but the control characters other than HTAB, up to the line end.
CZuTextTypeTokenWithGrammar* ReasonPhrase(CBuilder& b, const char* defaultText)
{
    auto* phrase = b.TokWG();
    phrase->SetAbnfText(kReasonPhraseAbnf);
    auto* text = b.Str(-1, -1);
    b.Grammar(phrase, text);
    b.CopyAlphabet(text, "CTL_NO_LWS");
    text->AddChar(13);
    text->AddChar(10);
    text->InvertAlphabet();
    if (defaultText) phrase->SetDefaultText(CZuCharString(defaultText));
    return phrase;
}

// "HTTP-Version SP Status-Code SP Reason-Phrase CRLF"; the caller gives the code's member.
template <class F> CZuTextTypeStruct* StatusLine(CBuilder& b, const char* abnf, F&& addCode, const char* phrase)
{
    auto* line = b.Struct();
    if (abnf) line->SetAbnfText(abnf);
    b.Member(line, "HTTP-Version");
    b.Between(line, "SP");
    addCode(line);
    b.Between(line, "SP");
    b.MemberOf(line, "Reason-Phrase", ReasonPhrase(b, phrase));
    b.Trail(line, "CRLF");
    return line;
}

} // namespace

CZuTextTypeStruct* FixedStatusLine(CBuilder& b, int32_t statusCode, const char* phrase)
{
    return StatusLine(
        b, "= HTTP-Version SP Status-Code SP Reason-Phrase CRLF",
        [&](CZuTextTypeStruct* s) {
            // Exactly three digits, confined to the one code of the type.
            auto* code = b.New<CZuTextTypeInteger>(TRUE, 3u, 3, 10, TRUE, FALSE, 64, FALSE);
            code->AddNamedVal(statusCode, Named(b, phrase));
            code->SetDefaultVal(statusCode);
            b.MemberOf(s, "Status-Code", code);
        },
        phrase);
}

void AddResponseMessages(CBuilder& b)
{
    auto* arbitrary = b.RuleAs<CZuTextTypeInteger>("Arbitrary-Status-Code");
    for (const CStatusRow& row : kStatusRows) {
        const CString digits = ThreeDigits(row.code);
        const CString name = digits + " " + row.phrase;
        arbitrary->AddNamedVal(row.code, Named(b, row.phrase));

        CZuTextTypeStruct* line = FixedStatusLine(b, row.code, row.phrase);

        CMessageShape shape;
        shape.name = name.GetString();
        shape.separator = ' ';
        shape.prefixes = {CString("HTTP"), digits};
        shape.startLineName = "Status-Line";
        shape.startLine = line;
        shape.headers = ZuJoinHeaders(kGeneralHeaders, kResponseOnlyHeaders);
        if (row.entityHeaders) shape.headers = ZuJoinHeaders(shape.headers, kEntityHeaders);
        shape.body = row.body;
        BuildHttpMessage(b, shape);
    }
}

void AddExtensionResponse(CBuilder& b)
{
    {
        auto* code = b.Add("extension-code", b.TokWG(), "= 3*digit");
        b.Grammar(code, b.Arr("DIGIT", 3, 3));
        for (const char* p : kExtensionCodeProhibited)
            code->GetGrammarDC().GetGrammar().AddProhibitedAffix(CZuCharString(p), 1, ZuIsCaseSensitive(code));
    }
    b.Add("extension-headers", b.Arr("extensionString"));

    CZuTextTypeStruct* line = StatusLine(
        b, nullptr, [&](CZuTextTypeStruct* s) { b.MemberAs(s, "Status-Code", "extension-code"); }, nullptr);
    CMessageShape shape = CMessageShape::CatchAll("extension-response", "Status-Line", line);
    shape.separator = ' ';
    shape.prefixes = {CString("HTTP")};
    BuildHttpMessage(b, shape);
}

} // namespace httpgrammar
