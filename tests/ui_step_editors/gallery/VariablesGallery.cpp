// The gallery's Variables dialog: the dialog on a small flowchart variable set ("alpha" and
// "beta", integers) with a Receive step that assigns a field to "alpha", for the scripted
// xdotool check. With a path the flowchart is a generated .qdl file (two Receive steps and a
// Send step assigning "alpha" and "beta") written there and read back; after OK the edits
// reach every step, the file is saved, and a fresh model reads it again for the report. It
// prints, one line each and flushed:
//   "button ID X Y E" the screen centre of each button (E: 1 when enabled) and "row N X Y" of each list row, once the
//                    dialog stands still, then "rows K" and "ready" (again after a refill or a
//                    change of the enabled buttons)
//   "result 1|0"     the answer after the dialog closed, then "var NAME TYPE" for each flowchart
//                    variable and "ass NAME" for the step's assignment after the renames (with
//                    a path: "ass KIND NAME" for every assignment of every step of the file
//                    read back, then "end")
#include "datatypes/model/DTDKinds.h"
#include "flowchart/compile/Includes.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "ui/step_editors/MsgSeqVars.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/VariableRules.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

CZuEngineRecords::CUDVars& GalleryVars()
{
    static CZuEngineRecords::CUDVars vars;
    return vars;
}

class CVarsWatcher : public wxTimer
{
public:
    void Notify() override
    {
        if (!m_dlg || !m_dlg->IsShownOnScreen()) return;
        const wxPoint at = m_dlg->GetScreenPosition();
        const int rows = m_dlg->GetVarList()->GetItemCount();
        int enabled = 0;
        for (int id : {1028, 1029, 1030, 1126, 1127})
            enabled = enabled * 2 + (m_dlg->FindWindow(id) && m_dlg->FindWindow(id)->IsEnabled() ? 1 : 0);
        if (at != m_last || rows != m_rows || enabled != m_enabled) {
            m_still = 0;
            m_told = false;
        }
        m_last = at;
        m_rows = rows;
        m_enabled = enabled;
        if (m_told || ++m_still < 3) return;
        m_told = true;
        for (int id : {1028, 1029, 1030, 1126, 1127, int(IDOK), int(IDCANCEL)}) {
            wxWindow* w = m_dlg->FindWindow(id);
            if (!w) continue;
            const wxRect r = w->GetScreenRect();
            Say(wxString::Format("button %d %d %d %d", id, r.x + r.width / 2, r.y + r.height / 2, int(w->IsEnabled()))
                    .ToStdString());
        }
        CListCtrlEx* list = m_dlg->GetVarList();
        for (int i = 0; i < rows; ++i) {
            wxRect r;
            list->GetItemRect(i, r);
            const wxPoint c = list->ClientToScreen(wxPoint(r.x + 60, r.y + r.height / 2));
            Say(wxString::Format("row %d %d %d", i, c.x, c.y).ToStdString());
        }
        Say(wxString::Format("rows %d", rows).ToStdString());
        Say("ready");
    }
    CZuMsgSeqVars* m_dlg = nullptr;
    wxPoint m_last;
    int m_rows = -1;
    int m_enabled = -1;
    int m_still = 0;
    bool m_told = false;
};

CVarsWatcher& Watcher()
{
    static CVarsWatcher* watcher = new CVarsWatcher;
    return *watcher;
}

} // namespace

namespace {

// The generated flowchart: "alpha" and "beta", two Receive steps and a Send step.
void BuildFlowchart(CZuSDL& sdl)
{
    for (const char* name : {"alpha", "beta"}) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(name);
        v.m_pDTD = CZuDTDInteger::Default();
        sdl.m_Nodes.m_UDVars.Add(v);
    }
    for (const std::vector<const char*>& names : {std::vector<const char*>{"alpha", "beta"}, {"beta"}}) {
        CZuSDLNodeReceive* receive = sdl.m_Nodes.m_Receives.AddNewFresh();
        receive->m_Text = "answer";
        for (const char* n : names) {
            CZuEngineRecords::CUDVarAss ass;
            ass.m_strVarName = n;
            receive->m_Action.m_Assignments.Add(ass);
        }
    }
    CZuSDLNodeSend* send = sdl.m_Nodes.m_Sends.AddNewFresh();
    send->m_Text = "request";
    CZuEngineRecords::CUDVarAss ass;
    ass.m_strVarName = "alpha";
    send->m_Action.m_Assignments.Add(ass);
}

void SaveFlowchart(CZuSDL& sdl, const CString& path)
{
    sdl.PrepareSave();
    CFile file(path.GetString(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    sdl.Serialize(ar);
    ar.Close();
    file.Close();
}

CZuSDL& GalleryModel()
{
    static CZuSDL* sdl = new CZuSDL;
    return *sdl;
}

CString& GalleryPath()
{
    static CString path;
    return path;
}

void WriteText(const CString& path, const char* text)
{
    if (FILE* f = std::fopen(path.GetString(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

// Each variable of a combined set with its definition source: "PREFIX NAME SOURCE".
void SayAll(const char* prefix, const CZuSDL& sdl)
{
    for (int32_t i = 0; i < sdl.m_IncludeDefs.m_AllVars.GetCount(); ++i) {
        const auto& v = sdl.m_IncludeDefs.m_AllVars.GetAt(i);
        Say(std::string(prefix) + " " + v.GetName().GetString() + " " +
            ZuVarDefSourceText(v, sdl.m_IncludeDefs.m_IncPaths).GetString());
    }
}

bool RunOnFile(wxFrame* frame, const CString& path)
{
    ZuInstallMSActionServices();
    GalleryPath() = path;
    {
        // An included flowchart beside it defines "shared"; a text include names a text file and
        // its parser script there.
        const CString dir = path.Left(path.ReverseFind('/') + 1);
        CZuSDL lib;
        CZuEngineRecords::CUDVar shared;
        shared.m_ident = CZuIdentified("shared");
        shared.m_pDTD = CZuDTDInteger::Default();
        lib.m_Nodes.m_UDVars.Add(shared);
        SaveFlowchart(lib, dir + "lib.qdl");
        WriteText(dir + "defs.txt", "speed 10\n");
        CZuSDL parser;
        SaveFlowchart(parser, dir + "parser.qdl");
        CZuSDL generated;
        BuildFlowchart(generated);
        generated.m_Nodes.m_Includes.Add("lib.qdl");
        generated.m_Nodes.m_TextIncludes.Add(CZuTextInclude{"defs.txt", "parser.qdl"});
        SaveFlowchart(generated, path);
    }
    ZuLoadSDLFile(path, GalleryModel());
    ZuStepEditorServices services;
    services.flowchartVars = [] { return &GalleryModel().m_Nodes.m_UDVars; };
    services.flowchartAllVars = [] { return &GalleryModel().m_IncludeDefs.m_AllVars; };
    services.flowchartModel = [] { return &GalleryModel(); };
    services.includeFolders = [](CZuIncludeFolders& folders) {
        folders.documentPath = GalleryPath();
        return true;
    };
    ZuSetStepEditorServices(services);
    ZuIncludeContext ctx;
    ZuPreprocessIncludes(GalleryModel(), path, ctx);
    CZuMsgSeqVars::SetOpenedObserver([](CZuMsgSeqVars& d) {
        Watcher().m_dlg = &d;
        Watcher().Start(100);
    });
    frame->CallAfter([frame, path] {
        CZuMSChanges changes;
        const int32_t what = ZuEditFlowchartVariables(frame, changes);
        Watcher().Stop();
        Watcher().m_dlg = nullptr;
        Say(std::string("result ") + (what ? "1" : "0"));
        if (what) {
            GalleryModel().PropagateEdit(nullptr, TRUE, nullptr, changes, 0, -1);
            SaveFlowchart(GalleryModel(), path);
        }
        // The combined set as the dialog left it, and a headless resolution of the saved file.
        SayAll("dialog", GalleryModel());
        CZuSDL again;
        ZuLoadSDLFile(path, again);
        ZuIncludeContext resolve;
        ZuPreprocessIncludes(again, path, resolve);
        SayAll("headless", again);
        for (int32_t i = 0; i < again.m_Nodes.m_UDVars.GetCount(); ++i) {
            const auto& v = again.m_Nodes.m_UDVars.GetAt(i);
            Say(std::string("var ") + v.GetName().GetString() + " " + v.GetTypeText(FALSE).GetString());
        }
        for (int32_t i = 0; i < again.m_Nodes.m_Receives.GetSize(); ++i)
            for (const auto& a : again.m_Nodes.m_Receives[i]->m_Action.m_Assignments)
                Say(std::string("ass receive ") + a.m_strVarName.GetString());
        for (int32_t i = 0; i < again.m_Nodes.m_Sends.GetSize(); ++i)
            for (const auto& a : again.m_Nodes.m_Sends[i]->m_Action.m_Assignments)
                Say(std::string("ass send ") + a.m_strVarName.GetString());
        Say("end");
        frame->Destroy();
    });
    return true;
}

} // namespace

bool ZuRunVariablesGallery(wxFrame* frame, const std::string& path)
{
    if (!path.empty()) return RunOnFile(frame, path.c_str());
    for (const char* name : {"alpha", "beta"}) {
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified(name);
        v.m_pDTD = CZuDTDInteger::Default();
        GalleryVars().Add(v);
    }
    ZuStepEditorServices services;
    services.flowchartVars = [] { return &GalleryVars(); };
    ZuSetStepEditorServices(services);
    CZuMsgSeqVars::SetOpenedObserver([](CZuMsgSeqVars& d) {
        Watcher().m_dlg = &d;
        Watcher().Start(100);
    });
    frame->CallAfter([frame] {
        CZuMSActionReceive step;
        CZuEngineRecords::CUDVarAss ass;
        ass.m_strVarName = "alpha";
        step.m_Assignments.Add(ass);
        CZuMSChanges changes;
        const int32_t what = ZuEditFlowchartVariables(frame, changes);
        Watcher().Stop();
        Watcher().m_dlg = nullptr;
        Say(std::string("result ") + (what ? "1" : "0"));
        for (int32_t i = 0; i < GalleryVars().GetCount(); ++i) {
            const auto& v = GalleryVars().GetAt(i);
            Say(std::string("var ") + v.GetName().GetString() + " " + v.GetTypeText(FALSE).GetString());
        }
        ZuApplyChanges(step, changes, 0);
        Say(std::string("ass ") + step.m_Assignments[0].m_strVarName.GetString());
        frame->Destroy();
    });
    return true;
}
