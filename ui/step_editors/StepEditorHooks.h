// The block editors' seam to the step editors: each content dialog of a flowchart block opens
// the step editor registered for it. The flowchart's block edit asks through its hooks; this
// installs the one that dispatches, and the step editors register themselves as they are
// built. A dialog without an editor goes to the content dialog installed before the dispatch, or
// answers Cancel, which leaves the block as it was.
#pragma once

#include "flowchart/edit/BlockEdit.h"

// Runs the editor on the block's working action. changed: in nonzero offers the apply-to-all
// boxes, out whether the edit is propagated; onSheet (null for dialogs without the sheet box):
// out 1 for like steps of this sheet only. name is the block's name where the dialog has one.
using ZuStepEditorFn = bool (*)(CZuMSAction& work, CString* name, CZuMSChanges& changes, int32_t* changed,
                                int32_t* onSheet, bool readOnly);
// Registers (or with null removes) the editor of a dialog; answers the one registered before.
ZuStepEditorFn ZuRegisterStepEditor(ZuContentDialog dialog, ZuStepEditorFn editor);
// Puts the dispatch into the block-edit hooks, keeping every other hook as it is; the content
// dialog installed before answers for dialogs without a registered editor.
void ZuInstallStepEditorHooks();
