// A row of tabs over one content view: every tab shows the same content view (the derived view
// decides what a tab means); the content moves into the page of the selected tab.
#pragma once

#include <wx/notebook.h>
#include <wx/panel.h>

#include <functional>

class CTabViewEx : public wxPanel
{
public:
    // Makes the content view (a child of the given parent); the derived view sets it before the
    // first creation.
    static std::function<wxWindow*(wxWindow* parent)> s_pContentViewClass;

    CTabViewEx() = default;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);
    bool Destroy() override;

    // Adds a tab with a text; answers its index. A tab's text is a label: "&&" shows one "&", a
    // single "&" (a mnemonic, which tabs do not underline) shows nothing.
    int InsertTab(int index, const wxString& text);
    // A tab's text, in the same form; and the text the tab shows.
    void SetTabText(int index, const wxString& text);
    wxString GetTabText(int index) const;
    void DeleteTab(int index);
    int GetTabCount() const;
    int GetCurSel() const;
    // Selects a tab as a click does: the parent hears of the change.
    void SetCurSel(int index);
    // Called after the selected tab changed.
    virtual void OnTabChanged(int) {}

    wxWindow* m_pContentView = nullptr;

    wxNotebook* GetTabControl() const { return m_tabs; }

private:
    void ShowContentIn(int index);
    void OnSize(wxSizeEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnRightDown(wxMouseEvent& event);

    wxNotebook* m_tabs = nullptr;
};
