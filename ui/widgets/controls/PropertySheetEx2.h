// The property sheet: pages with tab icons, an optional extra button at the bottom left, an
// optional OK-only form, an optional shrinking of the sheet to the real size of its pages (one
// page shows without tabs), a minimal size, and growing pages when the sheet is resized.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ImageListEx.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>

#include <vector>

class CPropertySheetEx2 : public wxDialog
{
public:
    // The extra button's id.
    static constexpr int kExtraButtonId = 7;

    CPropertySheetEx2(const CString& caption, wxWindow* parent, int initialPage = 0);

    // The parent of the pages.
    wxNotebook* GetBookCtrl() const { return m_pBook; }
    // Adds a page (a child of GetBookCtrl()) with a tab icon (0 for none) and a title (null: the
    // page's own label).
    void AddPage(wxWindow* page, UINT iconId, const char* title);
    // Lays the sheet out once (before it shows); DoModal does so itself.
    void InitSheet();
    int DoModal();
    // Called when the extra button is pressed.
    virtual void OnExtraButton() {}

    int m_nLastActivePage = -1;
    BOOL m_bFitToPages = FALSE;
    BOOL m_bOkOnly = FALSE;
    CString m_strExtraButton;
    double m_dExtraButtonWidthFactor = 1.4;
    wxButton* m_pExtraButton = nullptr;
    wxSize m_sizeMinTrack{0, 0};
    CImageListEx m_ilPages;
    SIZE m_sizeIcon{0, 0};
    // Makes every sheet resizable; nothing in the program turns it on.
    static int s_bResizable;

private:
    void OnSize(wxSizeEvent& event);
    void OnButton(wxCommandEvent& event);

    wxNotebook* m_pBook = nullptr;
    wxButton* m_pOk = nullptr;
    wxButton* m_pCancel = nullptr;
    std::vector<UINT> m_icons;
    int m_nInitialPage = 0;
    bool m_bInitDone = false;
    wxSize m_lastClient{0, 0};
};
