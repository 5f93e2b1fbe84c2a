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
        // A pair that the repair closes is no enclosing pair: "(a)+Max(b" must not lose the
        // first "(" and the appended ")".
        if (level > 0) bracketGroups = -1;
        for (; level > 0; --level) {
            for (; open[level] > 0; --open[level])
                text += ')';
            text += ']';
        }
        if (open[0] > 0) closedGroups0 = -1;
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

namespace {

// Calls fn on every part of the text outside quoted strings (a quote without its closing
// quote runs to the end) and joins the parts again with the quoted strings unchanged.
template <class F> CString ForEachPartOutsideQuotes(const CString& text, F fn)
{
    const std::string& src = text.str();
    CString out;
    size_t pos = 0;
    for (;;) {
        const size_t q = src.find('"', pos);
        CString part(src.substr(pos, q == std::string::npos ? std::string::npos : q - pos));
        fn(part);
        out += part;
        if (q == std::string::npos) break;
        const int close = ZuFindClosingQuote(src.c_str() + q);
        if (close < 0) {
            out += std::string_view(src).substr(q);
            break;
        }
        out += std::string_view(src).substr(q, static_cast<size_t>(close) + 1);
        pos = q + static_cast<size_t>(close) + 1;
    }
    return out;
}

} // namespace

void ZuReplaceOutsideQuotes(CString& text, const char* from, const char* to)
{
    if (!from || !*from) return;
    text = ForEachPartOutsideQuotes(text, [&](CString& part) { part.Replace(from, to ? to : ""); });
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
    const std::string& src = text.str();
    const int64_t oldLen = static_cast<int64_t>(std::strlen(oldName));
    std::string out;
    size_t copied = 0;
    bool changed = false;
    while (copied <= src.size()) {
        // Where the search resumes, the character before is not examined.
        const char* from = src.c_str() + copied;
        const char* hit =
            ZuFindStrN(from, from, static_cast<int64_t>(src.size() - copied), oldName, oldLen, FALSE, TRUE);
        if (!hit) break;
        const size_t pos = static_cast<size_t>(hit - src.c_str());
        out.append(src, copied, pos - copied);
        copied = pos;
        // A member name (after ".") or a function name (before "(") ends the renaming.
        size_t b = out.size();
        while (b > 0 && out[b - 1] == ' ')
            --b;
        if (b > 0 && out[b - 1] == '.') break;
        size_t a = pos + static_cast<size_t>(oldLen);
        while (a < src.size() && src[a] == ' ')
            ++a;
        if (a < src.size() && src[a] == '(') break;
        out += newName;
        copied = pos + static_cast<size_t>(oldLen);
        changed = true;
    }
    if (!changed) return false;
    out.append(src, copied, std::string::npos);
    text = CString(std::move(out));
    return true;
}

} // namespace

bool ZuRenameInFormula(CString& text, const char* oldName, const char* newName)
{
    if (!oldName || !*oldName || !newName || std::strcmp(oldName, newName) == 0) return false;
    bool changed = false;
    text = ForEachPartOutsideQuotes(text,
                                    [&](CString& part) { changed = RenamePlain(part, oldName, newName) || changed; });
    return changed;
}
