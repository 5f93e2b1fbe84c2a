#include "ui/app/SheetCommands.h"

#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "ui/app/FrameIds.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/widgets/app/CommandIds.h"

#include <wx/event.h>
#include <wx/print.h>

#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

bool Busy()
{
    CZuApp* app = ZuGetApp();
    return app && app->IsBusy();
}

// Whether a command of the sheet view is enabled now.
bool SheetCommandEnabled(int id, const CZuViewSDLSheet& sheet)
{
    switch (id) {
    case ZU_ID_EDIT_UNDO: return !Busy() && sheet.UndoList().CanUndo();
    case ZU_ID_EDIT_REDO: return !Busy() && sheet.UndoList().CanRedo();
    case ZU_ID_ADD_NEW_SHEET: return !Busy();
    case ZU_ID_DELETE_SHEET: return !Busy() && sheet.CanDeleteSheet();
    default: return ZuSheetViewCommandEnabled(const_cast<CZuViewSDLSheet&>(sheet), id);
    }
}

void RunSheetCommand(int id, CZuViewSDLSheet& sheet)
{
    switch (id) {
    case ZU_ID_EDIT_UNDO: sheet.OnUndo(); return;
    case ZU_ID_EDIT_REDO: sheet.OnRedo(); return;
    case ZU_ID_ADD_NEW_SHEET: sheet.OnAddNewSheet(); return;
    case ZU_ID_DELETE_SHEET: sheet.OnDeleteSheet(); return;
    case ZU_ID_ZOOM_IN: sheet.Zoom(nullptr, true, 0.2); return;
    case ZU_ID_ZOOM_OUT: sheet.Zoom(nullptr, false, 0.2); return;
    case ZU_ID_ZOOM_NORMAL: sheet.ZoomNormal(); return;
    case ZuFrameCmd::FilePrint:
    case ZuFrameCmd::FilePrintDirect: {
        std::unique_ptr<wxPrintout> printout(sheet.CreatePrintout());
        wxPrinter printer;
        printer.Print(&sheet, printout.get(), id == ZuFrameCmd::FilePrint);
        return;
    }
    case ZuFrameCmd::FilePrintPreview: {
        auto* preview = new wxPrintPreview(sheet.CreatePrintout(), sheet.CreatePrintout());
        if (!preview->IsOk()) {
            delete preview;
            return;
        }
        auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(&sheet), "Print Preview");
        frame->Initialize();
        frame->Show();
        return;
    }
    default: ZuRunSheetViewCommand(sheet, id); return;
    }
}

constexpr int kSheetCommands[] = {ZU_ID_EDIT_UNDO,
                                  ZU_ID_EDIT_REDO,
                                  ZU_ID_ADD_NEW_SHEET,
                                  ZU_ID_DELETE_SHEET,
                                  ZU_ID_ZOOM_IN,
                                  ZU_ID_ZOOM_OUT,
                                  ZU_ID_ZOOM_NORMAL,
                                  ZuFrameCmd::FilePrint,
                                  ZuFrameCmd::FilePrintDirect,
                                  ZuFrameCmd::FilePrintPreview};

// The commands of the sheet view's table that the frame passes on, beside those above.
std::vector<int> SheetCommandIds()
{
    std::vector<int> ids(std::begin(kSheetCommands), std::end(kSheetCommands));
    for (const CZuSheetCommand& c : ZuSheetCommands())
        if (std::find(ids.begin(), ids.end(), c.id) == ids.end()) ids.push_back(c.id);
    return ids;
}

// The Output pane's bar in the main frame, or none.
CZuLogBar* OutputBar()
{
    // Found once in the frame's windows and kept while it lives.
    static wxWeakRef<wxWindow> found;
    if (found) return static_cast<CZuLogBar*>(found.get());
    wxWindow* frame = ZuGetMainFrame();
    if (!frame) return nullptr;
    std::vector<wxWindow*> open{frame};
    while (!open.empty()) {
        wxWindow* w = open.back();
        open.pop_back();
        if (auto* bar = dynamic_cast<CZuLogBar*>(w)) {
            found = bar;
            return bar;
        }
        for (wxWindow* child : w->GetChildren())
            open.push_back(child);
    }
    return nullptr;
}

// The Output pane's services of the sheet commands: Find Next and the follow-up listing.
void InstallOutputHooks(ZuSheetCommandHooks& h)
{
    h.outputHasLines = [] {
        CZuLogBar* bar = OutputBar();
        return bar && bar->GetLog() && !bar->GetLog()->IsEmpty();
    };
    h.findNext = [] {
        // The hits of a search are lines with a block's place (no script line): the next of them.
        CZuLogBar* bar = OutputBar();
        if (bar && bar->GetLog()) bar->GetLog()->GoToNextLocatedLine();
    };
    h.showFollowUps = [](const CString& path, const std::vector<CZuFollowUpLine>& lines) {
        CZuLogBar* bar = OutputBar();
        if (!bar || !bar->GetLog() || lines.empty()) return;
        if (CZuLogRunOutput* output = ZuLogRunOutputOf(bar)) output->ShowBar();
        CZuLog& log = *bar->GetLog();
        log.StartSession(true, path, false);
        const CZuFollowUpLine& heading = lines.front();
        log.AddMessage(heading.text, 2, CZuScriptPos(heading.coords, 0), -1, CString(), true, true, -1, -1, -1);
        for (size_t i = 1; i < lines.size(); ++i)
            log.AddMessage(lines[i].text, 0, CZuScriptPos(lines[i].coords, 0), lines[i].number, lines[i].path, true,
                           true, -1, -1, -1);
    };
}

void Append(wxMenu& menu, int32_t id)
{
    const CZuSheetCommand* c = ZuFindSheetCommand(id);
    if (!c || !c->menuText) return;
    menu.Append(ZuToWxId(id), wxString::FromUTF8(c->menuText), c->prompt ? wxString::FromUTF8(c->prompt) : wxString());
}

} // namespace

void ZuAppendSheetEditItems(wxMenu& edit)
{
    edit.AppendSeparator();
    for (int32_t id : {ZU_CMD_CUT, ZU_CMD_COPY, ZU_CMD_PASTE, ZU_CMD_PASTE_INVERTED, ZU_CMD_DELETE, ZU_CMD_SELECT_ALL})
        Append(edit, id);
    edit.AppendSeparator();
    Append(edit, ZU_CMD_FIND);
    Append(edit, ZU_CMD_FIND_NEXT);
    edit.AppendSeparator();
    Append(edit, ZU_CMD_MARK_COLOR);
    Append(edit, ZU_CMD_CLEAR_COLOR);
    edit.AppendSeparator();
    for (int32_t id : {ZU_CMD_VARIABLES, ZU_CMD_STATES, ZU_CMD_TIMERS, ZU_CMD_PROCEDURES, ZU_CMD_INCLUDES})
        Append(edit, id);
}

void ZuAppendSheetListItems(wxMenu& sheets)
{
    for (int32_t id : {ZU_CMD_RENAME_SHEET, ZU_CMD_MOVE_SHEET_LEFT, ZU_CMD_MOVE_SHEET_RIGHT})
        Append(sheets, id);
}

void ZuAppendSheetRunItems(wxMenu& run)
{
    run.AppendSeparator();
    Append(run, ZU_CMD_TOGGLE_BREAKPOINT);
    Append(run, ZU_CMD_REMOVE_BREAKPOINTS);
}

void ZuBindDocumentCommands(wxEvtHandler& frame)
{
    ZuGetSheetCommandHooks().isCompiling = [] {
        CZuApp* app = ZuGetApp();
        return app && app->IsCompiling();
    };
    InstallOutputHooks(ZuGetSheetCommandHooks());
    // The follow-up listing compiles an edited flowchart first: the compiled part changes when
    // the compile succeeds.
    ZuGetSheetCommandHooks().compile = [](CZuDocSDL&) {
        CZuApp* app = ZuGetApp();
        return app && app->CompileFlowchart(false);
    };
    for (int id : SheetCommandIds()) {
        frame.Bind(
            wxEVT_MENU,
            [id](wxCommandEvent&) {
                CZuViewSDLSheet* sheet = ZuGetSheetView();
                if (sheet && SheetCommandEnabled(id, *sheet)) RunSheetCommand(id, *sheet);
            },
            id);
        frame.Bind(
            wxEVT_UPDATE_UI,
            [id](wxUpdateUIEvent& e) {
                CZuViewSDLSheet* sheet = ZuGetSheetView();
                e.Enable(sheet && SheetCommandEnabled(id, *sheet));
            },
            id);
    }
    // Save and Save As of the open document; a running script is stopped first when the user
    // agrees.
    for (int id : {ZuFrameCmd::FileSave, ZuFrameCmd::FileSaveAs}) {
        frame.Bind(
            wxEVT_MENU,
            [id](wxCommandEvent&) {
                CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
                CZuApp* app = ZuGetApp();
                if (!doc || (app && !app->ConfirmStopScript())) return;
                if (id == ZuFrameCmd::FileSave)
                    doc->Save();
                else
                    doc->SaveAs();
            },
            id);
        frame.Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(ZuGetFlowchartDocument() != nullptr); }, id);
    }
}
