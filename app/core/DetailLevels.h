// The Output detail levels as the menus and controls show them: the levels a menu offers, the
// command of each (its level plus 34913), and the texts the update rule gives the items.
#pragma once

#include "platform/String.h"

#include <vector>

// The levels of the "Output Details Level" menu, in order (-1 to 8 without 4, which is never a
// detail level).
const std::vector<int32_t>& ZuMenuDetailLevels();
constexpr int32_t ZuDetailLevelCommand(int32_t level)
{
    return 34913 + level;
}
// The level's name ("minimal", "full", ...).
CString ZuDetailLevelName(int32_t level);
// A menu item's text: the name with its first letter in upper case, a blank and the level's
// one-line description in parentheses (the short form for a flowchart).
CString ZuDetailLevelMenuText(int32_t level, bool flowchart);
// A toolbar's or another control's text: "Details level: " and the name with its first letter in
// upper case.
CString ZuDetailLevelControlText(int32_t level);
