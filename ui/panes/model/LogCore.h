// The Output pane apart from any toolkit: the stored copy of every event of the current log, the
// rows built from them in the pane's tree, the column layout and the column texts, line
// continuation, the pending line that blinks, auto-scroll and Clear, and the detail rows built on
// a row's first expansion. The pane's window forwards its tree and column hooks here.
#pragma once

#include "ui/panes/model/InstanceFilter.h"
#include "ui/panes/model/LogDetails.h"
#include "ui/panes/model/ValueRows.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The shortest time between two changes of the pending line's image.
constexpr uint64_t kZuBlinkIntervalMs = 250;
// Grey of the columns left of the tree column.
constexpr COLORREF kZuLogGrey = ZuRGB(160, 160, 160);

// Where a log line came from: the script's path, the flowchart cell, the line and the first and
// last column (-1: none).
struct CZuScriptLocation
{
    CString path;
    CZuSDLCellCoords cell;
    int32_t line = -1;
    int32_t firstColumn = -1;
    int32_t lastColumn = -1;
    bool IsEmpty() const { return path.IsEmpty() && cell.IsNull() && line == -1; }
};

class CZuLogCore
{
public:
    CZuLogCore(CTreeViewCore& tree, CColumnTreeLayout& columns);
    ~CZuLogCore();
    CZuLogCore(const CZuLogCore&) = delete;
    CZuLogCore& operator=(const CZuLogCore&) = delete;

    // Images: the index of each icon id in the row image list (state images: 148, 145, 146,
    // 147 at 0..3). UseImageOrder gives each id of ZuLogImageIds its place in that list.
    void SetImageIndex(UINT id, int index);
    int ImageOf(UINT id) const;
    void UseImageOrder();
    CZuDataTypeIconIndexes& DataTypeIcons() { return m_dataTypeIcons; }

    // The log.
    void StartSession(bool flowchart, const CString& scriptPath, bool applyFilter);
    void AppendEvent(const CZuLogEvent& event);
    void AddMessage(const CString& text, int severity, const CZuScriptPos& pos, int32_t lineNo,
                    const CString& sourcePath, bool newLine, bool located, int32_t sourceLine, int32_t firstColumn,
                    int32_t lastColumn);
    void Clear();
    void SetupColumns(bool flowchart);
    bool IsFlowchartLayout() const { return m_nColInst != -1; }
    bool IsEmpty() const { return m_tree.Tree().GetRootItem() == nullptr; }
    void MarkCurrentCell(const CZuSDLCellCoords& cell);
    void SetScriptPathIfEmpty(const CString& path);
    const CString& GetScriptPath() const { return m_strScriptPath; }

    // Pending line: the step of the poll callback; true when the image changed.
    bool BlinkPendingLine();
    void StopBlinking();
    bool IsPending() const { return m_bPending; }
    HTREEITEM GetCurrentLine() const { return m_hCurrentLine; }

    // Auto-scroll ("scroll" in the header). Switching it on moves the caret to the current line.
    void SetAutoScroll(bool on);
    bool GetAutoScroll() const { return m_bAutoScroll; }
    // What the user does in the tree: auto-scroll goes off on a click on a row's icon or text
    // (not its button, indent or the space right of it), when a row is about to expand or
    // collapse, and when the caret moves to another row by the user (not by the pane itself);
    // the End key switches it on again when it is off (true: the key is used up).
    void OnRowClick(UINT hitFlags);
    void OnRowExpanding();
    void OnCaretMoved(HTREEITEM oldCaret, HTREEITEM newCaret);
    bool OnEndKey();
    // Whether the pane itself is moving the caret (its notifications are not the user's).
    bool IsMovingCaret() const { return m_bMovingCaret; }

    // Column hooks of the window.
    CString GetColumnText(HTREEITEM item, int column) const;
    int GetColumnImage(HTREEITEM item, int column, BOOL right) const;
    // Columns left of the tree column are grey.
    bool IsGreyColumn(int column) const { return column >= 0 && column < m_nColEvent; }
    BOOL HasColumns(HTREEITEM item) const;
    int GetColumnIndex(const char* title) const;

    // The expansion hook: builds an event row's detail rows.
    void PopulateChildren(HTREEITEM item, CTreeItemData* data);
    void ExpandEventRow(HTREEITEM row, CZuLogItemDataEvent& event);

    const std::vector<std::unique_ptr<CZuLogItemDataEvent>>& Events() const { return m_events; }
    CTreeViewCore& TreeCore() { return m_tree; }

    // The instance filter. It outlives Clear and new logs; at append time it applies only to
    // logs whose apply-filter switch is on.
    // Sets the filter (the same text again does nothing; one that does not compile leaves the
    // filter as it was) and, with refill, builds the rows again from the stored events that pass.
    // True when the filter text changed.
    bool ApplyFilter(const CString& text, bool refill);
    bool PassesFilter(const CZuLogItemDataEvent& event) const;
    bool HasFilter() const { return m_filter.IsSet(); }
    const CString& GetFilterText() const { return m_filter.GetText(); }
    const CZuInstanceFilter& GetFilter() const { return m_filter; }
    // The distinct instance numbers of the selected rows' top-level events (-1 for a row without
    // an event), at most limit of them (-1: no limit), in the flowchart layout only; the list is
    // sorted ascending.
    int CollectSelectedInstances(std::vector<int32_t>* list, int32_t* minimum, int32_t* maximum, int limit) const;
    // Builds the rows again from the stored events whose kind the detail level shows.
    void RefillForDetailLevel(int32_t level);
    // The filter commands of the pane and its Watch pane: whether they are enabled, and the
    // text of their menu items.
    struct CCommandState
    {
        bool enabled = false;
        CString text;
    };
    CCommandState LeaveOnlyState() const;
    CCommandState ExcludeState() const;
    bool CanRemoveFilter() const { return HasFilter(); }
    // "Leave Only Lines with Selected Instance(s)", "Exclude Lines with Selected Instance(s)",
    // "Remove Filter" and the double-click in column "Inst." (filter on the selection, or off).
    void LeaveOnlySelected();
    void ExcludeSelected();
    void RemoveFilter() { ApplyFilter(CString(), true); }
    void ToggleFilterOnSelection();
    int GetInstColumn() const { return m_nColInst; }

    // The script place a row came from: the caret row when row is null; empty without a row.
    CZuScriptLocation GetSourceLocation(HTREEITEM row) const;
    // F4: selects the next top-level row after the caret's whose event has a script line
    // (wrapping to the first); null with the selection cleared when there is none. The caller
    // shows the row's place.
    HTREEITEM GoToNextTraceLine();
    // The sheet's Find Next: as F4, the next top-level row whose event carries a flowchart
    // position (a block's cell), whatever its script line; null with the selection cleared when
    // there is none.
    HTREEITEM GoToNextLocatedLine();

    // Console input typed into the pane while a script runs: every character but Escape is
    // queued (true: the tree does not handle it). The first question after Clear gives the tree
    // the keyboard focus.
    bool OnTypedChar(int ch);
    bool IsInputAvailable();
    int ReadInputChar();

    // What the window sets: whether it exists, the tick count in milliseconds, the user
    // dragging, the redraw switch, the registry
    // of the captions.
    bool m_bHasWindow = true;
    std::function<uint64_t()> m_tickCount;
    std::function<bool()> m_isDragging;
    std::function<void(bool)> m_setRedraw;
    // Called when the user's actions switch auto-scroll (the window's check box follows).
    std::function<void(bool)> m_autoScrollChanged;
    CZuDataTypeRegistry* m_pRegistry = nullptr;
    // Whether the program run is a flowchart (the detail levels' rules differ).
    bool m_bFlowchartProgram = false;
    // Called after a filter change with refill (the Watch pane follows), and with the header
    // image of column "Inst." (the filter icon's index, or -1) whenever the filter changes.
    std::function<void(const CZuInstanceFilter&)> m_filterRefilled;
    std::function<void(int)> m_instHeaderImage;
    // The wait cursor around a refill.
    std::function<void(bool)> m_waitCursor;
    // Whether a script runs (typed characters become its input), and giving the tree the focus.
    std::function<bool()> m_isRunning;
    std::function<void()> m_giveFocus;

private:
    // From the row after the caret's top-level row (the first row without one), wrapping, the
    // first top-level row that is wanted becomes the only selected one and the caret.
    HTREEITEM GoToNextRowWhere(const std::function<bool(HTREEITEM)>& wanted);
    HTREEITEM InsertEventRow(CZuLogItemDataEvent& event);
    void Refill(const std::function<bool(const CZuLogItemDataEvent&)>& shows);
    // A filter command's state: text for several instances, singleLead and the instance for one
    // (then, with differFromFilter, enabled only when its filter text is not the current one).
    CCommandState SelectionCommandState(const char* text, const char* singleLead, bool differFromFilter) const;
    void PutBackFirstImage();
    void SetRowImage(HTREEITEM item, UINT id);
    uint64_t Now() const;
    void MoveCaretToCurrentLine();
    void SwitchAutoScrollByUser(bool on);

    CTreeViewCore& m_tree;
    CColumnTreeLayout& m_columns;
    std::vector<std::unique_ptr<CZuLogItemDataEvent>> m_events;
    std::map<UINT, int> m_images;
    CZuDataTypeIconIndexes m_dataTypeIcons;
    CString m_strScriptPath;
    CZuInstanceFilter m_filter;
    std::string m_input;
    bool m_bFocusGiven = false;
    bool m_bApplyFilter = false;
    bool m_bAutoScroll = true;
    bool m_bMovingCaret = false;
    HTREEITEM m_hCurrentLine = nullptr;
    bool m_bPending = false;
    UINT m_pendingImages[2] = {0, 0};
    bool m_bSecondShowing = false;
    uint64_t m_nLastChange = 0;
    int m_nColN = -1;
    int m_nColTime = -1;
    int m_nColInst = -1;
    int m_nColCell = -1;
    int m_nColEvent = -1;
    int m_nColValue = -1;
};

// The engine's log-event callback shape: data is the pane's core.
void ZuLogEventCallback(void* data, const CZuLogEvent& event);

// Where a pane's events come from: the application's event callback in the program, a recorded
// stream in tests. Attach hands every later event to the callback.
class IZuLogEventSource
{
public:
    virtual ~IZuLogEventSource() = default;
    virtual void Attach(void (*callback)(void* data, const CZuLogEvent& event), void* data) = 0;
};
