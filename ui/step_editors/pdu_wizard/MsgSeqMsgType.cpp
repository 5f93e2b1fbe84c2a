#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"

#include "stack/provider/ProviderState.h"
#include "ui/widgets/controls/MessageBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxDEFINE_EVENT(ZU_EVT_CHOOSER_SELECTION, wxCommandEvent);

namespace {

// The rows of the templates; the name template puts its name row on top.
void BuildRows(wxWindow* d, bool withName)
{
    const int top = withName ? 32 : 0;
    if (withName) {
        new wxStaticText(d, ZU_IDC_VAR_NAME_LABEL, "", wxPoint(8, 12), wxSize(104, 18));
        new wxTextCtrl(d, ZU_IDC_VAR_NAME, "", wxPoint(120, 8), wxSize(292, 26));
    }
    new wxStaticText(d, wxID_ANY, "PCO (Layer):", wxPoint(8, top + 12), wxSize(104, 18));
    new wxChoice(d, ZU_IDC_PCO_COMBO, wxPoint(120, top + 8), wxSize(292, 28));
    auto* group = new wxStaticBox(d, ZU_IDC_TYPE_GROUP, "", wxPoint(2, top + 38), wxSize(416, 40));
    group->Hide();
    new wxStaticText(d, ZU_IDC_TYPE_LABEL, "PDU type:", wxPoint(8, top + 50), wxSize(104, 18));
    new wxChoice(d, ZU_IDC_TYPE_COMBO, wxPoint(120, top + 44), wxSize(292, 28));
    new wxButton(d, IDOK, "OK", wxPoint(240, top + 86), wxSize(84, 26));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(328, top + 86), wxSize(84, 26));
}

void RegisterChooserTemplates()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(ZU_IDD_SELECT_PDU_TYPE, CDialogTemplate{"Select PDU type", wxSize(420, 120), true,
                                                                         [](wxWindow* d) { BuildRows(d, false); }});
    CDialogEx2::RegisterTemplate(ZU_IDD_SELECT_PDU_TYPE_NAME, CDialogTemplate{"Select PDU type", wxSize(420, 152), true,
                                                                              [](wxWindow* d) { BuildRows(d, true); }});
}

UINT RegisteredTemplate(UINT id)
{
    RegisterChooserTemplates();
    return id;
}

} // namespace

wxWindow* CZuChooserWindow::Host()
{
    if (m_pPanel) return m_pPanel;
    return this;
}

CString CZuChooserWindow::GetToolTipText(UINT nID)
{
    return ZuTypeChooserControlToolTip(nID);
}

CZuChooserWindow::~CZuChooserWindow()
{
    // The controls come back from the other dialog and go with this one.
    if (m_pPanel) AttachAsChild(this, nullptr);
}

bool CZuChooserWindow::BuildChild(UINT nIDTemplate, wxWindow* parent, int controlId)
{
    RegisterChooserTemplates();
    m_bChild = true;
    if (!Create(nIDTemplate, parent)) return false;
    for (int id : {int(IDOK), int(IDCANCEL), ZU_IDC_TYPE_GROUP})
        if (wxWindow* w = FindWindow(id)) w->Destroy();
    AttachAsChild(this, parent);
    m_pPanel = GetAttachedHost(this);
    if (!m_pPanel) return false;
    FitToVisibleChildren();
    // A child chooser has no minimum size and no size gripper.
    RemoveMinTrackSize();
    ShowSizeGrip(false);
    wxRect place(wxPoint(0, 0), m_pPanel->GetSize());
    if (controlId) {
        if (wxWindow* at = parent->FindWindow(controlId); at && at != m_pPanel) {
            const wxRect r = at->GetRect();
            place = wxRect(r.x, r.y, r.width, place.height);
            at->Destroy();
        }
        m_pPanel->SetId(controlId);
    }
    m_pPanel->SetSize(place);
    for (int id : {ZU_IDC_PCO_COMBO, ZU_IDC_TYPE_COMBO})
        if (wxWindow* c = m_pPanel->FindWindow(id))
            c->SetToolTip(wxString::FromUTF8(ZuTypeChooserControlToolTip(UINT(id)).GetString()));
    // The combos and the name box stretch to the chooser's right edge.
    const auto stretch = [this](int width) {
        for (int id : {ZU_IDC_PCO_COMBO, ZU_IDC_TYPE_COMBO, ZU_IDC_VAR_NAME})
            if (wxWindow* c = m_pPanel->FindWindow(id))
                c->SetSize(c->GetPosition().x, -1, std::max(40, width - c->GetPosition().x), -1, wxSIZE_USE_EXISTING);
    };
    stretch(place.width);
    m_pPanel->Bind(wxEVT_SIZE, [stretch](wxSizeEvent& e) {
        stretch(e.GetSize().GetWidth());
        e.Skip();
    });
    return true;
}

void CZuChooserWindow::Fill(wxChoice* combo, const std::vector<CString>& list, const CString& selected)
{
    if (!combo) return;
    combo->Clear();
    for (const CString& s : list)
        combo->Append(wxString::FromUTF8(s.GetString()));
    combo->SetStringSelection(wxString::FromUTF8(selected.GetString()));
    combo->Enable(list.size() > 1);
}

CString CZuChooserWindow::Text(wxChoice* combo)
{
    if (!combo || combo->GetSelection() == wxNOT_FOUND) return CString();
    return CString(combo->GetStringSelection().utf8_str().data());
}

void CZuChooserWindow::Notify()
{
    if (!m_pPanel || !m_pPanel->GetParent()) return;
    wxCommandEvent event(ZU_EVT_CHOOSER_SELECTION, m_pPanel->GetId());
    event.SetEventObject(m_pPanel);
    wxPostEvent(m_pPanel->GetParent(), event);
}

void CZuChooserWindow::BindButtons()
{
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
}

// The type chooser.

CZuMsgSeqMsgType::CZuMsgSeqMsgType(bool anyAllowed, bool pcoOnly, DWORD typeMask, const CZuPCOTypeSubset* allowed,
                                   const CZuGnrlzdPDUType& current, const CZuGnrlzdPDUTypes* used, wxWindow* parent,
                                   CString* name, IWZControl* callback)
    : CZuChooserWindow(RegisteredTemplate(name ? ZU_IDD_SELECT_PDU_TYPE_NAME : ZU_IDD_SELECT_PDU_TYPE), parent),
      m_core(ZuGetCurrentRegistry(), anyAllowed, pcoOnly, typeMask, allowed, current, used, name, callback)
{
}

bool CZuMsgSeqMsgType::CreateAsChild(wxWindow* parent, int controlId)
{
    m_core.m_bEmbedded = true;
    return BuildChild(m_core.HasName() ? ZU_IDD_SELECT_PDU_TYPE_NAME : ZU_IDD_SELECT_PDU_TYPE, parent, controlId);
}

void CZuMsgSeqMsgType::SetAllowedTypes(const CZuPCOTypeSubset* allowed)
{
    m_core.SetAllowedTypes(allowed);
}

void CZuMsgSeqMsgType::SelectType(const CZuGnrlzdPDUType& type)
{
    m_core.SelectType(type);
    if (m_pPCO) UpdateControls();
}

BOOL CZuMsgSeqMsgType::OnInitDialog()
{
    if (m_core.IsPCOOnly()) SetTitle("Select PCO (layer)");
    if (!IsChild()) {
        AddAnchor(ZU_IDC_PCO_COMBO, AnchorTopLeft, AnchorTopRight);
        AddAnchor(ZU_IDC_TYPE_COMBO, AnchorTopLeft, AnchorTopRight);
        AddAnchor(ZU_IDC_VAR_NAME, AnchorTopLeft, AnchorTopRight);
        AddAnchor(IDOK, AnchorBottomRight);
        AddAnchor(IDCANCEL, AnchorBottomRight);
    }
    Init();
    CResizableDialog::OnInitDialog();
    if (!IsChild()) EnableSaveRestore(nullptr, nullptr);
    EnableToolTips(TRUE);
    if (!IsChild()) BindButtons();
    return TRUE;
}

void CZuMsgSeqMsgType::Init()
{
    wxWindow* host = Host();
    m_pPCO = dynamic_cast<wxChoice*>(host->FindWindow(ZU_IDC_PCO_COMBO));
    m_pType = dynamic_cast<wxChoice*>(host->FindWindow(ZU_IDC_TYPE_COMBO));
    m_pName = dynamic_cast<wxTextCtrl*>(host->FindWindow(ZU_IDC_VAR_NAME));
    m_core.Open();
    if (m_core.IsPCOOnly()) {
        if (wxWindow* group = host->FindWindow(ZU_IDC_TYPE_GROUP)) {
            group->Show();
            HideControlAndCollapse(group);
        }
        for (int id : {ZU_IDC_TYPE_LABEL, ZU_IDC_TYPE_COMBO})
            if (wxWindow* w = host->FindWindow(id)) w->Hide();
    }
    if (wxWindow* label = host->FindWindow(ZU_IDC_VAR_NAME_LABEL)) label->SetLabel("Var. Name:");
    UpdateControls();
    m_pPCO->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_core.m_strName = m_pName ? CString(m_pName->GetValue().utf8_str().data()) : m_core.m_strName;
        m_core.OnPCOChosen(Text(m_pPCO));
        UpdateControls();
        Notify();
    });
    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_core.m_strName = m_pName ? CString(m_pName->GetValue().utf8_str().data()) : m_core.m_strName;
        m_core.OnTypeChosen(Text(m_pType));
        UpdateControls();
        Notify();
    });
}

void CZuMsgSeqMsgType::UpdateControls()
{
    Fill(m_pPCO, m_core.GetPCOList(), m_core.m_strPCO);
    m_core.FillTypeList();
    Fill(m_pType, m_core.GetTypeList(), m_core.m_strType);
    if (m_pName) m_pName->ChangeValue(wxString::FromUTF8(m_core.m_strName.GetString()));
}

void CZuMsgSeqMsgType::OnOK()
{
    if (m_pName) m_core.m_strName = CString(m_pName->GetValue().utf8_str().data());
    CString message;
    UINT icon = 0;
    if (m_core.OnOK(message, icon)) {
        EndModal(IDOK);
        return;
    }
    if (!message.IsEmpty()) AppMessageBox(this, nullptr, message, MB_OK | icon, 0);
}

// The node chooser.

CZuMsgSeqMsgNode::CZuMsgSeqMsgNode(CZuPDUNode* root, CZuPDUNode* select, wxWindow* parent)
    : CZuChooserWindow(RegisteredTemplate(ZU_IDD_SELECT_PDU_TYPE), parent), m_core(ZuGetCurrentRegistry())
{
    m_core.SetTree(root);
    if (root && select) m_core.SelectNode(select);
}

void CZuMsgSeqMsgNode::SetTree(CZuPDUNode* root)
{
    m_core.SetTree(root);
    if (m_pPCO) {
        m_core.Open();
        UpdateControls();
    }
}

bool CZuMsgSeqMsgNode::CreateAsChild(wxWindow* parent, int controlId)
{
    m_core.m_bEmbedded = true;
    return BuildChild(ZU_IDD_SELECT_PDU_TYPE, parent, controlId);
}

void CZuMsgSeqMsgNode::SelectNode(CZuPDUNode* node)
{
    m_core.SelectNode(node);
    if (m_pPCO) UpdateControls();
}

void CZuMsgSeqMsgNode::SelectByType(const CZuGnrlzdPDUType& type, int32_t sameTypeIndex)
{
    m_core.SelectByType(type, sameTypeIndex);
    if (m_pPCO) UpdateControls();
}

BOOL CZuMsgSeqMsgNode::OnInitDialog()
{
    if (!IsChild()) {
        AddAnchor(ZU_IDC_PCO_COMBO, AnchorTopLeft, AnchorTopRight);
        AddAnchor(ZU_IDC_TYPE_COMBO, AnchorTopLeft, AnchorTopRight);
        AddAnchor(IDOK, AnchorBottomRight);
        AddAnchor(IDCANCEL, AnchorBottomRight);
    }
    ShowSizeGrip(false);
    Init();
    CResizableDialog::OnInitDialog();
    EnableToolTips(TRUE);
    if (!IsChild()) BindButtons();
    return TRUE;
}

void CZuMsgSeqMsgNode::Init()
{
    wxWindow* host = Host();
    m_pPCO = dynamic_cast<wxChoice*>(host->FindWindow(ZU_IDC_PCO_COMBO));
    m_pType = dynamic_cast<wxChoice*>(host->FindWindow(ZU_IDC_TYPE_COMBO));
    m_core.Open();
    UpdateControls();
    m_pPCO->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_core.OnPCOChosen(Text(m_pPCO));
        UpdateControls();
        Notify();
    });
    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_core.OnPDUChosen(Text(m_pType));
        Notify();
    });
}

void CZuMsgSeqMsgNode::UpdateControls()
{
    Fill(m_pPCO, m_core.GetPCOList(), m_core.m_strPCO);
    Fill(m_pType, m_core.GetPDUList(), m_core.m_strPDU);
}
