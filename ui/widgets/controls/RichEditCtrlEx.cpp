#include "ui/widgets/controls/RichEditCtrlEx.h"

#include "ui/widgets/controls/MessageBox.h"

#include <wx/bookctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {
ZuLinkOpener& LinkOpener()
{
    static ZuLinkOpener opener;
    return opener;
}

wxString FromUtf8(const std::string& s)
{
    wxString w = wxString::FromUTF8(s.c_str());
    // Bytes that are not UTF-8 are shown as Windows-1252 text.
    if (w.empty() && !s.empty()) w = wxString(s.c_str(), wxCSConv(wxFONTENCODING_CP1252));
    return w;
}
} // namespace

void ZuSetLinkOpener(ZuLinkOpener opener)
{
    LinkOpener() = std::move(opener);
}

BOOL CRichEditCtrlEx::Create(long style, const wxRect& rect, wxWindow* parent, int id, bool singleLine)
{
    m_bWideClass = FALSE;
    // Links are detected and followed until the owner switches them off.
    m_bLinks = true;
    const long base = singleLine ? 0L : long(wxTE_MULTILINE | wxTE_RICH2 | wxTE_WORDWRAP);
    if (!wxTextCtrl::Create(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(), base | style)) return FALSE;
    Bind(wxEVT_LEFT_DOWN, &CRichEditCtrlEx::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CRichEditCtrlEx::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CRichEditCtrlEx::OnMotion, this);
    return TRUE;
}

void CRichEditCtrlEx::SetRichText(const CString& text)
{
    const std::string s(text.GetString());
    m_document = ZuIsRtfText(s.c_str()) ? ZuReadRtfSubset(s) : ZuPlainTextDocument(s, m_bLinks);
    m_links.clear();
    m_pressedLink = -1;
    Freeze();
    Clear();
    const wxFont font = GetFont();
    const wxColour text0 = GetForegroundColour();
    const wxColour linkColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    for (size_t p = 0; p < m_document.paragraphs.size(); ++p) {
        if (p) AppendText("\n");
        for (const CRichRun& run : m_document.paragraphs[p]) {
            const wxString piece = FromUtf8(run.text);
            const long from = GetLastPosition();
            AppendText(piece);
            const long to = GetLastPosition();
            wxFont f = font;
            if (run.bold) f.SetWeight(wxFONTWEIGHT_BOLD);
            if (run.italic) f.SetStyle(wxFONTSTYLE_ITALIC);
            if (!run.link.empty()) f.SetUnderlined(true);
            if (IsMultiLine()) SetStyle(from, to, wxTextAttr(run.link.empty() ? text0 : linkColour, wxNullColour, f));
            if (!run.link.empty()) m_links.push_back(Link{from, to, run.link});
        }
    }
    SetInsertionPoint(0);
    ShowPosition(0);
    Thaw();
}

const CRichEditCtrlEx::Link* CRichEditCtrlEx::LinkAt(long position) const
{
    for (const Link& link : m_links)
        if (position >= link.from && position < link.to) return &link;
    return nullptr;
}

long CRichEditCtrlEx::PositionAt(const wxPoint& point) const
{
    long pos = -1;
    const wxTextCtrlHitTestResult hit = HitTest(point, &pos);
    if (hit != wxTE_HT_ON_TEXT) return -1;
    return pos;
}

void CRichEditCtrlEx::OnLeftDown(wxMouseEvent& event)
{
    m_pressedLink = -1;
    if (m_bLinks)
        if (const Link* link = LinkAt(PositionAt(event.GetPosition()))) m_pressedLink = int(link - m_links.data());
    event.Skip();
}

void CRichEditCtrlEx::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    const int pressed = m_pressedLink;
    m_pressedLink = -1;
    if (pressed < 0 || size_t(pressed) >= m_links.size()) return;
    const Link* link = LinkAt(PositionAt(event.GetPosition()));
    if (!link || link != &m_links[size_t(pressed)]) return;
    // Opened after the click has ended: the message of a refused link is modal.
    const std::string target = link->target;
    CallAfter([this, target] { OpenLink(target); });
}

void CRichEditCtrlEx::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (m_links.empty()) return;
    const bool overLink = LinkAt(PositionAt(event.GetPosition())) != nullptr;
    SetCursor(overLink ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

BOOL CRichEditCtrlEx::OpenLink(const std::string& target)
{
    return ZuOpenLink(target, GetParent());
}

BOOL ZuOpenLink(const std::string& target, wxWindow* owner)
{
    if (target.empty()) return FALSE;
    if (!ZuIsOpenableLink(target.c_str())) {
        CString text;
        text.Format("The link \"%s\" is not opened: only http, https and mailto links can be opened from here.",
                    target.substr(0, 300).c_str());
        AppMessageBox(owner, nullptr, text, MB_OK | MB_ICONWARNING, 0);
        return FALSE;
    }
    if (LinkOpener()) return LinkOpener()(target) ? TRUE : FALSE;
    if (wxLaunchDefaultBrowser(FromUtf8(target))) return TRUE;
    CString text;
    text.Format("\"%s\" could not be opened: the desktop has no web browser for it.", target.substr(0, 300).c_str());
    AppMessageBox(owner, nullptr, text, MB_OK | MB_ICONWARNING, 0);
    return FALSE;
}

void PreferRichEdit50(CRichEditCtrlEx& ctrl)
{
    ctrl.m_bUseMsftEdit = TRUE;
}

BOOL ReplaceWithRichEdit(CRichEditCtrlEx& ctrl, wxWindow* placeholder)
{
    if (!placeholder || !placeholder->GetParent()) return FALSE;
    wxWindow* parent = placeholder->GetParent();
    const int id = placeholder->GetId();
    const wxFont font = placeholder->GetFont();
    const wxString text = placeholder->GetLabel();
    const wxRect rect = placeholder->GetRect();
    const bool visible = placeholder->IsShown();
    // A static text without wrapping is the simple (single-line) kind.
    bool simple = false, right = false;
    if (auto* label = dynamic_cast<wxStaticText*>(placeholder)) {
        simple = label->HasFlag(wxST_NO_AUTORESIZE) && label->HasFlag(wxST_ELLIPSIZE_END);
        right = label->HasFlag(wxALIGN_RIGHT);
    }
    placeholder->Destroy();
    long style = wxTE_READONLY | wxTE_NOHIDESEL;
    if (!simple) style |= wxVSCROLL | wxHSCROLL;
    if (right) style |= wxTE_RIGHT;
    ctrl.Hide();
    if (!ctrl.Create(style, rect, parent, id, simple)) return FALSE;
    ctrl.Show(visible);
    if (font.IsOk()) SetDefaultFont(ctrl, font);
    ctrl.SetRichText(CString(text.utf8_str().data()));
    return TRUE;
}

void SetDefaultFont(CRichEditCtrlEx& ctrl, const wxFont& font)
{
    wxFont f = font;
    f.SetWeight(wxFONTWEIGHT_NORMAL);
    f.SetStyle(wxFONTSTYLE_NORMAL);
    ctrl.SetFont(f);
    wxTextAttr attr;
    attr.SetFont(f);
    ctrl.SetDefaultStyle(attr);
}

void SetInfoStyle(CRichEditCtrlEx& ctrl)
{
    bool inPage = false;
    for (wxWindow* w = ctrl.GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (dynamic_cast<wxBookCtrlBase*>(w->GetParent())) inPage = true;
    ctrl.SetBackgroundColour(wxSystemSettings::GetColour(inPage ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
    ctrl.Refresh();
}

void SetRichText(CRichEditCtrlEx& ctrl, const CString& text)
{
    ctrl.SetRichText(text);
}

void EnableHyperlinks(CRichEditCtrlEx& ctrl, BOOL on, BOOL)
{
    ctrl.EnableLinks(on != FALSE);
}

CString RtfHyperlink(const CString& url, const CString& text)
{
    return ZuRtfHyperlink(url.GetString(), text.GetString());
}

void CRichEditView2::SetMargins(int left, int right)
{
    // The text view has a left margin only; the right one is kept for the callers.
    m_nRightMargin = right;
    wxTextCtrl::SetMargins(wxPoint(left, -1));
}
