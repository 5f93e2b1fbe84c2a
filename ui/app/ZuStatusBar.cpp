#include "ui/app/ZuStatusBar.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"

#include <wx/utils.h>

CZuStatusBar::CZuStatusBar(wxWindow* parent) : wxStatusBar(parent, ZuToWxId(kZuStatusBarId))
{
    SetFieldsCount(5);
    ApplyWidths();
    SetStatusText("Ready", 0);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { UpdateIndicators(); });
}

void CZuStatusBar::ApplyWidths()
{
    SetStatusWidths(5, m_widths);
}

void CZuStatusBar::SetPositionText(const CString& text)
{
    const wxString t = ZuWx(text);
    const int need = GetTextExtent(t).GetWidth() + 12;
    if (need > m_widths[1]) {
        m_widths[1] = need;
        ApplyWidths();
    }
    SetStatusText(t, 1);
}

void CZuStatusBar::UpdateIndicators()
{
    struct Key
    {
        wxKeyCode key;
        const char* text;
        int field;
    };
    static const Key keys[] = {{WXK_CAPITAL, "CAP", 2}, {WXK_NUMLOCK, "NUM", 3}, {WXK_SCROLL, "SCRL", 4}};
    for (const Key& k : keys) {
        const wxString want = wxGetKeyState(k.key) ? k.text : "";
        if (GetStatusText(k.field) != want) SetStatusText(want, k.field);
    }
}
