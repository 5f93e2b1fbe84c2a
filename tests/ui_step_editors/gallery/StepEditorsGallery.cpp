// The step editors' gallery: the formula editor opened through ZuEditFormulaText on a small
// flowchart variable set ("a" and "b"), for the scripted xdotool check. It prints, one line each
// and flushed:
//   "button ID X Y"   the screen centre of each keypad button, OK, Cancel and the edit, once the
//                     window stands still, then "ready"
//   "text T"          each new formula text
//   "tip T"           each new tip line
//   "mathitem I X Y"  the screen centre of each Math item while the drop-down is open
//   "result 1|0 T"    the answer and the caller's text after the editor closed
// Usage: marlowin-step-editors-gallery formula [TEXT]
//        marlowin-step-editors-gallery variables [FLOWCHART.qdl] (see VariablesGallery.cpp)
//        marlowin-step-editors-gallery receive|send (see ReceiveSendGallery.cpp)
#include "datatypes/model/DTDKinds.h"
#include "ui/step_editors/FormulaDlg.h"
#include "ui/step_editors/StepEditorServices.h"
#include "ui/step_editors/model/FormulaKeypad.h"
#include "ui/widgets/widgets.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/odcombo.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

#include <cstdio>
#include <string>

bool ZuRunVariablesGallery(wxFrame* frame, const std::string& path);
bool ZuRunOperationsGallery(wxFrame* frame, const std::string& path);
bool ZuRunReceiveSendGallery(wxFrame* frame, const std::string& what);

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

CZuEngineRecords::CUDVars& FlowchartVars()
{
    static CZuEngineRecords::CUDVars vars;
    return vars;
}

// Watches the dialog: its buttons once it stands still, the Math items while they show.
class CWatcher : public wxTimer
{
public:
    void Notify() override
    {
        if (!m_dlg || !m_dlg->IsShownOnScreen()) return;
        const wxPoint at = m_dlg->GetScreenPosition();
        if (!m_told && at == m_last && ++m_still >= 3) {
            m_told = true;
            for (const ZuFormulaButton& b : ZuFormulaButtons())
                Tell(b.id);
            for (int id : {int(IDOK), int(IDCANCEL), int(ZuFormulaIds::Edit)})
                Tell(id);
            Say("ready");
        }
        if (at != m_last) m_still = 0;
        m_last = at;
        wxOwnerDrawnComboBox* math = m_dlg->GetMathDropDown();
        const bool open = math && math->IsPopupShown();
        if (open && !m_mathTold) {
            if (auto* list = dynamic_cast<wxVListBox*>(math->GetPopupControl()->GetControl())) {
                if (list->IsShownOnScreen() && list->GetItemCount() > 0) {
                    m_mathTold = true;
                    for (size_t i = 0; i < list->GetItemCount(); ++i) {
                        const wxRect r = list->GetItemRect(i);
                        const wxPoint c = list->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
                        Say(wxString::Format("mathitem %zu %d %d", i, c.x, c.y).ToStdString());
                    }
                }
            }
        }
        if (!open) m_mathTold = false;
    }
    void Tell(int id)
    {
        wxWindow* w = m_dlg->FindWindow(id);
        if (!w || !w->IsShown()) return;
        const wxRect r = w->GetScreenRect();
        Say(wxString::Format("button %d %d %d", id, r.x + r.width / 2, r.y + r.height / 2).ToStdString());
    }
    CFormulaDlg* m_dlg = nullptr;
    wxPoint m_last;
    int m_still = 0;
    bool m_told = false;
    bool m_mathTold = false;
};

} // namespace

class StepEditorsGalleryApp : public CWinAppEx2
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        const std::string what = argc > 1 ? std::string(argv[1].utf8_str()) : "formula";
        const std::string text = argc > 2 ? std::string(argv[2].utf8_str()) : "";
        for (const char* name : {"a", "b"}) {
            CZuEngineRecords::CUDVar v;
            v.m_ident = CZuIdentified(name);
            v.m_pDTD = CZuDTDInteger::Default();
            FlowchartVars().Add(v);
        }
        ZuStepEditorServices services;
        services.flowchartVars = [] { return &FlowchartVars(); };
        ZuSetStepEditorServices(services);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Step editors gallery", wxPoint(0, 0), wxSize(300, 120));
        frame->Show();
        SetTopWindow(frame);
        if (what == "variables") return ZuRunVariablesGallery(frame, text);
        if (what == "operations") return ZuRunOperationsGallery(frame, text);
        if (what == "receive" || what == "send") return ZuRunReceiveSendGallery(frame, what);
        if (what != "formula") return false;
        CFormulaDlg::Observer observer;
        observer.opened = [this](CFormulaDlg& d) {
            m_watcher.m_dlg = &d;
            m_watcher.Start(100);
        };
        observer.text = [](const CString& t) { Say(std::string("text ") + t.GetString()); };
        observer.tip = [](const CString& t) { Say(std::string("tip ") + t.GetString()); };
        CFormulaDlg::SetObserver(observer);
        CallAfter([this, frame, text] {
            CString formula(text.c_str());
            const bool ok = ZuEditFormulaText(nullptr, formula, nullptr, nullptr, false, nullptr);
            m_watcher.Stop();
            m_watcher.m_dlg = nullptr;
            Say(std::string("result ") + (ok ? "1 " : "0 ") + formula.GetString());
            frame->Destroy();
        });
        return true;
    }

private:
    CWatcher m_watcher;
};

wxIMPLEMENT_APP(StepEditorsGalleryApp);
