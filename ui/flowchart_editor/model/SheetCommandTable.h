// The sheet view's command table: every command of its Edit, View and Run menus, of its context
// menu and of the sheet-tab menu with its menu text, keys and status prompt, and the rule that
// enables it. Toolkit-free: the window gathers the state and asks.
#pragma once

#include "flowchart/document/DocSDL.h"

#include <vector>

// The command ids of the sheet view (those of the context and tab menus are in SheetInput.h).
enum : int32_t
{
    ZU_CMD_UNDO = 57643,
    ZU_CMD_REDO = 57644,
    ZU_CMD_CUT = 57635,
    ZU_CMD_COPY = 57634,
    ZU_CMD_PASTE = 57637,
    ZU_CMD_PASTE_INVERTED = 32806,
    ZU_CMD_MARK_COLOR = 34965,
    ZU_CMD_CLEAR_COLOR = 34966,
    ZU_CMD_SELECT_ALL = 57642,
    ZU_CMD_DELETE = 57632,
    ZU_CMD_FIND = 57636,
    ZU_CMD_FIND_NEXT = 57640,
    ZU_CMD_VARIABLES = 34871,
    ZU_CMD_STATES = 34950,
    ZU_CMD_TIMERS = 34951,
    ZU_CMD_PROCEDURES = 34955,
    ZU_CMD_INCLUDES = 34872,
    ZU_CMD_ADD_SHEET = 34900,
    ZU_CMD_DELETE_SHEET = 34901,
    ZU_CMD_RENAME_SHEET = 34902,
    ZU_CMD_MOVE_SHEET_LEFT = 34903,
    ZU_CMD_MOVE_SHEET_RIGHT = 34904,
    ZU_CMD_ZOOM_IN = 34952,
    ZU_CMD_ZOOM_OUT = 34953,
    ZU_CMD_ZOOM_NORMAL = 34954,
    ZU_CMD_TOGGLE_BREAKPOINT = 34850,
    ZU_CMD_REMOVE_BREAKPOINTS = 34927,
    ZU_CMD_EXPORT = 34873,
    ZU_CMD_EDIT = 34814,
    ZU_CMD_CONNECTORS = 34849,
    ZU_CMD_SELECT_CLUSTER = 40002,
    ZU_CMD_RENAME_BLOCK = 34816,
    ZU_CMD_FOLLOW_UP = 34949,
    ZU_CMD_PRINT = 57607,
    ZU_CMD_PRINT_DIRECT = 57608,
    ZU_CMD_PRINT_PREVIEW = 57609,
};

// One row of the table (null texts: none).
struct CZuSheetCommand
{
    int32_t id = 0;
    const char* menuText = nullptr;    // the main menu's item
    const char* contextText = nullptr; // the context or tab menu's item
    const char* keys = nullptr;        // the accelerators, "+"-joined, ", " between keys
    const char* prompt = nullptr;      // the status-bar text
};
const std::vector<CZuSheetCommand>& ZuSheetCommands();
const CZuSheetCommand* ZuFindSheetCommand(int32_t id);

// What the enable rules look at.
struct CZuSheetCommandState
{
    bool busy = false;
    bool compiling = false;
    int32_t selectedOnSheet = 0;
    // The one selected block on the sheet (-1: not exactly one) and its variant.
    int32_t singleKind = -1;
    int32_t singleVariant = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool clipFragment = false;
    bool clipMsgType = false;
    bool clipAction = false;
    bool findTextEmpty = true;
    bool outputHasLines = false;
    bool sheetHasContent = false; // blocks or connector segments on the current sheet
    int32_t sheetCount = 1;
    int32_t sheetIndex = 0;
    bool hasBreakpoints = false;
};
// Fills the document's part of the state: the selection on the sheet, the sheet count, index
// and content, and the breakpoints.
void ZuGatherSheetCommandState(const CZuDocSDL& doc, int32_t sheet, CZuSheetCommandState& state);
// Whether the command is enabled; commands without a rule are.
bool ZuSheetCommandEnabled(int32_t id, const CZuSheetCommandState& state);
