#include "ui/app/FindInFilesDlg.h"

#include "app/core/ProfileLayout.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "engine/core/Engine.h"
#include "flowchart/model/SDL.h"
#include "platform/MessageBoxStyles.h"
#include "protocols/ip/IPFamily.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/panes/LogPane.h"
#include "ui/widgets/dialogs/FindInFilesDialog.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/model/DocRules.h"
#include "ui/widgets/model/FindRules.h"

#include <wx/app.h>
#include <wx/window.h>

#include <chrono>

CZuLog* CZuLogListing::Log() const
{
    // The frame knows its Output pane; the bar's own window id is the toolkit's, not the bar id.
    return m_frame.GetOutputLog();
}

void CZuLogListing::StartSession(const CString& documentPath)
{
    IZuRunOutput& out = m_frame.GetRunOutput();
    out.StartSession(out.HasFlowchartLayout(), documentPath, false);
}

void CZuLogListing::ShowBar()
{
    m_frame.GetRunOutput().ShowBar();
    if (CZuLog* log = Log()) log->Refresh();
}

void CZuLogListing::AddLine(const CZuFindLine& l)
{
    // The engine's error line: an error event of the file, as a compile error shows.
    if (!l.errorMessage.IsEmpty() && ZuGetApp()) {
        ZuReportError(&CZuRunDriver::EngineEventProc, &ZuGetApp()->GetDriver(), CZuFormatted(l.errorMessage), nullptr,
                      0, 0, l.file, -1, -1, -1);
        return;
    }
    CZuLog* log = Log();
    if (!log) {
        m_frame.GetRunOutput().AddMessage(l.text, l.type);
        return;
    }
    log->AddMessage(l.text, l.type, l.pos, l.number, l.file, true, !l.file.IsEmpty(), l.line, l.firstColumn,
                    l.lastColumn);
}

namespace {

// The run poll of kind 5 at most every 20 ms: each call pumps the window's events, which a call
// per text line would make the search wait for.
std::function<int32_t(int32_t)> ThrottledPoll(CZuRunDriver& driver)
{
    using Clock = std::chrono::steady_clock;
    auto last = std::make_shared<Clock::time_point>(Clock::now());
    return [&driver, last](int32_t kind) {
        const Clock::time_point now = Clock::now();
        if (now - *last < std::chrono::milliseconds(20)) return driver.m_bSearchInterrupt ? 2 : 0;
        *last = now;
        return CZuRunDriver::EnginePollProc(&driver, kind, nullptr);
    };
}

// The text of the one selected block of the shown sheet, or empty.
CString SelectedBlockText(CZuApp& app)
{
    if (app.GetEngineKind() != 0) return CString();
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    if (!doc || doc->Doc().GetSelectionCount() != 1) return CString();
    CZuSDL& model = doc->Doc().m_SDL;
    const CZuSDLCell* cell = model.m_Nodes.m_Cells.GetByTID(doc->Doc().m_Selection[0]);
    return cell ? model.m_Nodes.GetCellText(*cell, FALSE) : CString();
}

} // namespace

CZuFindInFilesResult ZuFindInFilesWithValues(CZuApp& app, CZuMainFrame& frame, const CZuFindInFilesState& values)
{
    CZuRunDriver& driver = app.GetDriver();
    CZuLogListing listing(frame);
    CZuFindInFilesContext context;
    context.documentPath = driver.GetIncludeFolders().documentPath;
    context.includeDirs = driver.m_aIncludeDirs;
    context.poll = ThrottledPoll(driver);
    context.registry = &ZuProtocolSetUp().GetRegistry();
    context.output = &listing;
    SetEventCounter(0);
    driver.m_bSearching = TRUE;
    driver.m_bSearchInterrupt = FALSE;
    CZuFindInFilesResult result;
    try {
        result = ZuRunFindInFiles(values, context);
    } catch (...) {
        driver.m_bSearching = FALSE;
        driver.m_bSearchInterrupt = FALSE;
        throw;
    }
    driver.m_bSearching = FALSE;
    driver.m_bSearchInterrupt = FALSE;
    return result;
}

void ZuRunFindInFilesCommand(CZuApp& app, CZuMainFrame& frame)
{
    CZuRunDriver& driver = app.GetDriver();
    if (!driver.GetCommandState(ZuCmd::FindInFiles).enabled) return;
    CZuFindInFilesState& state = ZuGetFindInFilesState();
    // The find dialogs of the program share the last text and the two flags; an open one closes.
    CZuFindState& shared = ZuGetFindState();
    if (shared.pFindReplaceDlg) shared.pFindReplaceDlg->Close();
    state.findText = shared.strFind;
    state.matchCase = shared.bCase;
    state.wholeWord = shared.bWord;
    CString find = state.findText;
    const CString selected = SelectedBlockText(app);
    if (!selected.IsEmpty()) find = selected;
    const CZuProgramFolders folders = ZuGetProgramFolders();
    const CArrayEx<CString> list = ZuFindInFilesFolders(driver.GetIncludeFolders().documentPath, folders.workspace,
                                                        folders.common, driver.m_aIncludeDirs);
    if (state.lastFolder.IsEmpty() && list.GetSize() > 0) state.lastFolder = list[0];

    CFindInFilesDialog dlg(ZuProfileSection::SearchHistory, 312, find, state.fileMask, state.masks, state.lastFolder,
                           list, state.matchCase, state.wholeWord, state.subfolders, state.regularExpression, &frame);
    if (dlg.DoModal() != IDOK) return;
    const CString folder = ZuFolderWithoutSeparators(dlg.m_strFolder);
    state.findText = dlg.m_strFind;
    state.matchCase = dlg.m_bMatchCase != FALSE;
    state.wholeWord = dlg.m_bWholeWords != FALSE;
    state.fileMask = dlg.m_strFileTypes;
    state.lastFolder = folder;
    state.subfolders = dlg.m_bSubfolders != FALSE;
    state.regularExpression = dlg.m_bRegExp != FALSE;
    shared.strFind = state.findText;
    shared.bCase = state.matchCase;
    shared.bWord = state.wholeWord;
    ZuFindInFilesWithValues(app, frame, state);
}
