// A frame that shows one of several pages under a row of tabs; each tab is named after its
// page's window text.
#pragma once

#include <wx/frame.h>
#include <wx/notebook.h>

#include <vector>

class CMultiPaged : public wxFrame
{
public:
    CMultiPaged() = default;
    // Creates the frame and the tab row over the pages in m_pages (children of the frame, added
    // by the derived class before creation); the first page shows. With no page there is no
    // layout until one exists.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);
    // Adds a page after creation; answers its index.
    int AddPage(wxWindow* page);

    // Brings page index to the front; answers OnPageShown's result.
    virtual bool OnPageShown(wxWindow*) { return false; }
    bool ShowPage(int index);
    // Selects the tab of a page; a window that is not a page does nothing.
    void SelectPage(wxWindow* page);
    // The page of the selected tab, none without one.
    wxWindow* GetActivePage() const;

    wxNotebook* m_tab = nullptr;
    std::vector<wxWindow*> m_pages;
    static constexpr int kTabId = 5;

private:
    int m_nActive = -1;

    void OnPageChanged(wxBookCtrlEvent& event);
};
