#include "foundation/text/PointCode.h"

#include "foundation/text/HexText.h"

#include <atomic>

void opc_alias::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << static_cast<uint32_t>(code) << flag24 << alias;
    else
        ar >> code >> flag24 >> alias;
}

CString ZuPointCodeText(DWORD code, bool is24Bit, const CZuPointCodeSettings& settings, bool* plain)
{
    bool isPlain = false;
    CString text;
    if (code == 0xFFFFFFFFu) {
        if (plain) *plain = isPlain;
        return text;
    }
    if (settings.useAliases) {
        for (const opc_alias& a : settings.aliases) {
            if (a.code == code && (a.flag24 != 0) == is24Bit) {
                if (plain) *plain = false;
                return a.alias;
            }
        }
    }
    isPlain = true;
    static const BYTE widths24[4] = {8, 8, 8, 0};
    const BYTE* widths = is24Bit ? widths24 : settings.widths;
    DWORD c = code;
    for (int i = 3; i >= 0; --i) {
        const int w = widths[i];
        if (w == 0) continue;
        bool earlierNonzero = false;
        for (int j = 0; j < i; ++j)
            if (widths[j] != 0) earlierNonzero = true;
        DWORD field = c;
        if (earlierNonzero) {
            field = w >= 32 ? c : (c & ((1u << w) - 1));
            isPlain = false;
        }
        CString fieldText;
        if (settings.hex) {
            fieldText.Format(ZuLowercaseHexDigits ? "%x" : "%X", field);
            isPlain = false;
        } else {
            fieldText.Format("%u", field);
        }
        text = text.IsEmpty() ? fieldText : fieldText + "-" + text;
        c = w >= 32 ? 0 : c >> w;
    }
    if (plain) *plain = isPlain;
    return text;
}

namespace {

std::atomic<ZuPointCodeSettingsHook> g_settingsHook{nullptr};

} // namespace

void ZuSetPointCodeSettingsHook(ZuPointCodeSettingsHook hook)
{
    g_settingsHook = hook;
}

const CZuPointCodeSettings& ZuGetPointCodeSettings()
{
    if (const ZuPointCodeSettingsHook hook = g_settingsHook) return hook();
    static const CZuPointCodeSettings defaults;
    return defaults;
}
