// The read-only rich text control of the information windows: a multi-line text control that
// shows RTF of the program's subset or plain text with detected links, and opens a clicked link
// on the release of the left button over the link that was pressed. Only http, https and mailto
// targets are opened (through the desktop's browser, no shell); others are refused with a message.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/RichTextSubset.h"

#include <wx/textctrl.h>

#include <functional>
#include <vector>

class CRichEditCtrlEx : public wxTextCtrl
{
public:
    CRichEditCtrlEx() = default;

    // Creates the control; style holds the window styles (wxTE_READONLY, wxTE_RIGHT, ...) added
    // to the multi-line rich form unless singleLine.
    BOOL Create(long style, const wxRect& rect, wxWindow* parent, int id, bool singleLine = false);

    // Shows a text: RTF when it begins as RTF, else plain text (with links detected when link
    // detection is on).
    void SetRichText(const CString& text);
    // Link detection in plain text and link clicks on or off.
    void EnableLinks(bool on) { m_bLinks = on; }
    bool LinksEnabled() const { return m_bLinks; }
    // The document shown last.
    const CRichDocument& GetDocument() const { return m_document; }

    // A link's range in the control's text positions.
    struct Link
    {
        long from = 0;
        long to = 0;
        std::string target;
    };
    const std::vector<Link>& GetLinks() const { return m_links; }
    // The link under a text position, null when none.
    const Link* LinkAt(long position) const;
    // Opens a link as a click does: allowed targets go to the opener, others are refused with a
    // message. TRUE when the link was opened.
    BOOL OpenLink(const std::string& target);

    // Kept for the callers that ask for the newer class; GTK has one text control.
    BOOL m_bUseMsftEdit = FALSE;
    BOOL m_bWideClass = FALSE;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    long PositionAt(const wxPoint& point) const;

    bool m_bLinks = false;
    CRichDocument m_document;
    std::vector<Link> m_links;
    int m_pressedLink = -1;
};

// How links are opened; the default is the desktop's browser. Tests install a recorder. Answers
// whether the target was handed on.
using ZuLinkOpener = std::function<bool(const std::string& target)>;
void ZuSetLinkOpener(ZuLinkOpener opener);
// Opens a link the user clicked or asked for: http, https and mailto only (anything else is
// refused with a message box over owner); answers whether it was handed on.
BOOL ZuOpenLink(const std::string& target, wxWindow* owner);

// ---- The control functions of the rich text control ----

// The newer control class is asked for (kept for the callers; one class exists).
void PreferRichEdit50(CRichEditCtrlEx& ctrl);
// Puts a read-only rich text control in the placeholder's place (parent, id, rectangle, font,
// text, visibility); single-line for a simple static text (a static text that ellipsizes at its
// end and does not resize), right-aligned for a right-aligned static text. The placeholder is
// destroyed.
BOOL ReplaceWithRichEdit(CRichEditCtrlEx& ctrl, wxWindow* placeholder);
// The font of the control's text, neither bold nor italic.
void SetDefaultFont(CRichEditCtrlEx& ctrl, const wxFont& font);
// Information look: the window colour inside a property page (a notebook page), else the dialog
// face colour; lines wrap at the window width.
void SetInfoStyle(CRichEditCtrlEx& ctrl);
// Shows a text (RTF when it begins as RTF).
void SetRichText(CRichEditCtrlEx& ctrl, const CString& text);
// Link detection and link clicks on or off; friendly (field) links are always shown as their text.
void EnableHyperlinks(CRichEditCtrlEx& ctrl, BOOL on, BOOL friendlyLinks);
// The RTF hyperlink field of a target and its text (with "\", "{" and "}" escaped).
CString RtfHyperlink(const CString& url, const CString& text);

// The rich-edit view's margins.
class CRichEditView2 : public CRichEditCtrlEx
{
public:
    // Left and right margins in pixels.
    void SetMargins(int left, int right);
    int m_nRightMargin = 0;
};
