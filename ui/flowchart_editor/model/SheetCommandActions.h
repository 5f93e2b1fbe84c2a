// The sheet view's commands that need no dialog of their own, on the document: colour marks,
// breakpoints, renaming and moving sheets. Each answers whether the flowchart changed (the
// caller records the undo step then).
#pragma once

#include "flowchart/document/DocSDL.h"

// The key of a block's coordinates in the document's breakpoint set.
int64_t ZuBreakpointKey(const CZuSDLCellCoords& coords);

// Every selected block gets the mark colour (-1: no mark). False when nothing is selected.
bool ZuSetSelectionColor(CZuDocSDL& doc, int32_t color);
// The mark colour of the first selected block (-1 none).
int32_t ZuFirstSelectedColor(const CZuDocSDL& doc);
// Inverts the first selected block's breakpoint flag and enters or removes its coordinates in
// the breakpoint set.
bool ZuToggleBreakpoint(CZuDocSDL& doc);
// Every block loses its breakpoint flag; false (no change) when none had one.
bool ZuRemoveAllBreakpoints(CZuDocSDL& doc);
// The sheet's name becomes the text without white space around it.
bool ZuRenameSheet(CZuSDL& model, int32_t index, const CString& text);
// The sheet's name prompt: "Enter sheet S%d name" (index + 1; 1 when no tab is selected).
CString ZuRenameSheetTitle(int32_t index);
// Moves the sheet one place left (step -1) or right (step 1); answers its new index, or -1 when
// it is the first (left) or last (right) one.
int32_t ZuMoveSheet(CZuSDL& model, int32_t index, int32_t step);
