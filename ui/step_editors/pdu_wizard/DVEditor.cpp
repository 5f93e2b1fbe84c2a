#include "ui/step_editors/pdu_wizard/DVEditor.h"

#include "datatypes/paths/ValRef.h"
#include "stack/provider/ProviderState.h"
#include "ui/step_editors/pdu_wizard/HexEdit.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/step_editors/pdu_wizard/PacketParasitic.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/views/SplitterControl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace Id {
constexpr int Tree = 5;
constexpr int Hidden = 3;
constexpr int HexView = 1025;
constexpr int TextView = 1026;
constexpr int Insert = 1067;
constexpr int Decode = 1066;
constexpr int Restore = 1068;
constexpr int TreePlace = 1145;
constexpr int EditDecoded = 1149;
constexpr int EditEncoded = 1150;
constexpr int HexOffsets = 1151;
constexpr int DecOffsets = 1152;
constexpr int AsText = 1153;
constexpr int HighlightChildren = 1154;
constexpr int SplitterPlace = 1155;
constexpr int DecodedLabel = 1156;
constexpr int ShowToolTips = 1157;
} // namespace Id

namespace {

// The panel's right column and rows (client pixels of the opening size).
constexpr int kPanelWidth = 860, kPanelHeight = 640;
constexpr int kPlainWidth = 930, kPlainHeight = 620;

void BuildBottom(wxWindow* d, int width, int height)
{
    new wxCheckBox(d, Id::HighlightChildren, "Highlight children", wxPoint(8, height - 32), wxSize(160, 22));
    new wxCheckBox(d, Id::ShowToolTips, "Show tooltips", wxPoint(176, height - 32), wxSize(140, 22));
    new wxButton(d, Id::Hidden, "", wxPoint(8, height - 34), wxSize(10, 10));
    new wxButton(d, IDOK, "OK", wxPoint(width - 184, height - 36), wxSize(84, 28));
    new wxButton(d, IDCANCEL, "Cancel", wxPoint(width - 92, height - 36), wxSize(84, 28));
}

void BuildPlain(wxWindow* d)
{
    auto* place = new wxStaticText(d, Id::TreePlace, "", wxPoint(8, 8), wxSize(kPlainWidth - 16, kPlainHeight - 56));
    place->Hide();
    BuildBottom(d, kPlainWidth, kPlainHeight);
}

void BuildPanel(wxWindow* d)
{
    const int column = kPanelWidth - 108;
    new wxStaticText(d, wxID_ANY, "Encoded:", wxPoint(8, 8), wxSize(120, 18));
    new wxButton(d, Id::Insert, "Insert", wxPoint(column, 28), wxSize(100, 26));
    new wxButton(d, Id::Decode, "Decode", wxPoint(column, 58), wxSize(100, 26));
    new wxButton(d, Id::Restore, "&Restore", wxPoint(column, 88), wxSize(100, 26));
    new wxCheckBox(d, Id::AsText, "As text", wxPoint(column, 124), wxSize(100, 22));
    new wxRadioButton(d, Id::HexOffsets, "Hex Offsets", wxPoint(column, 152), wxSize(100, 22), wxRB_GROUP);
    new wxRadioButton(d, Id::DecOffsets, "Dec Offsets", wxPoint(column, 176), wxSize(100, 22));
    auto* split = new wxStaticText(d, Id::SplitterPlace, "", wxPoint(8, 226), wxSize(kPanelWidth - 16, 6));
    split->Hide();
    new wxStaticText(d, Id::DecodedLabel, "Decoded:", wxPoint(8, 242), wxSize(84, 18));
    new wxRadioButton(d, Id::EditDecoded, "Edit Decoded", wxPoint(100, 240), wxSize(124, 22), wxRB_GROUP);
    new wxRadioButton(d, Id::EditEncoded, "Edit Encoded", wxPoint(232, 240), wxSize(124, 22));
    auto* place = new wxStaticText(d, Id::TreePlace, "", wxPoint(8, 266), wxSize(kPanelWidth - 16, 320));
    place->Hide();
    BuildBottom(d, kPanelWidth, kPanelHeight);
}

UINT RegisteredTemplate(DWORD flags)
{
    static bool done = false;
    if (!done) {
        done = true;
        CDialogEx2::RegisterTemplate(
            ZU_IDD_PDU_WIZARD, CDialogTemplate{"PDU Wizard", wxSize(kPlainWidth, kPlainHeight), true, BuildPlain});
        CDialogEx2::RegisterTemplate(
            ZU_IDD_PDU_WIZARD_ENCODING,
            CDialogTemplate{"PDU Wizard", wxSize(kPanelWidth, kPanelHeight), true, BuildPanel});
    }
    return (flags & ZU_WZ_ENCODING_PANEL) ? ZU_IDD_PDU_WIZARD_ENCODING : ZU_IDD_PDU_WIZARD;
}

wxColour ToColour(COLORREF c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

wxString ShownText(const CString& text)
{
    wxString s = wxString::FromUTF8(text.GetString());
    if (s.empty() && !text.IsEmpty()) s = wxString::From8BitData(text.GetString(), text.GetLength());
    return s;
}

} // namespace

CZuDVEditor::CZuDVEditor(const CString& titleSuffix, DWORD flags, const CString& typeLabel, CString* name,
                         CZuDV** value, CZuDV** selectedField, const CZuPDUNode* pduNode,
                         const std::vector<CZuValPath>* assignedPaths, const CZuPCOTypeSubset* allowedTypes,
                         IWZControl* typeChange, const CString& readOnlyReason, const CZuPDUNode* contextNode,
                         wxWindow* parent)
    : CResizableDialog(RegisteredTemplate(flags), parent), m_strTitle(CZuDVEditorCore::MakeTitle(titleSuffix)),
      m_dwFlags(flags), m_strTypeLabel(typeLabel), m_pName(name), m_ppValue(value), m_ppSelectedField(selectedField),
      m_pPDUNode(pduNode), m_pAssignedPaths(assignedPaths), m_pAllowedTypes(allowedTypes), m_pTypeChange(typeChange),
      m_strReadOnlyReason(readOnlyReason), m_pContextNode(contextNode)
{
}

CZuDVEditor::~CZuDVEditor() = default;

BOOL CZuDVEditor::OnInitDialog()
{
    SetTitle(wxString::FromUTF8(m_strTitle.GetString()));
    CZuPDUWizardOptions& options = ZuPDUWizardOptions();

    // The field tree in the placeholder's place.
    wxWindow* place = FindWindow(Id::TreePlace);
    m_pTree = new CZuPacketParasitic;
    m_pTree->Create(this, Id::Tree);
    m_pTree->SetWindowStyleFlag(m_pTree->GetWindowStyleFlag() | wxBORDER_STATIC);
    if (place) {
        m_pTree->SetSize(place->GetRect());
        place->Destroy();
    }
    CZuPacketParasiticCore& tree = m_pTree->Core();
    tree.m_strTypeLabel = m_strTypeLabel;
    tree.m_pName = m_pName;
    tree.m_ppValue = m_ppValue;
    tree.m_ppSelectedField = m_ppSelectedField;
    tree.m_pPDUNode = m_pPDUNode;
    tree.m_pEncodingContextNode = m_pContextNode;
    tree.m_pAssignedPaths = m_pAssignedPaths;
    tree.m_dwTypeMask = (m_dwFlags & ZU_WZ_SENDABLE_TYPES) ? 16 : 0;
    tree.m_pRegistry = ZuGetCurrentRegistry();
    tree.m_bToolTips = options.toolTips;
    m_pTree->m_bToolTips = options.toolTips ? TRUE : FALSE;
    m_pTree->m_bSubtreeHighlight = options.highlightChildren ? TRUE : FALSE;
    m_pTree->m_onShowEncoding = [this](const CZuBitString& bits, int32_t first, int32_t last) {
        ShowEncoding(bits, first, last);
    };
    m_pTree->m_onShowEncodingMessage = [this](const CString& text, bool error) { ShowEncodingMessage(text, error); };
    m_pTree->m_chooseType = [this](const CZuDV& current, CString* name, CString& label) {
        return ChooseType(current, name, label);
    };

    // The encoding views: hex and text at the same place, the splitter below them.
    if (HasPanel()) {
        wxWindow* hexPlace = nullptr;
        const wxRect views(8, 28, kPanelWidth - 124, 194);
        m_pHex = new CHexEdit;
        m_pHex->Create(this, Id::HexView, views.GetPosition(), views.GetSize());
        m_pHex->SetOptions(true, true, true, true, false);
        m_pHex->SetBytesPerRow(16);
        m_pHex->Core().m_bDecimalOffsets = options.addressDec != 0;
        m_pText = new CEditEx(this, Id::TextView, "", views.GetPosition(), views.GetSize(),
                              wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY | wxTE_NOHIDESEL);
        m_pText->m_bNoSelectAll = TRUE;
        m_pText->SetMargins(3, 3);
        m_pText->Hide();
        (void)hexPlace;
        if (wxWindow* split = FindWindow(Id::SplitterPlace)) {
            const wxRect r = split->GetRect();
            m_pSplitter = new CSplitterControl;
            m_pSplitter->CreateOverPlaceholder(0, r, this, Id::SplitterPlace, 2, ZuRGB(120, 120, 120));
            Bind(ZU_EVT_SPLITTER_NOTIFY, &CZuDVEditor::OnSplitter, this);
        }
    }
    static CHexEditCore noHex;
    m_core = std::make_unique<CZuDVEditorCore>(
        m_pTree->Core(), m_pHex ? m_pHex->Core() : noHex,
        [this](const CString& text, UINT style) { return AppMessageBox(this, nullptr, text, style, 0); });
    m_core->m_dwFlags = m_dwFlags;
    m_core->m_strReadOnlyReason = m_strReadOnlyReason;
    if (wxWindow* hidden = FindWindow(Id::Hidden)) hidden->Hide();

    // The controls' events.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnEditEncoded(); }, Id::EditEncoded);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnEditDecoded(); }, Id::EditDecoded);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAsText(); }, Id::AsText);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnOffsets(); }, Id::HexOffsets);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnOffsets(); }, Id::DecOffsets);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOptions(); }, Id::HighlightChildren);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOptions(); }, Id::ShowToolTips);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_core->OnInsert();
            m_pHex->SetData(m_pHex->Core().GetData().data(), m_pHex->Core().GetData().size());
        },
        Id::Insert);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            TakeTextView();
            m_core->OnDecode();
            UpdateViews();
        },
        Id::Decode);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_core->OnRestore();
            UpdateViews();
        },
        Id::Restore);
    Bind(ZU_EVT_TREE_SEL_CHANGED, [this](wxCommandEvent& e) {
        OnTreeSelChanged();
        e.Skip();
    });
    if (m_pText)
        m_pText->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            if (!m_bUpdating) m_core->m_strText = CString(m_pText->GetValue().utf8_str().data());
            e.Skip();
        });

    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(Id::HighlightChildren))) c->SetValue(options.highlightChildren);
    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(Id::ShowToolTips))) c->SetValue(options.toolTips);
    if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(options.addressDec ? Id::DecOffsets : Id::HexOffsets)))
        r->SetValue(true);

    // The first refresh shows the encoding.
    m_core->Open();
    UpdateViews();

    AddAnchors();
    CResizableDialog::OnInitDialog();
    // The smallest size: the panel's column above the tree, else a few buttons' size.
    const wxSize size = GetSize();
    if (HasPanel()) {
        const int column = FindWindow(Id::Restore)->GetRect().GetBottom() - FindWindow(Id::Insert)->GetRect().y;
        SetMinTrackSize(SIZE{size.x, size.y - m_pTree->GetSize().y + column});
    } else if (wxWindow* ok = FindWindow(IDOK)) {
        SetMinTrackSize(SIZE{ok->GetSize().x * 8, ok->GetSize().y * 15});
    }
    EnableSaveRestore(nullptr, nullptr);
    EnableToolTips(TRUE);
    m_pTree->GetTreeView()->SetFocus();
    return TRUE;
}

void CZuDVEditor::AddAnchors()
{
    AddAnchor(m_pTree, AnchorTopLeft, AnchorBottomRight);
    for (int id : {int(IDOK), int(IDCANCEL)})
        AddAnchor(id, AnchorBottomRight);
    for (int id : {Id::ShowToolTips, Id::HighlightChildren})
        AddAnchor(id, AnchorBottomLeft);
    if (!HasPanel()) return;
    AddAnchor(m_pHex, AnchorTopLeft, AnchorTopRight);
    AddAnchor(m_pText, AnchorTopLeft, AnchorTopRight);
    if (m_pSplitter) AddAnchor(m_pSplitter, AnchorTopLeft, AnchorTopRight);
    for (int id : {Id::Insert, Id::Decode, Id::Restore, Id::AsText, Id::HexOffsets, Id::DecOffsets})
        AddAnchor(id, AnchorTopRight);
}

CString CZuDVEditor::GetToolTipText(UINT nID)
{
    if (!ZuPDUWizardOptions().toolTips) return CString();
    return ZuPDUWizardControlToolTip(nID);
}

void CZuDVEditor::ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte)
{
    if (!m_core) return;
    m_core->ShowEncoding(bits, firstByte, lastByte);
    UpdateViews();
}

void CZuDVEditor::ShowEncodingMessage(const CString& text, bool error)
{
    if (!m_core) return;
    m_core->ShowEncodingMessage(text, error);
    UpdateViews();
}

void CZuDVEditor::OnTreeSelChanged()
{
    if (!m_core || !HasPanel() || !m_bSelMovesHighlight) return;
    m_core->OnTreeSelChanged();
    UpdateViews();
}

void CZuDVEditor::GetShownEncoding(CZuBitString& bits, int32_t& first, int32_t& last)
{
    TakeTextView();
    m_core->GetShownEncoding(bits, first, last);
}

void CZuDVEditor::TakeTextView()
{
    if (!m_pText || !m_core->IsAsText()) return;
    m_core->m_strText = CString(m_pText->GetValue().utf8_str().data());
    long from = 0, to = 0;
    m_pText->GetSelection(&from, &to);
    m_core->m_nTextSelStart = static_cast<int32_t>(from);
    m_core->m_nTextSelEnd = static_cast<int32_t>(to);
}

void CZuDVEditor::UpdateViews()
{
    if (!HasPanel() || !m_core) {
        UpdateButtons();
        return;
    }
    m_bUpdating = true;
    const bool message = m_core->IsMessageShown();
    const bool asText = message || m_core->IsAsText();
    m_pHex->Show(!asText);
    m_pText->Show(asText);
    if (message) {
        m_pText->ChangeValue(ShownText(m_core->GetMessage()));
    } else if (asText) {
        m_pText->ChangeValue(ShownText(m_core->m_strText));
        if (m_core->m_nTextSelEnd > m_core->m_nTextSelStart)
            m_pText->SetSelection(m_core->m_nTextSelStart, m_core->m_nTextSelEnd);
        else
            m_pText->SetSelection(0, 0);
    } else {
        CHexEditCore& hex = m_pHex->Core();
        int32_t start = 0, end = 0;
        hex.GetSel(start, end);
        m_pHex->SetData(hex.GetData().data(), hex.GetData().size());
        m_pHex->SetSel(start, end);
        m_pHex->EnsureVisible(std::max(start, end));
        m_pHex->EnsureVisible(std::min(start, end));
    }
    const COLORREF fore = m_core->TextViewColor(), back = m_core->TextViewBackground();
    m_pText->SetForegroundColour(ToColour(fore));
    m_pText->SetBackgroundColour(back == kZuWzBaseColor ? wxNullColour : ToColour(back));
    m_pText->SetEditable(!message && m_core->GetMode() == ZU_WZ_EDIT_ENCODED);
    m_pText->Refresh();
    m_bUpdating = false;
    UpdateButtons();
}

void CZuDVEditor::UpdateButtons()
{
    if (!HasPanel() || !m_core) return;
    auto enable = [this](int id, bool on) {
        if (wxWindow* w = FindWindow(id)) w->Enable(on);
    };
    enable(Id::EditDecoded, m_core->AreModeButtonsEnabled());
    enable(Id::EditEncoded, m_core->AreModeButtonsEnabled());
    enable(Id::HexOffsets, m_core->AreOffsetButtonsEnabled());
    enable(Id::DecOffsets, m_core->AreOffsetButtonsEnabled());
    for (int id : {Id::Insert, Id::Decode, Id::Restore})
        enable(id, m_core->AreEncodedButtonsEnabled());
    enable(Id::Insert, m_core->AreEncodedButtonsEnabled() && !m_core->IsAsText());
    enable(Id::AsText, m_core->HasTextEncoding());
    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(Id::AsText))) c->SetValue(m_core->IsAsText());
    const int mode = m_core->GetMode() == ZU_WZ_EDIT_ENCODED ? Id::EditEncoded : Id::EditDecoded;
    if (auto* r = dynamic_cast<wxRadioButton*>(FindWindow(mode))) r->SetValue(true);
}

void CZuDVEditor::OnEditEncoded()
{
    if (m_core->GetMode() == ZU_WZ_EDIT_ENCODED) return;
    if (m_pTree->IsEditing()) m_pTree->EndEdit(true, true);
    m_core->OnEditEncoded();
    m_pHex->Core().m_bEditable = m_core->GetMode() == ZU_WZ_EDIT_ENCODED;
    m_pTree->GetTreeView()->Refresh();
    UpdateViews();
    if (m_core->IsAsText())
        m_pText->SetFocus();
    else
        m_pHex->SetFocus();
}

void CZuDVEditor::OnEditDecoded()
{
    if (m_core->GetMode() == ZU_WZ_EDIT_DECODED) return;
    TakeTextView();
    m_core->OnEditDecoded();
    m_pTree->GetTreeView()->Refresh();
    UpdateViews();
    if (m_core->GetMode() == ZU_WZ_EDIT_DECODED) {
        m_bSelMovesHighlight = false;
        m_pTree->GetTreeView()->SetFocus();
        m_bSelMovesHighlight = true;
    }
}

void CZuDVEditor::OnAsText()
{
    TakeTextView();
    auto* check = dynamic_cast<wxCheckBox*>(FindWindow(Id::AsText));
    m_core->OnAsText(check && check->GetValue());
    UpdateViews();
}

void CZuDVEditor::OnOffsets()
{
    auto* dec = dynamic_cast<wxRadioButton*>(FindWindow(Id::DecOffsets));
    ZuPDUWizardOptions().addressDec = dec && dec->GetValue() ? 1 : 0;
    m_pHex->Core().m_bDecimalOffsets = ZuPDUWizardOptions().addressDec != 0;
    m_pHex->Refresh();
    m_pTree->GetTreeView()->Refresh();
}

void CZuDVEditor::OnOptions()
{
    CZuPDUWizardOptions& options = ZuPDUWizardOptions();
    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(Id::HighlightChildren)))
        options.highlightChildren = c->GetValue();
    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(Id::ShowToolTips))) options.toolTips = c->GetValue();
    m_pTree->m_bSubtreeHighlight = options.highlightChildren ? TRUE : FALSE;
    m_pTree->m_bToolTips = options.toolTips ? TRUE : FALSE;
    m_pTree->Core().m_bToolTips = options.toolTips;
    EnableToolTips(TRUE);
    m_pTree->GetTreeView()->Refresh();
}

void CZuDVEditor::OnSplitter(CSplitterNotifyEvent& e)
{
    const wxRect restore = FindWindow(Id::Restore)->GetRect();
    const int column = restore.GetBottom() - FindWindow(Id::Insert)->GetRect().y;
    if (e.m_nCode == kZuSplitterRangeQuery) {
        e.m_nMin = std::max(e.m_nMin, restore.GetBottom());
        e.m_nMax = std::min(e.m_nMax, m_pTree->GetRect().GetBottom() - column);
        return;
    }
    if (e.m_nCode != kZuSplitterMoved || e.m_nDelta == 0) return;
    const int delta = e.m_nDelta;
    RemoveAllAnchors();
    m_pSplitter->ChangePos(Id::HexView, 2, delta);
    m_pSplitter->ChangePos(Id::TextView, 2, delta);
    m_pSplitter->ChangePos(Id::Tree, 1, delta);
    for (int id : {Id::DecodedLabel, Id::EditDecoded, Id::EditEncoded})
        m_pSplitter->ChangePos(id, 3, delta);
    AddAnchors();
}

std::unique_ptr<CZuDV> CZuDVEditor::ChooseType(const CZuDV& current, CString* name, CString& typeLabel)
{
    const DWORD mask = (m_dwFlags & ZU_WZ_SENDABLE_TYPES) ? 16 : 0;
    CZuMsgSeqMsgType chooser(false, false, mask, m_pAllowedTypes, CZuGnrlzdPDUType(current.GetDTD()), nullptr, this,
                             name, m_pTypeChange);
    if (chooser.DoModal() != IDOK) return nullptr;
    const CZuGnrlzdPDUType chosen = chooser.GetChosenType();
    const CZuDTD* type = chosen.GetDTD();
    if (!type || type == current.GetDTD()) return nullptr;
    std::unique_ptr<CZuDV> made = m_pTypeChange ? m_pTypeChange->CreateValue(type, &current)
                                                : type->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1);
    if (made) typeLabel = chosen.GetName();
    return made;
}

void CZuDVEditor::OnOK()
{
    TakeTextView();
    if (!m_core->OnOK()) {
        // An open in-place edit ends with its text taken over before the dialog may close.
        if (m_pTree->IsEditing() && m_pTree->EndEdit(true, false) && m_core->OnOK()) EndModal(IDOK);
        return;
    }
    EndModal(IDOK);
}

bool ZuPDUWizardPickField(wxWindow* parent, const CString& title, const CString& typeText, const CString& name,
                          CZuDV& value, CZuValPath& path)
{
    // The wizard deletes a value it replaces (a new type chosen for the root), so the copy is
    // owned here only as the one it shows last.
    CZuDV* showing = value.Clone(0, 0).release();
    CZuDV* selected = nullptr;
    CString shownName = name;
    int answer = IDCANCEL;
    {
        CZuDVEditor wizard(title, ZU_WZ_SELECT_FIELD, typeText, &shownName, &showing, &selected, nullptr, nullptr,
                           nullptr, nullptr, CString(), nullptr, parent);
        answer = wizard.DoModal();
    }
    const std::unique_ptr<CZuDV> shown(showing);
    if (answer != IDOK || !selected) return false;
    path = CZuValPath();
    CZuDVRef(selected, 1).GetAbsPath(path);
    return true;
}

bool ZuPDUWizardRun(wxWindow* parent, const CString& title, DWORD flags, const CString& typeLabel, CString* name,
                    std::unique_ptr<CZuDV>& value, const CZuValPath* preselect, CZuValPath* selected,
                    IWZControl* control, const CString& extraText)
{
    if (!value) return false;
    CZuDV* shown = value.release();
    CZuDV* caret = preselect ? CZuDVRef(shown, 1).FindByPathReadOnly(*preselect) : nullptr;
    int answer = IDCANCEL;
    {
        CZuDVEditor wizard(title, flags, typeLabel, name, &shown, &caret, nullptr, nullptr, nullptr, control, extraText,
                           nullptr, parent);
        answer = wizard.DoModal();
    }
    // The wizard deletes a value it replaces; the one it shows last is the caller's again.
    value.reset(shown);
    if (answer != IDOK) return false;
    if (selected) {
        *selected = CZuValPath();
        if (caret) CZuDVRef(caret, 1).GetAbsPath(*selected);
    }
    return true;
}
