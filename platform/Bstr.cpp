#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Layout: a 32-bit byte count, the code units, a NUL unit. The BSTR points at the first unit.
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR bstr)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}
} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR) / 2)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(kPrefix + (size_t(length) + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, kPrefix);
    BSTR bstr = reinterpret_cast<BSTR>(block + kPrefix);
    if (text && length)
        std::memcpy(bstr, text, size_t(length) * sizeof(OLECHAR));
    else if (length)
        std::memset(bstr, 0, size_t(length) * sizeof(OLECHAR));
    bstr[length] = 0;
    return bstr;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR bstr)
{
    if (bstr) std::free(Header(bstr));
}

bool SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length)
{
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh) return false;
    SysFreeString(*bstr);
    *bstr = fresh;
    return true;
}

bool SysReAllocString(BSTR* bstr, const OLECHAR* text)
{
    const UINT length = text ? static_cast<UINT>(std::char_traits<char16_t>::length(text)) : 0;
    return SysReAllocStringLen(bstr, text, length);
}

UINT SysStringByteLen(BSTR bstr)
{
    return bstr ? *Header(bstr) : 0;
}

UINT SysStringLen(BSTR bstr)
{
    return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

std::u16string ZuNarrowToWide(std::string_view text)
{
    std::u16string wide(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return wide;
}

CString ZuWideToNarrow(std::u16string_view text)
{
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = text[i] < 256 ? static_cast<char>(text[i]) : '?';
    return CString(std::move(narrow));
}

BSTR ZuSysAllocString(std::string_view text)
{
    BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (!bstr) return nullptr;
    for (size_t i = 0; i < text.size(); ++i)
        bstr[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return bstr;
}
