// The follow-up-step listing of a State block: the steps an instance standing in the block's
// state waits at, from the compiled part of the flowchart, as lines of the Output pane.
#pragma once

#include "flowchart/model/SDL.h"

#include <vector>

// One line of the listing: its number (0 for the heading), its text, the block it points at and
// the path of the included flowchart that defines it (empty for this flowchart).
struct CZuFollowUpLine
{
    int32_t number = 0;
    CString text;
    CZuSDLCellCoords coords;
    CString path;
};

// The heading "Block '<text>' follow-up steps:" and then, for each follow-up branch of the
// block's compiled state in order and each compiled step in it, one numbered line. Steps of an
// included flowchart take their text from that include's model; steps whose definition source
// is not a valid include are left out. False (nothing listed) when the coordinates are not
// those of a compiled State block.
bool ZuListFollowUpSteps(const CZuSDL& model, const CZuSDLCellCoords& state, const CString& blockText,
                         std::vector<CZuFollowUpLine>& lines);
