// Helpers of the grammar tests over text values: decoding a text with a type, writing a value
// back, and reading members, alternatives and array items of decoded values.
#pragma once

#include "datatypes/model/ValueCasts.h"
#include "text/text.h"

#include <memory>
#include <string>

namespace textvaluetest {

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

// The member (or chosen alternative; ".*" is whichever is chosen) by name; null when absent.
inline const CZuDV* Sub(const CZuDV* val, const char* name)
{
    if (!val) return nullptr;
    if (const auto* u = ZuAsUnionDV(val)) {
        if (std::string(name) == ".*") return u->GetChosenVal();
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
    const auto* u = ZuAsUnionDV(val);
    if (!u || u->GetChosen() < 0) return "";
    return u->GetDTD()->AsMembered()->GetMbr(u->GetChosen()).ident.GetId().GetString();
}

} // namespace textvaluetest
