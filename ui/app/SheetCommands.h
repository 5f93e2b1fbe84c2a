// The commands of the open document and its sheet view as the main frame's menus and keys reach
// them: Save and Save As, undo and redo, the sheet list, zoom, and printing.
#pragma once

class wxEvtHandler;

// The framework's save, save-as and print command ids.
namespace ZuDocCmd {
constexpr int FileSave = 57603;
constexpr int FileSaveAs = 57604;
constexpr int FilePrint = 57607;
constexpr int FilePrintDirect = 57608;
constexpr int FilePrintPreview = 57609;
} // namespace ZuDocCmd

// Binds the commands and their update rules on the frame (program ids).
void ZuBindDocumentCommands(wxEvtHandler& frame);
