// Small pieces the pane windows share: a registered icon as a bitmap, the clipboard formats by
// name, and a command bound on a tree window under both of its ids.
#pragma once

#include "platform/String.h"

#include <wx/bitmap.h>
#include <wx/dataobj.h>
#include <wx/event.h>

#include <functional>

class wxWindow;

// A row of the object-browser bar may be made 0 pixels high, as the splitter allows: the child
// (the row's tabs) is hidden while its host is lower than the tabs need and shown again when the
// host grows, so the toolkit never lays the tabs out in less than their least height.
void ZuHideWhileTooLow(wxWindow* host, wxWindow* child);

// A 16 x 16 bitmap of a registered icon (invalid when the icon is not registered).
wxBitmap ZuPaneIconBitmap(UINT id);
// The clipboard format of that name, made once.
const wxDataFormat& ZuPaneDataFormat(const char* name);
// Binds a command on window: with the program's id (the frame's routing to the focus window)
// and, where it differs, the toolkit's id (the window's own menus); update may be empty.
void ZuBindPaneCommand(wxEvtHandler& window, UINT id, std::function<void()> run,
                       std::function<void(wxUpdateUIEvent&)> update);
