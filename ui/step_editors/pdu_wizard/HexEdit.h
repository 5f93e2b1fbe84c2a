// CHexEdit: the byte editor window over CHexEditCore. It paints the offset, hex and character
// columns into a buffer, keeps the vertical scroll bar in step, routes mouse, wheel, keys and
// characters to the core, opens the context menu of the edit commands and notifies its parent
// of every change the user makes (wxEVT_TEXT with the control's id).
#pragma once

#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"

#include <wx/font.h>
#include <wx/window.h>

// Commands of the context menu besides the edit commands.
constexpr UINT ZU_ID_HEX_INSERT = 40005;
constexpr UINT ZU_ID_HEX_SET_OFFSET = 40003;
constexpr UINT ZU_MENU_HEX_EDIT = 154;

class CHexEdit : public wxWindow
{
public:
    // menu: the context menu's resource number, 0 for 154.
    explicit CHexEdit(UINT menu = 0) : m_nMenu(menu ? menu : ZU_MENU_HEX_EDIT) {}
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    CHexEditCore& Core() { return m_core; }
    // Whether Paste has something to paste: the control is editable and the clipboard holds text
    // or the binary byte format.
    bool CanPaste() const;
    void SetData(const BYTE* bytes, size_t length);
    void SetSel(int32_t start, int32_t end);
    void GetSel(int32_t& start, int32_t& end) const { m_core.GetSel(start, end); }
    void SetBytesPerRow(int n);
    // Offset column, hex column, character column, wide offsets, spaced rows.
    void SetOptions(bool offsets, bool hex, bool chars, bool wide, bool spaced);
    void EnsureVisible(int32_t position);
    // The find dialog (shared by the program's views) and its reports.
    void OnEditFind();

private:
    void OnPaint(wxPaintEvent&);
    void OnMouse(wxMouseEvent& e);
    void OnKeyDown(wxKeyEvent& e);
    void OnKeyUp(wxKeyEvent& e);
    void OnChar(wxKeyEvent& e);
    void OnScroll(wxScrollWinEvent& e);
    void OnContextMenu(wxContextMenuEvent& e);
    void OnMenu(wxCommandEvent& e);
    void OnFindReplace(wxCommandEvent& e);
    void MoveFindDialogAway(wxWindow* dialog);
    void UpdateScrollBar();
    void Changed();
    void Repaint();

    CHexEditCore m_core;
    UINT m_nMenu;
    wxFont m_font;
    bool m_bOffsets = true, m_bHex = true, m_bChars = true, m_bSpaced = false;
    bool m_bDragging = false;
    int m_nLineHeight = 16, m_nCharWidth = 8, m_nHexX = 0, m_nCharX = 0;
};
