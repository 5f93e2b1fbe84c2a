// CZuCharString: the contents of character strings. Most texts are 8-bit, so the string keeps
// a narrow text as long as every character fits in 8 bits and switches, for good, to an array
// of 32-bit character codes once a wider character arrives (or Widen is called). Every
// operation works on either form and treats a narrow character as the code 0 to 255 of its
// byte. The code form lasts until its count drops to 0 (Empty, SetSize(0), removals).
#pragma once

#include "foundation/containers/ArrayCompact.h"
#include "platform/String.h"

// A code up to 255 that is an upper-case letter A-Z as the lower-case letter; any other code itself.
inline int32_t ZuLowerCharCode(int32_t code)
{
    return code >= 'A' && code <= 'Z' ? code + 32 : code;
}

class CZuCharString
{
public:
    CZuCharString() = default;
    CZuCharString(const CString& text) { *this = text; }
    CZuCharString(const char* text) { *this = text; }

    // In the code form the codes become the text's bytes (0 to 255); else the narrow text.
    CZuCharString& operator=(const CString& text);
    CZuCharString& operator=(const char* text);

    // True while the code form is in use.
    bool IsWide() const { return m_codes.GetSize() > 0; }
    int32_t GetLength() const { return IsWide() ? m_codes.GetSize() : m_str.GetLength(); }
    // The code at the index; the index equal to the length gives 0; others raise an invalid argument.
    int32_t GetAt(int32_t index) const;
    // A copy of the narrow text; empty in the code form.
    CString GetStr() const { return IsWide() ? CString() : m_str; }
    // Switches to the code form.
    void Widen();

    // Codes are 0 or more (a negative code is an invalid argument).
    void AppendChar(int32_t code);
    CZuCharString& operator+=(int32_t code)
    {
        AppendChar(code);
        return *this;
    }
    CZuCharString& operator+=(const CZuCharString& other);
    CZuCharString operator+(const CZuCharString& other) const;

    // count characters of source from start (-1: to its end); start and start + count must lie
    // within the source.
    void AssignMid(const CZuCharString& source, int32_t start, int32_t count = -1);

    int32_t Find(int32_t code) const;
    // Whether the strings are equal (case-insensitive: A-Z folded).
    bool Compare(const CZuCharString& other, bool caseSensitive) const;
    // The same test between count characters from start (-1: to the end) and the whole of other.
    bool CompareMid(const CZuCharString& other, bool caseSensitive, int32_t start, int32_t count = -1) const;
    bool operator!=(const CZuCharString& other) const { return !Compare(other, true); }

    // count characters of code 0 at the index (the narrow form clamps the index to the text).
    void InsertAt(int32_t index, int32_t count);
    // Removes count characters at the index (the narrow form clamps to the end of the text).
    void RemoveAt(int32_t index, int32_t count);
    // Sets the length (new characters 0); in the narrow form the buffer holds at least growStep.
    void SetSize(int32_t length, int32_t growStep = -1);
    void Empty();
    // Sorts the characters by ascending code.
    void Sort();

private:
    void CheckRange(int32_t length, int32_t start, int32_t& count) const;

    CString m_str;
    CArrayCompact<int32_t> m_codes;
};
