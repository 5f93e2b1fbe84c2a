// The gallery's flowchart of operation blocks, built in the step editors for the scripted
// xdotool check: it opens, one after the other through the block-edit dispatch, the trigger
// editor, the operations list (whose Add opens the Operation dialog), the Delay editor, another
// operations list, the Decision's Operation dialog and a last operations list, and saves the
// blocks as a flowchart (a state, the blocks one below the other, the Decision's "yes" going on
// down, its "no" ending the instance). It prints, one line each and flushed:
//   "opened KIND TITLE"   a dialog is up (KIND: process, varop, delay)
//   "field ID X Y"        the screen centre of a control of it, then "ready" once it stands still
//   "saved PATH"          the flowchart file is written
// and reads commands on standard input for what xdotool cannot reach reliably: "kind K" chooses
// the kind of the Operation dialog that is open, "args A;B" gives its arguments.
#include "datatypes/model/DTDKinds.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "operations/records/OperationsInstall.h"
#include "operations/records/VariableRecords.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "ui/step_editors/MsgSeqDelay.h"
#include "ui/step_editors/MsgSeqProcess.h"
#include "ui/step_editors/MsgSeqVarOp.h"
#include "ui/step_editors/StepEditorHooks.h"
#include "ui/step_editors/StepEditorServices.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

CZuEngineRecords::CUDVars& Vars()
{
    static CZuEngineRecords::CUDVars vars;
    return vars;
}

// Tells the layout of a dialog once it stands still.
class CLayoutTeller : public wxTimer
{
public:
    void Watch(wxDialog* dlg, std::vector<int> ids)
    {
        m_dlg = dlg;
        m_ids = std::move(ids);
        m_still = 0;
        m_last = wxPoint(-1, -1);
        Start(150);
    }
    void Notify() override
    {
        if (!m_dlg || !m_dlg->IsShownOnScreen()) return;
        const wxPoint at = m_dlg->GetScreenPosition();
        if (at != m_last) m_still = 0;
        m_last = at;
        if (++m_still < 3) return;
        Stop();
        for (int id : m_ids)
            if (wxWindow* w = m_dlg->FindWindow(id)) {
                const wxRect r = w->GetScreenRect();
                Say(wxString::Format("field %d %d %d", id, r.x + r.width / 2, r.y + r.height / 2).ToStdString());
            }
        Say("ready");
    }
    wxDialog* m_dlg = nullptr;

private:
    std::vector<int> m_ids;
    wxPoint m_last;
    int m_still = 0;
};

CLayoutTeller& Teller()
{
    static CLayoutTeller teller;
    return teller;
}

CZuMsgSeqVarOp*& OpenVarOp()
{
    static CZuMsgSeqVarOp* dlg = nullptr;
    return dlg;
}

void Command(const std::string& line)
{
    CZuMsgSeqVarOp* d = OpenVarOp();
    if (!d) {
        Say("no dialog for " + line);
        return;
    }
    if (line.rfind("kind ", 0) == 0) {
        d->SelectKind(std::stoi(line.substr(5)));
    } else if (line.rfind("args ", 0) == 0) {
        d->UpdateData(true);
        CZuEngineRecords::CUDVarOp* op = d->GetOperation();
        op->m_args.RemoveAll();
        std::string rest = line.substr(5);
        size_t at = 0;
        while (at <= rest.size()) {
            const size_t end = rest.find(';', at);
            op->m_args.Add(CString(rest.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str()));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        d->UpdateData(false);
        d->UpdateControls(false);
    }
    Say("done " + line);
}

bool Edit(const ZuBlockEditHooks& hooks, ZuContentDialog dialog, CZuMSAction& work, CString* name)
{
    CZuMSChanges changes;
    bool likeSteps = false, currentSheet = false;
    return hooks.editContent(dialog, work, name, changes, &likeSteps, &currentSheet, false);
}

void AddVar(const char* name, int scope, const char* initial)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(name);
    v.m_pDTD = CZuDTDInteger::Default();
    if (scope) ZuVarSetScope(v, scope);
    if (initial) ZuVarSetInitialValueFromText(v, 1, initial);
    Vars().Add(v);
}

std::unique_ptr<CZuMSActionOperations> OpsOf(const CZuMSActionProcess& list)
{
    auto ops = std::make_unique<CZuMSActionOperations>();
    ops->m_Ops = list.m_Ops;
    return ops;
}

bool Save(const CZuMS& ms, const CZuMSActionOperations& decision, const std::string& path)
{
    CZuSDL sdl;
    ZuMSToFlowchart(ms, sdl);
    // The placeholder Operations block of the Decision becomes the Decision block.
    CZuSDLNodes& nodes = sdl.m_Nodes;
    for (int32_t i = 0; i < nodes.m_Cells.GetSize(); ++i) {
        CZuSDLCell* cell = nodes.m_Cells[i];
        if (cell->m_Type != kZuCellOperations) continue;
        CZuSDLNodeOperations* ops = nodes.m_Operations.Find(cell->m_NodeTID);
        if (!ops || ops->m_Action.m_Ops.GetSize() != 0) continue;
        CZuSDLNodeDecision* node = nodes.m_Decisions.AddNewFresh();
        node->m_Action = decision;
        node->m_RefCount = 1;
        ops->m_RefCount = 0;
        cell->m_Type = kZuCellDecision;
        cell->m_NodeTID = node->m_TID;
        break;
    }
    sdl.PrepareSave();
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    sdl.Serialize(ar);
    ar.Close();
    return true;
}

} // namespace

bool ZuRunOperationsGallery(wxFrame* frame, const std::string& path)
{
    ZuInstallOperations();
    ZuInstallMSActionServices();
    Vars().RemoveAll();
    AddVar("n", 1, "0");
    for (const char* name : {"k", "a", "b", "r1", "r2", "r3", "r4", "t0", "t1"})
        AddVar(name, 0, "0");
    ZuStepEditorServices services;
    services.flowchartVars = [] { return &Vars(); };
    ZuSetStepEditorServices(services);
    ZuBlockEditHooks before = ZuSetBlockEditHooks(ZuBlockEditHooks());
    ZuSetBlockEditHooks(before);
    ZuInstallStepEditorHooks();
    ZuRegisterOperationEditors();
    const ZuBlockEditHooks hooks = ZuSetBlockEditHooks(before);
    ZuSetBlockEditHooks(hooks);

    CZuMsgSeqProcess::SetOpenedObserver([](CZuMsgSeqProcess& d) {
        Say(std::string("opened process ") + d.GetTitle().utf8_string());
        Teller().Watch(&d, {1046, 1047, 1048, 1078, 1079, 1080, 1049, int(IDOK)});
    });
    CZuMsgSeqVarOp::SetOpenedObserver([](CZuMsgSeqVarOp& d) {
        OpenVarOp() = &d;
        d.Bind(wxEVT_DESTROY, [&d](wxWindowDestroyEvent& e) {
            e.Skip();
            // Children's destruction comes here too.
            if (e.GetWindow() == &d && OpenVarOp() == &d) OpenVarOp() = nullptr;
        });
        Say(std::string("opened varop ") + d.GetTitle().utf8_string());
        Teller().Watch(&d, {kZuOpIdX, kZuOpIdY, int(IDOK)});
    });
    CZuMsgSeqDelay::SetOpenedObserver([](CZuMsgSeqDelay& d) {
        Say(std::string("opened delay ") + d.GetTitle().utf8_string());
        Teller().Watch(&d, {1073, 1046, int(IDOK)});
    });
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line))
            wxTheApp->CallAfter([line] { Command(line); });
    }).detach();

    frame->CallAfter([frame, hooks, path] {
        CZuMS ms;
        for (int32_t i = 0; i < Vars().GetCount(); ++i)
            ms.m_Vars.Add(Vars().GetAt(i));
        CString name;
        auto trigger = std::make_unique<CZuMSActionProcess>();
        bool ok = Edit(hooks, ZuContentDialog::Process, *trigger, &name);
        ms.AddTail(std::move(trigger));
        CZuMSActionProcess first;
        ok = ok && Edit(hooks, ZuContentDialog::Operations, first, nullptr);
        ms.AddTail(OpsOf(first));
        auto delay = std::make_unique<CZuMSActionProcess>();
        delay->m_Period = "271828";
        delay->m_Count = "1";
        delay->m_Delay = "1000";
        ok = ok && Edit(hooks, ZuContentDialog::Delay, *delay, &name);
        ms.AddTail(std::move(delay));
        CZuMSActionProcess second;
        ok = ok && Edit(hooks, ZuContentDialog::Operations, second, nullptr);
        ms.AddTail(OpsOf(second));
        CZuMSActionOperations decision;
        decision.m_Ops.Add(CZuEngineRecords::CUDVarOp());
        decision.m_Ops[0].m_nKind = 7;
        ok = ok && Edit(hooks, ZuContentDialog::VarOp, decision, nullptr);
        ms.AddTail(std::make_unique<CZuMSActionOperations>()); // the Decision's place
        CZuMSActionProcess last;
        ok = ok && Edit(hooks, ZuContentDialog::Operations, last, nullptr);
        ms.AddTail(OpsOf(last));
        if (ok && Save(ms, decision, path))
            Say("saved " + path);
        else
            Say("cancelled");
        frame->Destroy();
    });
    return true;
}
