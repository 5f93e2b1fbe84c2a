// The observation trace of the acceptance suite: when the environment names a file in
// MARLOWIN_UI_TRACE, the program appends one JSON object per line there for what a user sees but a
// test driving it from outside cannot read back: a menu as it opens (each item's text, enabled
// and checked state), the text of a message box, a status-bar text, a window's tooltip. Without
// the variable nothing is written and nothing costs more than one look at a flag.
#pragma once

#include <string>
#include <utility>
#include <vector>

class wxMenu;

// Whether the trace is on.
bool ZuUiTraceOn();

// One line: {"t": kind, name: value, ...}; the values are texts (UTF-8).
void ZuUiTrace(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields);

// A menu as it shows now: {"t":"menu","title":...,"items":[{"id":..,"text":..,"enabled":..,
// "checked":..,"check":..,"sub":..,"bitmap":..},...]}; separators as {"sep":1}. The program ids
// (not the toolkit's) are written.
void ZuUiTraceMenu(const std::string& title, wxMenu& menu);

// Traces every menu as it opens (menu bar menus, their submenus and popup menus); the application
// base installs it at its construction when the trace is on and removes it at its end.
void ZuInstallUiTraceFilter(bool install);

// JSON text of a UTF-8 string, with its quotes.
std::string ZuJsonText(const std::string& text);
