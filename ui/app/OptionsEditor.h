// The Options dialog: edits a copy of the settings record (font of the flowchart texts with its
// sample, the three switches with their tooltips, Reset to the defaults) and lists the network
// interfaces of the system. The groups this edition does not offer are hidden or collapsed.
#pragma once

#include "app/core/Settings.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

class wxListCtrl;
class wxTextCtrl;

constexpr UINT IDD_OPTIONS = 141;

class CZuOptionsEditor : public CResizableDialog
{
public:
    CZuOptionsEditor(const CZuSettings& settings, wxWindow* parent);

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;
    // Record and controls: into the controls (false) or back into the record (true).
    void UpdateData(bool save);
    void OnReset();
    void OnChooseFont();
    void OnBrowseCompareApplication();
    // The interface list's rows.
    int GetInterfaceCount() const;

    // After IDOK: the user's choices.
    CZuSettings m_settings;

private:
    void ShowSampleFont();
    wxListCtrl* m_pList = nullptr;
};

// The Options command: the dialog over the application's record; on OK with a change the record
// takes the choices and is saved. Answers whether it was saved.
bool ZuRunOptionsDialog(CZuSettings& settings, wxWindow* parent);
