// The commands of the open document and its sheet view as the main frame's menus and keys reach
// them: Save and Save As, the whole command table of the sheet view (clipboard, undo and redo, find,
// lists, colour marks, breakpoints, the sheet list, zoom, export, printing) and its menu items.
#pragma once

class wxEvtHandler;
class wxMenu;

// Binds the commands and their update rules on the frame (program ids).
void ZuBindDocumentCommands(wxEvtHandler& frame);

// The sheet view's items of the frame's Edit, Edit > Sheets and Run menus (Export has no menu
// item in this edition; its command stays).
void ZuAppendSheetEditItems(wxMenu& edit);
void ZuAppendSheetListItems(wxMenu& sheets);
void ZuAppendSheetRunItems(wxMenu& run);
