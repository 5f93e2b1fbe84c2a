#include "ui/app/OutputPane.h"

#include "app/core/KernelEngine.h"
#include "flowchart/compile/Includes.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/PaneRegistry.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuDocTemplate.h"
#include "ui/flowchart_editor/LogFilterEditor.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"
#include "ui/panes/WatchPane.h"
#include "ui/step_editors/MsgSeqVars.h"

#include <wx/weakref.h>

namespace {

// The application as the Output pane's way to a line's script.
class CAppNavigator : public IZuLogNavigator
{
public:
    CString OpenFlowchartPath() override
    {
        CZuApp* app = ZuGetApp();
        CZuRunDocument* doc = app ? app->GetDocSDL() : nullptr;
        return doc ? doc->path : CString();
    }
    bool OpenDocument(const CString& path) override
    {
        CZuApp* app = ZuGetApp();
        if (!app || !app->m_openDocument) return false;
        app->m_openDocument(path);
        return ZuFileIdentity(OpenFlowchartPath()) == ZuFileIdentity(path);
    }
    void ShowCell(const CZuSDLCellCoords& cell) override
    {
        if (CZuViewSDLSheet* view = ZuGetSheetView()) view->ShowCell(cell);
    }
    bool IsFlowchartProgram() override
    {
        CZuApp* app = ZuGetApp();
        return app && app->GetEngineKind() == 0;
    }
    CArrayEx<CString> IncludeDirs() override
    {
        CZuApp* app = ZuGetApp();
        return app ? app->GetIncludeDirs() : CArrayEx<CString>();
    }
    bool AskYesNo(const CString& text) override
    {
        return ZuMessageBox(text, MB_YESNO | MB_ICONQUESTION, IDNO) == IDYES;
    }
    void ShowError(const CString& text) override { ZuMessageBox(text, MB_OK | MB_ICONERROR, IDOK); }
};

// The Variables dialog in its choosing mode: read-only, the watched variables selected; the
// rows selected at OK are the chosen ones.
bool ChooseWatchedVariables(wxWindow* parent, std::vector<CZuWatch::CVarDef>& chosen)
{
    CZuEngineRecords::CUDVars* own = ZuGetFlowchartVars();
    CZuEngineRecords::CUDVars* all = ZuGetFlowchartAllVars();
    CZuMSChanges changes;
    CZuMsgSeqVars dlg(changes, CString(), parent, true, own, ZuGetFlowchartModel(), all);
    std::vector<CString> names;
    for (const CZuWatch::CVarDef& v : chosen)
        names.push_back(v.name);
    dlg.m_selection = dlg.Model().RowsOf(names);
    if (dlg.DoModal() != IDOK) return false;
    const CZuEngineRecords::CUDVars& shown = dlg.Model().Shown();
    chosen.clear();
    for (int32_t row : dlg.m_selection) {
        if (row < 0 || row >= shown.GetCount()) continue;
        const CZuEngineRecords::CUDVar& v = shown.GetAt(row);
        CZuWatch::CVarDef def;
        def.name = v.GetName();
        def.global = (v.m_dwFlags & CZuEngineRecords::CUDVar::flagGlobal) ? 1 : 0;
        chosen.push_back(def);
    }
    return true;
}

int32_t GlobalFlagOf(const CString& name)
{
    for (CZuEngineRecords::CUDVars* set : {ZuGetFlowchartAllVars(), ZuGetFlowchartVars()}) {
        if (!set) continue;
        const int32_t i = set->Find(name);
        if (i >= 0) return (set->GetAt(i).m_dwFlags & CZuEngineRecords::CUDVar::flagGlobal) ? 1 : 0;
    }
    return 0;
}

// The Output bar made last: the Watch bar follows its log.
wxWeakRef<wxWindow>& LastOutputBar()
{
    static wxWeakRef<wxWindow> bar;
    return bar;
}

void InstallWatchServices(CZuWatch& watch)
{
    CZuEngineWatchSource& source = watch.Source();
    source.m_engine = []() -> CZuEngine* {
        // The run driver's engine may stand in front of the kernel (the program's own engine is
        // made on first use): it names the engine that runs the scripts.
        CZuApp* app = ZuGetApp();
        return app ? app->GetDriver().GetEngine().GetScriptEngine() : nullptr;
    };
    source.m_runActive = [] {
        CZuApp* app = ZuGetApp();
        return app && app->IsRunningOrPaused();
    };
    source.m_flowchart = [] {
        CZuApp* app = ZuGetApp();
        return !app || app->GetEngineKind() == 0;
    };
}

} // namespace

void ZuRegisterOutputPane()
{
    static CAppNavigator navigator;
    CZuLog::SetNavigator(&navigator);
    // "Filter..." opens the instance filter editor with its history and formula button.
    CZuLog::SetFilterEditor(ZuEditInstanceFilter);
    CZuWatch::SetVariablesChooser(ChooseWatchedVariables);
    CZuWatch::SetGlobalFlagSource(GlobalFlagOf);
    ZuRegisterPane(EZuPane::Output,
                   CZuPaneRegistration{[](wxWindow* parent) -> wxWindow* {
                                           CZuLogBar* bar = ZuCreateOutputBar(parent);
                                           LastOutputBar() = bar;
                                           return bar;
                                       },
                                       [](wxWindow* pane) -> IZuRunOutput* { return ZuLogRunOutputOf(pane); }});
    ZuRegisterPane(EZuPane::Watch,
                   CZuPaneRegistration{[](wxWindow* parent) -> wxWindow* {
                                           auto* output = dynamic_cast<CZuLogBar*>(LastOutputBar().get());
                                           CZuWatchBar* bar =
                                               ZuCreateWatchBar(parent, output ? output->GetLog() : nullptr);
                                           if (!bar) return nullptr;
                                           InstallWatchServices(*bar->GetWatch());
                                           if (CZuLogRunOutput* run = ZuLogRunOutputOf(output))
                                               run->SetWatch(bar->GetWatch());
                                           return bar;
                                       },
                                       nullptr});
}
