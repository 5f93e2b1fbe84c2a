#include "ui/widgets/model/MessageRules.h"

#include "foundation/errors/SeverityText.h"
#include "foundation/text/StringHelpers.h"

#include <climits>
#include <cstring>
#include <string>

CMessageBoxPlan ZuPlanMessageBox(UINT type)
{
    CMessageBoxPlan plan;
    ZuAddDefaultIcon(type);
    plan.type = type;
    plan.icon = type & MB_ICONMASK;
    plan.caption = ZuGetSeverityText(type);
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        plan.buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        plan.escapeAnswer = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE: plan.buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
    case MB_YESNOCANCEL:
        plan.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        plan.escapeAnswer = IDCANCEL;
        break;
    case MB_YESNO: plan.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL:
        plan.buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        plan.escapeAnswer = IDCANCEL;
        break;
    default:
        plan.buttons = {{IDOK, "OK"}};
        plan.escapeAnswer = IDOK;
        break;
    }
    return plan;
}

namespace {
// Calls each piece of the list (bounded text, empty pieces skipped) until f answers true.
template <typename F> bool ForEachPiece(const char* list, F f)
{
    if (!list) return false;
    const size_t length = strnlen(list, kZuMaxDontShowAgainText);
    size_t start = 0;
    std::string piece;
    while (start < length) {
        const char* comma = static_cast<const char*>(std::memchr(list + start, ',', length - start));
        const size_t end = comma ? size_t(comma - list) : length;
        if (end > start) {
            piece.assign(list + start, end - start);
            if (f(piece)) return true;
        }
        start = end + 1;
    }
    return false;
}
} // namespace

bool ZuDontShowAgainContains(const char* list, int id)
{
    return ForEachPiece(list, [id](const std::string& piece) {
        int32_t value = 0;
        return ZuParseIntInRange(piece.c_str(), value, INT32_MIN, INT32_MAX) && value == id;
    });
}

CString ZuDontShowAgainAppend(const char* list, int id)
{
    CString text(list ? list : "");
    if (!text.IsEmpty()) text += ",";
    text += ZuIntToStr(id);
    return text;
}

CDontShowAgainButtons ZuDontShowAgainButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return CDontShowAgainButtons::OkOnly;
    case MB_YESNO: return CDontShowAgainButtons::YesNo;
    default: return CDontShowAgainButtons::OkCancel;
    }
}

CString ZuCheckIntegerInput(CString& text, int min, int max, int& value)
{
    text = ZuTrim(text);
    // Decimal up to the first character that is not a digit, like the C library's reading; the
    // value saturates so that the printed form tells an overflow apart.
    const char* p = text.GetString();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = int(v);
    if (ZuIntToStr(value) != text) return "Enter a valid integer";
    if (min < max && (value < min || value > max)) return ZuFormat("Enter an integer from %d to %d", min, max);
    return CString();
}
