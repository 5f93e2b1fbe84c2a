// Helpers of the HTTP grammar tests: the provider set with the HTTP builder, built once, and rule
// tables filled by the basic-rule builder in either text style; decoding a text with a rule,
// writing a value back, and reading members of decoded values.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/TextStyle.h"
#include "tests/text/TextValueTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace grammartest {

// The provider set with the HTTP family, built once (current text style).
inline CPr_HTTP& Http()
{
    static CPr_HTTP* http = [] {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider;
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        return ZuGetHTTPProvider();
    }();
    return *http;
}

// A rule table as the HTTP provider makes it, filled by the basic-rule builder under the style.
inline std::unique_ptr<CZuTextRuleTable> BuildTable(int32_t style)
{
    CPr_HTTP& http = Http();
    const BOOL was = ZuIsLowercaseTextStyle();
    ZuSetTextStyle(style);
    auto table = std::make_unique<CZuTextRuleTable>(8, 0);
    table->m_docRef = CZuDocReference("RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1", nullptr);
    ZuAddHttpBasicRules(http, *table);
    ZuSetTextStyle(was ? 1 : 0);
    return table;
}

// A rule table filled as the HTTP provider fills its own under the style: the basic rules, the
// MIME mailbox and header rules (and the MIME body in the current style), then the header rules.
inline std::unique_ptr<CZuTextRuleTable> BuildHeaderTable(int32_t style)
{
    CPr_HTTP& http = Http();
    const BOOL was = ZuIsLowercaseTextStyle();
    ZuSetTextStyle(style);
    auto table = std::make_unique<CZuTextRuleTable>(8, 0);
    table->m_docRef = CZuDocReference("RFC 2616 - Hypertext Transfer Protocol -- HTTP/1.1", nullptr);
    ZuFillHttpRuleTableToHeaders(http, *table);
    ZuSetTextStyle(was ? 1 : 0);
    return table;
}

// The table of the current style, built once; its types live as long as the provider.
inline CZuTextRuleTable& Table()
{
    static std::unique_ptr<CZuTextRuleTable> t = BuildTable(1);
    return *t;
}

// The table with the header rules, current style, built once.
inline CZuTextRuleTable& HeaderTable()
{
    static std::unique_ptr<CZuTextRuleTable> t = BuildHeaderTable(1);
    return *t;
}
inline CZuTextType* HeaderRule(const char* name)
{
    return HeaderTable().FindRule(name);
}
// Decodes with a rule of the header table.
inline textvaluetest::CResult ParseHeader(const char* rule, const std::string& text, DWORD flags = 0)
{
    return textvaluetest::Parse(HeaderRule(rule), text, flags);
}

inline CZuTextType* Rule(const char* name)
{
    return Table().FindRule(name);
}

// The grammar part of a token with grammar (its first grammar element).
inline CZuTextType* GrammarOf(const char* name)
{
    auto* tok = dynamic_cast<CZuTextTypeTokenWithGrammar*>(Rule(name));
    if (!tok || tok->GetGrammar().GetElemCount() == 0) return nullptr;
    return tok->GetGrammar().GetElem(0).pRule;
}

// Decoding, writing back and reading values, as the text tests share them.
using namespace textvaluetest;

inline CResult Parse(const char* rule, const std::string& text, DWORD flags = 0)
{
    return textvaluetest::Parse(Rule(rule), text, flags);
}

// The text that a new value (made with its defaults) of the rule writes.
inline std::string WriteNew(const char* rule)
{
    auto v = NewVal(Rule(rule), ZU_DV_SAMPLE);
    return Write(v.get());
}

inline std::string WriteNewHeader(const char* rule)
{
    auto v = NewVal(HeaderRule(rule), ZU_DV_SAMPLE);
    return Write(v.get());
}

// The characters of a string value ("<none>" when it is not one).
inline std::string Chars(const CZuDV* val)
{
    const auto* c = val ? ZuAsCharStrDV(val) : nullptr;
    return c ? Text(c->GetChars()) : "<none>";
}
inline int64_t Number(const CZuDV* val)
{
    const auto* n = val ? ZuAsIntegerDV(val) : nullptr;
    return n ? n->GetVal() : -999;
}

// The folder of the tests' scripts.
inline std::string DataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data";
}

// The octets of a hex text; "-" (an empty field of the scripts) is no octet.
inline std::string FromHex(const std::string& hex)
{
    if (hex == "-") return "";
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace grammartest
