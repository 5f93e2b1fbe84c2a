// A message sequence that another program put on the clipboard ("CZuMS"), joined to the shown
// flowchart: the question asked first, the bound on the clipboard block, and the merge itself
// (steps adjusted, blocks added on sheets of their own, missing variables added).
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/String.h"

#include <cstddef>

class CZuMS;
class CZuSDL;

// The largest clipboard block read as a sequence.
constexpr size_t kZuClipboardSequenceMaxBytes = 64u * 1024u * 1024u;

// "Import N steps from the clipboard into this flowchart?"
CString ZuClipboardImportQuestion(int64_t steps);

// Adjusts every step that is not yet adjusted (the message-sequence options, the PDU defaults,
// the sequence's own variables and then those of the flowchart's combined set) and marks it
// adjusted; adds the sequence's blocks to the model on new sheets after its own (named items such
// as states joined by name) and the sequence's variables that neither the model nor its combined
// set has to the model's own variables. Answers the number of blocks added.
int32_t ZuAddSequenceToFlowchart(CZuMS& ms, CZuSDL& model, const CZuEngineRecords::CUDVars& combinedVars);
