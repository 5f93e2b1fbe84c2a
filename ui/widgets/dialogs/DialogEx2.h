// The base of the program's dialogs: dialogs built in code by template id (numeric control ids
// kept as window ids), tooltips from one virtual operation, command updates of the dialog's
// menus and controls, and menu icons through the application's iconizer.
#pragma once

#include "platform/MessageBoxStyles.h"
#include "platform/String.h"

#include <wx/dialog.h>
#include <wx/menu.h>

#include <functional>

// Dialog result and button ids of the templates are the message-box answers (IDOK, IDCANCEL).

// How a template builds a dialog: its caption, client size and whether it can be resized; the
// builder creates the controls with their numeric ids.
struct CDialogTemplate
{
    CString caption;
    wxSize clientSize;
    bool resizable = true;
    std::function<void(wxWindow* dialog)> build;
};

class CDialogEx2 : public wxDialog
{
public:
    // Registers the template of a dialog id (a later registration replaces an earlier one).
    static void RegisterTemplate(UINT id, CDialogTemplate dialogTemplate);
    static bool HasTemplate(UINT id);

    CDialogEx2(UINT nIDTemplate, wxWindow* parent);
    CDialogEx2();
    ~CDialogEx2() override;

    // Modeless creation from the template; FALSE when there is none or creation fails.
    virtual BOOL Create(UINT nIDTemplate, wxWindow* parent);
    // The modal run: the dialog's end code, -1 when the template cannot be built.
    virtual int DoModal();
    // The tooltip text of the control with id nID; empty means no tooltip.
    virtual CString GetToolTipText(UINT nID);
    // Called on each idle pass after the controls were updated.
    virtual void OnIdleUpdate() {}
    // Called once the controls exist, before the dialog shows.
    virtual BOOL OnInitDialog();

    // Gives each control the tooltip that GetToolTipText answers (none for an empty text): up
    // to 32 s, wrapped at half the screen width.
    void EnableToolTips(BOOL enable = TRUE);
    // The command update of an opening menu, then the application's iconizer.
    void OnInitMenuPopup(wxMenu* menu, UINT index, BOOL sysMenu);

    // The template id (the dialog's help id).
    UINT GetTemplateId() const { return m_nIDHelp; }

    // Balloon tooltips; no dialog of the program sets it.
    BOOL m_bBalloon = FALSE;

protected:
    UINT m_nIDHelp = 0;

private:
    bool Build(UINT nIDTemplate, wxWindow* parent);
    void OnMenuOpen(wxMenuEvent& event);
    void OnIdleEvent(wxIdleEvent& event);

    UINT m_nIDTemplate = 0;
    wxWindow* m_pParentWnd = nullptr;
    bool m_built = false;
};

// Wraps a tooltip text into lines no wider than maxWidth pixels in the window's font, keeping
// its own line breaks.
wxString ZuWrapToolTipText(wxWindow* window, const wxString& text, int maxWidth);
