// The program's open and save dialog: the toolkit's file chooser, resizable, with the program
// folders (Examples, Common, Workspace; those that exist) as shortcut buttons, the start folder
// rules (a bare file name starts in Workspace), multiple selection read in order and a window
// icon. The button of the folder being shown counts as pressed; the chooser's current-folder
// signal keeps that up to date.
#pragma once

#include "platform/String.h"
#include "ui/widgets/model/DocRules.h"

#include <wx/filedlg.h>
#include <wx/timer.h>

#include <vector>

class CFileDialogXL : public wxFileDialog
{
public:
    // OFN_-style flags the dialog reads.
    static constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
    static constexpr DWORD OFN_HIDEREADONLY = 0x4;
    static constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
    static constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
    static constexpr DWORD OFN_ENABLESIZING = 0x00800000;

    // filter is the toolkit's "label|pattern|..." text.
    CFileDialogXL(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                  DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                  wxWindow* parent = nullptr);
    ~CFileDialogXL() override;

    void SetIcon(UINT iconId) { m_nIconId = iconId; }
    // Shows the dialog: IDOK or IDCANCEL.
    int DoModal();
    // The chosen paths in the chooser's order (one for a single selection).
    std::vector<CString> GetPathNames() const;
    CString GetPathName() const;
    // The folder the dialog starts in (set before DoModal).
    void SetInitialFolder(const CString& folder);
    void SetFilterIndex1(int index);

    // Refreshes which buttons are pressed from the folder being shown.
    void RefreshButtons(const CString& currentFolder);
    // Switches the dialog to a button's folder; nothing when it is not a directory.
    void Navigate(UINT command);

    const std::vector<CZuFolderButton>& GetButtons() const { return m_buttons; }
    const std::vector<bool>& GetPressed() const { return m_pressed; }
    // Called when the pressed buttons change (tests and the gallery watch it).
    std::function<void(const CFileDialogXL&)> m_onPressedChanged;

    DWORD m_dwFlags;
    UINT m_nIconId = 0;

private:
    void OnInit();
    void OnTimer(wxTimerEvent&);
    static long Style(BOOL open, DWORD flags);

    std::vector<CZuFolderButton> m_buttons;
    std::vector<bool> m_pressed;
    wxTimer m_timer;
    bool m_bSignal = false;
    unsigned long m_nSignalId = 0;
};
