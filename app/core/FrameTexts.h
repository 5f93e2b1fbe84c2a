// Texts and decisions of the main frame that need no window: the caption, the name Save Log
// proposes, and where F6 moves the focus.
#pragma once

#include "platform/String.h"

// The caption: the document's file name with its extension (its title when it has no path),
// " *" when modified, then " [" and the frame's title trimmed of white space, "]".
CString ZuMakeFrameCaption(const CString& path, const CString& title, bool modified, const CString& frameTitle);

// The file name Save Log proposes: the document's path (its title when it has none) with the
// extension of its last component cut; dots in folder names stay.
CString ZuSaveLogProposal(const CString& path, const CString& title);

// F6: the candidate that gets the focus among count candidates, given the one the focus is in
// (matched; -1 when no window has the focus, -2 when the focused window is none of them): the next
// one cyclically; with no focus the one after the first; -1 (nothing moves) when the focus is
// elsewhere or there are no candidates.
int32_t ZuNextFocusCandidate(int32_t count, int32_t matched);
