#include "ui/widgets/model/RichTextSubset.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

std::string CRichDocument::PlainText() const
{
    std::string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out += '\n';
        for (const CRichRun& run : paragraphs[i])
            out += run.text;
    }
    return out;
}

bool ZuIsRtfText(const char* text)
{
    if (!text) return false;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return std::strncmp(text, "{\\rtf", 5) == 0;
}

namespace {
struct GroupState
{
    bool bold = false;
    bool italic = false;
    bool skip = false;   // a destination whose text is dropped
    int field = 0;       // 1 inside \fldinst, 2 inside \fldrslt
    int fieldOwner = -1; // index of the field this group belongs to
    int ucSkip = 1;      // characters after \uN that stand in for it
};

struct Field
{
    std::string instruction;
    std::string link;
};

class Reader
{
public:
    explicit Reader(const std::string& in) : m_in(in) { m_doc.paragraphs.emplace_back(); }

    CRichDocument Run()
    {
        std::vector<GroupState> stack;
        GroupState state;
        int flattened = 0; // groups past the depth limit that were not pushed
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            if (c == '{') {
                if (stack.size() >= size_t(kZuMaxRtfDepth)) {
                    ++flattened;
                    continue;
                }
                stack.push_back(state);
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                if (flattened > 0) {
                    --flattened;
                    continue;
                }
                if (stack.empty()) continue;
                const GroupState inner = state;
                state = stack.back();
                stack.pop_back();
                if (inner.field == 1 && state.field != 1) EndInstruction(inner.fieldOwner);
                continue;
            }
            const bool groupStart = m_groupStart;
            m_groupStart = false;
            if (c == '\\') {
                Control(state, groupStart);
                continue;
            }
            if (c == '\r' || c == '\n') continue;
            Emit(state, std::string(1, c));
        }
        return std::move(m_doc);
    }

private:
    void Control(GroupState& state, bool groupStart)
    {
        if (m_pos >= m_in.size()) return;
        const char c = m_in[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            case '\\':
            case '{':
            case '}': Emit(state, std::string(1, c)); break;
            case '"': Emit(state, "\""); break;
            case '~': Emit(state, " "); break;
            case '_': Emit(state, "-"); break;
            case '\'':
                if (m_pos + 2 <= m_in.size() && std::isxdigit(static_cast<unsigned char>(m_in[m_pos])) &&
                    std::isxdigit(static_cast<unsigned char>(m_in[m_pos + 1]))) {
                    Emit(state, std::string(1, char(std::strtol(m_in.substr(m_pos, 2).c_str(), nullptr, 16))));
                    m_pos += 2;
                }
                break;
            case '*':
                if (groupStart) state.skip = true;
                break;
            case '\r':
            case '\n': NewParagraph(state); break;
            default: break;
            }
            return;
        }
        std::string word;
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])) && word.size() < 32)
            word += m_in[m_pos++];
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])))
            ++m_pos;
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos]))) {
            if (digits++ < 9) param = param * 10 + (m_in[m_pos] - '0');
            hasParam = true;
            ++m_pos;
        }
        if (negative) param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos;

        if (word == "par" || word == "sect" || word == "page") {
            NewParagraph(state);
        } else if (word == "line") {
            Emit(state, "\n");
        } else if (word == "tab") {
            Emit(state, "\t");
        } else if (word == "b") {
            state.bold = !hasParam || param != 0;
        } else if (word == "i") {
            state.italic = !hasParam || param != 0;
        } else if (word == "plain") {
            state.bold = state.italic = false;
        } else if (word == "uc") {
            state.ucSkip = hasParam && param >= 0 && param < 16 ? int(param) : 1;
        } else if (word == "u" && hasParam) {
            EmitUnicode(state, param);
            SkipFallback(state.ucSkip);
        } else if (word == "field") {
            m_fields.emplace_back();
            state.fieldOwner = int(m_fields.size()) - 1;
            state.field = 0;
        } else if (word == "fldinst") {
            state.field = 1;
            state.skip = false;
        } else if (word == "fldrslt") {
            state.field = 2;
            state.skip = false;
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                   word == "pict" || word == "header" || word == "footer" || word == "object" || word == "listtable" ||
                   word == "listoverridetable" || word == "generator") {
            if (groupStart) state.skip = true;
        } else if (word == "emdash") {
            Emit(state, "\xE2\x80\x94");
        } else if (word == "endash") {
            Emit(state, "\xE2\x80\x93");
        } else if (word == "bullet") {
            Emit(state, "\xE2\x80\xA2");
        } else if (word == "lquote" || word == "rquote") {
            Emit(state, "'");
        } else if (word == "ldblquote" || word == "rdblquote") {
            Emit(state, "\"");
        }
    }

    void SkipFallback(int count)
    {
        for (int i = 0; i < count && m_pos < m_in.size(); ++i) {
            const char c = m_in[m_pos];
            if (c == '{' || c == '}') return;
            if (c == '\\') {
                if (m_pos + 1 < m_in.size() && m_in[m_pos + 1] == '\'') {
                    m_pos += m_pos + 3 < m_in.size() ? 4 : m_in.size() - m_pos;
                    continue;
                }
                return;
            }
            ++m_pos;
        }
    }

    void EmitUnicode(const GroupState& state, long code)
    {
        if (code < 0) code += 65536;
        if (code <= 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
        std::string utf8;
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            utf8 += char(0xC0 | (code >> 6));
            utf8 += char(0x80 | (code & 0x3F));
        } else {
            utf8 += char(0xE0 | (code >> 12));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        }
        // The text never outgrows the input: a \uN word is at least three bytes long.
        Emit(state, utf8);
    }

    void NewParagraph(const GroupState& state)
    {
        if (state.skip || state.field == 1) return;
        m_doc.paragraphs.emplace_back();
    }

    void Emit(const GroupState& state, const std::string& text)
    {
        if (state.skip) return;
        if (state.field == 1) {
            if (state.fieldOwner >= 0 && m_fields[size_t(state.fieldOwner)].instruction.size() < 4096)
                m_fields[size_t(state.fieldOwner)].instruction += text;
            return;
        }
        std::string link;
        if (state.field == 2 && state.fieldOwner >= 0) link = m_fields[size_t(state.fieldOwner)].link;
        auto& runs = m_doc.paragraphs.back();
        if (!runs.empty() && runs.back().bold == state.bold && runs.back().italic == state.italic &&
            runs.back().link == link) {
            runs.back().text += text;
            return;
        }
        runs.push_back(CRichRun{text, state.bold, state.italic, link});
    }

    // The instruction of a field is complete: HYPERLINK "target" (or an unquoted target).
    void EndInstruction(int owner)
    {
        if (owner < 0) return;
        Field& f = m_fields[size_t(owner)];
        const std::string& s = f.instruction;
        size_t p = s.find_first_not_of(" \t");
        if (p == std::string::npos || s.compare(p, 9, "HYPERLINK") != 0) return;
        p = s.find_first_not_of(" \t", p + 9);
        if (p == std::string::npos) return;
        // Switches such as \l come before the target.
        while (p < s.size() && s[p] == '\\') {
            p = s.find_first_of(" \t", p);
            if (p == std::string::npos) return;
            p = s.find_first_not_of(" \t", p);
            if (p == std::string::npos) return;
        }
        if (s[p] == '"') {
            const size_t end = s.find('"', p + 1);
            f.link = s.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
        } else {
            const size_t end = s.find_first_of(" \t", p);
            f.link = s.substr(p, end == std::string::npos ? std::string::npos : end - p);
        }
    }

    const std::string& m_in;
    size_t m_pos = 0;
    bool m_groupStart = false;
    CRichDocument m_doc;
    std::vector<Field> m_fields;
};
} // namespace

CRichDocument ZuReadRtfSubset(const std::string& rtf)
{
    return Reader(rtf).Run();
}

namespace {
bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

// The length of a URL at the position, 0 when none starts there.
size_t UrlLength(const std::string& s, size_t at)
{
    static const char* const kStarts[] = {"http://", "https://", "ftp://", "mailto:", "file:", "www."};
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '.')) return 0;
    for (const char* start : kStarts) {
        if (!StartsWithNoCase(s, at, start)) continue;
        size_t end = at + std::strlen(start);
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != '"' && s[end] != '<' &&
               s[end] != '>')
            ++end;
        // Closing punctuation is not part of the link.
        while (end > at && std::strchr(".,;:!?)]'", s[end - 1]))
            --end;
        return end > at + std::strlen(start) ? end - at : 0;
    }
    return 0;
}
} // namespace

CRichDocument ZuPlainTextDocument(const std::string& text, bool detectLinks)
{
    CRichDocument doc;
    doc.paragraphs.emplace_back();
    std::string plain;
    auto flush = [&] {
        if (!plain.empty()) doc.paragraphs.back().push_back(CRichRun{plain, false, false, {}});
        plain.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == '\n') {
            flush();
            doc.paragraphs.emplace_back();
            ++i;
            continue;
        }
        const size_t n = detectLinks ? UrlLength(text, i) : 0;
        if (n) {
            flush();
            std::string url = text.substr(i, n);
            std::string target = StartsWithNoCase(url, 0, "www.") ? "http://" + url : url;
            doc.paragraphs.back().push_back(CRichRun{url, false, false, target});
            i += n;
            continue;
        }
        plain += text[i++];
    }
    flush();
    return doc;
}

namespace {
std::string EscapeRtf(const char* s, bool target)
{
    std::string out;
    for (; s && *s; ++s) {
        // A quotation mark would end the target: it is written as the URL escape.
        if (target && *s == '"') {
            out += "%22";
            continue;
        }
        if (*s == '\\' || *s == '{' || *s == '}') out += '\\';
        out += *s;
    }
    return out;
}
} // namespace

CString ZuRtfHyperlink(const char* url, const char* text)
{
    const std::string field = "{\\field{\\*\\fldinst { HYPERLINK \\\"" + EscapeRtf(url, true) + "\\\" }}{\\fldrslt {" +
                              EscapeRtf(text, false) + "}}}";
    return CString(field.c_str());
}

bool ZuIsOpenableLink(const char* target)
{
    if (!target) return false;
    std::string s(target);
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = s.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "mailto") return colon + 1 < s.size();
    if (scheme != "http" && scheme != "https") return false;
    // A web link has a host after "//".
    return s.compare(colon + 1, 2, "//") == 0 && colon + 3 < s.size();
}
