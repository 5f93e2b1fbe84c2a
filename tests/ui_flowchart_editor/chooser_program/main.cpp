// A small program for the scripted chooser checks: a flowchart with three timers (one of them
// used by two blocks) whose Timers list opens at once. While the list is open the program prints
// where its buttons and name cells lie and which names its rows hold; after OK it saves the
// flowchart and quits. With --dump it prints the timers of a saved flowchart as the model reads
// them back, with the blocks that refer to each.
#include "ui/flowchart_editor/NodeChooser.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/document/DocSDL.h"
#include "flowchart/edit/BlockEdit.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "ui/widgets/controls/MessageBox.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include <cstdio>

namespace {

CZuSDLNodeChooser* g_dialog = nullptr;

int Dump(const wxString& path)
{
    CZuDocSDL doc;
    if (!doc.OnOpenDocument(path.utf8_str())) {
        std::printf("cannot open\n");
        return 1;
    }
    const CZuSDLNodes& n = doc.m_SDL.m_Nodes;
    for (int32_t i = 0; i < n.m_Timers.GetSize(); ++i) {
        const CZuSDLNodeInt& t = *n.m_Timers[i];
        std::printf("timer %s %d %s %d\n", t.m_Name.GetString(), int(t.m_Value),
                    (t.m_Flags & 1) ? "Global" : "Instance", int(n.CountRefs(kZuCellTimeout, t.m_TID, t.m_Name)));
    }
    return 0;
}

void AddTimerCell(CZuDocSDL& doc, int32_t kind, const CTID& timer, int32_t row)
{
    CTID tid;
    tid.Generate();
    CZuSDLCell* c = doc.m_SDL.m_Nodes.m_Cells.AddNew(tid);
    c->SetKind(kind);
    c->m_NodeTID = timer;
    CZuSDLCellOnSheet* p = doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(tid);
    p->m_X = 2 * CZuSDLSheet::kColWidth;
    p->m_Y = (row + 1) * CZuSDLSheet::kRowHeight;
}

void BuildFlowchart(CZuDocSDL& doc)
{
    const struct
    {
        const char* name;
        int32_t value;
    } timers[] = {{"T101", 500}, {"T102", 800}, {"slow", 60000}};
    for (const auto& t : timers) {
        CTID tid;
        tid.Generate();
        CZuSDLNodeInt* node = doc.m_SDL.m_Nodes.m_Timers.AddNew(tid);
        node->m_Name = t.name;
        node->m_Value = t.value;
    }
    const CTID used = doc.m_SDL.m_Nodes.m_Timers[0]->m_TID;
    AddTimerCell(doc, kZuCellStartTimer, used, 1);
    AddTimerCell(doc, kZuCellTimeout, used, 3);
}

// What the checks need to know of the open list; printed again whenever it changed.
void PrintDialog(wxString& last)
{
    if (!g_dialog || !g_dialog->IsShownOnScreen()) return;
    wxString out;
    for (int id : {1028, 1511, 1037, 1044, int(wxID_OK), int(wxID_CANCEL)})
        if (wxWindow* w = g_dialog->FindWindow(id)) {
            const wxRect r = w->GetScreenRect();
            out += wxString::Format("button %d %d %d %d\n", id, r.x + r.width / 2, r.y + r.height / 2,
                                    int(w->IsEnabled()));
        }
    wxGrid* grid = g_dialog->GetGrid();
    wxString names;
    for (int r = 0; r < grid->GetNumberRows(); ++r) {
        for (int c : {1, 2}) {
            const wxRect cell = grid->CellToRect(r, c);
            const wxPoint p = grid->GetGridWindow()->ClientToScreen(
                grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2)));
            out += wxString::Format("cell %d %d %d %d\n", r, c, p.x, p.y);
        }
        names += (r ? "|" : "") + grid->GetCellValue(r, 1);
    }
    out += "names " + names + "\n";
    if (out == last) return;
    last = out;
    std::printf("%sready\n", static_cast<const char*>(out.utf8_str()));
    std::fflush(stdout);
}

class CChooserApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("s", "save", "where the flowchart is saved after OK");
        parser.AddOption("d", "dump", "print the timers of this flowchart file and quit");
        if (parser.Parse() != 0) return false;
        ZuProtocolSetUp();
        ZuInstallMSActionServices();
        ZuInstallAppMessageBox(true);
        wxString path;
        if (parser.Found("d", &path)) {
            m_exit = Dump(path);
            return false;
        }
        parser.Found("s", &m_save);
        BuildFlowchart(m_doc);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Chooser host", wxDefaultPosition, wxSize(300, 200));
        m_frame->Show();
        CZuSDLNodeChooser::SetOpenedObserver([](CZuSDLNodeChooser& d) { g_dialog = &d; });
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PrintDialog(m_last); });
        m_timer.Start(150);
        m_frame->CallAfter([this] {
            const bool ok = ZuEditTimers(m_doc);
            g_dialog = nullptr;
            const bool saved = ok && m_doc.OnSaveDocument(m_save.utf8_str());
            std::printf("closed %d saved %d\n", int(ok), int(saved));
            std::fflush(stdout);
            m_timer.Stop();
            m_frame->Destroy();
        });
        return true;
    }
    int OnExit() override { return m_exit; }

private:
    CZuDocSDL m_doc;
    wxString m_save;
    wxFrame* m_frame = nullptr;
    wxTimer m_timer;
    wxString m_last;
    int m_exit = 0;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CChooserApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
