// The capture import in the workbench: the windows of the flow (the "Decoding Settings" sheet, the
// export options dialog, the progress window, message boxes and the wait cursor) and the Import
// Capture command, which ends in a new flowchart document.
#pragma once

#include "capture/export/ImportUI.h"
#include "ui/app/ImportProgress.h"

#include <wx/dialog.h>

class CLog2VRKExportDlg;
class CZuApp;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// The export options dialog over its toolkit-free rules.
class CZuExportOptionsWindow : public wxDialog
{
public:
    CZuExportOptionsWindow(wxWindow* parent, CLog2VRKExportDlg& dialog);
    // The values shown read back into the rules; false (the dialog stays) for a threshold that is
    // no unsigned number.
    bool ReadBack();

private:
    void Refresh();

    CLog2VRKExportDlg& m_dlg;
    wxChoice* m_pAddress = nullptr;
    wxCheckBox* m_pSubstitute = nullptr;
    wxCheckBox* m_pLoopback = nullptr;
    wxCheckBox* m_pSleeps = nullptr;
    wxTextCtrl* m_pThreshold = nullptr;
    wxStaticText* m_pEffect = nullptr;
};

class CZuCaptureImportWindows : public IZuCaptureImportUI
{
public:
    explicit CZuCaptureImportWindows(wxWindow* parent) : m_pParent(parent) {}
    int MessageBox(const CString& text, UINT flags) override;
    bool EditDecodingSettings(CCaptureImportSettings& settings) override;
    bool RunExportDialog(CLog2VRKExportDlg& dialog) override;
    IZuImportProgress& GetProgress() override { return m_progress; }
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetStatusText(const CString& text) override;

private:
    wxWindow* m_pParent;
    CZuImportProgressWindow m_progress;
};

// The capture the user picks in the import's file dialog (the capture filter, default extension
// "pcap", an existing file, starting in the folder of the last capture); empty on Cancel.
CString ZuAskCaptureToImport(wxWindow* parent);
// Imports the capture (an empty path: the user picks one with the capture file filter) into a new
// flowchart document; the capture goes to the recent-file list.
void ZuRunCaptureImport(const CString& path, wxWindow* parent);
// Whether a path given to File > Open or on the command line is a capture to import: not a
// flowchart (".qdl") and a capture by its first octets, or by its extension when it cannot be read.
bool ZuIsCaptureToImport(const CString& path);
// The command "Import Capture..." and the recent captures go to ZuRunCaptureImport.
void ZuInstallCaptureImport(CZuApp& app, wxWindow* parent);
