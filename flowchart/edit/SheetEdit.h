// Editing the sheets of a flowchart document: the selection and the selected state of the
// connector links, networks, hover and junction editing, block hit tests, drag moves with the
// overlap rule, the rubber band, clearing under blocks and deletion.
#pragma once

#include "flowchart/document/DocSDL.h"
#include "flowchart/links/Connections.h"

#include <vector>

// Services of the application, the sheet view and the model's file layer that the editing uses
// (installed by the application; tests install fakes). Null members keep their defaults.
struct ZuSheetEditHooks
{
    // A run or compile is going on (default: no).
    bool (*isBusy)() = nullptr;
    // The Ctrl key is down (default: no).
    bool (*isCtrlDown)() = nullptr;
    // Copies a cell under a new identifier at the same place on the same sheet (with an empty
    // name suffix) and answers the new identifier (default: a plain copy of the cell, its
    // placement on the sheet and the node it owns).
    CTID (*importCell)(CZuSDL& model, const CTID& cell, int32_t sheet) = nullptr;
    // Brings an action in line with the flowchart's definitions (default: nothing).
    void (*adjustAction)(CZuSDL& model, CZuMSAction& action) = nullptr;
    // Resolves the includes again (default: nothing).
    void (*resolveIncludes)(CZuSDL& model) = nullptr;
    // Deletes a cell from the model: its placements, the node it owns and the cell (default: the
    // same done here).
    void (*deleteCell)(CZuSDL& model, const CTID& cell) = nullptr;
    // Redraws all views of the document (default: nothing).
    void (*updateAllViews)() = nullptr;
    // The sheet shown by the view, and showing another one (default: none and nothing).
    int32_t (*viewSheet)() = nullptr;
    void (*setViewSheet)(int32_t sheet) = nullptr;
    // Records an undo step with the given sheet (default: nothing).
    void (*commitEdit)(int32_t sheet) = nullptr;
    // The view's client rectangle and the conversion of sheet pixels to client points.
    void (*clientRect)(int32_t rect[4]) = nullptr;
    void (*toDevice)(int32_t& x, int32_t& y) = nullptr;
    // The junction palette: answers the chosen picture, or -1 on cancel.
    int32_t (*chooseJunction)(int32_t columns, int32_t rows, int32_t pictures) = nullptr;
};
ZuSheetEditHooks ZuSetSheetEditHooks(const ZuSheetEditHooks& hooks);
const ZuSheetEditHooks& ZuGetSheetEditHooks();

// The ports byte that the junction chooser sets for a case (0 four sides, 1 no down, 2 no left,
// 3 no up, 4 no right) and a choice; -1 outside the table.
int32_t ZuJunctionChoicePorts(int32_t junctionCase, int32_t choice);

// The editing operations of a document's sheets.
class CZuSheetEditor
{
public:
    explicit CZuSheetEditor(CZuDocSDL& doc) : m_Doc(doc) {}

    // Selection.
    void Select(const CTID& cell);
    void AddToSelection(const CTID& cell);
    void Deselect(const CTID& cell);
    bool IsSelected(const CTID& cell) const { return m_Doc.m_Selection.Find(cell) >= 0; }
    bool IsHoverCell(const CTID& cell) const;
    void PruneSelection(int32_t sheet);
    void ClearSelection();

    // Sides of a grid point connected by a link or a block's stub (selected ones only with the
    // flag), as flags and as a side set.
    void GetPointSides(int32_t sheet, int32_t col, int32_t row, bool sides[4], bool selectedOnly) const;
    int32_t GetPointSideSet(int32_t sheet, int32_t col, int32_t row, bool selectedOnly) const;
    // The selected state of every link and intersection from the selected blocks.
    void RecomputeLinkSelection();
    // Adds the block and every block joined to it by lines on the sheet to the selection.
    void SelectNetwork(int32_t sheet, const CTID& cell);
    void SelectAllOnSheet(int32_t sheet);
    // The connector tool: hover tracking at a sheet pixel point ((-1, -1) clears), adding or
    // removing the hovered link, the junction chooser at the hovered point, and the clean-up.
    void TrackLinkHover(int32_t sheet, CZuPoint point);
    void ToggleHoveredLink(int32_t sheet);
    void EditJunction();
    void CleanJunctions(int32_t sheet);

    // Blocks on the grid.
    bool HitTest(int32_t sheet, CZuPoint point, CTID* cell = nullptr, CZuPoint* anchor = nullptr,
                 int32_t* nearFlag = nullptr, int32_t* edges = nullptr, int32_t* size = nullptr) const;
    static bool IsLinkUnderBlock(CZuPoint anchor, int32_t size, int32_t linkOffset);
    void BeginDrag(int32_t sheet, CZuPoint anchor, CZuPoint point, int32_t edges);
    void DragStep(CZuPoint point, int32_t fromSheet, int32_t toSheet);
    void DragStepOnSheet(int32_t sheet, CZuPoint point) { DragStep(point, sheet, sheet); }
    bool Drop(int32_t sheet, bool commit);
    void BeginBand(int32_t sheet, CZuPoint point);
    void UpdateBand(int32_t sheet, CZuPoint point);
    void EndBand();
    bool IsSelectionAtEdge(int32_t sheet, int32_t arrowKey) const;
    void ClearUnderBlock(int32_t sheet, CZuPoint anchor, int32_t size);
    void ApplyToSelectedLinks(int32_t sheet, BYTE clearMask, BYTE setMask);
    bool DeleteSelectedOnSheet(int32_t sheet);
    void DeleteCell(const CTID& cell);

private:
    CZuSDLSheet* Sheet(int32_t i) const;
    void Walk(CZuSDLSheet& sheet, std::vector<int32_t>& list, bool select);

    CZuDocSDL& m_Doc;
};
