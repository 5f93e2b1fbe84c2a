#include "ui/flowchart_editor/SDLChoose6.h"

#include "ui/flowchart_editor/NodeChooser.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/flowchart_editor/WxPainter.h"
#include "ui/widgets/app/UiTrace.h"

#include "flowchart/edit/BlockEdit.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

enum : int
{
    ID_NAME_EDIT = 1121,
    ID_NAME_LABEL = 1123,
    ID_CHECK = 1148,
    ID_AREA = 1511,
};

ZuPaintRGB Face()
{
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    return ZuMakeRGB(c.Red(), c.Green(), c.Blue());
}

} // namespace

CZuSDLChoose6::CZuSDLChoose6(int32_t blockType, int32_t columns, int32_t rows, bool withName, const char* caption,
                             const char* checkText, const std::vector<CString>* namesInUse, int32_t markerKind,
                             wxWindow* parent)
    : wxDialog(parent, 501, caption && *caption ? wxString::FromUTF8(caption) : wxString("Choose Block Type")),
      m_nBlockType(blockType), m_nColumns(std::max(1, columns)), m_nRows(std::max(1, rows)), m_bWithName(withName),
      m_nMarkerKind(markerKind), m_grid(m_nColumns, m_nRows)
{
    if (namesInUse) m_NamesInUse = *namesInUse;
    const ZuIPoint size = CZuVariantGrid::AreaSize(m_nColumns, m_nRows);
    m_area = new wxWindow(this, ID_AREA, wxDefaultPosition, wxSize(size.x, size.y));
    m_area->SetMinSize(wxSize(size.x, size.y));
    m_area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintArea(); });
    m_area->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        const int32_t v = m_grid.VariantAtClick({e.GetX(), e.GetY()});
        if (v < 0) return;
        m_nSelected = v;
        m_area->Refresh(false);
        UpdateOk();
    });
    m_area->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        if (m_grid.VariantAtClick({e.GetX(), e.GetY()}) >= 0) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            OnOK(ok);
        }
    });
    m_area->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const int32_t v = m_grid.VariantAtHover({e.GetX(), e.GetY()});
        if (v == m_nHover) return;
        m_nHover = v;
        m_area->Refresh(false);
    });
    m_area->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        if (m_nHover < 0) return;
        m_nHover = -1;
        m_area->Refresh(false);
    });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_area, 0, wxALL, 10);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    m_nameLabel = new wxStaticText(this, ID_NAME_LABEL, "Name:");
    m_nameEdit = new wxTextCtrl(this, ID_NAME_EDIT);
    nameRow->Add(m_nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    nameRow->Add(m_nameEdit, 1, wxEXPAND);
    top->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_check = new wxCheckBox(this, ID_CHECK, checkText && *checkText ? wxString::FromUTF8(checkText) : "");
    top->Add(m_check, 0, wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer();
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->AddButton(m_ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    if (!withName) {
        m_nameLabel->Hide();
        m_nameEdit->Hide();
    }
    if (!checkText || !*checkText) m_check->Hide();
    m_check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_nCheck = m_check->GetValue() ? 1 : 0;
        m_area->Refresh(false);
    });
    Bind(wxEVT_BUTTON, &CZuSDLChoose6::OnOK, this, wxID_OK);
    // Return is OK wherever the focus is (the choice area takes it on a click).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            OnOK(ok);
            return;
        }
        e.Skip();
    });
    m_ok->SetDefault();
    SetSizerAndFit(top);
    // The name field has the focus from the moment the dialog takes the keyboard: keys typed as
    // soon as it shows go there, however late the program gets to its idle time.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        if (e.GetActive() && m_bWithName && !m_bNameFocused && m_nameEdit->IsShown()) {
            m_bNameFocused = true;
            m_nameEdit->SetFocus();
            return;
        }
        e.Skip();
    });
}

int CZuSDLChoose6::ShowModal()
{
    m_nameEdit->ChangeValue(wxString::FromUTF8(m_strName.GetString()));
    m_check->SetValue(m_nCheck != 0);
    UpdateOk();
    CentreOnParent();
    m_bNameFocused = false;
    // Without a window manager that activates the dialog, at the first idle time.
    if (m_bWithName) CallAfter([this] { m_nameEdit->SetFocus(); });
    return wxDialog::ShowModal();
}

void CZuSDLChoose6::UpdateOk()
{
    m_ok->Enable(m_grid.OkEnabled(m_nSelected));
}

void CZuSDLChoose6::OnOK(wxCommandEvent&)
{
    if (!m_grid.OkEnabled(m_nSelected)) return;
    m_strName = CString(m_nameEdit->GetValue().utf8_str().data());
    m_nCheck = m_check->GetValue() ? 1 : 0;
    if (const char* error = ZuCheckChosenName(m_bWithName, m_strName, m_NamesInUse)) {
        wxMessageBox(error, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    EndModal(wxID_OK);
}

void CZuSDLChoose6::PaintArea()
{
    wxAutoBufferedPaintDC dc(m_area);
    CZuWxPainter painter(dc);
    CZuVariantPaint s;
    s.blockType = m_nBlockType;
    s.selected = m_nSelected;
    s.hover = m_nHover;
    s.markerKind = m_nCheck ? m_nMarkerKind : -1;
    s.face = Face();
    const wxSize c = m_area->GetClientSize();
    ZuDrawVariantPicker(painter, m_grid, {c.x, c.y}, s);
}

CZuSDLComboDlg::CZuSDLComboDlg(BYTE* result, wxPoint screen, wxWindow* parent, int32_t columns, int32_t rows,
                               int32_t itemW, int32_t itemH, Painter painter, int32_t painterArg, int32_t count)
    : wxDialog(parent, 155, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE), m_result(result),
      m_hover(*result), m_columns(columns), m_rows(rows), m_itemW(itemW), m_itemH(itemH), m_arg(painterArg),
      m_count(count), m_painter(std::move(painter))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxRect pr = parent ? parent->GetScreenRect() : wxRect(0, 0, 100000, 100000);
    const ZuIRect r = ZuPlacePopup({screen.x, screen.y}, columns, rows, itemW, itemH,
                                   {pr.x, pr.y, pr.x + pr.width, pr.y + pr.height});
    SetSize(r.left, r.top, r.Width(), r.Height());
    SetClientSize(columns * itemW, rows * itemH);
    Bind(wxEVT_PAINT, &CZuSDLComboDlg::OnPaint, this);
    Bind(wxEVT_MOTION, &CZuSDLComboDlg::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CZuSDLComboDlg::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CZuSDLComboDlg::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CZuSDLComboDlg::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &CZuSDLComboDlg::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Finish(-1); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            Finish(-1);
        else
            e.Skip();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown() && !HasCapture())
            CallAfter([this] {
                if (IsModal() && !HasCapture()) CaptureMouse();
            });
    });
    ShowModal();
}

void CZuSDLComboDlg::Finish(int32_t item)
{
    if (item >= 0) *m_result = static_cast<BYTE>(item);
    if (HasCapture()) ReleaseMouse();
    if (IsModal()) EndModal(item >= 0 ? wxID_OK : wxID_CANCEL);
}

void CZuSDLComboDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    CZuWxPainter painter(dc);
    const wxSize c = GetClientSize();
    painter.FillRect({0, 0, c.x, c.y}, ZuSolidBrush(Face()));
    for (int32_t b = 0; b < m_rows; ++b)
        for (int32_t i = 0; i < m_columns; ++i) {
            const int32_t index = i + b * m_columns;
            if (index >= m_count) continue;
            m_painter(painter, {i * m_itemW, b * m_itemH, (i + 1) * m_itemW, (b + 1) * m_itemH}, index,
                      index == m_hover, m_arg);
        }
    // Where the popup and its items show, for the acceptance suite: at the first paint the popup
    // is on the screen (as it shows, a loaded display may not have placed it yet).
    if (!m_bTraced && ZuUiTraceOn()) {
        m_bTraced = true;
        const wxPoint at = ClientToScreen(wxPoint(0, 0));
        ZuUiTrace("popup", {{"x", std::to_string(at.x)},
                            {"y", std::to_string(at.y)},
                            {"columns", std::to_string(m_columns)},
                            {"rows", std::to_string(m_rows)},
                            {"item_w", std::to_string(m_itemW)},
                            {"item_h", std::to_string(m_itemH)},
                            {"count", std::to_string(m_count)}});
    }
}

void CZuSDLComboDlg::OnMouse(wxMouseEvent& e)
{
    const wxPoint p = e.GetPosition();
    const bool inside = GetClientRect().Contains(p);
    const int32_t item = inside ? ZuPopupItemAt({p.x, p.y}, m_columns, m_rows, m_itemW, m_itemH, m_count) : -1;
    if (e.Moving() || e.Dragging()) {
        if (item >= 0 && item != m_hover) {
            m_hover = item;
            Refresh(false);
        }
        return;
    }
    if (e.ButtonDown()) {
        if (!inside)
            Finish(-1);
        else if (item >= 0)
            Finish(item);
        return;
    }
    if (e.ButtonUp() && item >= 0) Finish(item);
}

// ---- the hooks ----------------------------------------------------------------------------

namespace {

const char* ContentName(ZuContentDialog d)
{
    switch (d) {
    case ZuContentDialog::VarOp: return "Decision";
    case ZuContentDialog::Operations: return "Operations";
    case ZuContentDialog::Process: return "Trigger";
    case ZuContentDialog::Delay: return "Delay";
    case ZuContentDialog::Receive: return "Receive";
    case ZuContentDialog::Send: return "Send";
    }
    return "Block";
}

void NoEditor(const CString& kind)
{
    CString text;
    text.Format("The editor of %s blocks is not available in this build; the block is left unchanged.",
                kind.GetString());
    wxMessageBox(wxString::FromUTF8(text.GetString()), "Flowchart", wxOK | wxICON_INFORMATION, wxGetActiveWindow());
}

bool& SoftStopOption()
{
    static bool enabled = true;
    return enabled;
}

bool Choose6(CZuChoose6Request& req)
{
    const bool procedure = req.m_Type == kZuCellStartProc;
    // Without the option the procedure's soft-stop flag is neither shown nor changed.
    const bool softStop = procedure && SoftStopOption();
    CZuSDLChoose6 dlg(req.m_Type, req.m_Columns, req.m_Rows, req.m_WithText, req.m_Title.GetString(),
                      softStop ? "Soft Stop Procedure" : nullptr, &req.m_TakenNames, procedure ? 3 : -1,
                      wxGetActiveWindow());
    dlg.m_nSelected = req.m_Variant;
    dlg.m_strName = req.m_Text;
    dlg.m_nCheck = (req.m_Flag & 1) ? 1 : 0;
    if (dlg.ShowModal() != wxID_OK) return false;
    req.m_Variant = dlg.m_nSelected;
    req.m_Text = dlg.m_strName;
    if (softStop) req.m_Flag = (req.m_Flag & ~DWORD(1)) | (dlg.m_nCheck ? 1u : 0u);
    return true;
}

int32_t ChooseJunction(int32_t columns, int32_t rows, int32_t pictures)
{
    CZuViewSDLSheet* view = CZuViewSDLSheet::GetActiveView();
    int32_t row = columns == 4 ? 0 : 1;
    if (view && view->GetDocument()) {
        CZuDocSDL& doc = *view->GetDocument();
        const int32_t sides =
            CZuSheetEditor(doc).GetPointSideSet(doc.m_HoverPointSheet, doc.m_HoverPoint.x, doc.m_HoverPoint.y, false);
        if (const int32_t r = ZuJunctionRowOfSides(sides); r >= 0) row = r;
    }
    BYTE result = ZU_JUNCTION_NONE;
    CZuSDLComboDlg(
        &result, wxGetMousePosition(), view, columns, rows, ZU_JUNCTION_ITEM, ZU_JUNCTION_ITEM,
        [](IZuPainter& p, const ZuIRect& item, int32_t index, bool hovered, int32_t arg) {
            ZuDrawJunctionChoice(p, item, index, hovered, arg);
        },
        row, pictures);
    return result == ZU_JUNCTION_NONE ? -1 : result;
}

} // namespace

void ZuEnableSoftStopOption(bool enable)
{
    SoftStopOption() = enable;
}

bool ZuIsSoftStopOptionEnabled()
{
    return SoftStopOption();
}

void ZuInstallFlowchartEditorHooks()
{
    ZuInstallChooserHooks();
    ZuBlockEditHooks b = ZuSetBlockEditHooks({});
    if (!b.choose6) b.choose6 = Choose6;
    if (!b.editContent)
        b.editContent = [](ZuContentDialog d, CZuMSAction&, CString*, CZuMSChanges&, bool*, bool*, bool) {
            NoEditor(ContentName(d));
            return false;
        };
    if (!b.chooseNode)
        b.chooseNode = [](int32_t type, CZuTIDArray<CZuSDLNodeInt>&, CTID&, CTID*, bool) {
            NoEditor(GetNodeName(type));
            return false;
        };
    if (!b.editNote)
        b.editNote = [](CZuNoteEditData&, bool) {
            NoEditor("Note");
            return false;
        };
    if (!b.beep) b.beep = [] { wxBell(); };
    ZuSetBlockEditHooks(b);
    ZuSheetEditHooks s = ZuGetSheetEditHooks();
    if (!s.chooseJunction) s.chooseJunction = ChooseJunction;
    if (!s.isCtrlDown) s.isCtrlDown = [] { return wxGetKeyState(WXK_CONTROL); };
    ZuSetSheetEditHooks(s);
}
