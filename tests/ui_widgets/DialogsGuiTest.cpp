#include "GuiTestApp.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
constexpr UINT kTemplate = 9001;

// A dialog of 300 x 200 with one control per anchor kind.
void BuildAnchors(wxWindow* d)
{
    new wxButton(d, 10, "tl", wxPoint(10, 10), wxSize(60, 24));
    new wxTextCtrl(d, 11, "", wxPoint(10, 40), wxSize(200, 100));
    new wxButton(d, 12, "br", wxPoint(220, 160), wxSize(70, 30));
    new wxStaticText(d, 13, "centre", wxPoint(120, 150), wxSize(50, 20));
}

class TestDialog : public CResizableDialog
{
public:
    explicit TestDialog(UINT id = kTemplate) : CResizableDialog(id, nullptr) {}
    BOOL OnInitDialog() override
    {
        AddAnchor(10, AnchorTopLeft);
        AddAnchor(11, AnchorTopLeft, AnchorBottomRight);
        AddAnchor(12, AnchorBottomRight);
        AddAnchor(13, AnchorBottomCenter);
        CResizableDialog::OnInitDialog();
        EnableSaveRestore(nullptr, nullptr);
        return TRUE;
    }
    CString GetToolTipText(UINT id) override { return id == 10 ? CString("Opens the thing") : CString(); }
};

wxRect RectOf(wxWindow* d, int id)
{
    return d->FindWindow(id)->GetRect();
}
} // namespace

class DialogGui : public GuiTest
{
protected:
    void SetUp() override
    {
        CPlacementMap::Instance().Clear();
        CDialogEx2::RegisterTemplate(kTemplate, CDialogTemplate{"Anchors", wxSize(300, 200), true, BuildAnchors});
    }
};

TEST_F(DialogGui, AnchoredControlsFollowAndComeBackPixelForPixel)
{
    auto* d = new TestDialog;
    ASSERT_TRUE(d->Create(kTemplate, nullptr));
    const wxRect tl = RectOf(d, 10), grow = RectOf(d, 11), br = RectOf(d, 12), mid = RectOf(d, 13);
    d->SetClientSize(400, 260);
    d->ArrangeLayout();
    EXPECT_EQ(RectOf(d, 10), tl);
    EXPECT_EQ(RectOf(d, 11), wxRect(grow.x, grow.y, grow.width + 100, grow.height + 60));
    EXPECT_EQ(RectOf(d, 12), wxRect(br.x + 100, br.y + 60, br.width, br.height));
    EXPECT_EQ(RectOf(d, 13), wxRect(mid.x + 50, mid.y + 60, mid.width, mid.height));
    d->SetClientSize(300, 200);
    d->ArrangeLayout();
    EXPECT_EQ(RectOf(d, 10), tl);
    EXPECT_EQ(RectOf(d, 11), grow);
    EXPECT_EQ(RectOf(d, 12), br);
    EXPECT_EQ(RectOf(d, 13), mid);
    // A removed rule no longer moves its control; a destroyed control is skipped.
    d->RemoveAnchor(d->FindWindow(12));
    d->FindWindow(11)->Destroy();
    d->SetClientSize(350, 230);
    d->ArrangeLayout();
    EXPECT_EQ(RectOf(d, 12), br);
    EXPECT_EQ(d->GetLayouts().size(), 3u);
    d->Destroy();
}

TEST_F(DialogGui, MinimumIsTheFirstSizeUntilRemoved)
{
    auto* d = new TestDialog;
    ASSERT_TRUE(d->Create(kTemplate, nullptr));
    EXPECT_EQ(d->GetMinSize(), d->GetSize());
    d->RemoveMinTrackSize();
    EXPECT_EQ(d->GetMinSize(), wxDefaultSize);
    d->Destroy();
}

TEST_F(DialogGui, PlacementIsRememberedPerTemplateWhileTheProgramRuns)
{
    {
        auto* d = new TestDialog;
        ASSERT_TRUE(d->Create(kTemplate, nullptr));
        EXPECT_FALSE(CPlacementMap::Instance().Find(kTemplate));
        d->SetSize(wxRect(40, 50, 420, 330));
        d->Destroy();
        App().ProcessIdle();
    }
    const auto stored = CPlacementMap::Instance().Find(kTemplate);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->normalPosition.Width(), 420);
    EXPECT_EQ(stored->normalPosition.Height(), 330);
    auto* again = new TestDialog;
    ASSERT_TRUE(again->Create(kTemplate, nullptr));
    EXPECT_EQ(again->GetSize(), wxSize(420, 330));
    again->Destroy();
}

TEST_F(DialogGui, TooltipsOnlyWhereATextIsGiven)
{
    auto* d = new TestDialog;
    ASSERT_TRUE(d->Create(kTemplate, nullptr));
    d->EnableToolTips(TRUE);
    ASSERT_TRUE(d->FindWindow(10)->GetToolTip());
    EXPECT_EQ(d->FindWindow(10)->GetToolTipText(), "Opens the thing");
    EXPECT_FALSE(d->FindWindow(12)->GetToolTip());
    // Long texts wrap at the given width, keeping their own line breaks.
    const wxString wrapped = ZuWrapToolTipText(d, wxString('x', 10) + " " + wxString('y', 10) + "\nz", 1);
    EXPECT_EQ(wrapped, wxString('x', 10) + "\n" + wxString('y', 10) + "\nz");
    d->Destroy();
}

TEST_F(DialogGui, MenuItemsWithoutHandlersAreDisabled)
{
    auto* d = new TestDialog;
    ASSERT_TRUE(d->Create(kTemplate, nullptr));
    d->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, 200);
    d->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, 201);
    d->Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, 300);
    wxMenu menu;
    menu.Append(200, "handler disables");
    menu.Append(201, "handler enables");
    menu.Append(202, "no handler");
    menu.Append(ZuToWxId(0xF060), "system command");
    auto* sub = new wxMenu;
    sub->Append(203, "first without handler");
    menu.AppendSubMenu(sub, "sub-menu");
    d->OnInitMenuPopup(&menu, 0, FALSE);
    EXPECT_FALSE(menu.IsEnabled(200));
    EXPECT_TRUE(menu.IsEnabled(201));
    EXPECT_FALSE(menu.IsEnabled(202));
    EXPECT_TRUE(menu.IsEnabled(ZuToWxId(0xF060)));
    EXPECT_TRUE(menu.FindItemByPosition(4)->IsEnabled());
    d->Destroy();
}

TEST_F(DialogGui, HandlerThatDeletesItemsNeitherSkipsNorRepeats)
{
    auto* d = new TestDialog;
    ASSERT_TRUE(d->Create(kTemplate, nullptr));
    wxMenu menu;
    menu.Append(300, "deletes the item before it");
    std::vector<int> seen;
    menu.Insert(0, 299, "goes");
    menu.Append(301, "after");
    d->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
        seen.push_back(e.GetId());
        if (e.GetId() == 300 && menu.FindItem(299)) menu.Destroy(299);
        e.Enable(true);
    });
    d->OnInitMenuPopup(&menu, 0, FALSE);
    EXPECT_EQ(seen, (std::vector<int>{299, 300, 301}));
    d->Destroy();
}

TEST_F(DialogGui, HideControlAndCollapseClosesTheGap)
{
    CDialogEx2::RegisterTemplate(kTemplate + 1,
                                 CDialogTemplate{"Collapse", wxSize(220, 200), true, [](wxWindow* d) {
                                                     new wxStaticBox(d, 20, "group", wxPoint(0, 0), wxSize(200, 100));
                                                     new wxButton(d, 21, "a", wxPoint(10, 20), wxSize(180, 20));
                                                     new wxButton(d, 22, "b", wxPoint(10, 50), wxSize(180, 20));
                                                     new wxButton(d, 23, "c", wxPoint(10, 120), wxSize(180, 20));
                                                 }});
    auto* d = new CDialogEx2(kTemplate + 1, nullptr);
    ASSERT_TRUE(d->Create(kTemplate + 1, nullptr));
    const int height = d->GetSize().y;
    HideControlAndCollapse(d->FindWindow(21));
    EXPECT_FALSE(d->FindWindow(21)->IsShown());
    EXPECT_EQ(d->FindWindow(22)->GetPosition().y, 20);
    EXPECT_EQ(d->FindWindow(23)->GetPosition().y, 90);
    EXPECT_EQ(d->FindWindow(20)->GetSize().y, 70);
    EXPECT_EQ(d->GetSize().y, height - 30);
    // Group operations take the box's contents along.
    EnableGroup(d->FindWindow(20), FALSE);
    EXPECT_FALSE(d->FindWindow(22)->IsEnabled());
    EXPECT_TRUE(d->FindWindow(23)->IsEnabled());
    ShowGroup(d->FindWindow(20), SW_HIDE);
    EXPECT_FALSE(d->FindWindow(22)->IsShown());
    const RECT visible = GetVisibleChildrenRect(d);
    EXPECT_EQ(visible, (RECT{10, 90, 190, 110}));
    d->Destroy();
}

TEST_F(DialogGui, UnknownTemplateFails)
{
    auto* d = new CDialogEx2(4242, nullptr);
    EXPECT_FALSE(d->Create(4242, nullptr));
    EXPECT_EQ(d->DoModal(), -1);
    delete d;
}

// Escape ends a dialog through its Cancel button, whether the template numbers it as the program
// does (2) or gives it the toolkit's own id.
TEST_F(DialogGui, EscapeReachesTheTemplatesCancelButton)
{
    struct Case
    {
        UINT id;
        int ok;
        int cancel;
    } cases[] = {{9011, int(IDOK), int(IDCANCEL)}, {9012, wxID_OK, wxID_CANCEL}};
    for (const Case& c : cases) {
        CDialogEx2::RegisterTemplate(c.id, CDialogTemplate{"Keys", wxSize(200, 80), false, [c](wxWindow* d) {
                                                               new wxButton(d, c.ok, "OK", wxPoint(10, 40));
                                                               new wxButton(d, c.cancel, "Cancel", wxPoint(100, 40));
                                                           }});
        CDialogEx2 dlg(c.id, nullptr);
        ASSERT_TRUE(dlg.Create(c.id, nullptr));
        dlg.CallAfter([&dlg] {
            wxKeyEvent press(wxEVT_CHAR_HOOK);
            press.m_keyCode = WXK_ESCAPE;
            press.SetEventObject(&dlg);
            dlg.GetEventHandler()->ProcessEvent(press);
            // A key the dialog did not take leaves it open: the test ends it.
            if (dlg.IsModal()) dlg.EndModal(-2);
        });
        const int answer = dlg.DoModal();
        EXPECT_TRUE(answer == wxID_CANCEL || answer == c.cancel) << c.id << ": " << answer;
    }
}

// A template's static text higher than one line wraps its words at its width, also a text the
// dialog sets as it opens, and keeps to the rectangle the template gave it.
TEST_F(DialogGui, AStaticTextOfTwoLinesWrapsWithinItsRectangle)
{
    constexpr UINT kWrapTemplate = 9013;
    constexpr int kText = 77;
    CDialogEx2::RegisterTemplate(kWrapTemplate, CDialogTemplate{"Wrap", wxSize(300, 120), false, [](wxWindow* d) {
                                                                    new wxStaticText(d, kText, "", wxPoint(8, 8),
                                                                                     wxSize(220, 40));
                                                                }});
    class Hinted : public CDialogEx2
    {
    public:
        Hinted() : CDialogEx2(kWrapTemplate, nullptr) {}
        BOOL OnInitDialog() override
        {
            FindWindow(kText)->SetLabel("Choose the item at the left, then press one of the buttons.");
            return TRUE;
        }
    } dlg;
    ASSERT_TRUE(dlg.Create(kWrapTemplate, nullptr));
    auto* text = dynamic_cast<wxStaticText*>(dlg.FindWindow(kText));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->GetLabel().find('\n'), wxString::npos);
    EXPECT_EQ(text->GetSize(), wxSize(220, 40));
    EXPECT_LE(text->GetBestSize().y, 40);
    dlg.Destroy();
}

// A dialog attached to a window of another dialog shows its controls there, in a host under its
// name, and their commands still reach the dialog; detached, the controls are the dialog's again.
TEST_F(DialogGui, AnAttachedDialogShowsItsControlsInTheNewParentAndKeepsItsCommands)
{
    constexpr UINT kChildTemplate = 9014;
    constexpr int kButton = 21;
    CDialogEx2::RegisterTemplate(kChildTemplate, CDialogTemplate{"Child", wxSize(200, 80), false, [](wxWindow* d) {
                                                                     new wxButton(d, kButton, "Go", wxPoint(10, 10));
                                                                 }});
    auto* owner = new wxDialog(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(400, 300));
    auto* area = new wxPanel(owner, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    auto* child = new CDialogEx2(kChildTemplate, nullptr);
    ASSERT_TRUE(child->Create(kChildTemplate, nullptr));
    child->SetName("child");
    int clicks = 0;
    child->Bind(
        wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; }, kButton);
    wxWindow* button = child->FindWindow(kButton);
    ASSERT_NE(button, nullptr);
    auto press = [button] {
        wxCommandEvent e(wxEVT_BUTTON, kButton);
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    };

    AttachAsChild(child, area);
    wxWindow* host = GetAttachedHost(child);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetParent(), area);
    EXPECT_EQ(button->GetParent(), host);
    EXPECT_EQ(host->GetName(), "child");
    EXPECT_FALSE(child->IsShown());
    press();
    EXPECT_EQ(clicks, 1);

    AttachAsChild(child, nullptr);
    EXPECT_EQ(GetAttachedHost(child), nullptr);
    EXPECT_EQ(button->GetParent(), child);
    press();
    EXPECT_EQ(clicks, 2);
    child->Destroy();
    owner->Destroy();
}
