// Rules shared by the step editors that need no window: the process-wide variable-edit flags
// and their save and restore around a nested editor, the apply-to-all question, the walk of the
// change list when a step editor closes with OK, and the text pipeline of the formula editor's
// one entry (renames from the editor's changes, normalisation of an accepted text).
#pragma once

#include "flowchart/model/MSChanges.h"
#include "platform/String.h"

#include <functional>

// Three process-wide flags; the variables list editor ORs into them when it closes with OK.
struct ZuVarEditFlags
{
    int32_t added = 0;
    int32_t edited = 0;
    int32_t deleted = 0;
    static ZuVarEditFlags& Global();
};

// Taken when a step editor opens: keeps the flags as they were and clears them; Finish answers
// whether variables were edited or deleted meanwhile and gives the flags back their old values.
class CZuVarEditFlagsScope
{
public:
    CZuVarEditFlagsScope();
    int32_t Finish();
    // Back to the dialog's state after a Finish that did not end it: the flags as they were
    // during the dialog (during), the old values kept for the next Finish.
    void Resume(const ZuVarEditFlags& during);
    // The dialog ends without OK: the old values come back with what was set meanwhile added,
    // so an outer editor still learns of variables edited inside the abandoned one.
    void Abandon();
    bool Finished() const { return m_finished; }

private:
    ZuVarEditFlags m_saved;
    bool m_finished = false;
};

// "Are you sure to apply these changes to ALL <kind> steps[ on this sheet]?"
CString ZuApplyToAllQuestion(const char* kindText, bool sheetScope);

// What the walk asks of the editor for a change that is not a rename: whether to apply to all
// like steps (sheetScope and kindText out).
using ZuApplyToAllFn = std::function<bool(int32_t& sheetScope, CString& kindText)>;
// Shows the question; true for OK.
using ZuConfirmFn = std::function<bool(const CString& question)>;

// The change-list walk of a step editor's OK. Renames of variables and procedure ids always
// stay; another change is dropped unless apply-to-all is asked, and then the question is put
// once: OK keeps it and every change after it, Cancel answers false (the dialog stays open).
// *onSheet (may be null) is set to 1 when the answer came with the sheet scope.
bool ZuWalkChangeList(CZuMSChanges& changes, const ZuApplyToAllFn& applyToAll, const ZuConfirmFn& confirm,
                      int32_t* onSheet);

// The caller's side of the formula editor: the editor ran with a private change list and
// answered accepted (with its text) or not. The caller list and the step editor's list (each
// may be null) get copies of the private changes; the renames are applied to the operation's
// texts (may be null). Only an accepted text replaces the caller's text and is normalised for
// comparisons; after Cancel the caller's text stays exactly as it was.
void ZuFinishFormulaEdit(CString& text, bool accepted, const CString& editedText, const CZuMSChanges& privateChanges,
                         CZuMSChanges* callerList, CZuMSChanges* editorList, CString* opTexts[], int32_t opTextCount);

// The check boxes 1065 (all like steps) and 1066 (like steps of this sheet) at initialisation.
struct ZuApplyToAllBoxes
{
    bool flowchartShown = false;
    bool flowchartEnabled = false;
    bool sheetShown = false;
    bool sheetEnabled = false;
};
// changedIn 0 hides both, a missing on-sheet flag hides 1066, read-only disables both.
ZuApplyToAllBoxes ZuApplyToAllBoxStates(int32_t changedIn, bool hasOnSheetFlag, bool readOnly);
// Checking one box clears the other (both may be clear); clicked is 1065 or 1066.
void ZuToggleApplyToAll(int32_t clicked, int32_t& flowchartBox, int32_t& sheetBox);
// GetApplyToAll of the editors with the boxes: true when one is set; the sheet scope 1 for 1066.
bool ZuApplyToAllFromBoxes(int32_t flowchartBox, int32_t sheetBox, const char* kind, int32_t& sheetScope,
                           CString& kindText);

// OK of a step editor after its data exchange passed: clears *onSheet, takes the variables'
// state from the flags (giving them back their old values), walks the change list and writes
// *changed. False when the question was answered Cancel: the dialog stays open and the flags
// are as they were during the dialog, so a later OK sees the same variable edits.
bool ZuActionEditorOK(CZuVarEditFlagsScope& scope, CZuMSChanges& changes, const ZuApplyToAllFn& applyToAll,
                      const ZuConfirmFn& confirm, int32_t* changed, int32_t* onSheet);
