// The commands of the open document and its sheet view as the main frame's menus and keys reach
// them: Save and Save As, undo and redo, the sheet list, zoom, and printing.
#pragma once

class wxEvtHandler;

// Binds the commands and their update rules on the frame (program ids).
void ZuBindDocumentCommands(wxEvtHandler& frame);
