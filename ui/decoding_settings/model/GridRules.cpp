#include "ui/decoding_settings/model/GridRules.h"

#include <algorithm>

void CGridCore::Setup(uint16_t flags, const char* hint)
{
    m_nGridFlags = flags;
    m_strHint = hint ? hint : "";
}

void CGridCore::SetColumns(int count, std::vector<int> order)
{
    m_nColumns = std::max(0, count);
    if (order.size() != size_t(m_nColumns)) {
        order.resize(size_t(m_nColumns));
        for (int i = 0; i < m_nColumns; ++i)
            order[size_t(i)] = i;
    }
    m_order = std::move(order);
    if (m_nCurColumn >= m_nColumns) m_nCurColumn = -1;
}

int CGridCore::PositionOf(int column) const
{
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] == column) return int(i);
    return -1;
}

int CGridCore::ColumnAt(int position) const
{
    return position >= 0 && size_t(position) < m_order.size() ? m_order[size_t(position)] : -1;
}

namespace {
int IndexOf(const CArrayEx<int>& columns, int column)
{
    for (int64_t i = 0; i < columns.GetSize(); ++i)
        if (columns[i] == column) return int(i);
    return -1;
}
} // namespace

void CGridCore::SetColumnReadOnly(int column, bool readOnly)
{
    const int at = IndexOf(m_ReadOnlyColumns, column);
    if (readOnly && at < 0)
        m_ReadOnlyColumns.Add(column);
    else if (!readOnly && at >= 0)
        m_ReadOnlyColumns.RemoveAt(at);
}

bool CGridCore::IsColumnReadOnly(int column) const
{
    return IndexOf(m_ReadOnlyColumns, column) >= 0;
}

int CGridCore::GetNextEditableColumn(int column) const
{
    const int from = PositionOf(column);
    if (from < 0) return column;
    for (int p = from + 1; p < m_nColumns; ++p)
        if (!IsColumnReadOnly(ColumnAt(p))) return ColumnAt(p);
    return column;
}

int CGridCore::GetPrevEditableColumn(int column) const
{
    const int from = PositionOf(column);
    if (from < 0) return column;
    for (int p = from - 1; p >= 0; --p)
        if (!IsColumnReadOnly(ColumnAt(p))) return ColumnAt(p);
    return column;
}

int CGridCore::GetFirstEditableColumn() const
{
    for (int p = 0; p < m_nColumns; ++p)
        if (!IsColumnReadOnly(ColumnAt(p))) return ColumnAt(p);
    return -1;
}

int CGridCore::ColumnAfterArrow(bool right) const
{
    int next;
    if (m_nCurColumn < 0) {
        // No current column yet: Right goes to the first one that may become current.
        if (!right || m_nColumns == 0) return -1;
        next = (m_nGridFlags & kZuGridSkipReadOnly) ? GetFirstEditableColumn() : ColumnAt(0);
    } else if (m_nGridFlags & kZuGridSkipReadOnly) {
        next = right ? GetNextEditableColumn(m_nCurColumn) : GetPrevEditableColumn(m_nCurColumn);
    } else {
        next = ColumnAt(PositionOf(m_nCurColumn) + (right ? 1 : -1));
    }
    if (next < 0 || next >= m_nColumns || next == m_nCurColumn) return -1;
    return next;
}

CGridClickOutcome CGridCore::Click(const CGridClick& click)
{
    CGridClickOutcome out;
    const bool validColumn = click.column >= 0 && click.column < m_nColumns;
    const bool editable = validColumn && !IsColumnReadOnly(click.column);
    if (editable && click.column != m_nCurColumn) {
        m_nCurColumn = click.column;
        out.columnChanged = true;
    }
    out.startEdit = click.row >= 0 && m_nCurColumn >= 0 && editable &&
                    (click.column != 0 || click.onFirstColumnLabel) &&
                    ((m_nGridFlags & kZuGridEditOnFirstClick) || (click.rowWasFocused && !out.columnChanged));
    return out;
}

bool CGridCore::KeyEdits(int focusedRow) const
{
    return focusedRow >= 0 && m_nCurColumn >= 0 && m_nCurColumn < m_nColumns && !IsColumnReadOnly(m_nCurColumn);
}

EGridCellBack CGridCore::CellBack(bool isCurrentCell, bool rowSelected) const
{
    if (isCurrentCell) return EGridCellBack::Highlight;
    if (!rowSelected || (m_nGridFlags & kZuGridWindowSelection)) return EGridCellBack::Window;
    return EGridCellBack::ButtonFace;
}

CString CGridCore::CellText(const CString& text, int column, bool isCurrentCell) const
{
    if (isCurrentCell && !IsColumnReadOnly(column) && !m_strHint.IsEmpty()) return text + m_strHint;
    return text;
}

int ZuGridColumnScroll(int columnLeft, int columnRight, int clientWidth)
{
    if (columnLeft < 0 || columnRight > clientWidth) return columnLeft;
    return 0;
}

bool ZuGridCellRect(int columnLeft, int columnRight, int rowTop, int rowBottom, int clientWidth, RECT& rect)
{
    if (columnRight - columnLeft <= 4) return false;
    rect.left = columnLeft + 1;
    rect.right = std::min(columnRight, clientWidth);
    rect.top = rowTop;
    rect.bottom = rowBottom;
    return true;
}

RECT ZuGridEditorAutoSize(const RECT& box, int textWidth, int textHeight, int gridClientWidth, int gridClientHeight,
                          bool& vscroll)
{
    RECT r = box;
    vscroll = false;
    const int maxRight = gridClientWidth - 2;
    const int maxBottom = gridClientHeight - 2;
    if (box.left + textWidth + 5 > r.right) r.right = std::min(box.left + textWidth + 5, std::max(maxRight, box.right));
    if (box.top + textHeight + 5 > r.bottom) {
        if (box.top + textHeight + 5 > maxBottom) {
            r.bottom = std::max(maxBottom, box.bottom);
            vscroll = true;
        } else {
            r.bottom = box.top + textHeight + 5;
        }
    }
    return r;
}
