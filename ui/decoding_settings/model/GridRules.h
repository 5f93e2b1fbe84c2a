// The rules of the grid list that need no window: read-only columns, the current column and how
// the arrow keys and clicks move it, when a click or a key opens the in-place editor, how far a
// column scrolls into view, the editor's rectangle and size, and the colours of a painted cell.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "ui/widgets/model/Geometry.h"

#include <cstdint>
#include <vector>

// Grid flags.
constexpr uint16_t kZuGridEditOnFirstClick = 0x1; // a click on an editable cell edits at once
constexpr uint16_t kZuGridSkipReadOnly = 0x2;     // Left and Right jump over read-only columns
constexpr uint16_t kZuGridWindowSelection = 0x4;  // selected rows painted with the window colour

// What one left click hit.
struct CGridClick
{
    int row = -1;                    // -1 outside the rows
    int column = -1;                 // -1 outside the columns
    bool onFirstColumnLabel = false; // on column 0's label (not its image or check box)
    bool rowWasFocused = false;      // the row had the focus before the click
};

struct CGridClickOutcome
{
    bool columnChanged = false; // the current column moved (scroll it into view)
    bool startEdit = false;     // open the editor on (row, current column)
};

// Where the painted cell's background comes from.
enum class EGridCellBack
{
    Highlight,  // the current cell
    Window,     // rows that are not selected, or all rows with kZuGridWindowSelection
    ButtonFace, // selected rows
};

class CGridCore
{
public:
    // Stores the flags and the hint (null empties it).
    void Setup(uint16_t flags, const char* hint);
    // The columns in header order: order[i] is the column shown at position i (empty: 0, 1, ...).
    void SetColumns(int count, std::vector<int> order = {});
    int GetColumnCount() const { return m_nColumns; }

    void SetColumnReadOnly(int column, bool readOnly);
    bool IsColumnReadOnly(int column) const;
    // The nearest column after (before) the given one in header order that is not read-only; the
    // given column when there is none.
    int GetNextEditableColumn(int column) const;
    int GetPrevEditableColumn(int column) const;
    // The first column in header order that is not read-only, -1 when none.
    int GetFirstEditableColumn() const;

    // Left (right = false) or Right while the grid has the focus: the new current column, or -1
    // when the key changes nothing. The caller applies it with SetCurrentColumn.
    int ColumnAfterArrow(bool right) const;
    // A left click: moves the current column and says whether editing starts.
    CGridClickOutcome Click(const CGridClick& click);
    // Whether F2 (or Enter) opens the editor on the focused row (-1 none).
    bool KeyEdits(int focusedRow) const;

    int GetCurrentColumn() const { return m_nCurColumn; }
    void SetCurrentColumn(int column) { m_nCurColumn = column; }
    uint16_t GetFlags() const { return m_nGridFlags; }
    const CString& GetHint() const { return m_strHint; }

    // The background of a painted cell of a selected or focused row.
    EGridCellBack CellBack(bool isCurrentCell, bool rowSelected) const;
    // The painted text: the hint follows the current cell's text when its column is editable.
    CString CellText(const CString& text, int column, bool isCurrentCell) const;

private:
    int PositionOf(int column) const;
    int ColumnAt(int position) const;

    CArrayEx<int> m_ReadOnlyColumns;
    CString m_strHint;
    int m_nCurColumn = -1;
    uint16_t m_nGridFlags = 0;
    int m_nColumns = 0;
    std::vector<int> m_order;
};

// The horizontal scroll that brings a column into view: its left and right edges in client
// coordinates against the client width. 0 when it is inside; else the left edge's offset, so
// that the column starts at the client area's left edge.
int ZuGridColumnScroll(int columnLeft, int columnRight, int clientWidth);

// The in-place editor's rectangle for a cell, in client coordinates after the column was
// scrolled into view (ZuGridColumnScroll applied to columnLeft and columnRight): one pixel right
// of the column's left edge to its right edge, at most to the client area's right edge, over
// the row. False when the column is 4 pixels wide or less.
bool ZuGridCellRect(int columnLeft, int columnRight, int rowTop, int rowBottom, int clientWidth, RECT& rect);

// The editor's size while it grows to its text (auto-size): the text's width and height (measured
// with word breaks inside the current width) plus 5, the box never shrinking, its right edge at
// most 2 pixels short of the grid's client width and its bottom edge likewise; vscroll is set
// when the text is taller than that.
RECT ZuGridEditorAutoSize(const RECT& box, int textWidth, int textHeight, int gridClientWidth, int gridClientHeight,
                          bool& vscroll);
