#include "foundation/text/CharString.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace {
int32_t ByteCode(char c)
{
    return static_cast<unsigned char>(c);
}

// The code at an index, whatever the form (no range check).
int32_t CodeAt(const CString& narrow, const CArrayCompact<int32_t>& codes, int32_t index)
{
    return codes.GetSize() > 0 ? codes[index] : ByteCode(narrow.str()[static_cast<size_t>(index)]);
}
} // namespace

CZuCharString& CZuCharString::operator=(const CString& text)
{
    if (IsWide()) {
        const std::string& bytes = text.str();
        const std::string copy(bytes); // text may be this string's own narrow text
        m_codes.SetSize(static_cast<int32_t>(copy.size()));
        for (size_t i = 0; i < copy.size(); ++i)
            m_codes[static_cast<int32_t>(i)] = ByteCode(copy[i]);
    } else {
        m_str = text;
    }
    return *this;
}

CZuCharString& CZuCharString::operator=(const char* text)
{
    return *this = CString(text);
}

int32_t CZuCharString::GetAt(int32_t index) const
{
    const int32_t length = GetLength();
    if (index < 0 || index > length) AfxThrowInvalidArgException();
    if (index == length) return 0;
    return CodeAt(m_str, m_codes, index);
}

void CZuCharString::Widen()
{
    if (IsWide() || m_str.IsEmpty()) return;
    const std::string& bytes = m_str.str();
    m_codes.SetSize(static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        m_codes[static_cast<int32_t>(i)] = ByteCode(bytes[i]);
    m_str.Empty();
}

void CZuCharString::AppendChar(int32_t code)
{
    if (code < 0) AfxThrowInvalidArgException();
    if (code <= 255 && !IsWide()) {
        m_str += static_cast<char>(code);
        return;
    }
    Widen();
    const int32_t n = m_codes.GetSize();
    m_codes.SetSize(n + 1);
    m_codes[n] = code;
}

CZuCharString& CZuCharString::operator+=(const CZuCharString& other)
{
    if (&other == this) {
        const CZuCharString copy(other);
        return *this += copy;
    }
    if (!other.IsWide() && !IsWide()) {
        m_str += other.m_str;
        return *this;
    }
    Widen();
    const int32_t n = GetLength(), add = other.GetLength();
    if (add == 0) return *this;
    if (!IsWide()) {
        // Both were narrow-empty here only if other is wide: take its codes.
        m_codes.SetSize(add);
        for (int32_t i = 0; i < add; ++i)
            m_codes[i] = CodeAt(other.m_str, other.m_codes, i);
        m_str.Empty();
        return *this;
    }
    m_codes.SetSize(n + add);
    for (int32_t i = 0; i < add; ++i)
        m_codes[n + i] = CodeAt(other.m_str, other.m_codes, i);
    return *this;
}

CZuCharString CZuCharString::operator+(const CZuCharString& other) const
{
    CZuCharString result(*this);
    result += other;
    return result;
}

void CZuCharString::CheckRange(int32_t length, int32_t start, int32_t& count) const
{
    if (start < 0 || start > length) AfxThrowInvalidArgException();
    if (count == -1) count = length - start;
    if (count < 0 || count > length - start) AfxThrowInvalidArgException();
}

void CZuCharString::AssignMid(const CZuCharString& source, int32_t start, int32_t count)
{
    if (&source == this) {
        const CZuCharString copy(source);
        AssignMid(copy, start, count);
        return;
    }
    CheckRange(source.GetLength(), start, count);
    if (!source.IsWide()) {
        // A narrow source keeps this string's form; the narrow form takes the bytes in one copy.
        if (!IsWide()) {
            m_str.str().assign(source.m_str.str(), static_cast<size_t>(start), static_cast<size_t>(count));
            return;
        }
        *this = CString(source.m_str.Mid(start, count));
        return;
    }
    m_str.Empty();
    m_codes.SetSize(count);
    for (int32_t i = 0; i < count; ++i)
        m_codes[i] = source.m_codes[start + i];
}

int32_t CZuCharString::Find(int32_t code) const
{
    const int32_t length = GetLength();
    for (int32_t i = 0; i < length; ++i)
        if (CodeAt(m_str, m_codes, i) == code) return i;
    return -1;
}

bool CZuCharString::CompareMid(const CZuCharString& other, bool caseSensitive, int32_t start, int32_t count) const
{
    CheckRange(GetLength(), start, count);
    if (count != other.GetLength()) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t a = CodeAt(m_str, m_codes, start + i), b = CodeAt(other.m_str, other.m_codes, i);
        if (!caseSensitive) {
            a = ZuLowerCharCode(a);
            b = ZuLowerCharCode(b);
        }
        if (a != b) return false;
    }
    return true;
}

bool CZuCharString::Compare(const CZuCharString& other, bool caseSensitive) const
{
    if (GetLength() != other.GetLength()) return false;
    if (!IsWide() && !other.IsWide() && caseSensitive) return m_str.str() == other.m_str.str();
    return CompareMid(other, caseSensitive, 0, -1);
}

void CZuCharString::InsertAt(int32_t index, int32_t count)
{
    if (count < 0) AfxThrowInvalidArgException();
    if (count == 0) return;
    if (!IsWide()) {
        const int32_t at = std::clamp(index, 0, m_str.GetLength());
        m_str.str().insert(static_cast<size_t>(at), static_cast<size_t>(count), '\0');
        return;
    }
    const int32_t n = m_codes.GetSize();
    if (index < 0 || index > n) AfxThrowInvalidArgException();
    m_codes.SetSize(n + count);
    for (int32_t i = n - 1; i >= index; --i)
        m_codes[i + count] = m_codes[i];
    for (int32_t i = index; i < index + count; ++i)
        m_codes[i] = 0;
}

void CZuCharString::RemoveAt(int32_t index, int32_t count)
{
    if (!IsWide()) {
        if (index < 0 || count < 0) AfxThrowInvalidArgException();
        const int32_t length = m_str.GetLength();
        if (index >= length) return;
        m_str.str().erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, length - index)));
        return;
    }
    const int32_t n = m_codes.GetSize();
    if (index < 0 || count < 0 || index > n || count > n - index) AfxThrowInvalidArgException();
    for (int32_t i = index; i + count < n; ++i)
        m_codes[i] = m_codes[i + count];
    m_codes.SetSize(n - count); // a count of 0 makes the string narrow (and empty) again
}

void CZuCharString::SetSize(int32_t length, int32_t growStep)
{
    if (length < 0) AfxThrowInvalidArgException();
    if (IsWide()) {
        m_codes.SetSize(length); // new codes are 0
        return;
    }
    std::string& s = m_str.str();
    if (length == 0) {
        s.clear();
        if (growStep > 0) s.reserve(static_cast<size_t>(growStep));
        return;
    }
    s.reserve(static_cast<size_t>(std::max(length, growStep)));
    s.resize(static_cast<size_t>(length), '\0');
}

void CZuCharString::Empty()
{
    m_codes.SetSize(0);
    m_str.Empty();
}

void CZuCharString::Sort()
{
    if (IsWide()) {
        std::sort(m_codes.begin(), m_codes.end());
        return;
    }
    std::string& s = m_str.str();
    std::sort(s.begin(), s.end(), [](char a, char b) { return ByteCode(a) < ByteCode(b); });
}
