// Texts and decisions of the main frame that need no window: the caption, the name Save Log
// proposes, where F6 moves the focus and what Escape does.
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

// Escape before the frame's other key handling.
enum class EZuEscapeAction
{
    PassOn,          // the key goes on to the toolkit (an open menu closes with it)
    InterruptSearch, // the running Find in Files stops; the key goes on as well
    HideOutput,      // the Output bar hides; the key is consumed
    FocusSheet,      // the sheet view takes the focus back; the key is consumed
};
struct CZuEscapeState
{
    bool menuOpen = false;    // a menu of the program shows (menu bar, context or drop-down menu)
    bool searching = false;   // a Find in Files search runs and was not interrupted yet
    bool outputShown = false; // the Output bar is visible
    bool focusInOutput = false;
    bool hasSheet = false; // a sheet view can take the focus
};
// A key meant for an open menu is the menu's: the frame's rule applies only while none shows.
EZuEscapeAction ZuEscapeAction(const CZuEscapeState& state);
