// The hex editor apart from any toolkit: the bytes, the first visible row, the offset base, the
// caret in the hex column (high or low nibble) or the character column, the selection, typing,
// the movement keys, insert, delete, cut, copy and paste with their clipboard forms, byte-pattern
// search, the offset texts and the hit test. The window (CHexEdit) paints what this holds and
// routes its input here.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

// Caret modes.
constexpr int ZU_HEX_HIGH_NIBBLE = 1;
constexpr int ZU_HEX_CHAR_COLUMN = 2;
constexpr int ZU_HEX_LOW_NIBBLE = 3;

// Keys the editor tells apart (virtual-key codes).
enum : UINT
{
    ZU_HK_TAB = 0x09,
    ZU_HK_SHIFT = 0x10,
    ZU_HK_PRIOR = 0x21,
    ZU_HK_NEXT = 0x22,
    ZU_HK_END = 0x23,
    ZU_HK_HOME = 0x24,
    ZU_HK_LEFT = 0x25,
    ZU_HK_UP = 0x26,
    ZU_HK_RIGHT = 0x27,
    ZU_HK_DOWN = 0x28,
    ZU_HK_INSERT = 0x2D,
    ZU_HK_DELETE = 0x2E,
    ZU_HK_A = 0x41,
    ZU_HK_F = 0x46,
    ZU_HK_F3 = 0x72
};

// The bytes of a clipboard text: pairs of hex digits, white space between pairs skipped; false
// (and no bytes) for any other character or a lone digit. The bytes are sized from the text.
bool ZuHexTextToBytes(const char* text, std::vector<BYTE>& out, bool separated);
// The bytes of the binary clipboard format (a 32-bit byte count, then the bytes): the count is
// clamped to the bytes that came with it.
std::vector<BYTE> ZuBinaryClipboardBytes(const BYTE* data, size_t size);
// The binary clipboard format of bytes.
std::vector<BYTE> ZuBinaryClipboardBlock(const std::vector<BYTE>& bytes);

class CHexEditCore
{
public:
    // What the window does for the editor.
    std::function<void()> m_beep;
    // The bytes changed by the user (the parent's change notification).
    std::function<void()> m_changed;
    // Clipboard: put text and bytes; get bytes of the binary format (true when it was there) or
    // the text.
    std::function<void(const CString& text, const std::vector<BYTE>& bytes)> m_setClipboard;
    std::function<bool(std::vector<BYTE>& bytes, CString& text)> m_getClipboard;
    // The find dialog and the editor's requests to the window.
    std::function<void()> m_openFind;

    void SetData(const BYTE* bytes, size_t length);
    const std::vector<BYTE>& GetData() const { return m_data; }
    int32_t GetLength() const { return static_cast<int32_t>(m_data.size()); }
    // A start of -1 puts both at the length.
    void SetSel(int32_t start, int32_t end);
    void GetSel(int32_t& start, int32_t& end) const
    {
        start = m_nSelStart;
        end = m_nSelEnd;
    }
    void NormalizeSel(bool order);
    void SetBytesPerRow(int n);
    int GetBytesPerRow() const { return m_nBytesPerRow; }
    void SetVisibleRows(int rows) { m_nVisibleRows = rows < 1 ? 1 : rows; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    int32_t GetFirstVisible() const { return m_nFirstVisible; }
    int GetCaretMode() const { return m_nCaretMode; }

    // Input. ctrl: Ctrl held.
    void OnChar(UINT ch, bool ctrl);
    void OnKeyDown(UINT key, bool ctrl, bool shift);
    void OnKeyUp(UINT key);

    // Edit commands.
    void Clear();
    void Insert();
    void Copy();
    void Cut();
    void Paste();
    void SelectAll();
    bool CanCopy() const { return m_nSelStart < GetLength(); }

    // Scrolling by rows (false when nothing moved) and keeping a position in view.
    bool ScrollUp();
    bool ScrollDown();
    void PageUp();
    void PageDown();
    void EnsureVisible(int32_t position);

    // Search: the pattern must be separated hex bytes. DoFind answers 0 found, 1 not found,
    // 2 invalid pattern; FindNext searches from the selection start with the stored pattern.
    int DoFind(const CString& text, bool down);
    bool FindNext(const CString& text, bool down);
    bool FindNextStored() { return FindNext(m_strFind, m_bFindDown); }
    bool HasSearchText() const { return !m_strFind.IsEmpty(); }

    // The offset column's text of the row at position (the first 8 or 4 characters are drawn).
    CString OffsetText(int32_t position) const;
    // The offset base from a text: "0x" hex or decimal, within the 32-bit range.
    bool SetOffsetFromText(const CString& text);
    int32_t m_nOffsetBase = 0;
    bool m_bDecimalOffsets = false;
    bool m_bEditable = true;
    bool m_bWideOffsets = true;
    bool m_bLowercase = false;
    bool m_bLayout = true;
    bool m_bShift = false;

    // Hit test with the painting's metrics: answers 1 in the hex column, 2 in the character
    // column, with both positions.
    int HitTest(int x, int y, int lineHeight, int charWidth, int hexX, int charX, int32_t& hexPos,
                int32_t& charPos) const;

private:
    void Beep()
    {
        if (m_beep) m_beep();
    }
    void Changed()
    {
        if (m_changed) m_changed();
    }
    void ReplaceSelection(const std::vector<BYTE>& bytes);

    std::vector<BYTE> m_data;
    int32_t m_nFirstVisible = 0;
    int m_nCaretMode = ZU_HEX_HIGH_NIBBLE;
    int32_t m_nSelStart = 0;
    int32_t m_nSelEnd = 0;
    int m_nBytesPerRow = 16;
    int m_nVisibleRows = 1;
    CString m_strFind;
    bool m_bFindDown = true;
};
