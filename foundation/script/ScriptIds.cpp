#include "foundation/script/ScriptIds.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsIdChar(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
char Fold(char c)
{
    return IsUpper(c) ? static_cast<char>(c + 32) : c;
}
// Characters that the script form spells out in words.
bool IsSpelledOut(char c)
{
    return c == '#' || c == '*' || c == '+' || c == '>' || c == '<';
}

const char* Safe(const char* s)
{
    return s ? s : "";
}

// A letter first, letters, digits and '_' after it, no '_' at the end.
bool IsIdentifier(std::string_view n)
{
    if (n.empty() || !IsLetter(n.front()) || n.back() == '_') return false;
    for (char c : n)
        if (!IsIdChar(c)) return false;
    return true;
}

// Quick repair of out (a copy of a name that starts with a letter): every character outside
// the identifier set becomes '_' while that is all there is to do; false as soon as more is
// needed (replacements made so far stay).
bool QuickRepair(std::string& out)
{
    for (size_t i = 1; i < out.size(); ++i) {
        const char c = out[i];
        if (IsIdChar(c)) continue;
        if (IsSpelledOut(c) || c == '/' || out[i - 1] == '_') return false;
        out[i] = '_';
    }
    return out.back() != '_';
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to)
{
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

void FullRepair(std::string& out, bool nameEndsWithUnderscore, bool prefix)
{
    CString trimmed(out);
    trimmed.Trim();
    out = trimmed.str();
    ReplaceAll(out, "#", "number sign");
    ReplaceAll(out, "*", "asterisk");
    ReplaceAll(out, "+", "plus");
    ReplaceAll(out, ">", "more than");
    ReplaceAll(out, "<", "less than");
    if (!out.empty() && out.back() == '/') out.replace(out.size() - 1, 1, "final slash");
    if (prefix && !out.empty() && !IsLetter(out.front())) out.insert(0, "the_");
    for (char& c : out)
        if (!IsIdChar(c)) c = '_';
    std::string collapsed;
    collapsed.reserve(out.size());
    for (char c : out)
        if (!(c == '_' && !collapsed.empty() && collapsed.back() == '_')) collapsed += c;
    out.swap(collapsed);
    if (!out.empty() && out.back() == '_' && !nameEndsWithUnderscore) {
        while (!out.empty() && out.back() == '_')
            out.pop_back();
    }
}

enum class Walk
{
    Equal,
    Different,
    GiveUp
};

// The script-form character of c at position i of its name, given the mapped character
// before it; 0 when the quick walk has to give up.
char MapForWalk(char c, char before)
{
    if (IsIdChar(c)) return c;
    if (IsSpelledOut(c) || before == '_') return 0;
    return '_';
}

// Compares two names that both start with a letter position by position in their script forms.
Walk QuickWalk(const char* a, const char* b)
{
    char beforeA = 0, beforeB = 0;
    for (size_t k = 0;; ++k) {
        const char ca = a[k], cb = b[k];
        if (!ca && !cb) return beforeA == '_' ? Walk::GiveUp : Walk::Equal;
        if (!ca || !cb) {
            // One name ended: the other may still shrink to it when its rest is a trailing
            // separator ('_' followed by no letter or digit).
            const char* rest = ca ? a + k : b + k;
            const char before = ca ? beforeA : beforeB;
            const char mapped = MapForWalk(rest[0], before);
            if (!mapped) return Walk::GiveUp;
            if (mapped == '_' && !IsLetter(rest[1]) && !IsDigit(rest[1])) return Walk::GiveUp;
            return Walk::Different;
        }
        const char ma = MapForWalk(ca, beforeA), mb = MapForWalk(cb, beforeB);
        if (!ma || !mb) return Walk::GiveUp;
        if (Fold(ma) != Fold(mb)) return Walk::Different;
        beforeA = ma;
        beforeB = mb;
    }
}
} // namespace

bool ZuVBizeIdInto(const char* name, CString& out, bool prefix)
{
    const std::string_view n(Safe(name));
    if (IsIdentifier(n)) return false;
    std::string result(n);
    const bool endsWithUnderscore = !n.empty() && n.back() == '_';
    if (!n.empty() && IsLetter(n.front()) && QuickRepair(result)) {
        out = CString(std::move(result));
        return true;
    }
    FullRepair(result, endsWithUnderscore, prefix);
    out = CString(std::move(result));
    return true;
}

CString ZuVBizeId(const char* name)
{
    CString out;
    if (!ZuVBizeIdInto(name, out, true)) return CString(Safe(name));
    return out;
}

void ZuLowerScriptIdInto(const char* name, std::string& out)
{
    // The quick repair of ZuVBizeIdInto done in place, folding as it goes: identifiers, and names
    // that start with a letter whose separators are single and not at the end.
    out.clear();
    const char* n = Safe(name);
    if (IsLetter(n[0])) {
        bool quick = true;
        for (const char* p = n; *p; ++p) {
            const char c = *p;
            if (IsIdChar(c)) {
                out.push_back(Fold(c));
                continue;
            }
            if (IsSpelledOut(c) || c == '/' || out.back() == '_') {
                quick = false;
                break;
            }
            out.push_back('_');
        }
        if (quick && out.back() != '_') return;
    }
    CString id = ZuVBizeId(n);
    id.MakeLower();
    out.assign(static_cast<const char*>(id), static_cast<size_t>(id.GetLength()));
}

bool ZuVBizeIdEqual(const char* a, const char* b)
{
    if (a == b) return true;
    a = Safe(a);
    b = Safe(b);
    auto digitVersusLetter = [](char d, char l) { return IsDigit(d) && IsLetter(l) && l != 't' && l != 'T'; };
    if (digitVersusLetter(a[0], b[0]) || digitVersusLetter(b[0], a[0])) return false;
    if (ZuStrICmp(a, b) == 0) return true;
    if (IsLetter(a[0]) && IsLetter(b[0])) {
        const Walk w = QuickWalk(a, b);
        if (w != Walk::GiveUp) return w == Walk::Equal;
    }
    return ZuVBizeId(a).CompareNoCase(ZuVBizeId(b)) == 0;
}

uint32_t ZuHashStrNoCase(const char* text, int length)
{
    uint32_t h = 2166136261u;
    if (!text || length <= 0) return h;
    auto mix = [&h, text](int i) {
        const int32_t c = static_cast<int8_t>(Fold(text[i]));
        h = (h * 16777619u) ^ static_cast<uint32_t>(c);
    };
    const int step = length / 10 + 1;
    for (int i = 0; i < length; i += step)
        mix(i);
    mix(length - 1);
    return h;
}

uint32_t ZuHashStrNoCase(const char* text)
{
    return ZuHashStrNoCase(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

uint32_t ZuVBizeIdHash(const char* name)
{
    name = Safe(name);
    if (IsLetter(name[0])) {
        char form[257];
        int length = 0;
        bool fallBack = false;
        for (const char* p = name; *p; ++p) {
            const char c = *p;
            if (IsSpelledOut(c)) {
                fallBack = true;
                break;
            }
            if (IsIdChar(c)) {
                if (length == 256) {
                    fallBack = true;
                    break;
                }
                form[length++] = c;
                continue;
            }
            if (form[length - 1] == '_' || !p[1]) continue; // mapped '_' after '_', or at the end
            if (length == 256) {
                fallBack = true;
                break;
            }
            form[length++] = '_';
        }
        if (!fallBack && form[length - 1] != '_') return ZuHashStrNoCase(form, length);
    }
    const CString id = ZuVBizeId(name);
    return ZuHashStrNoCase(id.GetString(), id.GetLength());
}

bool ZuIsValidId(const char* name)
{
    const std::string_view n(Safe(name));
    if (n.empty() || n.size() > 255 || !IsLetter(n.front())) return false;
    for (char c : n)
        if (!IsIdChar(c)) return false;
    return true;
}

CString ZuDashedId(const char* name, bool capitalFirst)
{
    std::string s = ZuVBizeId(name).str();
    for (char& c : s)
        if (c == '_') c = '-';
    for (size_t pos; (pos = s.find("--")) != std::string::npos;)
        s.erase(pos, 1);
    size_t first = 0;
    while (first < s.size() && !IsLetter(s[first]))
        ++first;
    s.erase(0, first);
    while (!s.empty() && s.back() == '-')
        s.pop_back();
    if (!s.empty() && IsLetter(s[0])) s[0] = capitalFirst ? ZuToAsciiUpper(s[0]) : ZuToAsciiLower(s[0]);
    return CString(std::move(s));
}

CString ZuAbbreviateName(const char* name, int& state)
{
    const std::string_view n(Safe(name));
    if (state == 0) {
        std::vector<std::string> words;
        for (size_t i = 0; i < n.size(); ++i) {
            const char c = n[i];
            const bool starts = i == 0 || (IsLetter(c) && !IsLetter(n[i - 1])) || (IsUpper(c) && !IsUpper(n[i - 1]));
            if (starts)
                words.emplace_back(1, ZuToAsciiUpper(c));
            else
                words.back() += c;
        }
        if (words.size() >= 2) {
            std::string initials;
            for (const std::string& w : words)
                for (size_t k = 0; k < w.size() && IsUpper(w[k]); ++k)
                    initials += w[k];
            return CString(std::move(initials));
        }
        state = 1;
    }
    if (state == 1) {
        auto isVowel = [](char c) { return c && std::strchr("aoeiuyAOEIUY", c) != nullptr; };
        size_t i = 0;
        while (i < n.size() && !isVowel(n[i]))
            ++i;
        if (i == n.size()) return CString(n);
        while (i < n.size() && isVowel(n[i]))
            ++i;
        while (i < n.size() && !isVowel(n[i]))
            ++i;
        return CString(n.substr(0, i));
    }
    return CString();
}

namespace {
bool HasCamelHump(std::string_view s)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (IsLower(s[i]) && IsUpper(s[i + 1])) return true;
    return false;
}

std::string NormalizedCase(std::string_view s)
{
    if (!HasCamelHump(s)) {
        std::string lower(s);
        for (char& c : lower)
            c = Fold(c);
        return lower;
    }
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = s.find('_', start)) != std::string_view::npos; start = pos + 1)
        parts.push_back(s.substr(start, pos - start));
    parts.push_back(s.substr(start));
    if (parts.size() == 1) return std::string(s);
    std::string result;
    for (std::string_view part : parts) {
        if (!result.empty()) result += '_';
        result += NormalizedCase(part);
    }
    return result;
}
} // namespace

void ZuNormalizeNameCase(CString& name)
{
    name = CString(NormalizedCase(name.view()));
}
