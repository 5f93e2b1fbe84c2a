#include "ui/flowchart_editor/NoteEditor.h"

#include "ui/flowchart_editor/DialogOpened.h"
#include "ui/flowchart_editor/model/StateEditorRules.h"
#include "ui/widgets/app/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

constexpr UINT kTemplate = 507;
enum : int
{
    idText = 1118,
    idFont = 1128,
    idTextColor = 1129,
    idBackColor = 1130,
    idBorder = 1131,
    idTransparent = 1133,
    idAlignLabel = 1146,
    idAlign = 1132,
    idLine = 1147,
    idTextLabel = 1502,
};

CZuSDLNoteEditor::Pickers& CurrentPickers()
{
    static CZuSDLNoteEditor::Pickers pickers;
    return pickers;
}

std::function<void(CZuSDLNoteEditor&)>& OpenedObserver()
{
    static std::function<void(CZuSDLNoteEditor&)> observer;
    return observer;
}

wxColour ToColour(int32_t c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t FromColour(const wxColour& c)
{
    return c.Red() | (c.Green() << 8) | (c.Blue() << 16);
}

bool PickColour(wxWindow* parent, int32_t& colour)
{
    if (CurrentPickers().colour) return CurrentPickers().colour(parent, colour);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(ToColour(colour));
    wxColourDialog dlg(parent, &data);
    if (dlg.ShowModal() != wxID_OK) return false;
    colour = FromColour(dlg.GetColourData().GetColour());
    return true;
}

void BuildTemplate(wxWindow* d)
{
    new wxStaticText(d, idTextLabel, "Text:", wxPoint(8, 8));
    new wxTextCtrl(d, idText, "", wxPoint(8, 26), wxSize(384, 180), wxTE_MULTILINE);
    new wxButton(d, idFont, "Text Font && Color...", wxPoint(8, 216), wxSize(150, 26));
    (new wxButton(d, idTextColor, "Text Color...", wxPoint(8, 246), wxSize(150, 26)))->Hide();
    new wxButton(d, idBackColor, "Back Color...", wxPoint(166, 216), wxSize(110, 26));
    new wxCheckBox(d, idBorder, "Border", wxPoint(290, 212));
    new wxCheckBox(d, idTransparent, "Transparent", wxPoint(290, 234));
    new wxStaticText(d, idAlignLabel, "Text align:", wxPoint(8, 262));
    wxString aligns[] = {"Left", "Center", "Right"};
    new wxChoice(d, idAlign, wxPoint(90, 256), wxSize(110, -1), 3, aligns);
    new wxStaticLine(d, idLine, wxPoint(8, 290), wxSize(384, 2));
    new wxButton(d, wxID_OK, "OK", wxPoint(216, 300), wxSize(84, 26));
    new wxButton(d, wxID_CANCEL, "Cancel", wxPoint(308, 300), wxSize(84, 26));
}

UINT RegisterNoteEditorTemplate()
{
    if (!CDialogEx2::HasTemplate(kTemplate))
        CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Note Editor", wxSize(400, 334), true, BuildTemplate});
    return kTemplate;
}

} // namespace

wxFont ZuFontFromLogFont(const LOGFONT& lf)
{
    wxFont font = *wxNORMAL_FONT;
    if (lf.lfFaceName[0]) font.SetFaceName(wxString::FromUTF8(lf.lfFaceName));
    if (lf.lfHeight != 0) font.SetPixelSize(wxSize(0, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
    if (lf.lfWeight > 0) font.SetNumericWeight(lf.lfWeight);
    font.SetStyle(lf.lfItalic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetUnderlined(lf.lfUnderline != 0);
    font.SetStrikethrough(lf.lfStrikeOut != 0);
    return font;
}

LOGFONT ZuLogFontFromFont(const wxFont& font)
{
    LOGFONT lf;
    lf.lfHeight = -font.GetPixelSize().y;
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC ? 1 : 0;
    lf.lfUnderline = font.GetUnderlined() ? 1 : 0;
    lf.lfStrikeOut = font.GetStrikethrough() ? 1 : 0;
    const wxScopedCharBuffer face = font.GetFaceName().utf8_str();
    std::strncpy(lf.lfFaceName, face.data(), sizeof(lf.lfFaceName) - 1);
    return lf;
}

void CZuSDLNoteEditor::SetPickers(Pickers pickers)
{
    CurrentPickers() = std::move(pickers);
}

void CZuSDLNoteEditor::SetOpenedObserver(std::function<void(CZuSDLNoteEditor&)> observer)
{
    OpenedObserver() = std::move(observer);
}

CZuSDLNoteEditor::CZuSDLNoteEditor(wxWindow* parent, bool readOnly)
    : CResizableDialog(RegisterNoteEditorTemplate(), parent), m_bReadOnly(readOnly)
{
}

BOOL CZuSDLNoteEditor::OnInitDialog()
{
    AddAnchor(idText, AnchorTopLeft, AnchorBottomRight);
    for (int id : {int(idFont), int(idTextColor), int(idBackColor), int(idBorder), int(idTransparent),
                   int(idAlignLabel), int(idAlign), int(wxID_OK), int(wxID_CANCEL)})
        AddAnchor(id, AnchorBottomRight);
    AddAnchor(idLine, AnchorBottomLeft, AnchorBottomRight);
    CResizableDialog::OnInitDialog();
    EnableToolTips(TRUE);
    EnableSaveRestore(nullptr, nullptr);
    UpdateData(false);
    if (m_bReadOnly)
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFontAndColor(); }, idFont);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBackColor(); }, idBackColor);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTextColor(); }, idTextColor);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    ZuNotifyWhenShown(*this, OpenedObserver());
    return TRUE;
}

void CZuSDLNoteEditor::UpdateData(bool save)
{
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(idText));
    auto* border = dynamic_cast<wxCheckBox*>(FindWindow(idBorder));
    auto* transparent = dynamic_cast<wxCheckBox*>(FindWindow(idTransparent));
    auto* align = dynamic_cast<wxChoice*>(FindWindow(idAlign));
    if (save) {
        m_strText = ZuText(text->GetValue());
        m_nBorder = border->GetValue() ? 1 : 0;
        m_nTransparent = transparent->GetValue() ? 1 : 0;
        m_nAlign = align->GetSelection() < 0 ? 0 : align->GetSelection();
    } else {
        text->SetValue(ZuWx(m_strText));
        border->SetValue(m_nBorder != 0);
        transparent->SetValue(m_nTransparent != 0);
        align->SetSelection(m_nAlign >= 0 && m_nAlign <= 2 ? m_nAlign : 0);
    }
}

void CZuSDLNoteEditor::OnFontAndColor()
{
    if (CurrentPickers().font) {
        CurrentPickers().font(this, m_font, m_clrText);
        return;
    }
    wxFontData data;
    data.SetInitialFont(ZuFontFromLogFont(m_font));
    data.SetColour(ToColour(m_clrText));
    data.EnableEffects(true);
    wxFontDialog dlg(this, data);
    if (dlg.ShowModal() != wxID_OK) return;
    m_font = ZuLogFontFromFont(dlg.GetFontData().GetChosenFont());
    m_clrText = FromColour(dlg.GetFontData().GetColour());
}

void CZuSDLNoteEditor::OnBackColor()
{
    int32_t colour = m_clrBack;
    if (!PickColour(this, colour)) return;
    UpdateData(true);
    bool transparent = m_nTransparent != 0;
    ZuNoteTakeBackColour(m_clrBack, transparent, colour);
    m_nTransparent = transparent ? 1 : 0;
    UpdateData(false);
}

void CZuSDLNoteEditor::OnTextColor()
{
    int32_t colour = m_clrText;
    if (PickColour(this, colour)) m_clrText = colour;
}

void CZuSDLNoteEditor::OnOK()
{
    if (m_bReadOnly) return;
    UpdateData(true);
    EndModal(wxID_OK);
}

bool ZuEditNote(CZuNoteEditData& note, bool readOnly)
{
    CZuSDLNoteEditor dlg(wxGetActiveWindow(), readOnly);
    dlg.m_strText = note.m_Text;
    dlg.m_font = note.m_Font;
    dlg.m_clrText = note.m_TextColor;
    dlg.m_clrBack = note.m_NoFill ? 0xFFFFFF : note.m_FillColor;
    dlg.m_nTransparent = note.m_NoFill ? 1 : 0;
    dlg.m_nBorder = note.m_Border;
    dlg.m_nAlign = note.m_Align;
    if (dlg.DoModal() != wxID_OK) return false;
    note.m_Text = dlg.m_strText;
    note.m_Font = dlg.m_font;
    note.m_TextColor = dlg.m_clrText;
    note.m_NoFill = dlg.m_nTransparent != 0;
    note.m_FillColor = dlg.m_nTransparent ? -1 : dlg.m_clrBack;
    note.m_Border = static_cast<BYTE>(dlg.m_nBorder);
    note.m_Align = static_cast<BYTE>(dlg.m_nAlign);
    return true;
}
