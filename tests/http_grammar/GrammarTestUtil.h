// Helpers of the HTTP grammar tests: the provider set with the HTTP builder, built once, and rule
// tables filled by the basic-rule builder in either text style; decoding a text with a rule,
// writing a value back, and reading members of decoded values.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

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

// The table of the current style, built once; its types live as long as the provider.
inline CZuTextRuleTable& Table()
{
    static std::unique_ptr<CZuTextRuleTable> t = BuildTable(1);
    return *t;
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

inline std::unique_ptr<CZuDV> NewVal(const CZuTextType* type, DWORD creationFlags = 0)
{
    return ZuNewTextDV(const_cast<CZuTextType*>(type)->AsDTD(), creationFlags);
}

struct CResult
{
    BOOL ok = FALSE;
    int32_t pos = 0;     // where decoding stopped (on success: after the value)
    int32_t code = 0;    // the error code on failure
    int32_t errPos = -1; // the character position of the error
    std::string error;
    std::unique_ptr<CZuDV> val;
};

// Decodes the text with the type from position 0 without the frame.
inline CResult Parse(const CZuTextType* type, const std::string& text, DWORD flags = 0)
{
    CResult r;
    r.val = NewVal(type);
    CZuCharString chars(CString(text.data(), static_cast<int>(text.size())));
    CZuTextType::ErrorTrace trace;
    r.ok = DecodeTextAt(type, r.val.get(), chars, r.pos, trace, -1, flags);
    if (!r.ok) {
        const CZuTextType::ErrorDescrItem* item = trace.current.nCode ? &trace.current : nullptr;
        if (!item && !trace.items.empty()) item = &trace.items.back();
        if (item) {
            r.code = item->nCode;
            r.errPos = static_cast<int32_t>(item->nPos);
            r.error = item->strText.GetString();
        }
    }
    return r;
}
inline CResult Parse(const char* rule, const std::string& text, DWORD flags = 0)
{
    return Parse(Rule(rule), text, flags);
}

inline std::string Text(const CZuCharString& chars)
{
    const CString s = chars.GetStr();
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// The value's text as its type writes it.
inline std::string Write(const CZuDV* val, DWORD flags = 0)
{
    if (!val) return "<none>";
    const CZuTextType* t = ZuAsTextType(const_cast<CZuDTD*>(val->GetDTD()));
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    if (!t || !t->EncodeText(val, out, trace, flags)) return "<error>";
    return Text(out);
}

// The text that a new value (made with its defaults) of the rule writes.
inline std::string WriteNew(const char* rule)
{
    auto v = NewVal(Rule(rule), ZU_DV_SAMPLE);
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

// The member (or chosen alternative) by name; null when absent.
inline const CZuDV* Sub(const CZuDV* val, const char* name)
{
    if (!val) return nullptr;
    if (const auto* u = ZuAsUnionDV(val)) {
        const CZuDTDMembered* d = u->GetDTD()->AsMembered();
        if (u->GetChosen() < 0 || d->GetMbr(u->GetChosen()).ident.GetId() != CString(name)) return nullptr;
        return u->GetChosenVal();
    }
    const auto* s = ZuAsStructuredDV(val);
    if (!s) return nullptr;
    const int32_t idx = s->GetDTD()->AsMembered()->GetMbrIdxByName(name);
    return idx >= 0 ? s->GetSubVal(idx) : nullptr;
}
// A path of names separated by '/'; a number picks an array item.
inline const CZuDV* At(const CZuDV* val, const std::string& path)
{
    size_t from = 0;
    while (val && from < path.size()) {
        const size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
            const auto* a = ZuAsArrayDV(val);
            const int idx = std::stoi(name);
            val = a && idx < a->GetSize() ? a->GetElement(idx) : nullptr;
        } else {
            val = Sub(val, name.c_str());
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return val;
}
// The name of the chosen alternative ("" when not a union).
inline std::string Chosen(const CZuDV* val)
{
    const auto* u = val ? ZuAsUnionDV(val) : nullptr;
    if (!u || u->GetChosen() < 0) return "";
    return u->GetDTD()->AsMembered()->GetMbr(u->GetChosen()).ident.GetId().GetString();
}

} // namespace grammartest
