#include "ui/panes/model/LogHexCopy.h"

#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <cctype>
#include <string>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool EndsWithMark(const std::string& s)
{
    return s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0;
}

} // namespace

std::vector<uint8_t> ZuParseHexOctets(const CString& text)
{
    // Bracketed parts go; what is left is split at blanks.
    std::string plain;
    const std::string in = text.GetString();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '[') {
            const size_t close = in.find(']', i);
            if (close == std::string::npos) break;
            i = close;
            continue;
        }
        plain += in[i];
    }
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < plain.size()) {
        while (i < plain.size() && std::isspace(static_cast<unsigned char>(plain[i])))
            ++i;
        size_t end = i;
        while (end < plain.size() && !std::isspace(static_cast<unsigned char>(plain[end])))
            ++end;
        if (end == i) break;
        if ((end - i) % 2 != 0) return {};
        for (size_t k = i; k < end; k += 2) {
            const int hi = HexDigit(plain[k]), lo = HexDigit(plain[k + 1]);
            if (hi < 0 || lo < 0) return {};
            out.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        i = end;
    }
    return out;
}

namespace {

// Where a row's octets start: after "(hex):", or after the count of the lower-case octet text
// ("48 octets: 23 00 ..."), which is how the same octets read in the lower-case text style.
size_t OctetsStart(const std::string& t)
{
    const size_t hex = t.find("(hex):");
    if (hex != std::string::npos) return hex + 6;
    static const std::string mark = " octets: ";
    for (size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + 1)) {
        size_t digits = at;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(t[digits - 1])))
            --digits;
        if (digits < at && (digits == 0 || t[digits - 1] == ' ' || t[digits - 1] == '\t')) return at + mark.size();
    }
    return std::string::npos;
}

} // namespace

CString ZuHexRowText(HTREEITEM row)
{
    if (!row) return CString();
    const std::string first = row->text.GetString();
    const size_t at = OctetsStart(first);
    if (at == std::string::npos) return CString();
    std::string text = first.substr(at);
    for (HTREEITEM next = row->next; next && EndsWithMark(text); next = next->next) {
        text.erase(text.size() - 3);
        std::string more = next->text.GetString();
        const size_t start = more.find_first_not_of(". ");
        more = start == std::string::npos ? std::string() : more.substr(start);
        text += " " + more;
    }
    return CString(text.c_str());
}

std::vector<uint8_t> ZuHexRowOctets(HTREEITEM row)
{
    const CString text = ZuHexRowText(row);
    return text.IsEmpty() ? std::vector<uint8_t>() : ZuParseHexOctets(text);
}

std::vector<BYTE> ZuHexTextBinaryBlock(const CString& text)
{
    const std::string t = text.GetString();
    const size_t at = OctetsStart(t);
    if (at == std::string::npos) return {};
    const std::vector<uint8_t> octets = ZuParseHexOctets(CString(t.substr(at).c_str()));
    if (octets.empty()) return {};
    return ZuMakeBinaryBlock(octets.data(), static_cast<UINT>(octets.size()));
}

std::vector<BYTE> ZuHexRowBinaryBlock(HTREEITEM row)
{
    const std::vector<uint8_t> octets = ZuHexRowOctets(row);
    if (octets.empty()) return {};
    return ZuMakeBinaryBlock(octets.data(), static_cast<UINT>(octets.size()));
}
