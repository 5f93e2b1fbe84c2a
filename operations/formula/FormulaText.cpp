#include "operations/formula/FormulaText.h"

#include "foundation/text/StringHelpers.h"

#include <cstring>
#include <strings.h>

bool ZuIsUnescaped(const char* text, char ch, int position)
{
    if (!text || position < 0 || static_cast<size_t>(position) >= std::strlen(text)) return false;
    if (text[position] != ch) return false;
    int backslashes = 0;
    for (int i = position - 1; i >= 0 && text[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

int ZuFindClosingQuote(const char* text)
{
    if (!text) return -1;
    int backslashes = 0;
    for (int i = 1; text[0] && text[i]; ++i) {
        if (text[i] == '"' && backslashes % 2 == 0) return i;
        backslashes = text[i] == '\\' ? backslashes + 1 : 0;
    }
    return -1;
}

int ZuFindTopLevel(const char* text, const char* token, int direction, int start)
{
    if (!text || !token) return -1;
    const int n = static_cast<int>(std::strlen(text));
    const int tn = static_cast<int>(std::strlen(token));
    if (tn == 0) return -1;
    int i = start;
    if (direction >= 0) {
        if (i < 0) i = 0;
    } else {
        if (i < 0 || i >= n) i = n - 1;
    }
    bool quoted = false;
    int parens = 0;
    int brackets = 0;
    for (; i >= 0 && i < n; i += direction >= 0 ? 1 : -1) {
        if (!quoted && parens == 0 && brackets == 0 && i + tn <= n && strncasecmp(text + i, token, tn) == 0) return i;
        const char c = text[i];
        if (c == '"') {
            if (!quoted || ZuIsUnescaped(text, '"', i)) quoted = !quoted;
        } else if (!quoted) {
            switch (c) {
            case '(': ++parens; break;
            case ')': --parens; break;
            case '[': ++brackets; break;
            case ']': --brackets; break;
            default: break;
            }
        }
    }
    return -1;
}

bool ZuCheckFormulaBrackets(CString& text, bool repair, bool* commentFound)
{
    constexpr int kMaxLevels = 16; // level 0 and 15 nested brackets
    text = ZuTrim(text);
    bool quoted = false;
    int level = 0;
    int open[kMaxLevels] = {};
    int closedGroups0 = 0; // parenthesis groups closed back to 0 on level 0
    int bracketGroups = 0; // bracket groups closed back to level 0
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // The white space before a comment goes with it, so "(a) // c" still loses its pair.
            text.Truncate(i);
            text.TrimRight();
            if (commentFound) *commentFound = true;
            break;
        } else if (c == '(') {
            ++open[level];
        } else if (c == ')') {
            if (open[level] == 0) return false;
            if (--open[level] == 0 && level == 0) ++closedGroups0;
        } else if (c == '[') {
            if (level + 1 >= kMaxLevels) return false;
            ++level;
            open[level] = 0;
        } else if (c == ']') {
            if (level == 0 || open[level] != 0) return false;
            if (--level == 0) ++bracketGroups;
        }
    }
    if (repair) {
        if (quoted) {
            text += '"';
            quoted = false;
        }
        for (; level > 0; --level) {
            for (; open[level] > 0; --open[level])
                text += ')';
            text += ']';
        }
        for (; open[0] > 0; --open[0])
            text += ')';
    }
    if (open[0] != 0 || quoted || level != 0) return false;
    const int len = text.GetLength();
    if (len >= 2 && text[0] == '(' && text[len - 1] == ')' && closedGroups0 == 1) text = text.Mid(1, len - 2);
    const int len2 = text.GetLength();
    if (len2 >= 2 && text[0] == '[' && text[len2 - 1] == ']' && bracketGroups == 1) text = text.Mid(1, len2 - 2);
    text = ZuTrim(text);
    return true;
}

void ZuReplaceOutsideQuotes(CString& text, const char* from, const char* to)
{
    if (!from || !*from) return;
    CString out;
    CString rest = text;
    for (;;) {
        const int q = rest.Find('"');
        if (q < 0) {
            rest.Replace(from, to ? to : "");
            out += rest;
            break;
        }
        CString before = rest.Left(q);
        before.Replace(from, to ? to : "");
        out += before;
        const CString quotedPart = rest.Mid(q);
        const int close = ZuFindClosingQuote(quotedPart);
        if (close < 0) {
            out += quotedPart;
            break;
        }
        out += quotedPart.Left(close + 1);
        rest = quotedPart.Mid(close + 1);
    }
    text = out;
}

void ZuNormalizeComparisons(CString& text)
{
    ZuReplaceOutsideQuotes(text, "==", "=");
    ZuReplaceOutsideQuotes(text, "=", "==");
    ZuReplaceOutsideQuotes(text, ">==", ">=");
    ZuReplaceOutsideQuotes(text, "<==", "<=");
    ZuReplaceOutsideQuotes(text, "!==", "!=");
    ZuReplaceOutsideQuotes(text, "#", "<>");
}

namespace {

// Renames in a text without quotes; true when anything was replaced.
bool RenamePlain(CString& text, const char* oldName, const char* newName)
{
    bool changed = false;
    const int oldLen = static_cast<int>(std::strlen(oldName));
    const int newLen = static_cast<int>(std::strlen(newName));
    int from = 0;
    for (;;) {
        const char* start = text.GetString();
        const char* hit = ZuFindStrN(start, start + from, text.GetLength() - from, oldName, oldLen, FALSE, TRUE);
        if (!hit) break;
        const int pos = static_cast<int>(hit - start);
        int b = pos - 1;
        while (b >= 0 && text[b] == ' ')
            --b;
        if (b >= 0 && text[b] == '.') break;
        int a = pos + oldLen;
        while (a < text.GetLength() && text[a] == ' ')
            ++a;
        if (a < text.GetLength() && text[a] == '(') break;
        text = text.Left(pos) + newName + text.Mid(pos + oldLen);
        changed = true;
        from = pos + newLen;
    }
    return changed;
}

} // namespace

bool ZuRenameInFormula(CString& text, const char* oldName, const char* newName)
{
    if (!oldName || !*oldName || !newName || std::strcmp(oldName, newName) == 0) return false;
    const int q = text.Find('"');
    if (q < 0) return RenamePlain(text, oldName, newName);
    CString before = text.Left(q);
    const CString quotedPart = text.Mid(q);
    const int close = ZuFindClosingQuote(quotedPart);
    if (close < 0) {
        const bool changed = RenamePlain(before, oldName, newName);
        text = before + quotedPart;
        return changed;
    }
    CString after = quotedPart.Mid(close + 1);
    const bool c1 = RenamePlain(before, oldName, newName);
    const bool c2 = ZuRenameInFormula(after, oldName, newName);
    text = before + quotedPart.Left(close + 1) + after;
    return c1 || c2;
}
