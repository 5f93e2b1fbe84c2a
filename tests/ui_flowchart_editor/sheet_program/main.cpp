// A small program that shows a flowchart in the sheet view, for the display checks: it opens a
// flowchart file (or builds a sheet with every block kind), names its state in the window title
// and can print the sheet to a PDF file or write the view into a PNG file.
#include "ui/flowchart_editor/ViewSDL.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/sequence/SequenceChanges.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Menu ids of this program (the toolkit's ids stay below 32767).
enum : int
{
    ID_UNDO = wxID_HIGHEST + 1,
    ID_REDO,
    ID_ADD_SHEET,
    ID_DELETE_SHEET,
    ID_ZOOM_IN,
    ID_ZOOM_OUT,
    ID_ZOOM_NORMAL,
};

CZuSDLCell* Place(CZuSDL& model, int32_t kind, int32_t col, int32_t row, const char* text = nullptr)
{
    CZuSDLCell* cell = model.m_Nodes.m_Cells.AddNewFresh();
    cell->SetKind(kind);
    if (text) cell->SetOwnText(text);
    auto* pos = model.m_Sheets[0].m_CellsOnSheet.AddNew(cell->m_TID);
    pos->m_X = 70 * col;
    pos->m_Y = 42 * row;
    return cell;
}

// 1,000 blocks with three segments each on the first sheet (the painting timings).
void BuildLarge(CZuDocSDL& doc)
{
    CZuSDL& m = doc.m_SDL;
    const int32_t kinds[] = {kZuCellOperations, kZuCellDecision, kZuCellState, kZuCellNote, kZuCellTrigger};
    for (int32_t j = 0; j < 1000; ++j) {
        const int32_t col = 1 + (j % 34) * 3, row = 1 + (j / 34) * 3;
        Place(m, kinds[j % 5], col, row, "Note text");
        CZuSDLSheet& s = m.m_Sheets[0];
        s.LinkAt(col, row + 1, 1) = 1;
        s.LinkAt(col, row + 2, 1) = 1;
        s.LinkAt(col, row + 2, 0) = 1;
    }
}

// The note that the every-kind sheet selects once the view has had its first update (which
// clears the selection).
CTID g_selectedNote;

// A sheet with every block kind, a selected note without fill, a highlighted white note and
// links with a junction.
void BuildEveryKind(CZuDocSDL& doc)
{
    CZuSDL& m = doc.m_SDL;
    const int32_t kinds[] = {kZuCellSend,      kZuCellReceive,  kZuCellStartTimer, kZuCellStopTimer,
                             kZuCellDelay,     kZuCellTimeout,  kZuCellTrigger,    kZuCellState,
                             kZuCellDecision,  kZuCellOption,   kZuCellOperations, kZuCellReference,
                             kZuCellStartProc, kZuCellStopProc, kZuCellConnector,  kZuCellSelector};
    int i = 0;
    for (int32_t k : kinds) {
        Place(m, k, 2 + 3 * (i % 4), 2 + 4 * (i / 4), "Block");
        ++i;
    }
    CZuSDLCell* selected = Place(m, kZuCellNote, 15, 2, "Selected note");
    selected->m_Columns = 3;
    g_selectedNote = selected->m_TID;
    CZuSDLCell* white = Place(m, kZuCellNote, 15, 6, "White note");
    white->m_FillColor = 0xFFFFFF;
    white->m_Columns = 3;
    doc.m_HoverOnCell = 1;
    doc.m_HoverCellTID = white->m_TID;
    CZuSDLSheet& s = m.m_Sheets[0];
    for (int c = 2; c < 8; ++c)
        s.LinkAt(c, 18, 0) = 1;
    s.LinkAt(5, 17, 1) = 1;
    s.LinkAt(5, 18, 1) = 1;
    CZuSDLSegmentsIntersection is;
    is.m_nCol = 5;
    is.m_nRow = 18;
    is.m_bPorts = 63;
    s.m_Intersections.Add(is);
}

class CSheetFrame : public wxFrame
{
public:
    CSheetFrame(CZuDocSDL& doc) : wxFrame(nullptr, wxID_ANY, "Sheet view", wxDefaultPosition, wxSize(1240, 900))
    {
        m_view = new CZuViewSDL();
        m_view->Create(this, &doc);
        CZuViewSDLSheet* sheet = m_view->GetSheetView();
        sheet->m_updateAllViews = [this] { ShowState(); };
        sheet->m_reportError = [](const CString& m) { std::fprintf(stderr, "%s\n", m.GetString()); };
        auto* edit = new wxMenu;
        edit->Append(ID_UNDO, "&Undo\tCtrl+Z");
        edit->Append(ID_REDO, "&Redo\tCtrl+Y");
        edit->Append(ID_ADD_SHEET, "Add New Sheet\tCtrl+T");
        edit->Append(ID_DELETE_SHEET, "Delete Sheet\tCtrl+W");
        auto* view = new wxMenu;
        view->Append(ID_ZOOM_IN, "Zoom In\tCtrl+=");
        view->Append(ID_ZOOM_OUT, "Zoom Out\tCtrl+-");
        view->Append(ID_ZOOM_NORMAL, "Zoom Normal\tCtrl+0");
        auto* bar = new wxMenuBar;
        bar->Append(edit, "&Edit");
        bar->Append(view, "&View");
        SetMenuBar(bar);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->OnUndo();
                ShowState();
            },
            ID_UNDO);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->OnRedo();
                ShowState();
            },
            ID_REDO);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->OnAddNewSheet();
                ShowState();
            },
            ID_ADD_SHEET);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->OnDeleteSheet();
                ShowState();
            },
            ID_DELETE_SHEET);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->Zoom(nullptr, true, 0.2);
                ShowState();
            },
            ID_ZOOM_IN);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->Zoom(nullptr, false, 0.2);
                ShowState();
            },
            ID_ZOOM_OUT);
        Bind(
            wxEVT_MENU,
            [sheet, this](wxCommandEvent&) {
                sheet->ZoomNormal();
                ShowState();
            },
            ID_ZOOM_NORMAL);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowState(); });
        m_timer.Start(200);
    }
    CZuViewSDL* View() const { return m_view; }

    // The state the checks read: zoom, sheet, sheet count, tab texts, undo position and count.
    void ShowState()
    {
        CZuViewSDLSheet* s = m_view->GetSheetView();
        wxString tabs;
        for (int i = 0; i < m_view->GetTabCount(); ++i)
            tabs += (i ? "|" : "") + m_view->GetTabControl()->GetPageText(size_t(i));
        const wxString title = wxString::Format(
            "Sheet view zoom=%d sheet=%d sheets=%d undo=%d/%d tabs=%s", s->GetZoom(), s->GetCurrentSheetIndex(),
            int(s->GetDocument()->m_SDL.m_Sheets.GetSize()), s->UndoList().Position(), s->UndoList().Count(), tabs);
        if (title != GetTitle()) SetTitle(title);
    }

private:
    CZuViewSDL* m_view;
    wxTimer m_timer;
};

class CSheetApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("o", "open", "flowchart file");
        parser.AddSwitch("e", "every-kind", "a sheet with every block kind");
        parser.AddOption("z", "zoom", "zoom factor (256 = 100 %)", wxCMD_LINE_VAL_NUMBER);
        parser.AddOption("p", "print", "print the sheet to this PDF file and quit");
        parser.AddOption("s", "snapshot", "write the view into this PNG file and quit");
        parser.AddSwitch("b", "bench-paint", "time painting a 1,000-block sheet on a 1920 x 1080 bitmap and quit");
        parser.AddOption("n", "sheet-name", "answer the new-sheet prompt with this text (shown in the title)");
        parser.AddOption("t", "texts", "write the block texts of the shown sheet into this file");
        if (parser.Parse() != 0) return false;
        ZuProtocolSetUp();
        ZuInstallMSActionServices();
        wxInitAllImageHandlers();
        wxString path;
        if (parser.Found("o", &path)) {
            if (!m_doc.OnOpenDocument(path.utf8_str())) {
                std::fprintf(stderr, "cannot open %s\n", static_cast<const char*>(path.utf8_str()));
                return false;
            }
        } else if (parser.Found("e")) {
            BuildEveryKind(m_doc);
        } else if (parser.Found("b")) {
            BuildLarge(m_doc);
        }
        auto* frame = new CSheetFrame(m_doc);
        if (!g_selectedNote.IsNull()) m_doc.m_Selection.Add(g_selectedNote);
        frame->Show();
        CZuViewSDLSheet* sheet = frame->View()->GetSheetView();
        wxString answer;
        if (parser.Found("n", &answer)) {
            sheet->m_askSheetName = [answer](const CString& title, CString& name) {
                std::printf("prompt %s\n", title.GetString());
                std::fflush(stdout);
                name = CString(answer.utf8_str());
                return true;
            };
        }
        long zoom = 0;
        if (parser.Found("z", &zoom)) {
            while (sheet->GetZoom() < zoom && sheet->GetZoom() < ZU_ZOOM_MAX)
                sheet->Zoom(nullptr, true, 0.2);
            while (sheet->GetZoom() > zoom && sheet->GetZoom() > ZU_ZOOM_MIN)
                sheet->Zoom(nullptr, false, 0.2);
            if (zoom == ZU_ZOOM_MIN || zoom == ZU_ZOOM_MAX || zoom == ZU_ZOOM_NORMAL) {
                // Exact limits and 100 % are reachable directly.
                while (sheet->GetZoom() != zoom)
                    sheet->Zoom(nullptr, zoom > sheet->GetZoom(), 0.2);
            }
        }
        frame->ShowState();
        wxString texts;
        if (parser.Found("t", &texts)) {
            if (FILE* f = std::fopen(texts.utf8_str(), "w")) {
                const CZuSDLSheet* shown = sheet->GetSheet();
                for (int32_t i = 0; shown && i < shown->m_CellsOnSheet.GetSize(); ++i) {
                    const CZuSDLCellOnSheet& pos = *shown->m_CellsOnSheet[i];
                    const CZuSDLCell* cell = m_doc.m_SDL.m_Nodes.m_Cells.Find(pos.m_TID);
                    if (!cell) continue;
                    CString text = m_doc.m_SDL.m_Nodes.GetCellText(*cell, FALSE);
                    text.Replace("\r", "");
                    text.Replace("\n", " ");
                    std::fprintf(f, "%d %d %d %s\n", int(cell->m_Type), int(pos.m_X), int(pos.m_Y), text.GetString());
                }
                std::fclose(f);
            }
        }
        if (parser.Found("b")) {
            frame->SetClientSize(1920, 1080 + frame->GetClientSize().y - sheet->GetClientSize().y);
            sheet->SetSize(1920, 1080);
            sheet->UpdateLayout();
            wxBitmap bmp(1920, 1080);
            for (int z : {64, 256, 1024}) {
                while (sheet->GetZoom() != z)
                    sheet->Zoom(nullptr, z > sheet->GetZoom(), 0.2);
                std::vector<double> ms;
                for (int i = 0; i < 15; ++i) {
                    wxStopWatch watch;
                    wxMemoryDC dc(bmp);
                    sheet->DrawView(dc);
                    dc.SelectObject(wxNullBitmap);
                    ms.push_back(watch.TimeInMicro().ToDouble() / 1000.0);
                }
                std::sort(ms.begin(), ms.end());
                std::printf("paint zoom=%d client=%dx%d median_ms=%.2f\n", z, sheet->GetClientSize().x,
                            sheet->GetClientSize().y, ms[ms.size() / 2]);
            }
            frame->Destroy();
            return true;
        }
        wxString ps;
        if (parser.Found("p", &ps)) {
            // The printout's page drawing on a PostScript page (A4 portrait); the checks turn it
            // into a PDF file.
            wxPrintData data;
            data.SetFilename(ps);
            data.SetPrintMode(wxPRINT_MODE_FILE);
            data.SetPaperId(wxPAPER_A4);
            wxPostScriptDC dc(data);
            bool ok = dc.IsOk() && dc.StartDoc("Flowchart");
            if (ok) {
                dc.StartPage();
                int w = 0, h = 0;
                dc.GetSize(&w, &h);
                sheet->PrintPage(dc, w, h);
                dc.EndPage();
                dc.EndDoc();
            }
            std::printf("print %s\n", ok ? "ok" : "failed");
            frame->Destroy();
            return true;
        }
        wxString png;
        if (parser.Found("s", &png)) {
            CallAfter([frame, sheet, png] {
                const wxSize size = sheet->GetClientSize();
                wxBitmap bmp(size);
                {
                    wxMemoryDC dc(bmp);
                    sheet->DrawView(dc);
                }
                bmp.SaveFile(png, wxBITMAP_TYPE_PNG);
                frame->Destroy();
            });
        }
        return true;
    }

private:
    CZuDocSDL m_doc;
};

} // namespace

wxIMPLEMENT_APP(CSheetApp);
