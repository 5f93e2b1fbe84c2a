// BSTR: the automation layer's string. UTF-16 code units (char16_t), length-prefixed, NUL
// after the last unit; a null BSTR reads as the empty string everywhere.
//
// Narrow text is bytes (one byte one character). Narrow to wide is Latin-1 (byte value = code
// unit); wide to narrow keeps units up to 255 and writes '?' for every larger one.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <string>
#include <string_view>

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// Allocation. All return null only when memory runs out (or for a null source where noted).
BSTR SysAllocString(const OLECHAR* text);                 // null text gives null
BSTR SysAllocStringLen(const OLECHAR* text, UINT length); // null text: length zero units
void SysFreeString(BSTR bstr);                            // null is fine
// Replaces *bstr by a new copy of text; false when memory runs out (*bstr unchanged then).
bool SysReAllocString(BSTR* bstr, const OLECHAR* text);
bool SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
UINT SysStringLen(BSTR bstr);     // units; 0 for null
UINT SysStringByteLen(BSTR bstr); // bytes; 0 for null

// Narrow and wide text (Latin-1 both ways, '?' for units above 255).
std::u16string ZuNarrowToWide(std::string_view text);
CString ZuWideToNarrow(std::u16string_view text);
// A new BSTR holding the widened narrow text (null only when memory runs out).
BSTR ZuSysAllocString(std::string_view text);
inline BSTR ZuSysAllocString(const char* text)
{
    return ZuSysAllocString(std::string_view(text ? text : ""));
}
inline BSTR ZuSysAllocString(const CString& text)
{
    return ZuSysAllocString(text.view());
}
inline BSTR ZuSysAllocString(const std::string& text)
{
    return ZuSysAllocString(std::string_view(text));
}
inline BSTR ZuSysAllocString(std::u16string_view text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}
// The content of a BSTR (empty for null), wide and narrowed.
inline std::u16string_view ZuBstrView(BSTR bstr)
{
    return std::u16string_view(bstr ? bstr : u"", SysStringLen(bstr));
}
inline CString ZuBstrToNarrow(BSTR bstr)
{
    return ZuWideToNarrow(ZuBstrView(bstr));
}
