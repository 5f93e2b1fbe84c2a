// The gallery's Receive and Send editors on the program's protocol set, for the scripted xdotool
// check.
//   receive: the Receive editor on a block expecting "NTP Regular Message"; the assignment
//            editor's stand-in gives the next records "stratum := Stratum" and
//            "refid := Reference Clock Identifier Ip".
//   send:    the Send editor on the NTP example's request (a 'TCP/IP Control' data request
//            carrying the NTP message).
// It prints, one line each and flushed, once the dialog stands still and again after a change of
// its rows, enabled buttons or shown window:
//   "button ID X Y E"   the screen centre of each button (E: 1 when enabled)
//   "row LIST N X Y T"  the centre of each row of each list, with its first two columns' texts
//   "ready"
//   "wizard X Y"        when the PDU wizard is open (its position)
// and after the editor closed "result 1|0", then "type T", "pco P", "ass VAR FIELD" (receive) or
// "layer DEPTH TEXT" and "ass FIELD VAR" (send) of the edited block.
#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "datatypes/model/DV.h"
#include "flowchart/model/SDL.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ProviderState.h"
#include "transport/net/ValueAccess.h"
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/MsgTypeList.h"
#include "ui/step_editors/MulLaEditor.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"
#include "ui/widgets/controls/ListCtrlEx.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdio>
#include <deque>
#include <string>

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

std::deque<std::pair<const char*, const char*>>& NextRecords()
{
    static std::deque<std::pair<const char*, const char*>> next;
    return next;
}

bool StandInAssignmentEditor(const ZuRecordEditRequest& request)
{
    if (NextRecords().empty()) return false;
    request.record->m_strVarName = NextRecords().front().first;
    request.record->m_path = CZuValPath(NextRecords().front().second);
    NextRecords().pop_front();
    return true;
}

class CEditorWatcher : public wxTimer
{
public:
    void Notify() override
    {
        if (!m_dlg || !m_dlg->IsShownOnScreen()) return;
        // A dialog over the editor (the wizard or a message) is told once.
        wxWindow* over = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (top != m_dlg && top->IsShownOnScreen() && dynamic_cast<wxDialog*>(top)) over = top;
        if (over) {
            if (!m_overTold) {
                const wxPoint p = over->GetScreenPosition();
                Say(wxString::Format("wizard %d %d %s", p.x, p.y, over->GetLabel()).utf8_string());
                m_overTold = true;
            }
            return;
        }
        if (m_overTold) {
            // Back from the dialog above: the layout is told again.
            m_overTold = false;
            m_told = false;
            m_still = 0;
        }
        std::string state =
            std::to_string(m_dlg->GetScreenPosition().x) + "," + std::to_string(m_dlg->GetScreenPosition().y);
        for (int id : m_buttons)
            if (wxWindow* w = m_dlg->FindWindow(id))
                state += (w->IsEnabled() ? "1" : "0") + w->GetLabel().utf8_string();
        for (int id : m_lists)
            if (auto* list = dynamic_cast<CListCtrlEx*>(m_dlg->FindWindow(id)))
                for (int i = 0; i < list->GetItemCount(); ++i)
                    state += "|" + list->GetItemText(i, 0).utf8_string() + "/" + list->GetItemText(i, 1).utf8_string() +
                             (list->GetItemState(i, wxLIST_STATE_SELECTED) ? "*" : "");
        if (state != m_state) {
            m_state = state;
            m_still = 0;
            m_told = false;
        }
        if (m_told || ++m_still < 3) return;
        m_told = true;
        for (int id : m_buttons) {
            wxWindow* w = m_dlg->FindWindow(id);
            if (!w || !w->IsShown()) continue;
            const wxRect r = w->GetScreenRect();
            Say(wxString::Format("button %d %d %d %d", id, r.x + r.width / 2, r.y + r.height / 2, int(w->IsEnabled()))
                    .ToStdString());
        }
        for (int id : m_lists) {
            auto* list = dynamic_cast<CListCtrlEx*>(m_dlg->FindWindow(id));
            if (!list || !list->IsShown()) continue;
            for (int i = 0; i < list->GetItemCount(); ++i) {
                wxRect r;
                list->GetItemRect(i, r);
                const wxPoint c = list->ClientToScreen(wxPoint(r.x + 40, r.y + r.height / 2));
                Say(wxString::Format("row %d %d %d %d %s|%s", id, i, c.x, c.y, list->GetItemText(i, 0),
                                     list->GetItemText(i, 1))
                        .utf8_string());
            }
        }
        Say("ready");
    }
    wxDialog* m_dlg = nullptr;
    std::vector<int> m_buttons;
    std::vector<int> m_lists;
    std::string m_state;
    int m_still = 0;
    bool m_told = false;
    bool m_overTold = false;
};

CEditorWatcher& Watcher()
{
    static CEditorWatcher* watcher = new CEditorWatcher;
    return *watcher;
}

CZuEngineRecords::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

void TellLayers(const CZuPDUNode& node, int depth)
{
    if (node.GetValue()) Say("layer " + std::to_string(depth) + " " + CZuLayerEditModel::LayerText(node).GetString());
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (node.GetChild(i)) TellLayers(*node.GetChild(i), depth + 1);
}

void RunReceive(CPr_NWK& provider, wxFrame* frame)
{
    CZuPCO* ntp = const_cast<CZuPCO*>(provider.GetRegistry().FindPCO("NTP"));
    const CZuGnrlzdPDUType regular(ntp, ntp->FindRegisteredType("NTP Regular Message")->GetType());
    std::unique_ptr<CZuDV> sample = regular.GetDTD()->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(sample.get(), "Stratum", 2);
    GalleryVars().Add(Var("stratum", CZuDTDInteger::Default()));
    GalleryVars().Add(Var("refid", ZuMakeMbr(sample.get(), "Reference Clock Identifier Ip")->GetDTD()));
    NextRecords() = {{"stratum", "Stratum"}, {"refid", "Reference Clock Identifier Ip"}};
    Watcher().m_buttons = {1108, 1109, 1110, 1087, 1088, 1089, 1105, 1106, 1097, 1098,      1099,
                           1126, 1100, 1101, 1094, 1095, 1096, 1125, 1102, 1103, int(IDOK), int(IDCANCEL)};
    Watcher().m_lists = {1080, 1081, 1085, 1084};
    CZuMsgSeqReceive::SetOpenedObserver([](CZuMsgSeqReceive& d) {
        Watcher().m_dlg = &d;
        Watcher().Start(100);
    });
    frame->CallAfter([frame, regular] {
        CZuMSActionReceive step{CZuGnrlzdPDUTypes(regular)};
        CZuMSChanges changes;
        int32_t changed = 0;
        CZuMsgSeqReceive editor;
        editor.Setup(step, nullptr, 0, &changes, 1, &changed, nullptr, 0);
        const bool ok = editor.DoModal() == IDOK;
        Watcher().Stop();
        Watcher().m_dlg = nullptr;
        Say(std::string("result ") + (ok ? "1" : "0"));
        if (const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction())
            if (auto* r = dynamic_cast<CZuMSActionReceive*>(work.get())) {
                for (int64_t i = 0; i < r->m_ExpectedTypes.GetSize(); ++i)
                    Say(std::string("type ") + r->m_ExpectedTypes[i].GetName().GetString());
                for (int64_t i = 0; i < r->m_AdditionalPCOs.GetSize(); ++i)
                    Say(std::string("pco ") + r->m_AdditionalPCOs[i]->GetIdText());
                for (int64_t i = 0; i < r->m_Assignments.GetSize(); ++i)
                    Say(std::string("ass ") + r->m_Assignments[i].m_strVarName.GetString() + " " +
                        r->m_Assignments[i].m_path.ToStr().GetString());
            }
        frame->Destroy();
    });
}

void RunSend(CPr_NWK& provider, wxFrame* frame)
{
    Watcher().m_buttons = {1097, 1002, 1086, 1054, 1055, 1059,      1094,
                           1095, 1096, 1125, 1102, 1103, int(IDOK), int(IDCANCEL)};
    Watcher().m_lists = {1001, 1084};
    CZuMulLaEditor::SetOpenedObserver([](CZuMulLaEditor& d) {
        Watcher().m_dlg = &d;
        Watcher().Start(100);
    });
    frame->CallAfter([frame, &provider] {
        CZuSDL example;
        ZuBuildNTPPollExample(example, provider);
        CZuMSActionSend step(example.m_Nodes.m_Sends[0]->m_Action);
        CZuMSChanges changes;
        int32_t changed = 0;
        CZuMulLaEditor editor;
        editor.Setup(step, nullptr, 0, &changes, 1, &changed, nullptr, 0);
        const bool ok = editor.DoModal() == IDOK;
        Watcher().Stop();
        Watcher().m_dlg = nullptr;
        Say(std::string("result ") + (ok ? "1" : "0"));
        if (const std::unique_ptr<CZuMSAction> work = editor.TakeEditedAction())
            if (auto* s = dynamic_cast<CZuMSActionSend*>(work.get())) {
                TellLayers(s->m_PDUTree, 0);
                for (int64_t i = 0; i < s->m_Assignments.GetSize(); ++i)
                    Say(std::string("ass ") + s->m_Assignments[i].GetFieldText().GetString() + " " +
                        s->m_Assignments[i].m_strVarName.GetString());
            }
        frame->Destroy();
    });
}

} // namespace

bool ZuRunReceiveSendGallery(wxFrame* frame, const std::string& what)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    ZuSetCurrentRegistry(&provider.GetRegistry());
    ZuStepEditorServices services;
    services.flowchartAllVars = [] { return &GalleryVars(); };
    ZuSetStepEditorServices(services);
    ZuSetAssignmentEditor(StandInAssignmentEditor);
    if (what == "receive") {
        RunReceive(provider, frame);
        return true;
    }
    if (what == "send") {
        RunSend(provider, frame);
        return true;
    }
    return false;
}
