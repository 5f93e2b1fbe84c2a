// The application commands around files: the batch recompile ("Selected files..." 32772, "All
// files in folder..." 34956), the import of a message sequence from the clipboard into the shown
// flowchart, the first undo snapshot of an imported capture, Find in Files (34958) and About
// (57664), installed on the application object.
#pragma once

#include "app/core/BatchRecompile.h"

class CZuApp;
class CZuMainFrame;
class CZuMS;
class wxMenu;

#include <functional>

// The batch over the list, listed in the Output pane (the driver's engine compiles).
CZuRecompileResult ZuRecompileFilesInWorkbench(CZuApp& app, CZuMainFrame& frame, const CArrayEx<CString>& paths);

// The clipboard part of the document-shown work: a "CZuMS" sequence on the clipboard (read by
// value, bounded) joins the shown flowchart when the user agrees; the clipboard is emptied then,
// unless "preserveclpbrd" was given. ask answers the question (true: import).
void ZuImportClipboardSequence(CZuApp& app, const std::function<bool(const CString& question)>& ask);

// The imported flowchart's first undo snapshot and sheet tabs (called once the new document shows
// the capture's blocks).
void ZuFinishCaptureImportDocument();

// Appends "Find in Files..." to the Edit menu and the two recompile commands, under "Recompile",
// to the Tools menu.
void ZuAppendShellMenuItems(wxMenu* edit, wxMenu* tools);

// Binds the commands and installs the clipboard import on the application object.
void ZuInstallShellCommands(CZuApp& app, CZuMainFrame& frame);
