#include "ui/step_editors/MsgSeqTextInclude.h"

#include "app/core/ProductInfo.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/TextIncludeRules.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/TAIButton.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <wx/combobox.h>
#include <wx/stattext.h>

namespace {

constexpr UINT kTemplate = 374;
enum : int
{
    idText = 1108,
    idTextBrowse = 1110,
    idParser = 1107,
    idParserBrowse = 1111,
};

std::function<void(CZuMsgSeqTextInclude&)>& OpenedObserver()
{
    static std::function<void(CZuMsgSeqTextInclude&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, wxID_ANY, "Text file:", wxPoint(8, 12));
    new wxComboBox(d, idText, "", wxPoint(100, 8), wxSize(300, 26));
    new CTAIButton(d, idTextBrowse, "Browse...", wxPoint(408, 8), wxSize(100, 26));
    new wxStaticText(d, wxID_ANY, "Parser script:", wxPoint(8, 46));
    new wxComboBox(d, idParser, "", wxPoint(100, 42), wxSize(300, 26));
    new CTAIButton(d, idParserBrowse, "Browse...", wxPoint(408, 42), wxSize(100, 26));
    new wxButton(d, IDOK, "OK", wxPoint(332, 80), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(424, 80), wxSize(84, 26));
}

void RegisterMsgSeqTextIncludeTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(kTemplate,
                                 CDialogTemplate{"Textual definition file", wxSize(516, 114), false, BuildTemplate});
}

CZuIncludeFolders Folders()
{
    CZuIncludeFolders folders;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (s.includeFolders) s.includeFolders(folders);
    return folders;
}

void FillCombo(wxComboBox* combo, const CString& path, const char* ext)
{
    const wxString typed = combo->GetValue();
    combo->Clear();
    for (const CString& f : ZuListIncludeCandidates(path, ext, Folders()))
        combo->Append(ZuWx(f));
    combo->ChangeValue(typed);
}

} // namespace

void CZuMsgSeqTextInclude::SetOpenedObserver(std::function<void(CZuMsgSeqTextInclude&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuMsgSeqTextInclude::CZuMsgSeqTextInclude(wxWindow* parent)
    : CDialogEx2((RegisterMsgSeqTextIncludeTemplate(), kTemplate), parent)
{
}

BOOL CZuMsgSeqTextInclude::OnInitDialog()
{
    CDialogEx2::OnInitDialog();
    EnableToolTips(TRUE);
    m_pText = dynamic_cast<wxComboBox*>(FindWindow(idText));
    m_pParser = dynamic_cast<wxComboBox*>(FindWindow(idParser));
    for (int id : {int(idTextBrowse), int(idParserBrowse)})
        if (auto* b = dynamic_cast<CTAIButton*>(FindWindow(id))) b->SetImage(188, SIZE{16, 16});
    Load();
    FillCombos();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(true); }, idTextBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(false); }, idParserBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    if (OpenedObserver())
        CallAfter([this] {
            if (OpenedObserver()) OpenedObserver()(*this);
        });
    return TRUE;
}

void CZuMsgSeqTextInclude::FillCombos()
{
    if (!m_pPair) return;
    FillCombo(m_pText, m_pPair->strFile, ".txt");
    FillCombo(m_pParser, m_pPair->strParser, ".qdl");
}

void CZuMsgSeqTextInclude::Load()
{
    if (!m_pPair) return;
    m_pText->ChangeValue(ZuWx(m_pPair->strFile));
    m_pParser->ChangeValue(ZuWx(m_pPair->strParser));
}

void CZuMsgSeqTextInclude::Save()
{
    if (!m_pPair) return;
    m_pPair->strFile = ZuText(m_pText->GetValue());
    m_pPair->strParser = ZuText(m_pParser->GetValue());
}

void CZuMsgSeqTextInclude::Browse(bool textFile)
{
    Save();
    if (!m_pPair) return;
    const CZuIncludeFolders folders = Folders();
    const ZuTextFileBrowse setup =
        textFile ? ZuTextFileBrowseSetup(m_pPair->strFile, folders) : ZuParserBrowseSetup(m_pPair->strParser, folders);
    CFileDialogXL dlg(TRUE, setup.defaultExt.GetString(), setup.startFile.GetString(),
                      CFileDialogXL::OFN_FILEMUSTEXIST | CFileDialogXL::OFN_HIDEREADONLY, setup.filter.GetString(),
                      this);
    if (dlg.DoModal() != IDOK) return;
    const CString chosen = ZuMakeRelativePath(dlg.GetPathName(), CString(), folders);
    (textFile ? m_pPair->strFile : m_pPair->strParser) = chosen;
    Load();
    FillCombos();
}

void CZuMsgSeqTextInclude::OnOK()
{
    Save();
    const CString message = ZuCheckTextInclude(m_pPair ? m_pPair->strFile : CString());
    if (!message.IsEmpty()) {
        m_pText->SetFocus();
        AppMessageBox(this, nullptr, message.GetString(), MB_ICONERROR | MB_OK, 0);
        return;
    }
    EndModal(IDOK);
}

CString CZuMsgSeqTextInclude::GetToolTipText(UINT nID)
{
    switch (nID) {
    case idParser:
        return "Parser " + ZuGetProductInfo().productName +
               " script.\nIt may also contain comments describing text file format.";
    case idText: return "Text file containing variable definitions";
    case idTextBrowse: return "Browse for text file containing variable definitions";
    case idParserBrowse:
        return "Browse for parser script.\nParser script may also contain comments describing text file format.";
    default: return CString();
    }
}
