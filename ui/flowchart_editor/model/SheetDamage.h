// What the sheet view shows of its document that editing by mouse, keys and commands changes,
// taken before and after the view handles an input, and the parts of the sheet whose look
// differs between two such takes: the view repaints only those (a hover, a selection change and
// a move repaint the blocks, lines and marks they touch, not the window). Toolkit-free.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include "flowchart/document/DocSDL.h"

#include <array>
#include <vector>

struct CZuSheetLook
{
    // The view's own state (sheet index, zoom, scroll, origin, client size): when any of it
    // differs the whole view is repainted.
    std::array<int32_t, 9> view{};
    int32_t sheetW = 0, sheetH = 0;

    struct CCell
    {
        CTID tid;
        int32_t x = 0, y = 0, columns = 2, rows = 2;
        uint32_t overlap = 0;
        bool selected = false;
        bool highlighted = false;
        bool note = false;
        // How far down a Note's text may run (sheet units; 0 for other blocks).
        int32_t textBottom = 0;
        // What the block shows besides its place (text, kind, colours, marks), hashed; 0 when
        // the take was made without contents.
        uint64_t content = 0;
        bool operator==(const CCell&) const = default;
    };
    std::vector<CCell> cells;
    std::vector<BYTE> links;
    std::vector<CZuSDLSegmentsIntersection> junctions;
    ZuIRect band;
    ZuIPoint hoverPoint{-1, -1};
    int32_t previewType = 0;
    ZuIPoint previewPoint;
    // The whole selection in its order (blocks on other sheets too).
    std::vector<CTID> selection;
    bool withContent = false;
};

// The look of a sheet of the document shown at the zoom. withContent also hashes what every
// block shows (its text among it), for handlings that may edit blocks; hovers and moves leave it
// out.
void ZuTakeSheetLook(const CZuDocSDL& doc, int32_t sheet, int32_t zoom, int32_t previewType, ZuIPoint previewPoint,
                     bool withContent, CZuSheetLook& look);

// The rectangles of the sheet (sheet units of the cell layer) whose look differs; a window
// repaints each grown by ZU_DAMAGE_PIXELS. False when the whole view is to be repainted: the
// view's own state or the sheet's size differs, or the pieces would be too many.
constexpr int32_t ZU_DAMAGE_PIXELS = 10;
bool ZuSheetDamage(const CZuSheetLook& before, const CZuSheetLook& after, std::vector<ZuIRect>& rects);
