#include "ui/app/ImportCommands.h"

#include "app/core/ClipboardSequence.h"
#include "app/core/Profile.h"
#include "app/core/ProfileLayout.h"
#include "app/core/RunDriver.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/FindInFilesDlg.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/docs/FileDialogXL.h"
#include "ui/widgets/model/DocRules.h"
#include "ui/widgets/trees/TreeClipboard.h"

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace {

constexpr const char* kLastRecompiledDirectory = "Last recompiled directory";

void RecompileSelected(CZuApp& app, CZuMainFrame& frame)
{
    if (!app.GetDriver().GetCommandState(ZuCmd::RecompileSelected).enabled) return;
    // "QDL Flowcharts (*.qdl)|*.qdl||"
    CString filter;
    filter.Format("%s (%s)", "QDL Flowcharts", "*.qdl");
    filter += "|*.qdl";
    CFileDialogXL dlg(TRUE, "qdl", nullptr, CFileDialogXL::OFN_ALLOWMULTISELECT | CFileDialogXL::OFN_FILEMUSTEXIST,
                      filter, &frame);
    if (dlg.DoModal() != IDOK) return;
    CArrayEx<CString> paths;
    for (const CString& p : dlg.GetPathNames())
        paths.Add(p);
    ZuRecompileFilesInWorkbench(app, frame, paths);
}

void RecompileFolder(CZuApp& app, CZuMainFrame& frame)
{
    if (!app.GetDriver().GetCommandState(ZuCmd::RecompileFolder).enabled) return;
    CString initial;
    if (!ZuProfileGetString(ZuProfileSection::Miscellaneous, kLastRecompiledDirectory, initial))
        initial = ZuGetProgramFolders().workspace;
    wxDirDialog dlg(&frame, wxEmptyString, ZuWx(initial), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return;
    const CString folder = ZuText(dlg.GetPath());
    ZuProfileWriteString(ZuProfileSection::Miscellaneous, kLastRecompiledDirectory, folder);
    CArrayEx<CString> paths;
    {
        wxBusyCursor wait;
        paths = ZuListFilesToRecompile(folder);
    }
    ZuRecompileFilesInWorkbench(app, frame, paths);
}

bool AskYesNo(const CString& question)
{
    return ZuMessageBox(question, MB_YESNO | MB_ICONQUESTION, IDNO) == IDYES;
}

} // namespace

CZuRecompileResult ZuRecompileFilesInWorkbench(CZuApp& app, CZuMainFrame& frame, const CArrayEx<CString>& paths)
{
    CZuLogListing listing(frame);
    return ZuRecompileFiles(paths, app.GetDriver(), app.GetDriver().GetEngine(), listing);
}

void ZuImportClipboardSequence(CZuApp& app, const std::function<bool(const CString& question)>& ask)
{
    if (app.GetEngineKind() != 0) return;
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    if (!doc) return;
    const wxDataFormat format(ZU_CF_MS);
    COleDataObject data;
    if (!data.AttachClipboard() || !data.IsDataAvailable(format)) return;
    wxBusyCursor wait;
    CZuMS ms;
    try {
        if (!ReadObjectFromDataObject(&data, format, &ms, kZuClipboardSequenceMaxBytes)) return;
    } catch (const CMemoryException&) {
        ZuMessageBox("Couldn't import all packets: out of memory", MB_ICONWARNING, IDOK);
    }
    if (ms.IsEmpty()) return;
    // Data from another program changes the document only when the user agrees.
    if (!ask(ZuClipboardImportQuestion(ms.GetCount()))) return;
    if (!app.m_bPreserveClipboard && wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    CZuSDL& model = doc->Doc().m_SDL;
    const CZuEngine::CUDVars* all = ZuGetFlowchartAllVars();
    ZuAddSequenceToFlowchart(ms, model, all ? *all : model.m_Nodes.m_UDVars);
    doc->Doc().SetModifiedFlag(true);
    if (CZuViewSDLSheet* view = ZuGetSheetView()) view->RebuildSheetTabs();
    doc->UpdateAllViews();
}

void ZuFinishCaptureImportDocument()
{
    CZuFlowchartDocument* doc = ZuGetFlowchartDocument();
    if (!doc) return;
    // Undo and clean positions 0, the imported state as the first snapshot, the tabs rebuilt.
    if (CZuViewSDLSheet* view = ZuGetSheetView()) view->OnInitialUpdate();
    doc->Doc().SetModifiedFlag(false);
}

void ZuAppendShellMenuItems(wxMenu* edit, wxMenu* tools)
{
    edit->AppendSeparator();
    edit->Append(ZuToWxId(ZuCmd::FindInFiles), "Find in Files...");
    auto* recompile = new wxMenu;
    recompile->Append(ZuToWxId(ZuCmd::RecompileSelected), "Selected files...");
    recompile->Append(ZuToWxId(ZuCmd::RecompileFolder), "All files in folder...");
    tools->AppendSeparator();
    tools->AppendSubMenu(recompile, "Recompile");
}

void ZuInstallShellCommands(CZuApp& app, CZuMainFrame& frame)
{
    CZuApp* a = &app;
    CZuMainFrame* f = &frame;
    const auto bind = [a](int32_t id, std::function<void()> work) {
        a->Bind(
            wxEVT_MENU, [work](wxCommandEvent&) { work(); }, id);
        a->Bind(wxEVT_UPDATE_UI, &CZuApp::OnUpdateCommand, a, id);
    };
    bind(ZuCmd::FindInFiles, [a, f] { ZuRunFindInFilesCommand(*a, *f); });
    bind(ZuCmd::RecompileSelected, [a, f] { RecompileSelected(*a, *f); });
    bind(ZuCmd::RecompileFolder, [a, f] { RecompileFolder(*a, *f); });
    bind(ZuCmd::About, [f] { ZuShowAboutBox(f); });
    app.m_importClipboardSequence = [a] { ZuImportClipboardSequence(*a, AskYesNo); };
}
