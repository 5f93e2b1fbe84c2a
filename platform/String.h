// CString: the program's narrow string. Its content is bytes, one byte one character; case
// mapping is ASCII-only and number texts always use the C locale.
#pragma once

#include "platform/Types.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int length)
        : m_s(s ? std::string(s, static_cast<size_t>(length < 0 ? 0 : length)) : std::string())
    {
    }
    CString(char ch, int repeat = 1) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(std::string_view s) : m_s(s) {}
    CString(const std::string& s) : m_s(s) {}
    CString(std::string&& s) noexcept : m_s(std::move(s)) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* s);
    CString& operator=(char ch)
    {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator=(std::string_view s)
    {
        m_s = s;
        return *this;
    }
    CString& operator=(const std::string& s)
    {
        m_s = s;
        return *this;
    }

    // Access
    int GetLength() const { return static_cast<int>(m_s.size()); }
    size_t size() const { return m_s.size(); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    char operator[](int i) const { return GetAt(i); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }
    std::string_view view() const { return m_s; }

    // Concatenation
    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const char* s)
    {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_s += ch;
        return *this;
    }
    CString& operator+=(std::string_view s)
    {
        m_s += s;
        return *this;
    }
    CString& operator+=(const std::string& s)
    {
        m_s += s;
        return *this;
    }
    void Append(const char* s, int length) { m_s.append(s, static_cast<size_t>(length < 0 ? 0 : length)); }
    void AppendChar(char ch) { m_s += ch; }

    // Comparison: Compare is byte-wise (as unsigned bytes), CompareNoCase folds ASCII letters.
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;
    int Collate(const char* s) const { return Compare(s); }
    int CollateNoCase(const char* s) const { return CompareNoCase(s); }

    // Extraction. Out-of-range positions are clamped as the class library does.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;
    // Next token after position start (advanced past it); empty result and start -1 at the end.
    CString Tokenize(const char* delimiters, int& start) const;

    // Searching: positions or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    // Changing
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);
    void Truncate(int length);

    // Printf-style formatting in the C locale.
    void Format(const char* format, ...) ZU_PRINTF_FORMAT(2, 3);
    void AppendFormat(const char* format, ...) ZU_PRINTF_FORMAT(2, 3);
    void FormatV(const char* format, va_list args) ZU_PRINTF_FORMAT(2, 0);
    void AppendFormatV(const char* format, va_list args) ZU_PRINTF_FORMAT(2, 0);

    // Buffer access: GetBuffer gives at least minLength writable bytes (plus a terminator);
    // ReleaseBuffer(-1) takes the length up to the first NUL.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length) { m_s.reserve(static_cast<size_t>(length < 0 ? 0 : length)); }
    void FreeExtra() { m_s.shrink_to_fit(); }

    // Loads the text of a string resource; false (and the string unchanged) when there is none.
    bool LoadString(UINT id);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

private:
    std::string m_s;
};

// A formatted CString in one call.
CString ZuFormat(const char* format, ...) ZU_PRINTF_FORMAT(1, 2);
CString ZuFormatV(const char* format, va_list args) ZU_PRINTF_FORMAT(1, 0);

// ASCII-only character classes and case mapping, safe for any byte value.
inline bool ZuIsAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
inline bool ZuIsAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}
inline char ZuToAsciiLower(char c)
{
    return ZuIsAsciiUpper(c) ? static_cast<char>(c + 32) : c;
}
inline char ZuToAsciiUpper(char c)
{
    return ZuIsAsciiLower(c) ? static_cast<char>(c - 32) : c;
}
// Case-insensitive (ASCII) comparison of two NUL-terminated texts, as _stricmp.
int ZuStrICmp(const char* a, const char* b);
int ZuStrNICmp(const char* a, const char* b, size_t n);

template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
