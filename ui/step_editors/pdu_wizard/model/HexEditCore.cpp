#include "ui/step_editors/pdu_wizard/model/HexEditCore.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool ZuHexTextToBytes(const char* text, std::vector<BYTE>& out, bool separated)
{
    out.clear();
    // The count first, then a buffer of that size: the text decides how much is written.
    const int count = ZuParseHexBytes(text, nullptr, separated ? TRUE : FALSE);
    if (count <= 0) return false;
    out.resize(static_cast<size_t>(count));
    if (ZuParseHexBytes(text, out.data(), separated ? TRUE : FALSE) != count) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<BYTE> ZuBinaryClipboardBytes(const BYTE* data, size_t size)
{
    if (!data || size < 4) return {};
    uint32_t count = 0;
    std::memcpy(&count, data, 4);
    const size_t present = size - 4;
    const size_t taken = std::min<size_t>(count, present);
    return std::vector<BYTE>(data + 4, data + 4 + taken);
}

std::vector<BYTE> ZuBinaryClipboardBlock(const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> block(4 + bytes.size());
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    std::memcpy(block.data(), &count, 4);
    if (!bytes.empty()) std::memcpy(block.data() + 4, bytes.data(), bytes.size());
    return block;
}

void CHexEditCore::SetData(const BYTE* bytes, size_t length)
{
    m_data.assign(bytes, bytes + length);
    m_bLayout = true;
}

void CHexEditCore::SetSel(int32_t start, int32_t end)
{
    if (start == -1) start = end = GetLength();
    m_nSelStart = start;
    m_nSelEnd = end;
}

void CHexEditCore::NormalizeSel(bool order)
{
    const int32_t length = GetLength();
    m_nSelStart = std::clamp(m_nSelStart, 0, length);
    m_nSelEnd = std::clamp(m_nSelEnd, 0, length);
    if (order && m_nSelEnd < m_nSelStart) std::swap(m_nSelStart, m_nSelEnd);
    if (m_nSelEnd == length && m_nSelStart < m_nSelEnd) m_nSelEnd = length - 1;
}

void CHexEditCore::SetBytesPerRow(int n)
{
    m_nBytesPerRow = n < 1 ? 1 : n;
    m_bLayout = true;
}

// ---- Typing ----

void CHexEditCore::OnChar(UINT ch, bool ctrl)
{
    if (ch == '\t') return;
    const UINT letter = ctrl && ch >= 1 && ch <= 26 ? ch + 'a' - 1 : (ch | 0x20);
    if (ctrl && letter == 'c') {
        Copy();
        return;
    }
    if (!m_bEditable || ch == '\b') {
        Beep();
        return;
    }
    if (ctrl) {
        if (letter == 'v') Paste();
        if (letter == 'x') Cut();
        return;
    }
    const size_t before = m_data.size();
    const int32_t caret = std::clamp(m_nSelStart, 0, GetLength());
    if (m_nCaretMode == ZU_HEX_CHAR_COLUMN) {
        if (caret == GetLength())
            m_data.push_back(static_cast<BYTE>(ch));
        else
            m_data[static_cast<size_t>(caret)] = static_cast<BYTE>(ch);
        m_nSelStart = caret + 1;
        if (m_nSelEnd < m_nSelStart) m_nSelEnd = m_nSelStart;
    } else {
        int digit = -1;
        if (ch >= '0' && ch <= '9') digit = static_cast<int>(ch - '0');
        if (ch >= 'a' && ch <= 'f') digit = static_cast<int>(ch - 'a' + 10);
        if (ch >= 'A' && ch <= 'F') digit = static_cast<int>(ch - 'A' + 10);
        if (digit < 0) {
            Beep();
            return;
        }
        if (caret == GetLength()) m_data.push_back(0);
        BYTE& b = m_data[static_cast<size_t>(caret)];
        m_nSelStart = caret;
        if (m_nCaretMode == ZU_HEX_HIGH_NIBBLE) {
            b = static_cast<BYTE>((b & 0x0F) | (digit << 4));
            m_nCaretMode = ZU_HEX_LOW_NIBBLE;
        } else {
            b = static_cast<BYTE>((b & 0xF0) | digit);
            m_nCaretMode = ZU_HEX_HIGH_NIBBLE;
            m_nSelStart = caret + 1;
            if (m_nSelEnd < m_nSelStart) m_nSelEnd = m_nSelStart;
        }
    }
    Changed();
    m_bLayout = m_data.size() > before;
    EnsureVisible(m_nSelStart);
}

// ---- Keys ----

void CHexEditCore::OnKeyDown(UINT key, bool ctrl, bool shift)
{
    const int32_t length = GetLength();
    bool moved = true;
    bool keepLowNibble = false;
    switch (key) {
    case ZU_HK_SHIFT: m_bShift = true; return;
    case ZU_HK_TAB:
        m_nCaretMode = m_nCaretMode == ZU_HEX_CHAR_COLUMN ? ZU_HEX_HIGH_NIBBLE : ZU_HEX_CHAR_COLUMN;
        keepLowNibble = true;
        break;
    case ZU_HK_PRIOR:
    case ZU_HK_NEXT:
        // With Shift the end moves by one page of rows.
        if (shift) {
            const int32_t page = m_nVisibleRows * m_nBytesPerRow;
            m_nSelEnd = std::clamp(m_nSelEnd + (key == ZU_HK_PRIOR ? -page : page), 0, length);
        }
        break;
    case ZU_HK_END:
        m_nSelEnd = length;
        if (!shift) m_nSelStart = length;
        break;
    case ZU_HK_HOME:
        m_nSelEnd = 0;
        if (!shift) m_nSelStart = 0;
        break;
    case ZU_HK_LEFT:
        if (m_nCaretMode == ZU_HEX_LOW_NIBBLE) {
            m_nCaretMode = ZU_HEX_HIGH_NIBBLE;
            keepLowNibble = true;
        } else if (shift) {
            m_nSelEnd = std::max(m_nSelEnd - 1, 0);
        } else {
            m_nSelStart = m_nSelEnd = std::max(m_nSelStart - 1, 0);
        }
        break;
    case ZU_HK_UP:
        if (shift) {
            if (m_nSelEnd >= m_nBytesPerRow) m_nSelEnd -= m_nBytesPerRow;
        } else if (m_nSelStart >= m_nBytesPerRow) {
            m_nSelStart -= m_nBytesPerRow;
            m_nSelEnd = m_nSelStart;
        }
        break;
    case ZU_HK_RIGHT:
        m_nSelEnd = std::min(m_nSelEnd + 1, length);
        if (!shift) m_nSelStart = m_nSelEnd;
        break;
    case ZU_HK_DOWN: {
        const int32_t target = m_nSelEnd + m_nBytesPerRow;
        if (target <= length || (length + m_nBytesPerRow - m_nFirstVisible) / m_nBytesPerRow == m_nVisibleRows + 1) {
            m_nSelEnd = std::min(target, length);
            if (!shift) m_nSelStart = m_nSelEnd;
        }
        break;
    }
    case ZU_HK_INSERT:
        moved = false;
        if (ctrl)
            Copy();
        else if (!m_bEditable)
            Beep();
        else if (shift)
            Paste();
        else
            Insert();
        return;
    case ZU_HK_DELETE:
        if (m_bEditable)
            Clear();
        else
            Beep();
        return;
    case ZU_HK_A:
        if (ctrl) SelectAll();
        return;
    case ZU_HK_F:
        if (ctrl && m_openFind) m_openFind();
        return;
    case ZU_HK_F3:
        if (!FindNextStored()) Beep();
        return;
    default: moved = false; break;
    }
    if (!moved) return;
    if (!keepLowNibble && m_nCaretMode == ZU_HEX_LOW_NIBBLE) m_nCaretMode = ZU_HEX_HIGH_NIBBLE;
    if (!shift) NormalizeSel(true);
    EnsureVisible(m_nSelEnd);
}

void CHexEditCore::OnKeyUp(UINT key)
{
    if (key != ZU_HK_SHIFT) return;
    m_bShift = false;
    NormalizeSel(true);
}

// ---- Edit commands ----

void CHexEditCore::Clear()
{
    if (m_data.empty() || m_nSelStart >= GetLength()) return;
    if (m_nCaretMode == ZU_HEX_LOW_NIBBLE) {
        Beep();
        return;
    }
    const int32_t first = std::max(std::min(m_nSelStart, m_nSelEnd), 0);
    const int32_t last = std::min(std::max(m_nSelStart, m_nSelEnd), GetLength() - 1);
    m_data.erase(m_data.begin() + first, m_data.begin() + last + 1);
    m_nSelStart = m_nSelEnd = first;
    m_bLayout = true;
    Changed();
}

void CHexEditCore::Insert()
{
    const int32_t caret = std::clamp(m_nSelStart, 0, GetLength());
    m_data.insert(m_data.begin() + caret, BYTE(0));
    m_nSelStart = m_nSelEnd = caret + 1;
    m_bLayout = true;
    Changed();
}

void CHexEditCore::Copy()
{
    if (!CanCopy()) return;
    const int32_t first = std::max(std::min(m_nSelStart, m_nSelEnd), 0);
    const int32_t last = std::min(std::max(m_nSelStart, m_nSelEnd), GetLength() - 1);
    std::vector<BYTE> bytes(m_data.begin() + first, m_data.begin() + last + 1);
    CString text;
    for (BYTE b : bytes) {
        if (m_nCaretMode == ZU_HEX_CHAR_COLUMN)
            text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
        else
            text += ZuFormat(m_bLowercase ? "%.2x " : "%.2X ", b);
    }
    if (m_setClipboard) m_setClipboard(text, bytes);
}

void CHexEditCore::Cut()
{
    Copy();
    Clear();
}

void CHexEditCore::ReplaceSelection(const std::vector<BYTE>& bytes)
{
    const int32_t caret = std::clamp(m_nSelStart, 0, GetLength());
    if (caret < GetLength()) {
        const int32_t last = std::clamp(m_nSelEnd, caret, GetLength() - 1);
        m_data.erase(m_data.begin() + caret, m_data.begin() + last + 1);
    }
    m_data.insert(m_data.begin() + caret, bytes.begin(), bytes.end());
    m_nSelStart = caret;
    m_nSelEnd = caret + static_cast<int32_t>(bytes.size()) - 1;
}

void CHexEditCore::Paste()
{
    if (!m_getClipboard) return;
    std::vector<BYTE> bytes;
    CString text;
    if (!m_getClipboard(bytes, text) && !ZuHexTextToBytes(text, bytes, false)) return;
    if (bytes.empty()) return;
    ReplaceSelection(bytes);
    m_bLayout = true;
    EnsureVisible(m_nSelEnd);
    Changed();
}

void CHexEditCore::SelectAll()
{
    m_nSelStart = 0;
    m_nSelEnd = GetLength() - 1;
    EnsureVisible(m_nSelEnd);
}

// ---- Scrolling ----

bool CHexEditCore::ScrollUp()
{
    if (m_nFirstVisible < m_nBytesPerRow) return false;
    m_nFirstVisible -= m_nBytesPerRow;
    return true;
}

bool CHexEditCore::ScrollDown()
{
    if (m_nFirstVisible + m_nVisibleRows * m_nBytesPerRow >= GetLength() + 1) return false;
    m_nFirstVisible += m_nBytesPerRow;
    return true;
}

void CHexEditCore::PageUp()
{
    m_nFirstVisible = std::max(m_nFirstVisible - m_nVisibleRows * m_nBytesPerRow, 0);
}

void CHexEditCore::PageDown()
{
    const int32_t limit = m_nBytesPerRow * ((m_nBytesPerRow + GetLength()) / m_nBytesPerRow - m_nVisibleRows);
    m_nFirstVisible = std::max(std::min(m_nFirstVisible + m_nVisibleRows * m_nBytesPerRow, limit), 0);
}

void CHexEditCore::EnsureVisible(int32_t position)
{
    while (position < m_nFirstVisible)
        if (!ScrollUp()) break;
    while (position >= m_nFirstVisible + m_nVisibleRows * m_nBytesPerRow)
        if (!ScrollDown()) break;
}

// ---- Search ----

int CHexEditCore::DoFind(const CString& text, bool down)
{
    std::vector<BYTE> pattern;
    if (!ZuHexTextToBytes(text, pattern, true)) return 2;
    m_strFind = text;
    m_bFindDown = down;
    if (FindNext(text, down)) return 0;
    Beep();
    return 1;
}

bool CHexEditCore::FindNext(const CString& text, bool down)
{
    std::vector<BYTE> pattern;
    if (text.IsEmpty() || !ZuHexTextToBytes(text, pattern, true)) return false;
    const int32_t length = GetLength();
    const int32_t n = static_cast<int32_t>(pattern.size());
    auto matches = [&](int32_t at) {
        return at >= 0 && at + n <= length && std::equal(pattern.begin(), pattern.end(), m_data.begin() + at);
    };
    if (down) {
        for (int32_t at = m_nSelStart + 1; at < length; ++at)
            if (matches(at)) {
                m_nSelStart = at;
                m_nSelEnd = at + n - 1;
                EnsureVisible(m_nSelEnd);
                return true;
            }
    } else {
        for (int32_t at = std::min(m_nSelStart - 1, length - 1); at >= 0; --at)
            if (matches(at)) {
                m_nSelStart = at;
                m_nSelEnd = at + n - 1;
                EnsureVisible(m_nSelStart);
                return true;
            }
    }
    return false;
}

// ---- Offsets and hit test ----

CString CHexEditCore::OffsetText(int32_t position) const
{
    const int64_t value = static_cast<int64_t>(position) + m_nOffsetBase;
    const int64_t magnitude = value < 0 ? -value : value;
    const char* sign = value < 0 ? "-" : " ";
    CString text;
    if (m_bDecimalOffsets)
        text = ZuFormat("%s%4lld   ", sign, static_cast<long long>(magnitude));
    else
        text = ZuFormat(m_bLowercase ? "%s%04llx   " : "%s%04llX   ", sign, static_cast<long long>(magnitude));
    return text.Left(m_bWideOffsets ? 8 : 4);
}

bool CHexEditCore::SetOffsetFromText(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    int64_t value = 0;
    if (!ZuParseHexInt(trimmed, value) && !ZuParseInt(trimmed, value)) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    m_nOffsetBase = static_cast<int32_t>(value);
    return true;
}

int CHexEditCore::HitTest(int x, int y, int lineHeight, int charWidth, int hexX, int charX, int32_t& hexPos,
                          int32_t& charPos) const
{
    const int32_t length = GetLength();
    const int row = std::max(lineHeight > 0 ? y / lineHeight : 0, 0);
    const int xp = x + 2;
    const int hexEnd = hexX + m_nBytesPerRow * 3 * charWidth;
    const int32_t rowStart = m_nFirstVisible + m_nBytesPerRow * row;
    if (xp < (hexEnd + charX) / 2) {
        const int column = std::min((std::max(xp - hexX, 0) + charWidth / 2) / (3 * charWidth), m_nBytesPerRow - 1);
        hexPos = std::min(rowStart + column, length);
        charPos = std::min(rowStart - 1, length);
        return 1;
    }
    const int column = std::min(std::max(xp - charX, 0) / charWidth, m_nBytesPerRow - 1);
    charPos = std::min(rowStart + column, length);
    hexPos = std::min(rowStart + m_nBytesPerRow - 1, length);
    return 2;
}
