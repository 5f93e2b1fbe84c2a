// The sheet view's commands on the toolkit: the clipboard (Copy, Cut, Paste, Paste Inverted)
// with the three formats, Delete and Select All, the find dialog, colour marks, breakpoints,
// renaming and moving sheets, Export, and the list editors and listings that other parts of the
// program install. The rules and the document work are the toolkit-free model's.
#pragma once

#include "ui/flowchart_editor/model/FollowUpSteps.h"
#include "ui/flowchart_editor/model/InsertData.h"
#include "ui/flowchart_editor/model/SheetCommandTable.h"

#include "ui/flowchart_editor/model/SheetInput.h"

#include <functional>
#include <memory>
#include <vector>

class CZuViewSDLSheet;
class wxMenu;
class wxWindow;

// What the commands reach outside the flowchart editor. An unset list editor leaves its
// command doing nothing; the editors answer whether the flowchart changed (an undo step is
// recorded then).
struct ZuSheetCommandHooks
{
    std::function<bool()> isCompiling;
    std::function<bool(CZuDocSDL& doc, bool readOnly)> variablesList;
    std::function<bool(CZuDocSDL& doc, bool readOnly)> statesList;
    std::function<bool(CZuDocSDL& doc, bool readOnly)> timersList;
    std::function<void(CZuDocSDL& doc)> proceduresList;
    std::function<bool(CZuDocSDL& doc, bool readOnly)> includes;
    // The usage search of the find dialog: the matching blocks listed in the Output pane.
    std::function<void(CZuViewSDLSheet& view, const CString& text, bool matchCase, bool wholeWord)> findUsages;
    // Find Next: the Output pane's next line into the flowchart; whether it has lines.
    std::function<void()> findNext;
    std::function<bool()> outputHasLines;
    // Enumerate follow-up steps: compiling the flowchart first (answers whether the compiled
    // part changed) and the Output pane's listing of the lines for the document's path.
    std::function<bool(CZuDocSDL& doc)> compile;
    std::function<void(const CString& documentPath, const std::vector<CZuFollowUpLine>& lines)> showFollowUps;
    // The colour dialog (in: the start colour; false on cancel) and the export path chooser.
    std::function<bool(int32_t& color)> chooseColor;
    std::function<bool(const CString& defaultName, CString& path)> chooseExportPath;
    // The message box of a paste that ran out of room.
    std::function<void(const CString& text)> warn;
};
ZuSheetCommandHooks& ZuGetSheetCommandHooks();

// The find dialog and its texts are the program-wide find state (ZuGetFindState).

// The enable state and the command of the view (ids of SheetCommandTable.h).
CZuSheetCommandState ZuSheetViewCommandState(CZuViewSDLSheet& view);
bool ZuSheetViewCommandEnabled(CZuViewSDLSheet& view, int32_t id);
// Answers false for ids the view does not handle.
bool ZuRunSheetViewCommand(CZuViewSDLSheet& view, int32_t id);

// The clipboard: which of the three formats it holds, Copy, and Paste.
void ZuClipboardFormats(bool& fragment, bool& msgType, bool& action);
bool ZuSheetViewCopy(CZuViewSDLSheet& view);
bool ZuSheetViewPaste(CZuViewSDLSheet& view, bool inverted);
// InsertData of the view (paste and drop).
bool ZuSheetViewInsertData(CZuViewSDLSheet& view, const CZuClipData& data, bool inverted);
// A popup menu of the items: each command under the toolkit's id for it (ZuToWxId).
std::unique_ptr<wxMenu> ZuMakeSheetMenu(const std::vector<CZuMenuItem>& items);
// The commands of the menus that the view and its tab strip pop up, with their enable rules,
// handled where the menu was shown.
void ZuBindSheetViewCommands(CZuViewSDLSheet& view, wxWindow& target);
