// A small program for the clipboard checks: the sheet view of a flowchart (opened from a file or
// new) with the sheet view's own Copy, Paste, Paste Inverted, Select All and Export commands on
// keys, Ctrl+S saving to a given path. It names its state in the window title. With --dump it
// prints what a flowchart file holds as the model reads it back; with --export-headless it
// writes a file's text report without a window, as the program's export step does.
#include "ui/flowchart_editor/SheetViewCommands.h"
#include "ui/flowchart_editor/ViewSDL.h"
#include "ui/flowchart_editor/ViewSDLSheet.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/edit/BlockEdit.h"
#include "flowchart/sequence/SequenceChanges.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>

namespace {

enum : int
{
    ID_COPY = wxID_HIGHEST + 1,
    ID_PASTE,
    ID_PASTE_INVERTED,
    ID_SELECT_ALL,
    ID_SAVE,
    ID_EXPORT,
};

int Dump(const wxString& path)
{
    CZuDocSDL doc;
    if (!doc.OnOpenDocument(path.utf8_str())) {
        std::printf("cannot open\n");
        return 1;
    }
    CZuSDL& m = doc.m_SDL;
    for (int32_t s = 0; s < m.m_Sheets.GetSize(); ++s) {
        CZuSDLSheet& sheet = m.m_Sheets[s];
        for (int32_t i = 0; i < sheet.m_CellsOnSheet.GetSize(); ++i) {
            const CZuSDLCellOnSheet& p = *sheet.m_CellsOnSheet[i];
            const CZuSDLCell* c = m.m_Nodes.m_Cells.Find(p.m_TID);
            CString text = c ? m.m_Nodes.GetCellText(*c, FALSE) : CString();
            text.Replace("\n", "\\n");
            std::printf("cell %d %d %d %d %d %s\n", int(s), c ? int(c->m_Type) : -1, int(p.m_X), int(p.m_Y),
                        c ? int(c->m_Variant) : -1, text.GetString());
        }
        for (int col = 0; col < CZuSDLSheet::kCols; ++col)
            for (int row = 0; row < CZuSDLSheet::kRows; ++row)
                for (int w = 0; w < 2; ++w)
                    if (sheet.LinkAt(col, row, w) & 3) std::printf("link %d %d %d %d\n", int(s), col, row, w);
    }
    for (int32_t i = 0; i < m.m_Nodes.m_UDVars.GetCount(); ++i)
        std::printf("var %s\n", m.m_Nodes.m_UDVars.GetAt(i).GetName().GetString());
    std::fflush(stdout);
    return 0;
}

class CClipFrame : public wxFrame
{
public:
    CClipFrame(CZuDocSDL& doc, const wxString& savePath)
        : wxFrame(nullptr, wxID_ANY, "Clipboard", wxDefaultPosition, wxSize(1100, 800)), m_doc(doc), m_save(savePath)
    {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        m_view = new CZuViewSDL();
        m_view->Create(this, &doc);
        sizer->Add(m_view, 1, wxEXPAND);
        SetSizer(sizer);
        CZuViewSDLSheet* sheet = m_view->GetSheetView();
        sheet->m_updateAllViews = [this] { ShowState(); };
        sheet->m_reportError = [](const CString& m) { std::fprintf(stderr, "%s\n", m.GetString()); };
        auto* edit = new wxMenu;
        edit->Append(ID_COPY, "&Copy\tCtrl+C");
        edit->Append(ID_PASTE, "&Paste\tCtrl+V");
        edit->Append(ID_PASTE_INVERTED, "Paste Inverted\tCtrl+I");
        edit->Append(ID_SELECT_ALL, "Select A&ll\tCtrl+A");
        edit->Append(ID_SAVE, "&Save\tCtrl+S");
        edit->Append(ID_EXPORT, "&Export...\tCtrl+E");
        auto* bar = new wxMenuBar;
        bar->Append(edit, "&Edit");
        SetMenuBar(bar);
        const std::pair<int, int32_t> commands[] = {{ID_COPY, ZU_CMD_COPY},
                                                    {ID_PASTE, ZU_CMD_PASTE},
                                                    {ID_PASTE_INVERTED, ZU_CMD_PASTE_INVERTED},
                                                    {ID_SELECT_ALL, ZU_CMD_SELECT_ALL},
                                                    {ID_EXPORT, ZU_CMD_EXPORT}};
        for (const auto& [menu, command] : commands)
            Bind(
                wxEVT_MENU,
                [this, command](wxCommandEvent&) {
                    CZuViewSDLSheet* s = m_view->GetSheetView();
                    const bool enabled = ZuSheetViewCommandEnabled(*s, command);
                    if (enabled) ZuRunSheetViewCommand(*s, command);
                    std::printf("command %d %s\n", int(command), enabled ? "run" : "disabled");
                    std::fflush(stdout);
                    ShowState();
                },
                menu);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                m_saved = m_doc.OnSaveDocument(m_save.utf8_str()) ? m_saved + 1 : -1;
                ShowState();
            },
            ID_SAVE);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowState(); });
        m_timer.Start(150);
    }

    void ShowState()
    {
        CZuViewSDLSheet* s = m_view->GetSheetView();
        int cells = 0;
        for (int32_t i = 0; i < m_doc.m_SDL.m_Sheets.GetSize(); ++i)
            cells += m_doc.m_SDL.m_Sheets[i].m_CellsOnSheet.GetSize();
        const wxString title = wxString::Format(
            "Clipboard cells=%d sel=%d undo=%d/%d saved=%d mode=%d", cells, int(m_doc.m_Selection.GetSize()),
            s->UndoList().Position(), s->UndoList().Count(), m_saved, s->Input() ? int(s->Input()->DragMode()) : -1);
        if (title != GetTitle()) SetTitle(title);
    }

private:
    CZuDocSDL& m_doc;
    wxString m_save;
    CZuViewSDL* m_view;
    wxTimer m_timer;
    int m_saved = 0;
};

class CClipApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("o", "open", "the flowchart to show");
        parser.AddOption("s", "save", "where Ctrl+S saves the flowchart");
        parser.AddOption("e", "export", "where Export writes the text report");
        if (parser.Parse() != 0) return false;
        wxString path;
        if (parser.Found("e", &path)) {
            m_export = path;
            ZuGetSheetCommandHooks().chooseExportPath = [this](const CString&, CString& out) {
                out = m_export.utf8_str().data();
                return true;
            };
        }
        if (parser.Found("o", &path) && !m_doc.OnOpenDocument(path.utf8_str())) {
            m_exit = 1;
            return false;
        }
        parser.Found("s", &path);
        auto* frame = new CClipFrame(m_doc, path);
        frame->Show();
        frame->CallAfter([frame] {
            frame->ShowState();
            std::printf("ready\n");
            std::fflush(stdout);
        });
        return true;
    }
    int OnExit() override { return m_exit; }

private:
    int m_exit = 0;
    wxString m_export;
    CZuDocSDL m_doc;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CClipApp);

int main(int argc, char** argv)
{
    // The file modes need no display.
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "--dump" || mode == "--export-headless") {
        ZuProtocolSetUp();
        ZuInstallMSActionServices();
        if (mode == "--dump") return Dump(wxString::FromUTF8(argv[2]));
        CZuDocSDL doc;
        return argc == 4 && doc.OnOpenDocument(argv[2]) && doc.Export(argv[3]) ? 0 : 1;
    }
    ZuProtocolSetUp();
    ZuInstallMSActionServices();
    return wxEntry(argc, argv);
}
