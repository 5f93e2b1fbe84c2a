// The program's modeless find dialog: its find (and replace) fields are combo boxes that remember
// the last 16 texts in the user's profile under "<section>\Find" and "<section>\Replace"; it can
// grow wider (not taller), comes back at its place while the program runs, checks the text length
// before a search and can carry a "Regular expression" and a "Replace in selection only" box and
// a "Find All" caption. It reports to its parent with ZU_EVT_FINDREPLACE events.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/FindRules.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

// The dialog's report to its parent: the event's int holds the FR_ flags (FR_FINDNEXT,
// FR_REPLACE, FR_REPLACEALL or FR_DIALOGTERM with FR_DOWN, FR_MATCHCASE, FR_WHOLEWORD), its
// object is the dialog.
wxDECLARE_EVENT(ZU_EVT_FINDREPLACE, wxCommandEvent);

// Help ids of the two forms; the placement of both is kept under the find dialog's id.
constexpr UINT kZuFindDialogHelpId = 28682;
constexpr UINT kZuReplaceDialogHelpId = 28683;

class CComboBoxExEx;

class CFindReplaceDialogWithHistory : public wxDialog
{
public:
    CFindReplaceDialogWithHistory(const CString& section, BOOL hasSelection = FALSE, BOOL inSelection = FALSE,
                                  BOOL findAllCaption = FALSE, BOOL regExpOption = FALSE);
    ~CFindReplaceDialogWithHistory() override;

    // Creates the window: find-only or with replace, the initial texts, the FR_ flags and the
    // parent that receives the reports. The object deletes itself once its window is gone.
    BOOL Create(BOOL findDialogOnly, const CString& findWhat, const CString& replaceWith, DWORD flags,
                wxWindow* parent);

    // Checks the texts' lengths and moves them to the top of their histories; FALSE (after a
    // message) when one is too long.
    BOOL CommitHistory();
    // Enables and disables the buttons from the options.
    void UpdateControls();
    void EnableSelectionOption(BOOL enable);

    CString GetFindString() const;
    CString GetReplaceString() const;
    BOOL SearchDown() const;
    BOOL MatchCase() const;
    BOOL MatchWholeWord() const;
    BOOL IsFindOnly() const { return m_bFindOnly; }
    BOOL IsRegExp() const { return m_btnRegExp && m_btnRegExp->GetValue(); }
    wxWindow* GetOwnerWindow() const { return m_pOwner; }

    CComboBoxExEx* m_wndFindHistory = nullptr;
    CComboBoxExEx* m_wndReplaceHistory = nullptr;
    wxCheckBox* m_btnRegExp = nullptr;
    wxCheckBox* m_btnInSelection = nullptr;
    BOOL m_bRegExpOption;
    BOOL m_bHasSelection;
    BOOL m_bInSelection;
    BOOL m_bFindAllCaption;
    CString m_strSection;
    wxSize m_sizeMin{0, 0};

private:
    void Report(DWORD what);
    void OnButton(wxCommandEvent& e);
    void OnClose(wxCloseEvent& e);
    void OnCharHook(wxKeyEvent& e);
    void Shutdown();

    wxWindow* m_pOwner = nullptr;
    BOOL m_bFindOnly = TRUE;
    bool m_bShutDown = false;
    wxCheckBox* m_btnWholeWord = nullptr;
    wxCheckBox* m_btnMatchCase = nullptr;
    wxRadioButton* m_btnUp = nullptr;
    wxRadioButton* m_btnDown = nullptr;
};

// The histories of combo boxes (also of the find-in-files dialog): up to 16 texts of the profile
// section appended (images -1); up to 16 non-empty entries written under "0".."15"; the combo's
// text moved to the top of its list (an entry equal to it in any case removed) and selected.
void LoadComboHistory(const CString& section, wxComboBox* combo);
void SaveComboHistory(const CString& section, wxComboBox* combo);
void MoveComboTextToTop(wxComboBox* combo);

// The views' shared find dialog for owner: an open find dialog is shown and raised, an open
// replace dialog is closed and a find-only dialog (history "Search History", the last search
// text, the FR_ flags) is made and recorded in the find state.
void ZuShowSharedFindDialog(wxWindow* owner, DWORD flags);
