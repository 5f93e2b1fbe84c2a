// Helpers of the MIME grammar tests: one built provider for all tests, decoding a text with a
// rule directly and through the decoding frame, and reading members of decoded values.
#pragma once

#include "protocols/ntp_quic_mime/ntp_quic_mime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mimetest {

// A provider built once; tests must not free its tables.
inline CPr_MIME& Built()
{
    static CPr_MIME* p = [] {
        auto* m = new CPr_MIME;
        m->BuildDefinitions();
        return m;
    }();
    return *p;
}

// The full table of 92 rules as the builder had it, rebuilt from the two exported tables.
inline CZuTextType* MsgRule(const char* name)
{
    return Built().m_MessageRules->FindRule(name);
}

inline std::unique_ptr<CZuDV> NewVal(const CZuTextType* type, DWORD creationFlags = 0)
{
    return ZuNewTextDV(const_cast<CZuTextType*>(type)->AsDTD(), creationFlags);
}

struct CResult
{
    BOOL ok = FALSE;
    int32_t pos = 0;
    int32_t code = 0;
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
        r.code = trace.current.nCode;
        r.error = trace.current.strText.GetString();
        if (!r.code && !trace.items.empty()) {
            r.code = trace.items.back().nCode;
            r.error = trace.items.back().strText.GetString();
        }
    }
    return r;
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

// The member (or chosen alternative, ".*") of a structured value by name; null when absent.
const CZuDV* Sub(const CZuDV* val, const char* name);
// A path of names separated by '/'.
const CZuDV* At(const CZuDV* val, const std::string& path);
// Name of the chosen alternative of a union value ("" when not a union).
std::string Chosen(const CZuDV* val);

} // namespace mimetest

namespace mimetest {

// A table of all 92 rules: a copy of the message rules with the MIME rules built on top.
inline CZuTextRuleTable& FullTable()
{
    static CZuTextRuleTable* t = [] {
        auto* table = new CZuTextRuleTable(*Built().m_MessageRules);
        Built().AddHeaderRules(*table, 0, 0);
        return table;
    }();
    return *t;
}

inline CZuTextType* Rule(const char* name)
{
    return FullTable().FindRule(name);
}

} // namespace mimetest
