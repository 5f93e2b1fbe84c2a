#include "operations/print/PrintFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Where the text before a conversion splits into its literal and its label: right after the last
// written line break "\n", or right after the last space that belongs to no "=" (a space is kept
// with the label when an "=" stands right before or after it), whichever comes last.
int SplitPoint(const CString& prefix)
{
    const int n = prefix.GetLength();
    for (int i = n - 1; i >= 0; --i) {
        if (i >= 1 && prefix[i] == 'n' && prefix[i - 1] == '\\') return i + 1;
        if (prefix[i] == ' ') {
            const bool equalsAfter = i + 1 < n && prefix[i + 1] == '=';
            const bool equalsBefore = i > 0 && prefix[i - 1] == '=';
            if (!equalsAfter && (i == 0 || !equalsBefore)) return i + 1;
        }
    }
    return 0;
}

// The pieces of a rebuilt conversion: flags, width, precision (-1 when absent) and the character.
struct CConversion
{
    std::string flags;
    long width = -1;
    long precision = -1;
    char conversion = 's';
};

bool Split(const CString& text, CConversion& out)
{
    const char* p = text.GetString();
    if (*p++ != '%') return false;
    while (*p && std::strchr("-0+ #", *p))
        out.flags += *p++;
    if (*p >= '0' && *p <= '9') {
        out.width = 0;
        while (*p >= '0' && *p <= '9') {
            if (out.width <= ZU_PRINT_MAX_WIDTH) out.width = out.width * 10 + (*p - '0');
            ++p;
        }
    }
    if (*p == '.') {
        ++p;
        out.precision = 0;
        while (*p >= '0' && *p <= '9') {
            if (out.precision <= ZU_PRINT_MAX_WIDTH) out.precision = out.precision * 10 + (*p - '0');
            ++p;
        }
    }
    if (!*p || !std::strchr("diouxXfegEGcs", *p) || p[1]) return false;
    out.conversion = *p;
    if (out.width > ZU_PRINT_MAX_WIDTH) out.width = ZU_PRINT_MAX_WIDTH;
    if (out.precision > ZU_PRINT_MAX_WIDTH) out.precision = ZU_PRINT_MAX_WIDTH;
    return true;
}

// The conversion as this program writes it for the C formatter, with the length modifier the
// argument needs.
std::string Spec(const CConversion& c, const char* modifier)
{
    std::string s(1, '%');
    s += c.flags;
    if (c.width >= 0) s += std::to_string(c.width);
    if (c.precision >= 0) {
        s += '.';
        s += std::to_string(c.precision);
    }
    s += modifier;
    s += c.conversion;
    return s;
}

template <class T> CString Format(const std::string& spec, T value)
{
    // Most lines fit the buffer: one pass of the formatter.
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (n < 0) return CString();
    if (static_cast<size_t>(n) < sizeof buffer) return CString(buffer, n);
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return CString(out.c_str(), n);
}

} // namespace

void ZuParsePrintFormat(CString& format, CArrayEx<CString>& literals, CArrayEx<CString>& labels,
                        CArrayEx<CZuPrintVarFormat>& formats)
{
    // Every conversion is followed by one more literal and label (empty at the end of the text).
    for (;;) {
        // Step 1: the next conversion start; "%%" keeps one percent sign.
        int k = 0;
        for (;;) {
            k = format.Find('%', k);
            if (k < 0) {
                k = format.GetLength();
                break;
            }
            if (k + 1 < format.GetLength() && format[k + 1] == '%') {
                format.Delete(k + 1, 1);
                ++k;
                continue;
            }
            break;
        }
        // Step 2: literal and label.
        const CString prefix = format.Left(k);
        const int split = SplitPoint(prefix);
        literals.Add(prefix.Left(split));
        labels.Add(prefix.Mid(split));
        format = format.Mid(k);
        // Step 3.
        if (format.IsEmpty()) break;
        // Step 4: flags, width, precision, then the modifier letters (removed from the text).
        CZuPrintVarFormat rec;
        int pos = 1;
        const int n = format.GetLength();
        while (pos < n && format[pos] != '\0' && std::strchr("-0+ #", format[pos]))
            ++pos;
        while (pos < n && format[pos] >= '0' && format[pos] <= '9')
            ++pos;
        if (pos < n && format[pos] == '.') ++pos;
        while (pos < format.GetLength() && format[pos] >= '0' && format[pos] <= '9')
            ++pos;
        while (pos < format.GetLength()) {
            const char c = format[pos];
            int32_t* flag = c == 'F' ? &rec.bF : c == 'L' ? &rec.bL : c == 'Q' ? &rec.bQ : c == 'R' ? &rec.bR : nullptr;
            if (!flag) break;
            *flag = 1;
            format.Delete(pos, 1);
        }
        // Step 5: the conversion character.
        if (pos < format.GetLength() && format[pos] != '\0' && std::strchr("diouxXfegEGcs", format[pos])) {
            const char c = format[pos];
            if (std::strchr("diouxXc", c))
                rec.bInteger = 1;
            else if (std::strchr("fegEG", c))
                rec.bReal = 1;
            ++pos;
            rec.strText = format.Left(pos);
        } else {
            rec.strText = "%s";
        }
        // Step 6.
        formats.Add(rec);
        format = format.Mid(pos);
    }
}

void ZuSetPrintVarFormat(CArrayEx<CZuPrintVarFormat>& formats, int32_t index, const CZuPrintVarFormat& format)
{
    if (index < 0) return;
    if (index >= formats.GetSize()) formats.SetSize(index + 1);
    formats[index] = format;
}

CString ZuFormatPrintInteger(const CZuPrintVarFormat& format, int64_t value)
{
    CConversion c;
    if (!Split(format.strText, c) || !format.bInteger) return ZuFormatPrintText(format, std::to_string(value).c_str());
    if (c.conversion == 'c') return Format(Spec(c, ""), static_cast<int>(value));
    return Format(Spec(c, "ll"), static_cast<long long>(value));
}

CString ZuFormatPrintReal(const CZuPrintVarFormat& format, double value)
{
    CConversion c;
    if (!Split(format.strText, c) || !format.bReal) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        return ZuFormatPrintText(format, text);
    }
    return Format(Spec(c, ""), value);
}

CString ZuFormatPrintText(const CZuPrintVarFormat& format, const char* text)
{
    CConversion c;
    if (!Split(format.strText, c) || c.conversion != 's') c = CConversion();
    return Format(Spec(c, ""), text ? text : "");
}
