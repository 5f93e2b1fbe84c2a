#include "ui/app/SheetCommands.h"

#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "ui/app/FrameIds.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"

#include <wx/event.h>
#include <wx/print.h>

#include <memory>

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
    default: return true;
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
    default: return;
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

} // namespace

void ZuBindDocumentCommands(wxEvtHandler& frame)
{
    for (int id : kSheetCommands) {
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
