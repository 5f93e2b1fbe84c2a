// The prefix tests of the 76 HTTP message types in their registration order (16 methods, 58
// status codes, "extension-response" and the catch-all "extension-request"), bound into a text
// prefix discriminator as the HTTP PCO's finishing binds them. The types are plain prefixed text
// PDUs: only their prefix tests take part.
#pragma once

#include "text/text.h"

#include <memory>
#include <string>
#include <vector>

namespace httptest {

inline const std::vector<std::string>& HTTPMethods()
{
    static const std::vector<std::string> m = {"OPTIONS", "GET",     "HEAD",  "POST",     "PUT",       "DELETE",
                                               "TRACE",   "CONNECT", "PATCH", "PROPFIND", "PROPPATCH", "MKCOL",
                                               "COPY",    "MOVE",    "LOCK",  "UNLOCK"};
    return m;
}

inline const std::vector<std::string>& HTTPStatuses()
{
    static const std::vector<std::string> s = {"100 Continue",
                                               "101 Switching Protocols",
                                               "200 OK",
                                               "201 Created",
                                               "202 Accepted",
                                               "203 Non-Authoritative Information",
                                               "204 No Content",
                                               "205 Reset Content",
                                               "206 Partial Content",
                                               "207 Multi-Status",
                                               "300 Multiple Choices",
                                               "301 Moved Permanently",
                                               "302 Found",
                                               "303 See Other",
                                               "304 Not Modified",
                                               "305 Use Proxy",
                                               "306 (Unused)",
                                               "307 Temporary Redirect",
                                               "308 Permanent Redirect",
                                               "400 Bad Request",
                                               "401 Unauthorized",
                                               "402 Payment Required",
                                               "403 Forbidden",
                                               "404 Not Found",
                                               "405 Method Not Allowed",
                                               "406 Not Acceptable",
                                               "407 Proxy Authentication Required",
                                               "408 Request Timeout",
                                               "409 Conflict",
                                               "410 Gone",
                                               "411 Length Required",
                                               "412 Precondition Failed",
                                               "413 Request Entity Too Large",
                                               "414 Request-URI Too Long",
                                               "415 Unsupported Media Type",
                                               "416 Requested Range Not Satisfiable",
                                               "417 Expectation Failed",
                                               "421 Misdirected Request",
                                               "422 Unprocessable Entity",
                                               "423 Locked",
                                               "424 Failed Dependency",
                                               "425 Too Early",
                                               "426 Upgrade Required",
                                               "428 Precondition Required",
                                               "429 Too Many Requests",
                                               "431 Request Header Fields Too Large",
                                               "451 Unavailable For Legal Reasons",
                                               "500 Internal Server Error",
                                               "501 Not Implemented",
                                               "502 Bad Gateway",
                                               "503 Service Unavailable",
                                               "504 Gateway Timeout",
                                               "505 HTTP Version Not Supported",
                                               "506 Variant Also Negotiates",
                                               "507 Insufficient Storage",
                                               "508 Loop Detected",
                                               "510 Not Extended",
                                               "511 Network Authentication Required"};
    return s;
}

struct CHTTPPrefixTypes
{
    std::vector<std::string> names;
    std::vector<std::unique_ptr<CPrefixedTextPDU>> types;
    CZuTypeDiscrByTextPrefix discr;

    void Add(const std::string& name, const CZuTextPrefixDiscr& test)
    {
        auto t = std::make_unique<CPrefixedTextPDU>(0);
        t->SetTextPrefixDiscr(test); // a copy; the temporary goes
        discr.AddAlternative(t->AsDTD(), static_cast<int32_t>(types.size()), nullptr);
        names.push_back(name);
        types.push_back(std::move(t));
    }

    CHTTPPrefixTypes()
    {
        for (const std::string& m : HTTPMethods()) {
            CZuTextPrefixDiscr p(TRUE, 0);
            p.AddPrefix(m.c_str());
            Add(m, p);
        }
        for (const std::string& s : HTTPStatuses()) {
            CZuTextPrefixDiscr p(TRUE, ' ');
            p.AddPrefix("HTTP");
            p.AddPrefix(s.substr(0, 3).c_str());
            Add(s, p);
        }
        CZuTextPrefixDiscr ext(TRUE, ' ');
        ext.AddPrefix("HTTP");
        Add("extension-response", ext);
        Add("extension-request", CZuTextPrefixDiscr(TRUE, 0));
    }

    // The name of the type the discriminator picks, "none" for -1.
    std::string Pick(const std::string& text)
    {
        CZuBitString bits;
        for (unsigned char c : text)
            bits.AppendBits(c, 8, 0);
        const int32_t i = discr.Get(bits, nullptr);
        return i < 0 ? "none" : names[static_cast<size_t>(i)];
    }
};

} // namespace httptest
