// The observation trace of the acceptance suite: when the environment names a file in
// MARLOWIN_UI_TRACE, the program appends one JSON object per line there for what a user sees but a
// test driving it from outside cannot read back: a menu as it opens (each item's text, enabled
// and checked state, then the item the keys move to), the text of a message box, a status-bar
// text, the controls of a dialog as it shows. Without the variable nothing is written and nothing
// costs more than one look at a flag.
#pragma once

#include <string>
#include <utility>
#include <vector>

class wxMenu;
class wxWindow;

// Whether the trace is on.
bool ZuUiTraceOn();

// One line: {"t": kind, name: value, ...}; the values are texts (UTF-8).
void ZuUiTrace(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields);

// A menu as it shows now: {"t":"menu","title":...,"items":[{"id":..,"text":..,"enabled":..,
// "checked":..,"check":..,"sub":..,"bitmap":..},...]}; separators as {"sep":1}. The program ids
// (not the toolkit's) are written.
void ZuUiTraceMenu(const std::string& title, wxMenu& menu);

// A window's controls as they show now: {"t":kind,"title":...,"controls":[{"id":..,"cls":..,
// "label":..,"value":..,"count":..,"rows":[..],"x":..,"y":..,"w":..,"h":..,"bw":..,"bh":..,
// "shown":..,"enabled":..},...]}, every control below the window (not those of other top-level
// windows) in creation order: its place on the screen, the size its content asks for (bw, bh:
// the toolkit's best size; a control given less shows its content cut or overflowing), its
// text (an edit's or a combo's text, a list's selected entry, a check box's state "1" or "0"),
// the number of entries of a list and, of a report list, its rows (the columns joined by tabs).
void ZuUiTraceWindow(const char* kind, wxWindow& window);

// Traces every menu as it opens (menu bar menus, their submenus and popup menus) and every dialog
// once it shows, after each change of its size and after each command and focus change in it
// ("dialog", see ZuUiTraceWindow; written once when the event loop is next idle, so that the
// dialog's layout is done); the application base installs it at its construction when the trace
// is on and removes it at its end.
void ZuInstallUiTraceFilter(bool install);

// JSON text of a UTF-8 string, with its quotes.
std::string ZuJsonText(const std::string& text);
