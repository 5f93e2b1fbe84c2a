// The sheet list of a flowchart as the editor changes it: adding a named sheet and deleting the
// shown one with the blocks placed on it. Toolkit-free.
#pragma once

#include "flowchart/document/DocSDL.h"

// Appends a default sheet named by the trimmed text; answers its index.
int32_t ZuAddSheet(CZuSDL& model, const CString& name);
// Deletes the sheet at the index with every block on it (through the sheet-edit hook's cell
// deletion); nothing with fewer than two sheets or an index outside the list. Answers whether it
// deleted.
bool ZuDeleteSheet(CZuDocSDL& doc, int32_t index);
// The title of the name prompt for a new sheet.
CString ZuNewSheetPrompt(const CZuSDL& model);
