// A drag source of files for the acceptance suite, as a file manager is one: a window titled
// "File drag source" that starts dragging the files named on its command line (as a file list,
// text/uri-list) when the mouse moves over it with the left button down. It prints "drag <result>"
// when the drop has ended (the toolkit's drag result: 0 error, 1 none, 2 copy, 3 move, ...).
#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>

namespace {

class CDragFrame : public wxFrame
{
public:
    explicit CDragFrame(const wxArrayString& files)
        : wxFrame(nullptr, wxID_ANY, "File drag source", wxPoint(20, 20), wxSize(160, 120)), m_files(files)
    {
        auto* panel = new wxPanel(this);
        panel->SetBackgroundColour(*wxBLUE);
        panel->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            if (e.LeftIsDown() && !m_bDragging) Drag();
        });
    }

private:
    void Drag()
    {
        m_bDragging = true;
        wxFileDataObject data;
        for (const wxString& f : m_files)
            data.AddFile(f);
        wxDropSource source(this);
        source.SetData(data);
        std::printf("drag %d\n", int(source.DoDragDrop(wxDrag_CopyOnly)));
        std::fflush(stdout);
        m_bDragging = false;
    }

    wxArrayString m_files;
    bool m_bDragging = false;
};

class CDragApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxArrayString files;
        for (int i = 1; i < argc; ++i)
            files.Add(argv[i]);
        (new CDragFrame(files))->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(CDragApp);
