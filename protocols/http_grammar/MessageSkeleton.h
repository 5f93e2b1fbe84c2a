// The one sequence of steps by which every HTTP/1.1 request and response type is built: the
// start line, the header range with one optional member per listed header rule, the body, the
// header lines that the type does not list, the text-prefix selector and the registration at the
// rule table's PCO.
#pragma once

#include "protocols/http_grammar/GrammarBuilder.h"

#include <vector>

namespace httpgrammar {

// What differs from one message type to the next.
struct CMessageShape
{
    const char* name = nullptr;    // the type's id ("GET", "404 Not Found")
    const char* abnf = nullptr;    // the message's own ABNF text (null: none)
    int32_t separator = 0;         // of the selector: 0 for requests, blank for responses
    std::vector<CString> prefixes; // empty: no selector (matches any non-empty text)
    const char* startLineName = nullptr;
    CZuTextTypeStruct* startLine = nullptr;
    // A catch-all type adds its start line as a plain member; the others record its header face.
    bool startLineAsPlainMember = false;
    // In the legacy text style a catch-all type lists its header lines in "extension-headers".
    bool legacyExtensionHeaders = false;
    std::vector<const char*> headers; // rule names of the header list, in member order
    // In the legacy text style HTTP's own types list "Content-Type-obsolete" as "Content-Type";
    // the others list the table's "Content-Type" in both styles.
    bool obsoleteContentType = true;
    bool body = false;

    // A catch-all type: its start line a plain member, no header of its own (in the legacy style
    // its lines in "extension-headers"), a body.
    static CMessageShape CatchAll(const char* name, const char* startLineName, CZuTextTypeStruct* startLine)
    {
        CMessageShape shape;
        shape.name = name;
        shape.startLineName = startLineName;
        shape.startLine = startLine;
        shape.startLineAsPlainMember = true;
        shape.legacyExtensionHeaders = true;
        shape.body = true;
        return shape;
    }
};

// Registered-type flags of every HTTP message: may be sent, may be matched on reception.
inline constexpr DWORD kHttpMessageFlags = 0x30;

// The general headers that every request and response type lists first.
inline const std::vector<const char*> kGeneralHeaders = {
    "Cache-Control", "Connection",        "Proxy-Connection", "Date", "Keep-Alive", "Pragma",
    "Trailer",       "Transfer-Encoding", "Upgrade",          "Via",  "Warning"};
// The entity headers, in the order of every type that lists them.
inline const std::vector<const char*> kEntityHeaders = {
    "Allow",       "Content-Encoding", "Content-Language", "Content-Length", "Content-Location",
    "Content-MD5", "Content-Range",    "Content-Type",     "Expires",        "Last-Modified"};
// a + b, in this order.
inline std::vector<const char*> ZuJoinHeaders(std::vector<const char*> a, const std::vector<const char*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Registers a type of the grammar at the provider's rule target PCO with the message flags.
void RegisterAtRuleTarget(CBuilder& b, const CZuIdentified& ident, CZuDTD* type);

// Builds the message type of the shape and registers it at the table's PCO.
CIMFMessage* BuildHttpMessage(CBuilder& b, const CMessageShape& shape);

// A request line "Method SP Request-URI SP HTTP-Version CRLF" whose method member is a copy of
// "token" with the method as its one permitted value and its default.
CZuTextTypeStruct* RequestLine(CBuilder& b, const char* method);
// A status line "HTTP-Version SP Status-Code SP Reason-Phrase CRLF" whose code takes exactly
// three digits and only the given code, named and defaulted by the phrase.
CZuTextTypeStruct* FixedStatusLine(CBuilder& b, int32_t statusCode, const char* phrase);

// The "Message-Body" member (current text style) or "entity-body" over "Message-Body octets".
void AddBodyMember(CBuilder& b, CZuTextTypeStruct* message);

} // namespace httpgrammar
