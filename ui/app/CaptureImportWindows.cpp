#include "ui/app/CaptureImportWindows.h"

#include "app/core/RunDriver.h"
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportFlow.h"
#include "capture/file/CaptureFile.h"
#include "flowchart/model/SDL.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/ImportCommands.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/decoding_settings/FilterSheet.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/docs/FileDialogXL.h"
#include "ui/widgets/model/DocRules.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

CZuExportOptionsWindow::CZuExportOptionsWindow(wxWindow* parent, CLog2VRKExportDlg& dialog)
    : wxDialog(parent, wxID_ANY, ZuWx(dialog.GetCaption())), m_dlg(dialog)
{
    SetName("marlowin-export-options");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* traffic = new wxBoxSizer(wxHORIZONTAL);
    traffic->Add(new wxStaticText(this, wxID_ANY, "Traffic to simulate:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pAddress = new wxChoice(this, CLog2VRKExportDlg::idAddress, wxDefaultPosition, wxSize(320, -1));
    for (const CString& t : dialog.GetAddressTexts())
        m_pAddress->Append(ZuWx(t));
    m_pAddress->Enable(dialog.IsAddressEnabled());
    if (dialog.m_nComboIndex >= 0 && dialog.m_nComboIndex < static_cast<int>(m_pAddress->GetCount()))
        m_pAddress->SetSelection(dialog.m_nComboIndex);
    traffic->Add(m_pAddress, 1);
    top->Add(traffic, 0, wxEXPAND | wxALL, 8);
    m_pSubstitute = new wxCheckBox(this, CLog2VRKExportDlg::idSubstituteLoopback, "Substitute loopback IP addresses");
    top->Add(m_pSubstitute, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    m_pLoopback =
        new wxCheckBox(this, CLog2VRKExportDlg::idLoopbackSimulation, "Loopback simulation: receive only what we sent");
    top->Add(m_pLoopback, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* sleeps = new wxBoxSizer(wxHORIZONTAL);
    m_pSleeps = new wxCheckBox(this, CLog2VRKExportDlg::idAddSleeps,
                               "Add 'Sleep' steps between 'Send's to preserve delays more than");
    sleeps->Add(m_pSleeps, 0, wxALIGN_CENTER_VERTICAL);
    m_pThreshold = new wxTextCtrl(this, CLog2VRKExportDlg::idThreshold,
                                  wxString::Format("%u", dialog.m_nSleepThreshold), wxDefaultPosition, wxSize(70, -1));
    sleeps->Add(m_pThreshold, 0, wxLEFT | wxRIGHT, 4);
    sleeps->Add(new wxStaticText(this, wxID_ANY, "ms"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(sleeps, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* effect = new wxStaticBoxSizer(wxVERTICAL, this, "Effect: what is converted to what");
    m_pEffect =
        new wxStaticText(effect->GetStaticBox(), CLog2VRKExportDlg::idEffect, "", wxDefaultPosition, wxSize(540, 70));
    effect->Add(m_pEffect, 1, wxEXPAND | wxALL, 4);
    top->Add(effect, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_pSubstitute->SetValue(dialog.m_bSubstituteLoopback == 1);
    m_pLoopback->SetValue(dialog.m_bLoopbackSimulation == 1);
    m_pSleeps->SetValue(dialog.m_bAddSleeps == 1);
    Refresh();
    const auto changed = [this](wxCommandEvent&) {
        ReadBack();
        Refresh();
    };
    m_pAddress->Bind(wxEVT_CHOICE, changed);
    for (wxCheckBox* box : {m_pSubstitute, m_pLoopback, m_pSleeps})
        box->Bind(wxEVT_CHECKBOX, changed);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            if (!ReadBack()) {
                ZuMessageBox("Please enter an unsigned integer.", 0x30, 1);
                m_pThreshold->SetFocus();
                return;
            }
            e.Skip();
        },
        wxID_OK);
}

bool CZuExportOptionsWindow::ReadBack()
{
    m_dlg.m_nComboIndex = m_pAddress->GetCount() ? m_pAddress->GetSelection() : -1;
    m_dlg.m_bSubstituteLoopback = m_pSubstitute->GetValue() ? 1 : 0;
    m_dlg.m_bLoopbackSimulation = m_pLoopback->GetValue() ? 1 : 0;
    m_dlg.m_bAddSleeps = m_pSleeps->GetValue() ? 1 : 0;
    const bool number = m_dlg.SetThresholdText(ZuText(m_pThreshold->GetValue()));
    m_dlg.OnChange();
    return number;
}

void CZuExportOptionsWindow::Refresh()
{
    m_pEffect->SetLabel(ZuWx(m_dlg.GetEffectText()));
    m_pThreshold->Enable(m_dlg.IsThresholdEnabled());
    m_pSubstitute->Enable(m_dlg.IsSubstituteEnabled());
}

int CZuCaptureImportWindows::MessageBox(const CString& text, UINT flags)
{
    return ZuMessageBox(text, flags, 1);
}

bool CZuCaptureImportWindows::EditDecodingSettings(CCaptureImportSettings& settings)
{
    CFilterSheet sheet("Decoding Settings", settings.m_Decoding, m_pParent);
    return sheet.DoModal() == wxID_OK;
}

bool CZuCaptureImportWindows::RunExportDialog(CLog2VRKExportDlg& dialog)
{
    dialog.OnInitDialog();
    CZuExportOptionsWindow window(m_pParent, dialog);
    return window.ShowModal() == wxID_OK;
}

void CZuCaptureImportWindows::BeginWaitCursor()
{
    wxBeginBusyCursor();
}

void CZuCaptureImportWindows::EndWaitCursor()
{
    if (wxIsBusy()) wxEndBusyCursor();
}

void CZuCaptureImportWindows::SetStatusText(const CString& text)
{
    if (wxFrame* frame = ZuGetMainFrame())
        if (frame->GetStatusBar()) frame->SetStatusText(ZuWx(text));
}

namespace {

// The framework's filter ("text|pattern|...||") as the toolkit takes it.
CString CaptureFilter()
{
    CString filter = ZuGetCaptureFileFilter();
    while (!filter.IsEmpty() && filter[filter.GetLength() - 1] == '|')
        filter.Truncate(filter.GetLength() - 1);
    return filter;
}

// The capture chosen last in the import's file dialog, for the folder the next one starts in.
CString& LastChosenCapture()
{
    static CString path;
    return path;
}

// The wait cursor and the status text of the flowchart's making end on every way out.
struct CCreatingFlowchart
{
    CZuCaptureImportWindows& ui;
    ~CCreatingFlowchart()
    {
        ui.EndWaitCursor();
        ui.SetStatusText("Ready");
    }
};

} // namespace

CString ZuAskCaptureToImport(wxWindow* parent)
{
    std::vector<CString> recent;
    if (CZuApp* app = ZuGetApp())
        for (int i = 0; i < 16; ++i)
            if (const CString r = app->GetRecentFile(i); !r.IsEmpty()) recent.push_back(r);
    CFileDialogXL ask(TRUE, "pcap", nullptr, CFileDialogXL::OFN_FILEMUSTEXIST, CaptureFilter(), parent);
    ask.SetTitle("Import Capture");
    ask.SetIcon(283);
    ask.SetInitialFolder(ZuCaptureImportStartFolder(LastChosenCapture(), recent, ZuGetProgramFolders().examples));
    if (ask.DoModal() != IDOK) return CString();
    LastChosenCapture() = ask.GetPathName();
    return ask.GetPathName();
}

void ZuRunCaptureImport(const CString& given, wxWindow* parent)
{
    const CString path = given.IsEmpty() ? ZuAskCaptureToImport(parent) : given;
    if (path.IsEmpty()) return;
    CZuCaptureImportWindows ui(parent);
    const CCreatingFlowchart ending{ui};
    CZuSDL model;
    if (!ZuImportCaptureToFlowchart(path, ui, model)) return;
    CZuApp* app = ZuGetApp();
    if (!app) return;
    app->NewDocument(0);
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    if (!doc) return;
    doc->Doc().m_SDL = model;
    doc->Doc().SetModifiedFlag(false);
    doc->UpdateAllViews();
    ZuFinishCaptureImportDocument();
    if (wxDocManager* manager = wxDocManager::GetDocumentManager()) manager->AddFileToHistory(ZuWx(path));
}

bool ZuIsCaptureToImport(const CString& path)
{
    return !path.IsEmpty() && ZuIsCaptureRecentFile(path) && ZuIsCaptureFile(path);
}

void ZuInstallCaptureImport(CZuApp& app, wxWindow* parent)
{
    ZuInitCaptureExportOptions();
    CZuApp* a = &app;
    app.m_importCapture = [parent](const CString& path) { ZuRunCaptureImport(path, parent); };
    // The main frame hands its menu commands on with the program's ids; the import waits until a
    // run has let go of the document.
    app.Bind(
        wxEVT_MENU,
        [a, parent](wxCommandEvent&) {
            a->GetDriver().DoOutsideRun([parent] { ZuRunCaptureImport(CString(), parent); });
        },
        ZuCmd::ImportCapture);
}
