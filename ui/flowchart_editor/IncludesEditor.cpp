#include "ui/flowchart_editor/IncludesEditor.h"

#include "flowchart/document/DocSDL.h"
#include "ui/flowchart_editor/DialogOpened.h"
#include "ui/flowchart_editor/model/IncludesRules.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/TextIncludeRules.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>

namespace {

constexpr UINT kListTemplate = 355;
constexpr UINT kEntryTemplate = 359;
enum : int
{
    idList = 1013,
    idAdd = 1031,
    idEdit = 1032,
    idDelete = 1033,
    idOpen = 1137,
    idCombo = 1135,
    idBrowse = 2426,
};

std::function<bool(wxWindow*, CString&)>& EntryRunner()
{
    static std::function<bool(wxWindow*, CString&)> runner;
    return runner;
}

std::function<void(CZuSDLIncludesEditor&)>& OpenedObserver()
{
    static std::function<void(CZuSDLIncludesEditor&)> observer;
    return observer;
}

CZuIncludeFolders Folders()
{
    CZuIncludeFolders folders;
    const ZuStepEditorServices& s = ZuGetStepEditorServices();
    if (s.includeFolders) s.includeFolders(folders);
    return folders;
}

void BuildList(wxWindow* d)
{
    new wxListCtrl(d, idList, wxPoint(8, 8), wxSize(380, 220), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    new wxButton(d, idAdd, "Add...", wxPoint(396, 8), wxSize(96, 26));
    (new wxButton(d, idEdit, "Edit...", wxPoint(396, 38), wxSize(96, 26)))->Disable();
    (new wxButton(d, idDelete, "Delete", wxPoint(396, 68), wxSize(96, 26)))->Disable();
    new wxButton(d, idOpen, "Open", wxPoint(396, 98), wxSize(96, 26));
    new wxButton(d, wxID_OK, "OK", wxPoint(316, 238), wxSize(84, 26));
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(408, 238), wxSize(84, 26));
}

void BuildEntry(wxWindow* d)
{
    new wxComboBox(d, idCombo, "", wxPoint(8, 10), wxSize(340, -1));
    new wxButton(d, idBrowse, "Browse...", wxPoint(356, 8), wxSize(96, 26));
    new wxButton(d, wxID_OK, "OK", wxPoint(276, 46), wxSize(84, 26));
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(368, 46), wxSize(84, 26));
}

UINT RegisterList()
{
    if (!CDialogEx2::HasTemplate(kListTemplate))
        CDialogEx2::RegisterTemplate(kListTemplate, CDialogTemplate{"Includes", wxSize(500, 272), true, BuildList});
    return kListTemplate;
}

UINT RegisterEntry()
{
    if (!CDialogEx2::HasTemplate(kEntryTemplate))
        CDialogEx2::RegisterTemplate(kEntryTemplate, CDialogTemplate{"Include", wxSize(460, 80), false, BuildEntry});
    return kEntryTemplate;
}

bool RunEntryEditor(wxWindow* parent, CString& text)
{
    if (EntryRunner()) return EntryRunner()(parent, text);
    CZuSDLIncludeEditor dlg(parent);
    dlg.m_strEntry = text;
    if (dlg.DoModal() != wxID_OK) return false;
    text = dlg.m_strEntry;
    return true;
}

} // namespace

// ---- one entry ----

CZuSDLIncludeEditor::CZuSDLIncludeEditor(wxWindow* parent) : CDialogEx2(RegisterEntry(), parent) {}

BOOL CZuSDLIncludeEditor::OnInitDialog()
{
    CDialogEx2::OnInitDialog();
    m_pCombo = dynamic_cast<wxComboBox*>(FindWindow(idCombo));
    EnableToolTips(TRUE);
    RefillIncludeCombo();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, idBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    return TRUE;
}

CString CZuSDLIncludeEditor::GetToolTipText(UINT nID)
{
    return ZuIncludeEditorTip(static_cast<int32_t>(nID));
}

void CZuSDLIncludeEditor::RefillIncludeCombo()
{
    // The entry is shown with the script extension, and the combo lists the scripts beside it.
    if (!m_strEntry.IsEmpty()) m_strEntry = ZuWithScriptExtension(m_strEntry);
    m_pCombo->Clear();
    for (const CString& f : ZuListIncludeCandidates(m_strEntry, kZuScriptExtension, Folders()))
        m_pCombo->Append(ZuWx(f));
    m_pCombo->ChangeValue(ZuWx(m_strEntry));
}

void CZuSDLIncludeEditor::OnBrowse()
{
    m_strEntry = ZuText(m_pCombo->GetValue());
    const CZuIncludeFolders folders = Folders();
    const ZuTextFileBrowse setup = ZuParserBrowseSetup(m_strEntry, folders);
    CFileDialogXL dlg(TRUE, setup.defaultExt.GetString(), setup.startFile.GetString(),
                      CFileDialogXL::OFN_FILEMUSTEXIST | CFileDialogXL::OFN_HIDEREADONLY, setup.filter.GetString(),
                      this);
    if (dlg.DoModal() != IDOK) return;
    m_strEntry = ZuMakeRelativePath(dlg.GetPathName(), CString(), folders);
    RefillIncludeCombo();
}

void CZuSDLIncludeEditor::OnOK()
{
    m_strEntry = ZuText(m_pCombo->GetValue());
    if (const char* message = ZuCheckIncludeEntry(m_strEntry)) {
        AppMessageBox(this, nullptr, message, MB_ICONERROR | MB_OK, 0);
        m_pCombo->SetFocus();
        return;
    }
    EndModal(wxID_OK);
}

// ---- the list ----

void CZuSDLIncludesEditor::SetEntryRunner(std::function<bool(wxWindow*, CString&)> runner)
{
    EntryRunner() = std::move(runner);
}

void CZuSDLIncludesEditor::SetOpenedObserver(std::function<void(CZuSDLIncludesEditor&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuSDLIncludesEditor::CZuSDLIncludesEditor(std::vector<CString>& list, int32_t& openIndex, wxWindow* parent,
                                           bool readOnly)
    : CResizableDialog(RegisterList(), parent), m_list(list), m_atOpening(list), m_nOpen(openIndex),
      m_bReadOnly(readOnly)
{
    m_nOpen = -1;
}

BOOL CZuSDLIncludesEditor::OnInitDialog()
{
    m_pList = dynamic_cast<wxListCtrl*>(FindWindow(idList));
    AddAnchor(idList, AnchorTopLeft, AnchorBottomRight);
    for (int id : {int(idAdd), int(idEdit), int(idDelete), int(idOpen)})
        AddAnchor(id, AnchorTopRight);
    AddAnchor(wxID_OK, AnchorBottomRight);
    AddAnchor(wxID_CANCEL, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    EnableToolTips(TRUE);
    m_pList->InsertColumn(0, "N");
    m_pList->InsertColumn(1, "Included file");
    EnableSaveRestore(nullptr, nullptr);
    ShowData();
    if (m_bReadOnly)
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, idAdd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, idEdit);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, idDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); }, idOpen);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnEdit(); });
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    ZuNotifyWhenShown(*this, OpenedObserver());
    return TRUE;
}

CString CZuSDLIncludesEditor::GetToolTipText(UINT nID)
{
    return ZuIncludesEditorTip(static_cast<int32_t>(nID));
}

int32_t CZuSDLIncludesEditor::SelectedIndex() const
{
    return static_cast<int32_t>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CZuSDLIncludesEditor::ShowData()
{
    const long count = static_cast<long>(m_list.size());
    while (m_pList->GetItemCount() > count)
        m_pList->DeleteItem(m_pList->GetItemCount() - 1);
    for (long i = 0; i < count; ++i) {
        if (i >= m_pList->GetItemCount()) m_pList->InsertItem(i, "");
        m_pList->SetItem(i, 0, wxString::Format("%ld", i + 1));
        m_pList->SetItem(i, 1, ZuWx(m_list[static_cast<size_t>(i)]));
    }
    m_pList->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    m_pList->SetColumnWidth(1, count ? wxLIST_AUTOSIZE : wxLIST_AUTOSIZE_USEHEADER);
    UpdateButtons();
}

void CZuSDLIncludesEditor::UpdateButtons()
{
    const bool selected = SelectedIndex() >= 0;
    for (int id : {int(idEdit), int(idDelete)})
        if (wxWindow* w = FindWindow(id)) w->Enable(selected && !m_bReadOnly);
    if (wxWindow* w = FindWindow(idOpen)) w->Enable(selected);
}

void CZuSDLIncludesEditor::EditEntry(int32_t index)
{
    if (index < 0 || m_bReadOnly) return;
    std::vector<CString> shown(m_list);
    CString text = ZuIncludeEntryStartText(shown, index);
    if (!RunEntryEditor(this, text)) return;
    const bool added = static_cast<size_t>(index) >= m_list.size();
    if (added) m_list.resize(static_cast<size_t>(index) + 1);
    m_list[static_cast<size_t>(index)] = text;
    ShowData();
    if (added) {
        for (long i = 0; i < m_pList->GetItemCount(); ++i)
            m_pList->SetItemState(i, i == index ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        UpdateButtons();
    }
}

void CZuSDLIncludesEditor::OnAdd()
{
    EditEntry(static_cast<int32_t>(m_list.size()));
}

void CZuSDLIncludesEditor::OnEdit()
{
    EditEntry(SelectedIndex());
}

void CZuSDLIncludesEditor::OnDelete()
{
    const int32_t i = SelectedIndex();
    if (i < 0 || m_bReadOnly || static_cast<size_t>(i) >= m_list.size()) return;
    m_list.erase(m_list.begin() + i);
    ShowData();
}

void CZuSDLIncludesEditor::OnOpen()
{
    const int32_t selected = SelectedIndex();
    if (selected < 0) return;
    const bool differ = ZuIncludesDiffer(m_list, m_atOpening);
    const int answer =
        differ ? AppMessageBox(this, nullptr, "Save changes to includes?", MB_ICONQUESTION | MB_YESNOCANCEL, 0) : IDYES;
    switch (ZuIncludesOpenDecision(differ, answer)) {
    case EZuIncludesOpen::Stay: return;
    case EZuIncludesOpen::OpenDiscarding: m_list = m_atOpening; break;
    case EZuIncludesOpen::OpenWithEdits: break;
    }
    m_nOpen = selected;
    EndModal(wxID_OK);
}

bool ZuEditIncludes(CZuDocSDL& doc, int32_t& openIndex, bool readOnly)
{
    const CArrayEx<CString>& current = doc.m_SDL.m_Nodes.m_Includes;
    std::vector<CString> list;
    for (int64_t i = 0; i < current.GetSize(); ++i)
        list.push_back(current[i]);
    const std::vector<CString> before = list;
    CZuSDLIncludesEditor dlg(list, openIndex, wxGetActiveWindow(), readOnly);
    if (dlg.DoModal() != wxID_OK || !ZuIncludesDiffer(list, before)) return false;
    CArrayEx<CString> updated;
    for (const CString& s : list)
        updated.Add(s);
    doc.m_SDL.m_Nodes.m_Includes.Copy(updated);
    doc.SetModifiedFlag(true);
    return true;
}
