#include "capture/export/ImportFlow.h"

#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "platform/MessageBoxStyles.h"

#include <filesystem>

bool ZuImportCaptureToFlowchart(const char* path, IZuCaptureImportUI& ui, CZuSDL& model,
                                CZuCaptureImportOutcome* outcome, const CPr_IPFamily* family)
{
    CZuCaptureImportOutcome local;
    CZuCaptureImportOutcome& out = outcome ? *outcome : local;
    out = CZuCaptureImportOutcome();
    CCaptureFile file;
    // Declared after the file: the trace (and its store, deleted with it) goes first.
    std::unique_ptr<CTraceCreator> trace;
    out.m_Error = file.ImportToTrace(path, trace, ui, family);
    if (!out.m_Error.IsEmpty()) {
        if (out.m_Error != CTraceCreator::kCanceled) ui.MessageBox(out.m_Error, MB_ICONERROR);
        return false;
    }
    trace->GetOnlineManager().GetParser().SetSequentialPass(false);
    out.m_bExported = trace->ExportToSequence(ui);
    // The steps made before a Cancel or a low-memory stop make a flowchart too.
    std::vector<std::unique_ptr<CZuMSAction>> steps = std::move(trace->GetSteps());
    trace->GetSteps().clear();
    trace->GetStore().CloseStore(true);
    trace.reset();
    if (steps.empty()) return false;
    // Every step not adjusted yet is adjusted against a fresh variable set, under progress.
    std::vector<const CZuMSAction*> list;
    const CZuEngineRecords::CUDVars vars;
    CZuMSAdjustContext context;
    context.vars = &vars;
    IZuImportProgress& progress = ui.GetProgress();
    progress.Show("Adjusting lower stack layers...", 100, CString());
    for (size_t i = 0; i < steps.size(); ++i) {
        CZuMSAction& step = *steps[i];
        if (step.m_State != CZuMSAction::kStateAdjusted) {
            step.Adjust(context);
            step.m_State = CZuMSAction::kStateAdjusted;
        }
        list.push_back(&step);
        progress.Step(static_cast<int>((i + 1) * 100 / steps.size()));
        if (progress.Canceled()) {
            progress.Close();
            out.m_bCanceled = true;
            return false;
        }
    }
    progress.Close();
    ui.BeginWaitCursor();
    ui.SetStatusText("Creating flowchart...");
    const CZuMS sequence;
    ZuMSToFlowchart(sequence, model, &list);
    out.m_nSteps = steps.size();
    return true;
}

namespace {

bool IsFolder(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_directory(path.GetString(), ec);
}

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash > 0 ? path.Left(slash) : slash == 0 ? CString("/") : CString();
}

} // namespace

CString ZuCaptureImportStartFolder(const CString& lastChosen, const std::vector<CString>& recentFiles,
                                   const CString& examplesFolder)
{
    if (IsFolder(FolderOf(lastChosen))) return FolderOf(lastChosen);
    for (const CString& recent : recentFiles)
        if (ZuIsCaptureFile(recent) && IsFolder(FolderOf(recent))) return FolderOf(recent);
    const CString captures = examplesFolder + "/Captures";
    if (IsFolder(captures)) return captures;
    return examplesFolder;
}
