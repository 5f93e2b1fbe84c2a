// The rules of the flowchart document template and of the document manager, without the
// toolkit: the template's strings, which files it accepts, the load check before a flowchart is
// opened, the work done each time the frame shows a new or opened document, and the save that
// asks for a new name when the file is read-only.
#pragma once

#include "platform/String.h"

#include <functional>
#include <vector>

// The resources the template is made with: the main frame's menu, accelerators, icon and title,
// and the document string of the flowchart kind.
constexpr UINT ZU_IDR_MAINFRAME = 127;
constexpr UINT ZU_IDR_QDLTYPE = 128;
inline constexpr char kZuQdlDocString[] = "\n\nQDL\n\n\nTessvar.QDL\n";
// The document manager's type entry of all script kinds.
inline constexpr char kZuAllScriptsFilterName[] = "QDL Flowcharts and Scripts";
inline constexpr char kZuFlowchartKindName[] = "QDL Flowchart";
inline constexpr char kZuFlowchartExt[] = ".qdl";

// "QDL Flowcharts (*.qdl)".
CString ZuFlowchartFilterName();

// The framework's answers of a file match.
enum : int32_t
{
    kZuMatchNo = 0,
    kZuMatchForeign = 3,
    kZuMatchNative = 4,
    kZuMatchOpen = 5,
};
// The flowchart template's answer from the base answer: a foreign match stays one only for a
// ".qdl" file (any case), else none; other answers are kept.
int32_t ZuRefineFlowchartMatch(int32_t baseAnswer, const char* path);

// The load check runs only when the main frame exists, a path is given and the document is to be
// made visible (the first document at start-up has no frame yet).
bool ZuNeedsFlowchartLoadCheck(bool frameExists, const char* path, bool makeVisible);
// Reads the file into a model of its own and drops it. False with the message to show when the
// read fails: the reader's text followed by ".", or the corrupted-or-missing text.
bool ZuCheckFlowchartLoad(const char* path, CString& message);

// The template New uses for a language kind: for 0 (the flowchart) the first template whose
// document is the flowchart document, else the first one whose document is not; -1 when none.
int32_t ZuPickNewDocumentTemplate(int32_t languageKind, const std::vector<bool>& isFlowchartTemplate);

// What the document-shown work uses of the application and its panes.
struct CZuDocumentShownServices
{
    std::function<bool()> objectBrowserEmpty;
    std::function<void()> fillObjectBrowser;
    std::function<void(bool show)> showPaletteBar;
    std::function<void()> importClipboardSequence;
    std::function<bool()> saveDocument;
    // The Output pane's columns for a flowchart (true) or a text script.
    std::function<void(bool flowchart)> setOutputLayout;
};
// The work after the base initial update of the frame, for every new or opened document: the
// object browser filled once, the palette bar shown for a flowchart, the clipboard's message
// sequence imported (flowchart only), the save with "save" on the command line; then, on the
// first frame update of the process only, the Output pane's layout.
void ZuOnDocumentShown(const CZuDocumentShownServices& services, bool flowchartKind, bool saveAfterLoad);
// The first frame update is pending (1 at program start); tests set it again.
bool ZuIsFirstFrameUpdatePending();
void ZuSetFirstFrameUpdatePending(bool pending);

// A file that exists and may not be written (no write permission bit, or no write access).
bool ZuIsReadOnlyFile(const char* path);

// What the application's save uses of the framework and the Output pane.
struct CZuSaveServices
{
    // The framework's save: to the path, or with an empty path after asking for a name. The
    // answer is its success.
    std::function<bool(const CString& path)> frameworkSave;
    // The document's path after the save.
    std::function<CString()> documentPath;
    // The Output pane's script path of the session.
    std::function<void(const CString& path)> setScriptPath;
};
// Saves a document whose path is the given one (empty: never saved): a read-only file asks for a
// new name, else the file is written to its path (a new document asks for one). After a
// successful first save the Output pane gets the new path. The answer is the save's success.
bool ZuSaveDocument(const CString& path, const CZuSaveServices& services);
