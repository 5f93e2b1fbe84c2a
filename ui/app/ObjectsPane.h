// The object browser in the main frame's "Objects" bar: registered before the frame is made, and
// filled after a document is opened or created while its "Types" page is empty.
#pragma once

class wxWindow;

void ZuRegisterObjectsPane();
void ZuReloadObjectsPane(wxWindow* frame);
// Fills it again (after the options changed).
void ZuRefreshObjectsPane(wxWindow* frame);
