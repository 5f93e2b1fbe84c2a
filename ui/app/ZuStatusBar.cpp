#include "ui/app/ZuStatusBar.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/UiTrace.h"
#include "ui/widgets/app/WxText.h"

#include <wx/utils.h>

#include <algorithm>

CZuStatusBar::CZuStatusBar(wxWindow* parent) : wxStatusBar(parent, ZuToWxId(kZuStatusBarId))
{
    SetFieldsCount(5);
    // The position pane starts as wide as a position text with three zeros.
    m_widths[1] = PaneWidthFor(wxString::Format(" Ln %d / %d, Col %d", 0, 0, 0));
    for (int i = 2; i < 5; ++i)
        m_widths[i] = std::max(m_widths[i], PaneWidthFor("SCRL"));
    ApplyWidths();
    SetStatusText("Ready", 0);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) { UpdateIndicators(); });
}

void CZuStatusBar::ApplyWidths()
{
    SetStatusWidths(5, m_widths);
}

int CZuStatusBar::PaneWidthFor(const wxString& text) const
{
    // The field's inner margins and its border on both sides.
    return GetTextExtent(text).GetWidth() + 2 * GetBorderX() + 12;
}

void CZuStatusBar::DoUpdateStatusText(int number)
{
    wxStatusBar::DoUpdateStatusText(number);
    // With the wait cursor's state: a lengthy step shows both.
    if (number == 0 && ZuUiTraceOn())
        ZuUiTrace("status", {{"text", std::string(GetStatusText(0).utf8_str())}, {"busy", wxIsBusy() ? "1" : "0"}});
}

void CZuStatusBar::SetPositionText(const CString& text)
{
    const wxString t = ZuWx(text);
    const int need = PaneWidthFor(t);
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
