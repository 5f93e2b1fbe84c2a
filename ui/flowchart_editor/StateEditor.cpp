#include "ui/flowchart_editor/StateEditor.h"

#include "ui/flowchart_editor/DialogOpened.h"
#include "ui/widgets/app/WxText.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr UINT kTemplate = 499;
enum : int
{
    idName = 1121,
    idTypeGroup = 1127,
    idNormal = 1149,
    idNull = 1079,
    idAny = 1080,
    idList = 1108,
    idNameLabel = 1500,
    idListLabel = 1501,
};
constexpr int kRadios[] = {idNormal, idNull, idAny};

std::function<void(CZuSDLStateEditor&)>& OpenedObserver()
{
    static std::function<void(CZuSDLStateEditor&)> observer;
    return observer;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, idNameLabel, "Name:", wxPoint(8, 12));
    new wxTextCtrl(d, idName, "", wxPoint(60, 8), wxSize(252, -1));
    new wxStaticBox(d, idTypeGroup, "Type", wxPoint(8, 42), wxSize(304, 250));
    new wxRadioButton(d, idNormal, "Normal", wxPoint(18, 62), wxDefaultSize, wxRB_GROUP);
    new wxRadioButton(d, idNull, "NULL", wxPoint(110, 62));
    new wxRadioButton(d, idAny, "ANY", wxPoint(200, 62));
    new wxStaticText(d, idListLabel, "Exclusion List:", wxPoint(18, 92));
    new wxCheckListBox(d, idList, wxPoint(18, 110), wxSize(284, 174));
    new wxButton(d, wxID_OK, "OK", wxPoint(136, 300), wxSize(84, 26));
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(228, 300), wxSize(84, 26));
}

UINT RegisterStateEditorTemplate()
{
    if (!CDialogEx2::HasTemplate(kTemplate))
        CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Edit State", wxSize(320, 334), true, BuildTemplate});
    return kTemplate;
}

} // namespace

void CZuSDLStateEditor::SetOpenedObserver(std::function<void(CZuSDLStateEditor&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuSDLStateEditor::CZuSDLStateEditor(wxWindow* parent) : CResizableDialog(RegisterStateEditorTemplate(), parent) {}

BOOL CZuSDLStateEditor::OnInitDialog()
{
    m_pList = dynamic_cast<wxCheckListBox*>(FindWindow(idList));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_pList->Append(ZuWx(m_entries[i].name));
        m_pList->Check(static_cast<unsigned>(i), m_entries[i].checked);
    }
    AddAnchor(idTypeGroup, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(idList, AnchorTopLeft, AnchorBottomRight);
    AddAnchor(idName, AnchorTopLeft, AnchorTopRight);
    AddAnchor(wxID_OK, AnchorBottomRight);
    AddAnchor(wxID_CANCEL, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(idName))) name->SetValue(ZuWx(m_strName));
    const int type = m_nType >= 0 && m_nType <= 2 ? m_nType : 0;
    if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(kRadios[type]))) r->SetValue(true);
    m_pList->Enable(ZuExclusionListEnabled(type));
    for (int id : kRadios)
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ReadType(); }, id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    ZuNotifyWhenShown(*this, OpenedObserver());
    return TRUE;
}

void CZuSDLStateEditor::ReadType()
{
    for (int i = 0; i < 3; ++i)
        if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(kRadios[i])); r && r->GetValue()) m_nType = i;
    // Normal and NULL keep the check marks; only the list is disabled.
    m_pList->Enable(ZuExclusionListEnabled(m_nType));
}

void CZuSDLStateEditor::OnOK()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].checked = m_pList->IsChecked(static_cast<unsigned>(i));
    m_exclusions = ZuCheckedExclusions(m_entries);
    ReadType();
    if (auto* name = dynamic_cast<wxTextCtrl*>(FindWindow(idName))) m_strName = ZuText(name->GetValue());
    EndModal(wxID_OK);
}
