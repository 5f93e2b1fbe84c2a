#include "ui/step_editors/pdu_wizard/HexEdit.h"

#include "foundation/bits/TextStyle.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/SmallDialogs.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/trees/TreeViewEx.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {

// The registered binary clipboard format of byte strings.
const wxDataFormat& BinaryFormat()
{
    static const wxDataFormat format("BinaryData-358349");
    return format;
}

wxColour Rgb(int r, int g, int b)
{
    return wxColour(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
}

} // namespace

bool CHexEdit::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    if (!wxWindow::Create(parent, id, pos, size, wxWANTS_CHARS | wxVSCROLL | wxALWAYS_SHOW_SB | wxBORDER_THEME))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = wxFont(wxFontInfo(wxSize(0, 14)).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    if (!m_font.IsOk()) m_font = wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    SetFont(m_font);
    m_core.m_bLowercase = ZuIsLowercaseTextStyle() != 0;
    m_core.m_beep = [] { wxBell(); };
    m_core.m_changed = [this] { Changed(); };
    m_core.m_openFind = [this] { OnEditFind(); };
    Bind(ZU_EVT_FINDREPLACE, &CHexEdit::OnFindReplace, this);
    m_core.m_setClipboard = [](const CString& text, const std::vector<BYTE>& bytes) {
        if (!wxTheClipboard->Open()) return;
        auto* composite = new wxDataObjectComposite;
        composite->Add(new wxTextDataObject(ZuWx(text)), true);
        auto* binary = new wxCustomDataObject(BinaryFormat());
        const std::vector<BYTE> block = ZuBinaryClipboardBlock(bytes);
        binary->SetData(block.size(), block.data());
        composite->Add(binary);
        wxTheClipboard->SetData(composite);
        wxTheClipboard->Close();
    };
    m_core.m_getClipboard = [](std::vector<BYTE>& bytes, CString& text) {
        if (!wxTheClipboard->Open()) return false;
        bool binary = false;
        if (wxTheClipboard->IsSupported(BinaryFormat())) {
            wxCustomDataObject data(BinaryFormat());
            if (wxTheClipboard->GetData(data)) {
                bytes = ZuBinaryClipboardBytes(static_cast<const BYTE*>(data.GetData()), data.GetSize());
                binary = true;
            }
        }
        if (!binary && wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = ZuText(data.GetText());
        }
        wxTheClipboard->Close();
        return binary;
    };
    Bind(wxEVT_PAINT, &CHexEdit::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        m_core.m_bLayout = true;
        Refresh(false);
        e.Skip();
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CHexEdit::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    Bind(wxEVT_KEY_DOWN, &CHexEdit::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CHexEdit::OnKeyUp, this);
    Bind(wxEVT_CHAR, &CHexEdit::OnChar, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        Refresh(false);
        e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Refresh(false);
        e.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bDragging = false; });
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CHexEdit::OnScroll, this);
    Bind(wxEVT_CONTEXT_MENU, &CHexEdit::OnContextMenu, this);
    Bind(wxEVT_MENU, &CHexEdit::OnMenu, this);
    return true;
}

void CHexEdit::SetData(const BYTE* bytes, size_t length)
{
    m_core.SetData(bytes, length);
    Repaint();
}

void CHexEdit::SetSel(int32_t start, int32_t end)
{
    m_core.SetSel(start, end);
    Repaint();
}

void CHexEdit::SetBytesPerRow(int n)
{
    m_core.SetBytesPerRow(n);
    Repaint();
}

void CHexEdit::SetOptions(bool offsets, bool hex, bool chars, bool wide, bool spaced)
{
    m_bOffsets = offsets;
    m_bHex = hex;
    m_bChars = chars;
    m_core.m_bWideOffsets = wide;
    m_bSpaced = spaced;
    m_core.m_bLayout = true;
    Repaint();
}

void CHexEdit::EnsureVisible(int32_t position)
{
    m_core.EnsureVisible(position);
    UpdateScrollBar();
    Repaint();
}

void CHexEdit::Repaint()
{
    Refresh(false);
}

void CHexEdit::Changed()
{
    wxCommandEvent e(wxEVT_TEXT, GetId());
    e.SetEventObject(this);
    if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(e);
}

void CHexEdit::UpdateScrollBar()
{
    const int bpr = m_core.GetBytesPerRow();
    const int maximum = (bpr + m_core.GetLength()) / bpr - 1;
    const int page = m_core.GetVisibleRows();
    const int position = std::max(std::min(maximum - page + 1, m_core.GetFirstVisible() / bpr), 0);
    SetScrollbar(wxVERTICAL, position, page, maximum + 1);
}

void CHexEdit::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const bool editable = m_core.m_bEditable;
    const wxColour back = editable ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : Rgb(228, 228, 228);
    const wxColour hexColour = editable ? Rgb(0, 64, 224) : Rgb(64, 64, 64);
    const wxColour charColour = editable ? Rgb(240, 96, 0) : Rgb(64, 64, 64);
    const wxColour selText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour selBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetFont(m_font);
    const wxSize zero = dc.GetTextExtent("0");
    m_nCharWidth = std::max(zero.x, 1);
    m_nLineHeight = std::max(zero.y, 1) + (m_bSpaced ? 3 : 0);
    const int textTop = m_bSpaced ? 1 : 0;
    const int offsetWidth = m_bOffsets ? (m_core.m_bWideOffsets ? 8 : 4) : 0;
    const int bpr = m_core.GetBytesPerRow();
    const int hexWidth = m_bHex ? bpr * 3 + 3 : 0;
    m_nHexX = m_nCharWidth * offsetWidth;
    m_nCharX = m_nCharWidth * (offsetWidth + hexWidth);
    m_core.SetVisibleRows(GetClientSize().y / m_nLineHeight);
    const int rows = m_core.GetVisibleRows();
    const int32_t length = m_core.GetLength();
    const std::vector<BYTE>& data = m_core.GetData();
    int32_t selStart = 0, selEnd = 0;
    m_core.GetSel(selStart, selEnd);
    const int32_t lo = std::min(selStart, selEnd), hi = std::max(selStart, selEnd);
    const bool inHex = m_core.GetCaretMode() != ZU_HEX_CHAR_COLUMN;
    const char* byteFormat = m_core.m_bLowercase ? "%.2x" : "%.2X";
    for (int row = 0; row < rows; ++row) {
        const int32_t rowStart = m_core.GetFirstVisible() + row * bpr;
        if (rowStart > length) break;
        const int y = row * m_nLineHeight + textTop;
        if (m_bOffsets) {
            dc.SetTextForeground(Rgb(96, 96, 96));
            dc.DrawText(ZuWx(m_core.OffsetText(rowStart)), 0, y);
        }
        // The row's hex and character texts in one call each (the font is fixed-pitch); the
        // selected bytes are painted over them.
        const int count = static_cast<int>(std::clamp<int32_t>(length - rowStart, 0, bpr));
        if (m_bHex && count > 0) {
            std::string line;
            line.reserve(static_cast<size_t>(count) * 3);
            char pair[4];
            for (int i = 0; i < count; ++i) {
                std::snprintf(pair, sizeof pair, byteFormat, data[static_cast<size_t>(rowStart + i)]);
                line += pair;
                line += ' ';
            }
            dc.SetTextForeground(hexColour);
            dc.DrawText(wxString::FromAscii(line.c_str()), m_nHexX, y);
        }
        if (m_bChars && count > 0) {
            std::string line(static_cast<size_t>(count), '.');
            for (int i = 0; i < count; ++i) {
                const BYTE b = data[static_cast<size_t>(rowStart + i)];
                if (b >= 0x20 && b < 0x7F) line[static_cast<size_t>(i)] = static_cast<char>(b);
            }
            dc.SetTextForeground(charColour);
            dc.DrawText(wxString::FromAscii(line.c_str()), m_nCharX, y);
        }
        if (hi < rowStart || lo >= rowStart + count) continue;
        for (int i = 0; i < count; ++i) {
            const int32_t pos = rowStart + i;
            const bool selected = pos >= lo && pos <= hi;
            if (!selected) continue;
            if (m_bHex) {
                const int x = m_nHexX + i * 3 * m_nCharWidth;
                const wxString text = pos < length
                                          ? wxString(ZuFormat(byteFormat, data[static_cast<size_t>(pos)]).GetString())
                                          : wxString("  ");
                if (selected && inHex) {
                    const bool lowNibble = m_core.GetCaretMode() == ZU_HEX_LOW_NIBBLE && pos == selStart;
                    const int width = (m_bSpaced && pos != hi ? 3 : 2) * m_nCharWidth + 2;
                    const int left = lowNibble ? x + m_nCharWidth : x;
                    dc.SetBrush(wxBrush(selBack));
                    dc.SetPen(*wxTRANSPARENT_PEN);
                    dc.DrawRectangle(left - 1, row * m_nLineHeight, lowNibble ? m_nCharWidth + 2 : width,
                                     m_nLineHeight);
                    dc.SetTextForeground(selText);
                    if (lowNibble) {
                        dc.DrawText(text.Right(1), x + m_nCharWidth, y);
                        dc.SetTextForeground(hexColour);
                        dc.DrawText(text.Left(1), x, y);
                    } else
                        dc.DrawText(text, x, y);
                }
            }
            if (m_bChars) {
                const int x = m_nCharX + i * m_nCharWidth;
                wxString ch = " ";
                if (pos < length) {
                    const BYTE b = data[static_cast<size_t>(pos)];
                    ch = (b >= 0x20 && b < 0x7F) ? wxString(static_cast<char>(b)) : wxString(".");
                }
                if (selected && !inHex) {
                    dc.SetBrush(wxBrush(selBack));
                    dc.SetPen(*wxTRANSPARENT_PEN);
                    dc.DrawRectangle(x, row * m_nLineHeight, m_nCharWidth, m_nLineHeight);
                    dc.SetTextForeground(selText);
                    dc.DrawText(ch, x, y);
                }
            }
        }
    }
    if (m_core.m_bLayout) {
        UpdateScrollBar();
        m_core.m_bLayout = false;
    }
}

void CHexEdit::OnMouse(wxMouseEvent& e)
{
    const wxEventType type = e.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        if (m_core.GetLength() > 0 && e.GetWheelRotation() != 0) {
            if (e.GetWheelRotation() > 0)
                m_core.ScrollUp();
            else
                m_core.ScrollDown();
            UpdateScrollBar();
            Repaint();
        }
        return;
    }
    int32_t hexPos = 0, charPos = 0;
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        const int hit =
            m_core.HitTest(e.GetX(), e.GetY(), m_nLineHeight, m_nCharWidth, m_nHexX, m_nCharX, hexPos, charPos);
        int32_t start = 0, end = 0;
        m_core.GetSel(start, end);
        const int32_t pos = hit == 1 ? hexPos : charPos;
        if (m_core.GetCaretMode() == ZU_HEX_CHAR_COLUMN && hit == 1) m_core.OnKeyDown(ZU_HK_TAB, false, false);
        if (m_core.GetCaretMode() != ZU_HEX_CHAR_COLUMN && hit == 2) m_core.OnKeyDown(ZU_HK_TAB, false, false);
        m_core.SetSel(e.ShiftDown() ? start : pos, pos);
        m_bDragging = true;
        if (!HasCapture()) CaptureMouse();
        Repaint();
    } else if (type == wxEVT_MOTION && m_bDragging) {
        const int hit =
            m_core.HitTest(e.GetX(), e.GetY(), m_nLineHeight, m_nCharWidth, m_nHexX, m_nCharX, hexPos, charPos);
        int32_t start = 0, end = 0;
        m_core.GetSel(start, end);
        m_core.SetSel(start, hit == 1 ? hexPos : charPos);
        if (e.GetY() < 0) m_core.ScrollUp();
        if (e.GetY() > GetClientSize().y) m_core.ScrollDown();
        UpdateScrollBar();
        Repaint();
    } else if (type == wxEVT_LEFT_UP && m_bDragging) {
        if (HasCapture()) ReleaseMouse();
        m_bDragging = false;
        m_core.NormalizeSel(true);
        Repaint();
    }
}

void CHexEdit::OnKeyDown(wxKeyEvent& e)
{
    UINT key = 0;
    switch (e.GetKeyCode()) {
    case WXK_SHIFT: key = ZU_HK_SHIFT; break;
    case WXK_TAB: key = ZU_HK_TAB; break;
    case WXK_PAGEUP: key = ZU_HK_PRIOR; break;
    case WXK_PAGEDOWN: key = ZU_HK_NEXT; break;
    case WXK_END: key = ZU_HK_END; break;
    case WXK_HOME: key = ZU_HK_HOME; break;
    case WXK_LEFT: key = ZU_HK_LEFT; break;
    case WXK_UP: key = ZU_HK_UP; break;
    case WXK_RIGHT: key = ZU_HK_RIGHT; break;
    case WXK_DOWN: key = ZU_HK_DOWN; break;
    case WXK_INSERT: key = ZU_HK_INSERT; break;
    case WXK_DELETE: key = ZU_HK_DELETE; break;
    case WXK_F3: key = ZU_HK_F3; break;
    case 'A': key = e.ControlDown() ? static_cast<UINT>(ZU_HK_A) : 0u; break;
    case 'F': key = e.ControlDown() ? static_cast<UINT>(ZU_HK_F) : 0u; break;
    case 'C':
    case 'V':
    case 'X':
        // The clipboard keys as the control characters they type (no character event follows).
        if (e.ControlDown() && !e.AltDown()) {
            m_core.OnChar(static_cast<UINT>(e.GetKeyCode() - 'A' + 1), true);
            if (m_core.m_bLayout) UpdateScrollBar();
            Repaint();
            return;
        }
        break;
    default: break;
    }
    if (!key) {
        e.Skip();
        return;
    }
    m_core.OnKeyDown(key, e.ControlDown(), e.ShiftDown());
    UpdateScrollBar();
    Repaint();
}

void CHexEdit::OnKeyUp(wxKeyEvent& e)
{
    if (e.GetKeyCode() == WXK_SHIFT) {
        m_core.OnKeyUp(ZU_HK_SHIFT);
        Repaint();
    }
    e.Skip();
}

void CHexEdit::OnChar(wxKeyEvent& e)
{
    const int code = e.GetKeyCode();
    if (code == WXK_TAB || code >= WXK_START) return;
    const UINT ch = e.GetUnicodeKey() != WXK_NONE ? static_cast<UINT>(e.GetUnicodeKey()) : static_cast<UINT>(code);
    if (ch > 0xFF) return;
    m_core.OnChar(ch, e.ControlDown());
    if (m_core.m_bLayout) UpdateScrollBar();
    Repaint();
}

void CHexEdit::OnScroll(wxScrollWinEvent& e)
{
    if (m_core.GetLength() == 0) return;
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_SCROLLWIN_LINEUP)
        m_core.ScrollUp();
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        m_core.ScrollDown();
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        m_core.PageUp();
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        m_core.PageDown();
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK || t == wxEVT_SCROLLWIN_THUMBRELEASE)
        m_core.EnsureVisible(e.GetPosition() * m_core.GetBytesPerRow());
    UpdateScrollBar();
    Repaint();
}

bool CHexEdit::CanPaste() const
{
    if (!m_core.m_bEditable || !wxTheClipboard->Open()) return false;
    const bool pastable = wxTheClipboard->IsSupported(BinaryFormat()) || wxTheClipboard->IsSupported(wxDF_TEXT) ||
                          wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
    wxTheClipboard->Close();
    return pastable;
}

void CHexEdit::OnContextMenu(wxContextMenuEvent& e)
{
    wxMenu menu;
    const bool editable = m_core.m_bEditable;
    menu.Append(ZuToWxId(ZU_ID_HEX_INSERT), "&Insert")->Enable(editable);
    menu.Append(ZuToWxId(ID_EDIT_CLEAR), "&Delete")->Enable(editable);
    menu.AppendSeparator();
    menu.Append(ZuToWxId(ID_EDIT_CUT), "Cu&t\tCtrl+X")->Enable(editable);
    menu.Append(ZuToWxId(ID_EDIT_COPY), "&Copy\tCtrl+C")->Enable(m_core.CanCopy());
    menu.Append(ZuToWxId(ID_EDIT_PASTE), "&Paste\tCtrl+V")->Enable(CanPaste());
    menu.AppendSeparator();
    menu.Append(ZuToWxId(ID_EDIT_SELECT_ALL), "Select A&ll\tCtrl+A");
    menu.AppendSeparator();
    menu.Append(ZuToWxId(ID_EDIT_FIND), "&Find...\tCtrl+F");
    menu.Append(ZuToWxId(ID_EDIT_REPEAT), "F&ind Next\tF3")->Enable(m_core.HasSearchText());
    menu.AppendSeparator();
    menu.Append(ZuToWxId(ZU_ID_HEX_SET_OFFSET), "Offset &Hex...", "Set offset for octet positions");
    wxPoint at = e.GetPosition() == wxDefaultPosition ? wxPoint(5, 5) : ScreenToClient(e.GetPosition());
    PopupMenu(&menu, at);
}

void CHexEdit::OnMenu(wxCommandEvent& e)
{
    const int id = e.GetId();
    if (id == ZuToWxId(ZU_ID_HEX_INSERT))
        m_core.Insert();
    else if (id == ZuToWxId(ID_EDIT_CLEAR))
        m_core.Clear();
    else if (id == ZuToWxId(ID_EDIT_CUT))
        m_core.Cut();
    else if (id == ZuToWxId(ID_EDIT_COPY))
        m_core.Copy();
    else if (id == ZuToWxId(ID_EDIT_PASTE))
        m_core.Paste();
    else if (id == ZuToWxId(ID_EDIT_SELECT_ALL))
        m_core.SelectAll();
    else if (id == ZuToWxId(ID_EDIT_FIND))
        OnEditFind();
    else if (id == ZuToWxId(ID_EDIT_REPEAT)) {
        if (!m_core.FindNextStored()) wxBell();
    } else if (id == ZuToWxId(ZU_ID_HEX_SET_OFFSET)) {
        CString text = ZuFormat("%d", m_core.m_nOffsetBase);
        while (InputBox("Enter offset (decimal or hex, like '0xF7')", text, FALSE, CString(), wxNullBitmap)) {
            if (m_core.SetOffsetFromText(text)) break;
            AppMessageBox(this, nullptr,
                          ZuFormat("Invalid offset. Please, enter an integer in range %d..%d, in decimal or "
                                   "hexadecimal form.",
                                   INT32_MIN, INT32_MAX),
                          MB_ICONERROR | MB_OK, 0);
        }
    } else {
        e.Skip();
        return;
    }
    UpdateScrollBar();
    Repaint();
}

void CHexEdit::OnEditFind()
{
    ZuShowSharedFindDialog(this, (ZuGetFindState().bNext ? FR_DOWN : 0) | FR_HIDEWHOLEWORD | FR_HIDEMATCHCASE);
}

void CHexEdit::OnFindReplace(wxCommandEvent& e)
{
    auto* dialog = dynamic_cast<CFindReplaceDialogWithHistory*>(e.GetEventObject());
    const DWORD flags = DWORD(e.GetInt());
    CZuFindState& state = ZuGetFindState();
    if (flags & FR_DIALOGTERM) {
        if (state.pFindReplaceDlg == dialog) state.pFindReplaceDlg = nullptr;
        return;
    }
    if (!(flags & FR_FINDNEXT) || !dialog) return;
    const CString text = dialog->GetFindString();
    const bool down = (flags & FR_DOWN) != 0;
    const int result = m_core.DoFind(text, down);
    if (result == 2) {
        AppMessageBox(this, nullptr,
                      "Invalid search pattern.\nPlease, enter space-delimited hexadecimal bytes, like '3A FE 57'.",
                      MB_OK | MB_ICONERROR, 0);
        return;
    }
    state.strFind = text;
    state.bNext = down;
    state.bCase = (flags & FR_MATCHCASE) != 0;
    state.bWord = (flags & FR_WHOLEWORD) != 0;
    dialog->CommitHistory();
    UpdateScrollBar();
    Repaint();
    if (result == 0) {
        MoveFindDialogAway(dialog);
        dialog->Raise();
        return;
    }
    AppMessageBox(this, nullptr, "Search text not found", MB_OK | MB_ICONINFORMATION, 0);
}

void CHexEdit::MoveFindDialogAway(wxWindow* dialog)
{
    const wxRect mine(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    const wxRect box = dialog->GetScreenRect();
    if (!box.Intersects(mine)) return;
    const int screenHeight = wxGetDisplaySize().GetHeight();
    if (box.height < mine.y)
        dialog->Move(box.x, mine.y - 20 - box.height);
    else if (box.height + mine.GetBottom() <= screenHeight)
        dialog->Move(box.x, mine.GetBottom() + 40);
}
