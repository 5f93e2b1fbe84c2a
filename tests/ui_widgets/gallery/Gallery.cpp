// The widget gallery: windows of the widget library for the scripted checks under X.
//   marlowin-widget-gallery resizable   the "Gallery" frame; Ctrl+R opens the "Anchors" dialog
//   marlowin-widget-gallery zoom        a zoom view whose pixels encode their logical point
//   marlowin-widget-gallery toolbar     a toolbar with an enabled and a disabled button
//   marlowin-widget-gallery pump        a run that pumps; closing the window ends it and the program
//   marlowin-widget-gallery splitter    a splitter bar between two panes, range 120..260
//   marlowin-widget-gallery menu        a menu whose commands get their toolbar icons
//   marlowin-widget-gallery find|filedialog|animation ...   the search and file widgets
//                                       (gallery/FindGallery.cpp)
//   marlowin-widget-gallery process CHAIN W H IN OUT   runs raw BGRA pixels through a chain
//                                       (gray, high+N, high-N, contrast-linear, contrast-curved,
//                                       disabled-faded, disabled-embossed, hot); no display
#include "FindGallery.h"

#include "ui/widgets/widgets.h"

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {
constexpr UINT kAnchorsTemplate = 7001;
constexpr int kOpenAnchors = 7100;

// The nine anchors, each a solid panel of its own colour, and one that stretches.
struct AnchorPanel
{
    int id;
    SIZE tl, br;
    wxRect rect;
    unsigned char r, g, b;
};
const AnchorPanel kPanels[] = {
    {101, AnchorTopLeft, AnchorNone, {10, 10, 40, 20}, 255, 0, 0},
    {102, AnchorTopCenter, AnchorNone, {165, 10, 40, 20}, 0, 255, 0},
    {103, AnchorTopRight, AnchorNone, {320, 10, 40, 20}, 0, 0, 255},
    {104, AnchorMiddleLeft, AnchorNone, {10, 115, 40, 20}, 255, 255, 0},
    {105, AnchorMiddleCenter, AnchorNone, {165, 115, 40, 20}, 255, 0, 255},
    {106, AnchorMiddleRight, AnchorNone, {320, 115, 40, 20}, 0, 255, 255},
    {107, AnchorBottomLeft, AnchorNone, {10, 220, 40, 20}, 128, 0, 0},
    {108, AnchorBottomCenter, AnchorNone, {165, 220, 40, 20}, 0, 128, 0},
    {109, AnchorBottomRight, AnchorNone, {320, 220, 40, 20}, 0, 0, 128},
    {110, AnchorTopLeft, AnchorBottomRight, {60, 40, 40, 20}, 255, 128, 0},
};

class AnchorsDialog : public CResizableDialog
{
public:
    AnchorsDialog(wxWindow* parent) : CResizableDialog(kAnchorsTemplate, parent) {}
    BOOL OnInitDialog() override
    {
        for (const AnchorPanel& p : kPanels)
            AddAnchor(p.id, p.tl, p.br);
        CResizableDialog::OnInitDialog();
        EnableSaveRestore(nullptr, nullptr);
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE)
                Destroy();
            else
                e.Skip();
        });
        return TRUE;
    }
};

void RegisterAnchors()
{
    CDialogEx2::RegisterTemplate(kAnchorsTemplate,
                                 CDialogTemplate{"Anchors", wxSize(370, 250), true, [](wxWindow* d) {
                                                     d->SetBackgroundColour(*wxWHITE);
                                                     for (const AnchorPanel& p : kPanels) {
                                                         auto* panel = new wxPanel(d, p.id, p.rect.GetPosition(),
                                                                                   p.rect.GetSize(), wxBORDER_NONE);
                                                         panel->SetBackgroundColour(wxColour(p.r, p.g, p.b));
                                                     }
                                                 }});
}

// Pixels encode their logical point: red = x / 2, green = y / 2, blue 0.
class ColourZoom : public CZoomView
{
public:
    explicit ColourZoom(wxWindow* parent) : CZoomView(parent, wxID_ANY)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &ColourZoom::OnPaint, this);
    }
    void ZoomIn(wxPoint& anchor, double step) override { ZoomTo(m_zoom * (1.0 + step), anchor); }
    void ZoomOut(wxPoint& anchor, double step) override { ZoomTo(m_zoom / (1.0 + step), anchor); }
    void OnZoomChanged() override
    {
        GetParent()->SetLabel(wxString::Format("Zoom %.3f", m_zoom));
        Refresh();
    }

private:
    void ZoomTo(double zoom, const wxPoint& anchor)
    {
        // The logical point under the anchor stays there.
        const double lx = (anchor.x + m_origin.x) / m_zoom, ly = (anchor.y + m_origin.y) / m_zoom;
        m_zoom = zoom;
        m_origin = wxRealPoint(lx * m_zoom - anchor.x, ly * m_zoom - anchor.y);
    }
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        const wxSize s = GetClientSize();
        wxImage image(s.x, s.y);
        unsigned char* d = image.GetData();
        for (int y = 0; y < s.y; ++y)
            for (int x = 0; x < s.x; ++x, d += 3) {
                const int lx = int((x + m_origin.x) / m_zoom), ly = int((y + m_origin.y) / m_zoom);
                d[0] = (unsigned char)((lx / 2) & 0xFF);
                d[1] = (unsigned char)((ly / 2) & 0xFF);
                d[2] = 0;
            }
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
    double m_zoom = 1.0;
    wxRealPoint m_origin{0, 0};
};

class GalleryApp : public CWinAppEx2
{
public:
    CMenuIconizer* GetMenuIconizer() override { return &m_iconizer; }
    CMenuIconizer m_iconizer{wxSize(16, 16)};
    wxLongLong m_closeAsked = 0;

    bool OnInit() override
    {
        wxInitAllImageHandlers();
        const std::string what = argc > 1 ? std::string(argv[1].utf8_str()) : "resizable";
        std::vector<std::string> rest;
        for (int i = 2; i < argc; ++i)
            rest.emplace_back(argv[i].utf8_str());
        if (OpenFindGallery(*this, what, rest)) return true;
        if (what == "zoom") {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Zoom 1.000", wxPoint(0, 0), wxSize(500, 400));
            new ColourZoom(frame);
            frame->Show();
            return true;
        }
        if (what == "toolbar") {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Toolbar", wxPoint(0, 0), wxSize(300, 120));
            auto* bar = new CToolBarEx;
            bar->CreateWithImages(frame, wxSize(32, 32), 2);
            bar->AddButton(33094, 1683, "", TRUE);
            bar->AddButton(33095, 1683, "", TRUE);
            bar->ApplyImageLists();
            bar->EnableTool(ZuToWxId(33095), false);
            frame->SetToolBar(bar);
            frame->Show();
            return true;
        }
        if (what == "pump") {
            // A "run" that keeps the window alive through the pump, started once the frame
            // shows; it ends half a second after the window was asked to close (at the latest
            // after 60 s), and the program ends when it returns.
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Pump", wxPoint(0, 0), wxSize(300, 120));
            frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
                m_closeAsked = wxGetLocalTimeMillis();
                e.Skip();
            });
            frame->Show();
            CallAfter([this, frame] {
                frame->SetLabel("Pump running");
                const wxLongLong until = wxGetLocalTimeMillis() + 60000;
                while (wxGetLocalTimeMillis() < until &&
                       (m_closeAsked == 0 || wxGetLocalTimeMillis() < m_closeAsked + 500)) {
                    PumpMessagesFor(10);
                    wxMilliSleep(5);
                }
                fprintf(stderr, "gallery: run ended\n");
            });
            return true;
        }
        if (what == "splitter") {
            // A vertical bar at x 200 between two panes; the range is narrowed to [120, 260].
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Splitter", wxPoint(0, 0), wxSize(400, 200));
            auto* panel = new wxPanel(frame);
            auto* left = new wxPanel(panel, 61, wxPoint(0, 0), wxSize(197, 200));
            left->SetBackgroundColour(wxColour(255, 0, 0));
            auto* right = new wxPanel(panel, 62, wxPoint(203, 0), wxSize(197, 200));
            right->SetBackgroundColour(wxColour(0, 0, 255));
            new wxPanel(panel, 63, wxPoint(197, 0), wxSize(6, 200)); // the placeholder
            auto* bar = new CSplitterControl;
            bar->CreateOverPlaceholder(0, wxRect(197, 0, 6, 200), panel, 63, 3, 0x787878);
            panel->Bind(ZU_EVT_SPLITTER_NOTIFY, [frame, bar](CSplitterNotifyEvent& e) {
                if (e.m_nCode == kZuSplitterRangeQuery) {
                    e.m_nMin = 120;
                    e.m_nMax = 260;
                } else if (e.m_nCode == kZuSplitterMoved) {
                    bar->ChangePos(61, 2, e.m_nDelta);
                    bar->ChangePos(62, 1, e.m_nDelta);
                    frame->SetLabel(wxString::Format("Moved %d", e.m_nDelta));
                }
            });
            frame->Show();
            return true;
        }
        if (what == "menu") {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "Menus", wxPoint(0, 0), wxSize(300, 200));
            auto* bar = new CToolBarEx;
            bar->CreateWithImages(frame, wxSize(16, 16), 0);
            bar->AddButton(33094, 1683, "", TRUE);
            bar->AddButton(33095, 1683, "", TRUE);
            bar->ApplyImageLists();
            frame->SetToolBar(bar);
            m_iconizer.m_toolbars.push_back(bar);
            auto* menu = new wxMenu;
            menu->Append(ZuToWxId(33094), "With icon");
            menu->Append(ZuToWxId(33095), "Disabled with icon");
            menu->Append(7201, "Plain");
            menu->Enable(ZuToWxId(33095), false);
            auto* menus = new wxMenuBar;
            menus->Append(menu, "&Commands");
            frame->SetMenuBar(menus);
            frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
                m_iconizer.OnInitMenuPopup(e.GetMenu(), 0, FALSE);
                e.Skip();
            });
            frame->Show();
            return true;
        }
        RegisterAnchors();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Gallery", wxPoint(0, 0), wxSize(300, 150));
        auto* menu = new wxMenu;
        menu->Append(kOpenAnchors, "&Anchors\tCtrl+R");
        auto* bar = new wxMenuBar;
        bar->Append(menu, "&Dialogs");
        frame->SetMenuBar(bar);
        frame->Bind(
            wxEVT_MENU,
            [frame](wxCommandEvent&) {
                auto* d = new AnchorsDialog(frame);
                d->Create(kAnchorsTemplate, frame);
                d->Show();
            },
            kOpenAnchors);
        frame->Show();
        return true;
    }
};

int Process(int argc, char** argv)
{
    if (argc != 7) return 2;
    const std::string chainName = argv[2];
    SIZE size{std::atoi(argv[3]), std::atoi(argv[4])};
    std::ifstream in(argv[5], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<DWORD> px(bytes.size() / 4);
    std::memcpy(px.data(), bytes.data(), px.size() * 4);
    CImageGrayer gray;
    CImageHigh high(0);
    CImageContrast linear(20.0, 0x808080, 0), curved(1.5, 0x606060, 1);
    std::vector<C32BitImageProcessor*> chain;
    std::optional<CProcessorChain> owned;
    if (chainName == "gray")
        chain = {&gray};
    else if (chainName.rfind("high", 0) == 0) {
        high.m_fLightnessDelta = std::strtof(chainName.c_str() + 4, nullptr);
        chain = {&high};
    } else if (chainName == "contrast-linear")
        chain = {&linear};
    else if (chainName == "contrast-curved")
        chain = {&curved};
    else if (chainName == "disabled-faded")
        owned = CProcessorChain::Disabled(false, ZuRGB(0xEF, 0xEB, 0xE7));
    else if (chainName == "disabled-embossed")
        owned = CProcessorChain::Disabled(true, 0);
    else if (chainName == "hot")
        owned = CProcessorChain::Hot();
    else
        return 2;
    if (owned) chain = owned->Get();
    if (!ZuApplyProcessorChain(chain, nullptr, px, size, 0xFFFFFF)) return 1;
    std::ofstream out(argv[6], std::ios::binary);
    out.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size() * 4));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "process") == 0) return Process(argc, argv);
    wxApp::SetInstance(new GalleryApp);
    return wxEntry(argc, argv);
}
