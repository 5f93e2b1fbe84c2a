// A small program for the scripted editing checks: the block palette beside the sheet view of
// a new flowchart with two sheets. The block editors that other parts of the program provide
// are stood in by editors that accept the block as it is, so that blocks of every tool can be
// placed; the variant picker and the junction popup are the real ones. It prints where the
// palette's tools, the sheet's grid and the tabs lie on the screen (then "ready" with the frame's
// place and size), names its state in the window title, saves with Ctrl+S, and with --dump
// prints what a saved flowchart holds.
#include "ui/flowchart_editor/SDLStencil.h"
#include "ui/flowchart_editor/ViewSDL.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/FragmentClip.h"
#include "flowchart/sequence/SequenceChanges.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <cstdio>

namespace {

enum : int
{
    ID_SAVE = wxID_HIGHEST + 1,
    ID_DRAG_OUT,
    ID_GEOMETRY,
};

CZuDocSDL* g_doc = nullptr;
int g_dropped = -1;

void InstallStandInEditors()
{
    ZuBlockEditHooks b = ZuSetBlockEditHooks({});
    b.editContent = [](ZuContentDialog, CZuMSAction&, CString*, CZuMSChanges&, bool*, bool*, bool) { return true; };
    b.chooseNode = [](int32_t type, CZuTIDArray<CZuSDLNodeInt>& list, CTID& chosen, CTID*, bool) {
        if (list.GetSize() == 0) {
            CTID tid;
            tid.Generate();
            list.AddNew(tid)->m_Name = GetNodeName(type);
        }
        chosen = list[0]->m_TID;
        return true;
    };
    b.editNote = [](CZuNoteEditData& note, bool) {
        note.m_Text = "Note";
        return true;
    };
    ZuSetBlockEditHooks(b);
}

// Dumps the cells and links of a flowchart file as the model reads it back.
int Dump(const wxString& path)
{
    CZuDocSDL doc;
    if (!doc.OnOpenDocument(path.utf8_str())) {
        std::printf("cannot open\n");
        return 1;
    }
    const CZuSDL& m = doc.m_SDL;
    for (int32_t s = 0; s < m.m_Sheets.GetSize(); ++s) {
        const CZuSDLSheet& sheet = m.m_Sheets[s];
        for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet& p = *sheet.m_CellsOnSheet[i];
            const CZuSDLCell* c = m.m_Nodes.m_Cells.Find(p.m_TID);
            std::printf("cell %d %d %d %d %d\n", int(s), c ? int(c->m_Type) : -1, int(p.m_X), int(p.m_Y),
                        c ? int(c->m_Variant) : -1);
        }
        for (int col = 0; col < CZuSDLSheet::kCols; ++col)
            for (int row = 0; row < CZuSDLSheet::kRows; ++row)
                for (int w = 0; w < 2; ++w)
                    if (const_cast<CZuSDLSheet&>(sheet).LinkAt(col, row, w) & 1)
                        std::printf("link %d %d %d %d\n", int(s), col, row, w);
        for (int64_t i = 0; i < sheet.m_Intersections.GetSize(); ++i)
            std::printf("junction %d %d %d %d\n", int(s), int(sheet.m_Intersections[i].m_nCol),
                        int(sheet.m_Intersections[i].m_nRow), int(sheet.m_Intersections[i].m_bPorts));
    }
    return 0;
}

class CEditFrame : public wxFrame
{
public:
    CEditFrame(CZuDocSDL& doc, const wxString& savePath)
        : wxFrame(nullptr, wxID_ANY, "Editing", wxDefaultPosition, wxSize(1300, 950)), m_doc(doc), m_save(savePath)
    {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        m_palette = new CZuSDLStencil(this);
        m_palette->SetMinSize(wxSize(140, 600));
        sizer->Add(m_palette, 0, wxEXPAND);
        m_view = new CZuViewSDL();
        m_view->Create(this, &doc);
        sizer->Add(m_view, 1, wxEXPAND);
        SetSizer(sizer);
        CZuViewSDLSheet* sheet = m_view->GetSheetView();
        sheet->m_updateAllViews = [this] { ShowState(); };
        sheet->m_reportError = [](const CString& m) { std::fprintf(stderr, "%s\n", m.GetString()); };
        // What arrives by a drop: the fragment read back from its bytes.
        sheet->m_insertData = [](const CZuDroppedData& data, bool) {
            if (data.fragment.empty()) return false;
            try {
                auto fragment = ZuReadFragmentData(data.fragment.data(), data.fragment.size());
                g_dropped = int(fragment->m_Picked.GetSize());
                std::printf("dropped %d\n", g_dropped);
                std::fflush(stdout);
            } catch (CException&) {
                std::printf("dropped damaged\n");
                std::fflush(stdout);
            }
            return false;
        };
        auto* file = new wxMenu;
        file->Append(ID_SAVE, "&Save\tCtrl+S");
        file->Append(ID_DRAG_OUT, "Drag Selection Out\tCtrl+D");
        file->Append(ID_GEOMETRY, "Print Geometry\tF12");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        SetMenuBar(bar);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                m_saved = m_doc.OnSaveDocument(m_save.utf8_str()) ? m_saved + 1 : -1;
                ShowState();
            },
            ID_SAVE);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { DragOut(); }, ID_DRAG_OUT);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { PrintGeometry(); }, ID_GEOMETRY);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            ShowState();
            PrintGeometry(true);
        });
        m_timer.Start(150);
    }

    // The selection as a fragment, dragged by value from this process.
    void DragOut()
    {
        CZuSDLFragment fragment;
        fragment.m_SDL = m_doc.m_SDL;
        for (int32_t i = 0; i < m_doc.m_Selection.GetSize(); ++i)
            fragment.m_Picked.Add(m_doc.m_Selection[i]);
        std::vector<BYTE> bytes;
        if (!ZuWriteFragmentData(fragment, bytes)) {
            std::printf("drag failed\n");
            std::fflush(stdout);
            return;
        }
        std::printf("drag start %zu\n", bytes.size());
        std::fflush(stdout);
        auto* data = new wxCustomDataObject(wxDataFormat(ZU_CF_FRAGMENT));
        data->SetData(bytes.size(), bytes.data());
        wxDropSource source(this);
        source.SetData(*data);
        std::printf("drag %d\n", int(source.DoDragDrop(wxDrag_AllowMove)));
        std::fflush(stdout);
        delete data;
    }

    void PrintGeometry(bool onlyChanged = false)
    {
        const wxString now =
            wxString::Format("%d %d %d %d", GetScreenPosition().x, GetScreenPosition().y, GetSize().x, GetSize().y);
        if (onlyChanged && (now == m_geometry || !IsShownOnScreen())) return;
        m_geometry = now;
        CZuViewSDLSheet* s = m_view->GetSheetView();
        const wxPoint v = s->GetScreenPosition();
        const CZuSheetGeometry& g = s->Geometry();
        std::printf("view %d %d %d %d %d %d\n", v.x, v.y, g.originX, g.originY, g.scrollX, g.scrollY);
        const wxPoint pal = m_palette->GetScreenPosition();
        for (int32_t j = 0; j < ZU_STENCIL_TOOL_COUNT; ++j) {
            const CZuStencilCell& c = m_palette->Model().Cell(j);
            std::printf("tool %d %d %d\n", int(c.type), pal.x + c.x * ZU_STENCIL_ZOOM / 256,
                        pal.y + c.y * ZU_STENCIL_ZOOM / 256);
        }
        wxNotebook* nb = m_view->GetTabControl();
        const wxPoint nbs = nb->GetScreenPosition();
        const int stripBottom = s->GetScreenPosition().y - nbs.y;
        for (int tab = 0; tab < m_view->GetTabCount(); ++tab) {
            int from = -1, to = -1, y = -1;
            for (int yy = 2; yy < stripBottom && from < 0; yy += 2)
                for (int x = 0; x < nb->GetSize().x; x += 2) {
                    long flags = 0;
                    if (nb->HitTest(wxPoint(x, yy), &flags) == tab) {
                        if (from < 0) from = x, y = yy;
                        to = x;
                    }
                }
            std::printf("tab %d %d %d\n", tab, nbs.x + (from + to) / 2, nbs.y + y + 4);
        }
        // The frame's place and size as the program saw them, for the checks to tell a report of
        // the window where it is from one of where it was.
        std::printf("ready %s\n", static_cast<const char*>(now.utf8_str()));
        std::fflush(stdout);
    }

    void ShowState()
    {
        CZuViewSDLSheet* s = m_view->GetSheetView();
        int cells = 0;
        for (int32_t i = 0; i < m_doc.m_SDL.m_Sheets.GetSize(); ++i)
            cells += m_doc.m_SDL.m_Sheets[i].m_CellsOnSheet.GetSize();
        const wxString title = wxString::Format(
            "Editing sheet=%d cells=%d sel=%d tool=%d undo=%d/%d saved=%d drop=%d mode=%d", s->GetCurrentSheetIndex(),
            cells, int(m_doc.m_Selection.GetSize()), int(ZuGetStencil().GetSelectedTool()), s->UndoList().Position(),
            s->UndoList().Count(), m_saved, int(s->LastDropVerdict()), s->Input() ? int(s->Input()->DragMode()) : -1);
        if (title != GetTitle()) SetTitle(title);
    }

private:
    CZuDocSDL& m_doc;
    wxString m_save;
    CZuSDLStencil* m_palette;
    CZuViewSDL* m_view;
    wxTimer m_timer;
    int m_saved = 0;
    wxString m_geometry;
    bool m_armed = false;
};

class CEditApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("s", "save", "where Ctrl+S saves the flowchart");
        parser.AddOption("d", "dump", "print the cells and links of this flowchart file and quit");
        if (parser.Parse() != 0) return false;
        ZuProtocolSetUp();
        ZuInstallMSActionServices();
        wxString path;
        if (parser.Found("d", &path)) {
            m_exit = Dump(path);
            return false;
        }
        InstallStandInEditors();
        parser.Found("s", &path);
        CZuSDLSheet second;
        second.m_Name = "Second";
        m_doc.m_SDL.m_Sheets.Add(second);
        g_doc = &m_doc;
        auto* frame = new CEditFrame(m_doc, path);
        frame->Show();
        frame->CallAfter([frame] { frame->ShowState(); });
        return true;
    }
    int OnExit() override { return m_exit; }

    int m_exit = 0;

private:
    CZuDocSDL m_doc;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CEditApp);

int main(int argc, char** argv)
{
    const int rc = wxEntry(argc, argv);
    return rc;
}
