// The port-list text of an item: decimal ports, ranges joined by "-", "Auto" (port 0, for the
// protocols that learn their ports), separated by commas, slashes, backslashes, semicolons and
// blanks, with an optional "odd" or "even" postfix after a single range.
#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/portmap/PortMap.h"
#include "foundation/text/StringHelpers.h"

#include <cstring>

namespace {

// The value of the leading decimal digits of a text (0 when none), saturated above 65535 so
// that any longer number still reads as too large.
int32_t LeadingNumber(const CString& text)
{
    int64_t v = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 1000000) v = 1000000;
    }
    return static_cast<int32_t>(v);
}

} // namespace

bool IPPortMapItem::ParsePorts(IPPortMapItem& item, const char* textIn, CString& error)
{
    ZuRegisterDecodingSettingsStrings();
    CString text = textIn ? textIn : "";
    text.MakeUpper();
    const bool allowZero = AllowsAuto(item.proto);
    error.Empty();
    if (text.IsEmpty()) {
        item.m_Enabled = false;
        return true;
    }
    item.m_Enabled = true;
    CString autoWord = ZuLoadString(kZuIdsAuto);
    autoWord.MakeUpper();
    if (!autoWord.IsEmpty()) text.Replace(autoWord, "0 ");

    const bool odd = ZuRemoveSuffix(text, "ODD", TRUE);
    const bool even = ZuRemoveSuffix(text, "EVEN", TRUE);
    if (odd && even) {
        error = "'odd' and 'even' postfixes are incompatible";
        return false;
    }
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::strchr("0123456789 ,/\\;-", text[i]) || text[i] == '\0') {
            text.Empty();
            break;
        }
    for (char sep : {',', '/', '\\', ';'})
        text.Replace(sep, ' ');
    while (text.Find("  ") >= 0)
        text.Replace("  ", " ");
    text.Replace(" -", "-");
    text.Replace("- ", "-");
    text.Trim();

    for (IPPortRange& r : item.m_Ports)
        r = IPPortRange();
    if (text.IsEmpty()) {
        error = ZuLoadString(kZuIdsInvalidPorts);
        return false;
    }

    bool failed = false;
    int stored = 0;
    CString rest = text;
    while (stored < kRangeCount && !rest.IsEmpty()) {
        const int space = rest.Find(' ');
        const int dash = rest.Find('-');
        IPPortRange r;
        if (space >= 0 && (dash < 0 || space < dash)) {
            r.m_min = LeadingNumber(rest.Left(space));
            rest = rest.Mid(space + 1);
        } else if (dash >= 0) {
            r.m_min = LeadingNumber(rest.Left(dash));
            CString after = rest.Mid(dash + 1);
            const int end = after.Find(' ');
            r.m_max = LeadingNumber(end < 0 ? after : after.Left(end));
            rest = end < 0 ? CString() : after.Mid(end + 1);
            if (r.m_max < r.m_min) std::swap(r.m_min, r.m_max);
        } else {
            r.m_min = LeadingNumber(rest);
            rest.Empty();
        }
        if (r.m_min > 65535 || r.m_max > 65535) {
            error = ZuLoadString(kZuIdsPortTooLarge);
            failed = true;
            break;
        }
        if (!allowZero && (r.m_min == 0 || r.m_max == 0)) {
            error = ZuLoadString(kZuIdsAutoNotAllowed);
            failed = true;
            break;
        }
        item.m_Ports[stored++] = r;
    }
    if (!failed && (odd || even)) {
        int ranges = 0;
        for (const IPPortRange& r : item.m_Ports)
            if (r.m_min > 0 && r.m_max > 0) ++ranges;
        if (ranges != 1) {
            error = "'odd'/'even' postfix is allowed only after a single port range";
            failed = true;
        }
    }
    item.m_Odd = odd;
    item.m_Even = even;
    return !failed;
}

CString IPPortMapItem::FormatPorts(const IPPortMapItem& item)
{
    ZuRegisterDecodingSettingsStrings();
    if (!item.m_Enabled) return CString();
    CString text;
    for (const IPPortRange& r : item.m_Ports) {
        if (r.m_min < 0) continue;
        if (!text.IsEmpty()) text += ", ";
        if (r.m_min == 0)
            text += ZuLoadString(kZuIdsAuto);
        else if (r.m_max < 0 || r.m_max == r.m_min)
            text.AppendFormat("%d", r.m_min);
        else
            text.AppendFormat("%d-%d", r.m_min, r.m_max);
    }
    if (item.m_Odd) text += " odd";
    if (item.m_Even) text += " even";
    return text;
}
