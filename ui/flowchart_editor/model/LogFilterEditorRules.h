// The Output Filter dialog's rules without the toolkit: the history section, the shared state of
// "Apply to current log contents" and what OK does with the text and the history.
#pragma once

#include "platform/String.h"

#include <vector>

inline constexpr char kZuInstanceFilterHistory[] = "GUI State\\Instance Filter History";

// One value for the whole process, checked at start and never stored.
bool& ZuLogFilterApplyToCurrent();

// OK of the dialog: the text is checked (a number becomes the comparison with Instance); an
// invalid one answers "Invalid filter string: " with the parser's text and leaves the history
// alone. A valid one is put at the top of the history as typed (an equal entry elsewhere
// removed, empty entries dropped) and text becomes the filter text. Empty answer: accepted.
CString ZuLogFilterEditorOk(CString& text, std::vector<CString>& history);
