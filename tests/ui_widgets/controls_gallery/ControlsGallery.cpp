// The controls gallery: windows of the widget library's controls for the scripted checks under X.
// Each run shows one window, prints what the check needs on standard output (one line each,
// flushed) and ends when the window is answered. Points and rectangles are counted from the
// origin of the window they lie in.
//   marlowin-controls-gallery msgbox TYPE   a message box of that type; prints "answer N"
//   marlowin-controls-gallery dontshow      the don't-show-again message 1234 (MB_OK); prints the
//                                           check box's and the OK button's points
//                                           "check X Y" and "ok X Y", then
//                                           "answer N shown 0|1"
//   marlowin-controls-gallery richinfo      a rich information window with an https and a file
//                                           link; prints "link I X Y" per link and "opened URL"
//                                           for each link handed to the browser
//   marlowin-controls-gallery progress      "Please Wait" driven by a loop with (50, 100, 80);
//                                           prints "bar X Y W H", "state POS PERCENT", and
//                                           "cancelled shown 1|0" once Esc asked to cancel
#include "ui/widgets/widgets.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A point in w's client area, counted from its top-level window's origin. The checks add the
// origin xwininfo gives when they act: a screen point taken before the window manager has placed
// the window would be wrong on a loaded display.
wxPoint InWindow(wxWindow* w, wxPoint p)
{
    for (; w && !w->IsTopLevel(); w = w->GetParent()) {
        p += w->GetPosition();
        if (w->GetParent()) p += w->GetParent()->GetClientAreaOrigin();
    }
    return p;
}

wxRect RectInWindow(wxWindow* w)
{
    return wxRect(InWindow(w, wxPoint(0, 0)), w->GetSize());
}

wxPoint CentreInWindow(wxWindow* w)
{
    const wxRect r = RectInWindow(w);
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

class RichInfo : public CRichInfoDialog
{
public:
    using CRichInfoDialog::CRichInfoDialog;
    BOOL OnInitDialog() override
    {
        const BOOL result = CRichInfoDialog::OnInitDialog();
        // Where the links are, once the window shows.
        CallAfter([this] {
            CRichEditCtrlEx* text = GetTextCtrl();
            for (size_t i = 0; i < text->GetLinks().size(); ++i) {
                const CRichEditCtrlEx::Link& link = text->GetLinks()[i];
                const wxPoint from = text->PositionToCoords(link.from);
                const wxPoint to = text->PositionToCoords(link.to - 1);
                const wxPoint at = InWindow(text, wxPoint((from.x + to.x) / 2 + 2, from.y + 6));
                Say(wxString::Format("link %zu %d %d", i, at.x, at.y).ToStdString());
            }
        });
        return result;
    }
};
} // namespace

class ControlsGalleryApp : public CWinAppEx2
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        const std::string what = argc > 1 ? std::string(argv[1].utf8_str()) : "msgbox";
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls gallery", wxPoint(0, 0), wxSize(300, 120));
        frame->Show();
        SetTopWindow(frame);
        if (what == "msgbox") {
            const UINT type = argc > 2 ? UINT(std::strtoul(argv[2].utf8_str(), nullptr, 0)) : 0;
            CallAfter([frame, type] {
                const int answer = AppMessageBox(nullptr, nullptr, "The gallery's message.", type, 0);
                Say("answer " + std::to_string(answer));
                frame->Destroy();
            });
            return true;
        }
        if (what == "dontshow") {
            SetDontShowAgainSection("GUI State\\Miscellaneous");
            CallAfter([frame] {
                const bool shown = ShouldShowMessage(1234) != FALSE;
                // The check box's place, once the message shows.
                wxTheApp->CallAfter([] {
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* check = dynamic_cast<wxCheckBox*>(w->FindWindow(1063))) {
                            const wxPoint c = CentreInWindow(check);
                            const wxRect r = RectInWindow(check);
                            Say(wxString::Format("check %d %d", r.x + 8, c.y).ToStdString());
                            const wxPoint ok = CentreInWindow(w->FindWindow(IDOK));
                            Say(wxString::Format("ok %d %d", ok.x, ok.y).ToStdString());
                        }
                });
                const int answer =
                    DontShowAgainBox(1234, MB_OK, IDOK, frame, "A message that can be dismissed.", FALSE);
                Say("answer " + std::to_string(answer) + " shown " + (shown ? "1" : "0"));
                frame->Destroy();
            });
            return true;
        }
        if (what == "richinfo") {
            ZuSetLinkOpener([](const std::string& url) {
                Say("opened " + url);
                return true;
            });
            CallAfter([frame] {
                const CString text = CString("{\\rtf1 Read ") + RtfHyperlink("https://example.org/guide", "the guide") +
                                     " first.\\par Do not open " + RtfHyperlink("file:///etc/passwd", "this file") +
                                     ".}";
                RichInfo dlg(text, "Rich information", wxNullBitmap, wxSize(500, 300), std::nullopt, TRUE, TRUE, frame);
                const int answer = dlg.DoModal();
                Say("answer " + std::to_string(answer));
                frame->Destroy();
            });
            return true;
        }
        if (what == "progress") {
            CallAfter([this, frame] {
                BeginProgress("Working on the gallery's job", 100, "Elapsed %s, remaining %s", TRUE, 0);
                bool told = false;
                const wxLongLong until = wxGetLocalTimeMillis() + 60000;
                while (wxGetLocalTimeMillis() < until) {
                    const BOOL goOn = UpdateProgress(50, 100, 80);
                    if (!told) {
                        for (wxWindow* w : wxTopLevelWindows)
                            if (auto* dlg = dynamic_cast<CProgressDlg*>(w)) {
                                const wxRect r = RectInWindow(dlg->GetBar());
                                Say(wxString::Format("bar %d %d %d %d", r.x, r.y, r.width, r.height).ToStdString());
                                Say(wxString::Format("state %d %s", dlg->GetBar()->GetValue(),
                                                     dlg->GetPercentText().GetString())
                                        .ToStdString());
                            }
                        told = true;
                    }
                    if (!goOn) {
                        bool shown = false;
                        for (wxWindow* w : wxTopLevelWindows)
                            if (dynamic_cast<CProgressDlg*>(w) && w->IsShown()) shown = true;
                        Say(std::string("cancelled shown ") + (shown ? "1" : "0"));
                        break;
                    }
                    wxMilliSleep(10);
                }
                // The window stays until the operation ends it.
                const wxLongLong linger = wxGetLocalTimeMillis() + 700;
                while (wxGetLocalTimeMillis() < linger) {
                    PumpMessagesFor(10);
                    wxMilliSleep(10);
                }
                EndProgress();
                frame->Destroy();
            });
            return true;
        }
        return false;
    }
};

wxIMPLEMENT_APP(ControlsGalleryApp);
