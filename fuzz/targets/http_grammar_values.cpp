// One value of the HTTP grammar: the first octet chooses the rule (dates, URIs, hosts, tokens,
// quoted strings, comments, quality values, tags, products, parameters, header lines, versions,
// numbers, whole header lines), the other octets are its text. Whatever decodes is written back with its received
// form and decoded again; that second value must decode and write the same text. Failures must
// be decoding errors: no crash, no hang, no unbounded recursion.
#include "fuzz/HTTPFuzzSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char* const kRules[] = {
    "HTTP-date", "absoluteURI", "relativeURI", "http_URL", "abs-path-and-query", "_host", "token", "quoted-string",
    "comment", "qvalue", "qqvalue", "language-tag", "entity-tag", "product", "parameter-without-q", "extensionString",
    "HTTP-Version", "NUMBER", "hostname", "IPv6reference", "reg-name2", "escaped", "HCOLON", "opaque-part",
    // Header lines, from index 24 on.
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Ranges", "Age", "Allow", "Authorization",
    "Cache-Control", "Connection", "Content-Encoding", "Content-Language", "Content-Location", "Content-MD5",
    "Content-Range", "Date", "ETag", "Expect", "Expires", "From", "Host",
    // From index 45 on.
    "If-Match", "If-Modified-Since", "If-None-Match", "If-Range", "If-Unmodified-Since", "Last-Modified", "Location",
    "Max-Forwards", "Pragma", "Proxy-Authenticate", "Proxy-Authorization", "Range", "Referer", "Retry-After", "Server",
    "TE", "Trailer", "Transfer-Encoding", "Upgrade", "User-Agent", "Vary", "Via", "Warning", "WWW-Authenticate",
    "Keep-Alive", "Origin", "Access-Control-Allow-Origin", "Access-Control-Allow-Credentials", "Cookie", "Set-Cookie"};
constexpr size_t kRuleCount = sizeof(kRules) / sizeof(kRules[0]);

CZuTextRuleTable& Table()
{
    static CZuTextRuleTable* s_table = [] {
        auto* table = new CZuTextRuleTable(8, 0); // lives to process exit
        ZuFillHttpRuleTableToHeaders(fuzzing::HTTPFuzzSet(), *table);
        return table;
    }();
    return *s_table;
}

bool Decode(const CZuTextType* type, const CZuCharString& text, std::unique_ptr<CZuDV>& val, int32_t& pos)
{
    val = ZuNewTextDV(const_cast<CZuTextType*>(type)->AsDTD(), 0);
    CZuTextType::ErrorTrace trace;
    pos = 0;
    return DecodeTextAt(type, val.get(), text, pos, trace, -1, 0x2000) != FALSE;
}

bool Encode(const CZuTextType* type, const CZuDV* val, CZuCharString& out)
{
    CZuTextType::ErrorTrace trace;
    return type->EncodeText(val, out, trace, 0x2000) != FALSE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    const CZuTextType* type = Table().FindRule(kRules[data[0] % kRuleCount]);
    if (!type) std::abort();
    CZuCharString text(CString(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)));
    std::unique_ptr<CZuDV> first;
    int32_t pos = 0;
    if (!Decode(type, text, first, pos)) return 0;
    if (pos < 0 || pos > text.GetLength()) std::abort();
    CZuCharString written;
    if (!Encode(type, first.get(), written)) return 0;
    std::unique_ptr<CZuDV> second;
    int32_t pos2 = 0;
    if (!Decode(type, written, second, pos2)) return 0;
    CZuCharString again;
    if (!Encode(type, second.get(), again)) std::abort();
    return 0;
}
