#include "foundation/text/StringHelpers.h"

#include <cstring>

namespace {

bool SameChars(const char* a, const char* b, int64_t n, bool caseSensitive)
{
    if (caseSensitive) return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    for (int64_t i = 0; i < n; ++i)
        if (ZuToAsciiLower(a[i]) != ZuToAsciiLower(b[i])) return false;
    return true;
}

} // namespace

const char* ZuFindStrN(const char* textStart, const char* searchStart, int64_t length, const char* pattern,
                       int64_t patternLength, BOOL caseSensitive, BOOL wholeWord)
{
    if (!searchStart || !pattern || length < 0 || patternLength < 0) return nullptr;
    const char* limit = searchStart + length;
    for (const char* p = searchStart; p + patternLength <= limit; ++p) {
        if (!SameChars(p, pattern, patternLength, caseSensitive != 0)) continue;
        if (wholeWord) {
            if (p > textStart && ZuIsWordChar(p[-1])) continue;
            const char* after = p + patternLength;
            if (after < limit && ZuIsWordChar(*after)) continue;
        }
        return p;
    }
    return nullptr;
}

const char* ZuFindStr(const char* text, const char* pattern, BOOL caseSensitive, BOOL wholeWord)
{
    if (!text || !pattern) return nullptr;
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    return ZuFindStrN(text, text, length, pattern, static_cast<int64_t>(std::strlen(pattern)), caseSensitive,
                      wholeWord);
}

int ZuReplace(CString& text, const char* word, const char* replacement, BOOL caseSensitive, BOOL wholeWord)
{
    if (!word || !*word) return 0;
    const int64_t wordLength = static_cast<int64_t>(std::strlen(word));
    const char* with = replacement ? replacement : "";
    const std::string& src = text.str();
    const char* begin = src.data();
    const char* end = begin + src.size();

    // Find every occurrence before replacing, segment by segment between NUL characters.
    std::string out;
    const char* copied = begin;
    int count = 0;
    for (const char* segment = begin; segment <= end;) {
        const char* segmentEnd =
            static_cast<const char*>(std::memchr(segment, '\0', static_cast<size_t>(end - segment)));
        if (!segmentEnd) segmentEnd = end;
        const char* from = segment;
        while (const char* hit =
                   ZuFindStrN(begin, from, segmentEnd - from, word, wordLength, caseSensitive, wholeWord)) {
            out.append(copied, hit);
            out += with;
            copied = hit + wordLength;
            from = copied;
            ++count;
        }
        segment = segmentEnd + 1;
    }
    if (count == 0) return 0;
    out.append(copied, end);
    text = CString(std::move(out));
    return count;
}

void ZuSplitStr(const char* text, CArrayEx<CString>& parts, const char* separator, BOOL trim, BOOL dropEmpty)
{
    parts.RemoveAll();
    const char* t = text ? text : "";
    auto add = [&](const char* from, const char* to) {
        CString part(from, static_cast<int>(to - from));
        if (trim) part = ZuTrim(part);
        if (!(dropEmpty && part.IsEmpty())) parts.Add(part);
    };
    const size_t sepLength = separator ? std::strlen(separator) : 0;
    if (sepLength == 0) {
        add(t, t + std::strlen(t));
        return;
    }
    const char* from = t;
    while (const char* hit = std::strstr(from, separator)) {
        add(from, hit);
        from = hit + sepLength;
    }
    add(from, from + std::strlen(from));
}

bool ZuGetLine(const char* text, int& position, int width, int lookBack, CString& line, const char* breakChars)
{
    const char* t = text ? text : "";
    const int total = static_cast<int>(std::strlen(t));
    int pos = position < 0 ? 0 : (position > total ? total : position);
    const char* start = t + pos;
    const char* lineBreak = std::strpbrk(start, "\r\n");

    int d;
    bool cutByWidth = false;
    if (lineBreak) {
        d = static_cast<int>(lineBreak - start);
    } else {
        d = total - pos;
        // A width of 0 or less sets no limit, so that a caller's loop always moves on.
        if (width > 0 && d > width) {
            d = width;
            cutByWidth = true;
        }
    }
    if (cutByWidth && breakChars && *breakChars && lookBack < d) {
        for (int j = d; j >= d - lookBack && j > 0; --j) {
            if (std::strchr(breakChars, start[j - 1]) && !std::strchr(breakChars, start[j])) {
                d = j;
                break;
            }
        }
    }
    line = CString(start, d);
    pos += d;
    position = pos;
    if (pos >= total) return false;

    if (cutByWidth) {
        if (breakChars && std::strchr(breakChars, ' '))
            while (pos < total && ZuIsSpace(t[pos]))
                ++pos;
    } else if (lineBreak) {
        const char first = t[pos++];
        if (pos < total && (t[pos] == '\r' || t[pos] == '\n') && t[pos] != first) ++pos;
    }
    position = pos;
    return true;
}

bool ZuCutLine(CString& text, int width, int lookBack, CString& line, const char* breakChars)
{
    int position = 0;
    const bool more = ZuGetLine(text, position, width, lookBack, line, breakChars);
    text = text.Mid(position);
    return more;
}

bool ZuLooksLikeRegExp(const char* name)
{
    if (!name || !std::strpbrk(name, "*+?^$|")) return false;
    if ((name[0] == '*' || name[0] == '$') && name[1] == '\0') return false;
    for (const char* p = name; *p; ++p) {
        if (std::strchr("?^$|", *p)) return true;
        if (*p != '*' && *p != '+') continue;
        if (p != name && p[-1] == ' ') continue;
        const std::string upTo(name, static_cast<size_t>(p - name + 1));
        auto endsWith = [&](const char* suffix) {
            const size_t n = std::strlen(suffix);
            return upTo.size() >= n && upTo.compare(upTo.size() - n, n, suffix) == 0;
        };
        if (endsWith("INAP-CS1+") || endsWith("TETRA V+")) continue;
        return true;
    }
    return false;
}
