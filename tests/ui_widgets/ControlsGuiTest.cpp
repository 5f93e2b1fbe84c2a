// The controls on a real display: shared button images, the split button's arrow zone, the
// report list's sizing, rows and selection, the extended combo's edit image, data exchange, the
// rich text control's links, the message box, the small dialogs, the progress window and the
// property sheet.
#include "GuiTestApp.h"

#include "platform/Registry.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

namespace {
// Acts on the next modal dialog that shows (from inside its modal loop).
class ModalAnswerer : public wxTimer
{
public:
    explicit ModalAnswerer(std::function<void(wxDialog*)> act) : m_act(std::move(act)) { Start(20); }
    void Notify() override
    {
        // The topmost modal dialog; a dialog acted on carries a mark (the next one may sit at the
        // same address).
        wxDialog* modal = nullptr;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (dialog && dialog->IsModal() && dialog->IsShown()) modal = dialog;
        }
        if (!modal || modal->GetClientData() == this) return;
        modal->SetClientData(this);
        ++m_count;
        m_act(modal);
    }
    int m_count = 0;

private:
    std::function<void(wxDialog*)> m_act;
};

void Press(wxWindow* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

CString ReadProfileValue(const char* section, const char* entry)
{
    CString key = CString("Software/Tessvar/Marlowin/") + section;
    key.Replace("\\", "/");
    DWORD type = 0;
    std::vector<unsigned char> data;
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, key, entry, type, data)) return CString();
    return CString(std::string(data.begin(), data.end()).c_str());
}

class Recorder : public wxEvtHandler
{
public:
    Recorder()
    {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++m_clicks; });
    }
    int m_clicks = 0;
};
} // namespace

class ControlsGui : public GuiTest
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(0, 0), wxSize(640, 480));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        Settle(30);
    }
    void TearDown() override
    {
        ZuSetVisualThemeActiveHook(nullptr);
        ZuSetLinkOpener(nullptr);
        m_frame->Destroy();
        GuiTest::TearDown();
    }
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(ControlsGui, ButtonsShareImageListsPerIconAndSize)
{
    auto* a = new CTAIButton(m_panel, 10, "A");
    auto* b = new CTAIButton(m_panel, 11, "B");
    auto* c = new CTAIButton(m_panel, 12, "C");
    a->SetImage(1683, SIZE{16, 16});
    b->SetImage(1683, SIZE{16, 16});
    c->SetImage(1683, SIZE{32, 32});
    ASSERT_NE(a->GetShownList(), nullptr);
    EXPECT_EQ(a->GetShownList(), b->GetShownList());
    EXPECT_NE(a->GetShownList(), c->GetShownList());
    // Themed: one six-state list, kept when the button is disabled.
    EXPECT_EQ(a->GetShownList()->GetImageCount(), 6);
    CImageListEx* states = a->GetShownList();
    a->Enable(false);
    EXPECT_EQ(a->GetShownList(), states);
    // The key holds icon and width apart: 138 at 48 and 139 at 16 are two entries.
    EXPECT_NE(&CTAIButton::LookupImageLists(138, 48), &CTAIButton::LookupImageLists(139, 16));
    // An icon that does not exist shows no image.
    auto* d = new CTAIButton(m_panel, 13, "D");
    d->SetImage(99999, SIZE{16, 16});
    ASSERT_NE(d->GetShownList(), nullptr);
    EXPECT_EQ(d->GetShownList()->GetImageCount(), 0);
    EXPECT_FALSE(d->GetBitmap().IsOk());
}

TEST_F(ControlsGui, UnthemedButtonSwapsHotAndDisabledLists)
{
    ZuSetVisualThemeActiveHook([] { return FALSE; });
    auto* button = new CTAIButton(m_panel, 20, "Hot");
    button->SetImage(312, SIZE{16, 16});
    CTAIButton::CImageLists& lists = CTAIButton::LookupImageLists(312, 16);
    EXPECT_EQ(button->GetShownList(), lists.pNormal.get());
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(button->GetShownList(), lists.pHot.get());
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(button->GetShownList(), lists.pNormal.get());
    button->Enable(false);
    EXPECT_EQ(button->GetShownList(), lists.pDisabled.get());
    button->Enable(true);
    // Without mouse activation, moves do nothing.
    button->m_bMouseActivate = FALSE;
    wxMouseEvent move(wxEVT_MOTION);
    move.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(button->GetShownList(), lists.pNormal.get());
}

TEST_F(ControlsGui, CommandTargetTakesClicksBeforeParent)
{
    int parentClicks = 0;
    m_panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++parentClicks; });
    auto* button = new CTAIButton(m_panel, 30, "Go");
    wxCommandEvent click(wxEVT_BUTTON, 30);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(parentClicks, 1);
    Recorder target;
    button->SetCommandTarget(&target);
    wxCommandEvent again(wxEVT_BUTTON, 30);
    again.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(target.m_clicks, 1);
    EXPECT_EQ(parentClicks, 1);
}

TEST_F(ControlsGui, SplitButtonArrowOnlyWithItems)
{
    auto* split = new CSplitBtn(m_panel, 40, "Split", wxPoint(10, 10), wxSize(120, 30));
    int shown = 0;
    bool flagWhileShown = false;
    split->m_showMenu = [&](wxMenu&, const wxPoint&) {
        ++shown;
        flagWhileShown = split->m_bMenuShown;
    };
    const wxPoint arrow(120 - 5, 15), body(20, 15);
    EXPECT_FALSE(split->IsOnArrow(arrow));
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(arrow);
    down.SetEventObject(split);
    split->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(split->AddMenuItem(501, "First", CSplitBtn::MF_DEFAULT));
    EXPECT_TRUE(split->AddMenuItem(502, "Second", CSplitBtn::MF_CHECKED));
    EXPECT_EQ(split->GetDefaultItem(), 501u);
    EXPECT_TRUE(split->GetMenu().IsChecked(ZuToWxId(502)));
    EXPECT_TRUE(split->IsOnArrow(arrow));
    EXPECT_FALSE(split->IsOnArrow(body));
    split->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(flagWhileShown);
    EXPECT_FALSE(split->m_bMenuShown);
    // A click while the menu is shown only closes it.
    split->m_bMenuShown = TRUE;
    split->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(split->m_bMenuShown);
    EXPECT_TRUE(split->RemoveMenuItem(501));
    EXPECT_TRUE(split->RemoveMenuItem(502));
    EXPECT_FALSE(split->RemoveMenuItem(502));
    EXPECT_FALSE(split->m_bHasItems);
    EXPECT_FALSE(split->IsOnArrow(arrow));
}

TEST_F(ControlsGui, ListSizingEdgeCases)
{
    auto* list = new CListCtrlEx(m_panel, 50, wxPoint(0, 0), wxSize(200, 200));
    Settle(30);
    for (int i = 0; i < 3; ++i)
        list->AddColumn(ZuFormat("A rather long title of column %d", i));
    const int client = list->GetMainWindow()->GetClientSize().x;
    // Without items, when the titles do not fit, every column but the fill column is 0 and the
    // fill column gets the client width.
    list->AutoSizeColumns();
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    EXPECT_EQ(list->GetColumnWidth(1), 0);
    EXPECT_EQ(list->GetColumnWidth(2), client);
    // With items the columns fill the client width exactly; firstColumn 1 hides column 0.
    for (int i = 0; i < 5; ++i) {
        list->InsertItem(i, "item text");
        list->SetItem(i, 1, "second");
        list->SetItem(i, 2, "third");
    }
    list->AutoSizeColumns(-1, 1);
    const int clientNow = list->GetMainWindow()->GetClientSize().x;
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    EXPECT_EQ(list->GetColumnWidth(1) + list->GetColumnWidth(2), clientNow);
    list->AutoSizeColumns(1);
    EXPECT_GT(list->GetColumnWidth(0), 0);
    EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2), clientNow);
    // 33 columns are left alone.
    auto* wide = new CListCtrlEx(m_panel, 51, wxPoint(0, 210), wxSize(400, 100));
    for (int i = 0; i < 33; ++i)
        wide->AddColumn("c");
    wide->SetColumnWidth(5, 77);
    wide->AutoSizeColumns();
    EXPECT_EQ(wide->GetColumnWidth(5), 77);
}

// A list sized in a dialog's set-up, before its first layout (its rows' window has no width
// yet), keeps its last column: the list's own width stands in for the rows'.
TEST_F(ControlsGui, ListSizedBeforeItsFirstLayoutKeepsItsLastColumn)
{
    auto* dialog = new wxDialog(m_panel, wxID_ANY, "list", wxDefaultPosition, wxSize(500, 300));
    auto* list = new CListCtrlEx(dialog, 52, wxPoint(0, 0), wxSize(400, 200));
    // A style change, as the step editors' lists make in their set-up, lays the rows out anew.
    list->SetWindowStyleFlag(list->GetWindowStyleFlag() | wxLC_HRULES | wxLC_VRULES);
    list->AddColumn("PCO (Layer)");
    list->AddColumn("PDU type");
    list->InsertItem(0, "NTP");
    list->SetItem(0, 1, "NTP Regular Message");
    list->AutoSizeColumns();
    EXPECT_GT(list->GetColumnWidth(1), list->GetColumnWidth(0));
    EXPECT_GE(list->GetColumnWidth(0) + list->GetColumnWidth(1), list->GetClientSize().x - 4);
    dialog->Destroy();
}

// A column sized by its title shows the whole title: the header draws its padding around the text
// as well.
TEST_F(ControlsGui, AColumnSizedByItsTitleShowsTheWholeTitle)
{
    auto* dialog = new wxDialog(m_panel, wxID_ANY, "list", wxDefaultPosition, wxSize(600, 300));
    auto* list = new CListCtrlEx(dialog, 53, wxPoint(0, 0), wxSize(500, 200));
    dialog->Show();
    Settle(50);
    list->AddColumn("PCO (Layer)");
    list->AddColumn("PDU type");
    list->InsertItem(0, "NTP");
    list->SetItem(0, 1, "NTP Regular Message");
    // Column 0 sized by its title, as the step editors' type lists ask.
    list->AutoSizeColumns(-1, 0, 0);
    const int title = list->GetTextExtent("PCO (Layer)").x;
    // The text and the header's padding on both sides.
    EXPECT_GE(list->GetColumnWidth(0), title + 2 * 8);
    dialog->Destroy();
}

TEST_F(ControlsGui, ListRowsSelectionAndTruncation)
{
    auto* list = new CListCtrlEx(m_panel, 60, wxPoint(0, 0), wxSize(400, 200));
    list->AddColumn("A");
    list->AddColumn("B");
    CImageListEx images;
    images.Create(16, 16);
    for (int i = 0; i < 8; ++i)
        images.AddIconResource(i % 2 ? 312 : 1683);
    list->SetImageList(&images, wxIMAGE_LIST_SMALL);
    list->InsertItem(0, "row", 4);
    list->SetItem(0, 1, "x", 7);
    list->SetItemEnabled(0, FALSE);
    EXPECT_EQ(list->GetItemImage(0, 0), 5);
    EXPECT_EQ(list->GetItemImage(0, 1), 7);
    EXPECT_FALSE(list->IsItemEnabled(0));
    list->SetItemEnabled(0, TRUE);
    EXPECT_EQ(list->GetItemImage(0, 0), 4);
    EXPECT_EQ(list->GetItemImage(0, 1), 6);
    EXPECT_EQ(list->GetItemImage(9, 0), -1);
    EXPECT_EQ(list->GetItemStateImage(9, 0), -1);
    // Disabling shows the greyed list; enabling gives the saved one back.
    list->Enable(false);
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), &list->m_ilDisabled);
    EXPECT_EQ(list->m_ilDisabled.GetImageCount(), 8);
    list->Enable(true);
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), &images);
    for (int i = 1; i < 5; ++i)
        list->InsertItem(i, "more", 0);
    CArrayEx<int> wanted;
    wanted.Add(1);
    wanted.Add(3);
    list->SelectItems(wanted);
    CArrayEx<int> got;
    list->GetSelectedItems(got);
    ASSERT_EQ(got.GetSize(), 2);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 3);
    EXPECT_EQ(list->GetFirstSelectedItem(), 1);
    EXPECT_EQ(list->SelectOnly(4), 5);
    list->GetSelectedItems(got);
    ASSERT_EQ(got.GetSize(), 1);
    EXPECT_EQ(got[0], 4);
    list->SelectOnly(99);
    EXPECT_EQ(list->GetFirstSelectedItem(), -1);
    // Truncation keeping a blank item 0.
    list->TruncateItems(0, TRUE);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), "");
    EXPECT_EQ(list->GetItemImage(0, 0), 0);
    list->DeleteAllItems();
    list->TruncateItems(0, TRUE);
    EXPECT_EQ(list->GetItemCount(), 1);
    list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

TEST_F(ControlsGui, ListScrollNotificationAndCellTooltip)
{
    auto* list = new CListCtrlEx(m_panel, 70, wxPoint(0, 0), wxSize(300, 120));
    list->AddColumn("Name");
    list->AddColumn("Value");
    for (int i = 0; i < 50; ++i) {
        list->InsertItem(i, "n");
        list->SetItem(i, 1, "a rather long value text that cannot fit in the column");
    }
    list->SetColumnWidth(0, 60);
    list->SetColumnWidth(1, 80);
    EXPECT_EQ(list->GetCellToolTip(0, 0), "");
    EXPECT_EQ(list->GetCellToolTip(0, 1), "a rather long value text that cannot fit in the column");
    int notified = 0;
    m_panel->Bind(ZU_EVT_LIST_ENDSCROLL, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 70);
        ++notified;
    });
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.SetEventObject(list->GetMainWindow());
    list->GetMainWindow()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(notified, 1);
}

TEST_F(ControlsGui, ComboEditImageFollowsText)
{
    auto* combo = new CComboBoxExEx(m_panel, 80, wxPoint(0, 0), wxSize(200, -1));
    CImageListEx images;
    images.Create(16, 16);
    images.AddIconResource(1683);
    images.AddIconResource(312);
    combo->SetImageList(&images);
    int asked = 0;
    combo->m_pfnImageForText = [&](const CString& text) {
        ++asked;
        return text == "special" ? 1 : -1;
    };
    combo->LockImageSync(TRUE);
    combo->AddItem("first", 0, -1, 11);
    combo->AddItem("second", 1, -1, 22);
    EXPECT_EQ(asked, 0);
    combo->LockImageSync(FALSE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(combo->GetItemParam(1), 22u);
    combo->SetValue("Second");
    EXPECT_EQ(combo->GetEditImage(), 1);
    combo->SetValue("special");
    EXPECT_EQ(combo->GetEditImage(), 1);
    combo->SetValue("nothing");
    EXPECT_EQ(combo->GetEditImage(), -1);
    // Disabled: greyed images; enabled again, the saved list returns.
    combo->Enable(false);
    EXPECT_EQ(combo->m_ilDisabled.GetImageCount(), 2);
    combo->Enable(true);
    EXPECT_EQ(combo->m_pSavedImageList, nullptr);
    // The drop-down is never wider than four fifths of the screen.
    combo->AddItem(std::string(3000, 'W').c_str(), 0);
    const int screen = wxDisplay(0u).GetGeometry().GetWidth();
    EXPECT_EQ(CComboBoxExEx::AdjustDropDownWidth(combo, combo, true), screen * 4 / 5);
}

TEST_F(ControlsGui, EditTooltipFixedOrCutOff)
{
    auto* edit = new CEditEx(m_panel, 90, "short", wxPoint(0, 0), wxSize(120, -1));
    EXPECT_EQ(edit->GetCurrentToolTip(), "");
    edit->ChangeValue("a text much too long to be seen whole in this narrow field");
    EXPECT_EQ(edit->GetCurrentToolTip(), "a text much too long to be seen whole in this narrow field");
    edit->SetToolTipText("fixed", FALSE);
    edit->ChangeValue("short");
    EXPECT_EQ(edit->GetCurrentToolTip(), "fixed");
}

TEST_F(ControlsGui, DataExchangeOfCombos)
{
    auto* choice = new wxChoice(m_panel, 100);
    choice->Append("One", reinterpret_cast<void*>(wxUIntPtr(10)));
    choice->Append("Two", reinterpret_cast<void*>(wxUIntPtr(20)));
    CDataExchange load{m_panel, FALSE}, save{m_panel, TRUE};
    DWORD value = 20;
    DDX_CBItemData(&load, 100, value);
    EXPECT_EQ(choice->GetSelection(), 1);
    value = 30;
    DDX_CBItemData(&load, 100, value);
    EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
    DDX_CBItemData(&save, 100, value);
    EXPECT_EQ(value, 0u);
    auto* combo = new wxComboBox(m_panel, 101, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN);
    combo->Append("Alpha");
    combo->Append("Beta");
    CString text = "beta";
    DDX_CBSelectedString(&load, 101, text);
    EXPECT_EQ(combo->GetSelection(), 1);
    DDX_CBSelectedString(&save, 101, text);
    EXPECT_EQ(text, CString("Beta"));
    // A typed text that names no item is not taken.
    combo->SetValue("Gamma");
    DDX_CBSelectedString(&save, 101, text);
    EXPECT_EQ(text, CString());
    auto* box = new wxListBox(m_panel, 102);
    EXPECT_EQ(UpdateListBoxExtent(box), 0);
    box->Append("wide entry");
    EXPECT_GT(UpdateListBoxExtent(box), box->GetTextExtent("wide entry").x);
}

TEST_F(ControlsGui, RichTextReplacesPlaceholdersAndGuardsLinks)
{
    auto* simple = new wxStaticText(m_panel, 110, "one line", wxPoint(0, 0), wxSize(200, 20),
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    (void)simple;
    auto* right = new wxStaticText(m_panel, 111, "right", wxPoint(0, 30), wxSize(200, 20), wxALIGN_RIGHT);
    (void)right;
    auto* hidden = new wxStaticText(m_panel, 112, "hidden", wxPoint(0, 60), wxSize(200, 40));
    hidden->Hide();
    auto* a = new CRichEditCtrlEx;
    auto* b = new CRichEditCtrlEx;
    auto* c = new CRichEditCtrlEx;
    ASSERT_TRUE(ReplaceWithRichEdit(*a, m_panel->FindWindow(110)));
    ASSERT_TRUE(ReplaceWithRichEdit(*b, m_panel->FindWindow(111)));
    ASSERT_TRUE(ReplaceWithRichEdit(*c, m_panel->FindWindow(112)));
    EXPECT_FALSE(a->IsMultiLine());
    EXPECT_TRUE(b->HasFlag(wxTE_RIGHT));
    EXPECT_FALSE(c->IsShown());
    EXPECT_EQ(a->GetId(), 110);
    EXPECT_EQ(a->GetRect(), wxRect(0, 0, 200, 20));
    EXPECT_EQ(a->GetValue(), "one line");
    EXPECT_FALSE(a->IsEditable());
    // An RTF text with a link field: the link covers its shown text.
    b->SetRichText(CString("{\\rtf1 Open ") + RtfHyperlink("https://example.org/", "the site") + " now}");
    EXPECT_EQ(b->GetValue(), "Open the site now");
    ASSERT_EQ(b->GetLinks().size(), 1u);
    EXPECT_EQ(b->GetLinks()[0].from, 5);
    EXPECT_EQ(b->GetLinks()[0].to, 13);
    std::vector<std::string> opened;
    ZuSetLinkOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    EXPECT_TRUE(b->OpenLink("https://example.org/"));
    ModalAnswerer answer([](wxDialog* d) { d->EndModal(IDOK); });
    EXPECT_FALSE(b->OpenLink("file:///etc/passwd"));
    EXPECT_EQ(answer.m_count, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
}

TEST_F(ControlsGui, MessageBoxCaptionsButtonsAndAnswers)
{
    std::vector<std::pair<wxString, int>> seen;
    ModalAnswerer answer([&](wxDialog* d) {
        auto* box = dynamic_cast<CAppMessageDialog*>(d);
        ASSERT_NE(box, nullptr);
        seen.emplace_back(d->GetTitle(), int(box->GetPlan().buttons.size()));
        Press(d, box->GetPlan().buttons.back().answer);
    });
    EXPECT_EQ(AppMessageBox(m_frame, nullptr, "Remove it?", MB_YESNO, 0), IDNO);
    EXPECT_EQ(AppMessageBox(nullptr, nullptr, "Broken.", MB_OK | MB_ICONERROR, 0), IDOK);
    EXPECT_EQ(AppMessageBox(nullptr, nullptr, "Retry?", MB_ABORTRETRYIGNORE, 0), IDIGNORE);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(wxString("Attention"), 2));
    EXPECT_EQ(seen[1], std::make_pair(wxString("Error"), 1));
    EXPECT_EQ(seen[2], std::make_pair(wxString("Attention"), 3));
}

TEST_F(ControlsGui, DontShowAgainIsRememberedOnlyOnOk)
{
    SetDontShowAgainSection("GUI State\\Miscellaneous");
    const int id = 4711;
    // Ticked and cancelled: not remembered.
    {
        ModalAnswerer answer([](wxDialog* d) {
            dynamic_cast<wxCheckBox*>(d->FindWindow(1063))->SetValue(true);
            Press(d, IDCANCEL);
        });
        EXPECT_EQ(DontShowAgainBox(id, MB_OKCANCEL, IDOK, m_frame, "Careful.", FALSE), IDCANCEL);
    }
    EXPECT_TRUE(ShouldShowMessage(id));
    // Yes/No: Yes and No show, OK and Cancel are hidden; ticked No is remembered.
    {
        ModalAnswerer answer([](wxDialog* d) {
            EXPECT_TRUE(d->FindWindow(IDYES)->IsShown());
            EXPECT_TRUE(d->FindWindow(IDNO)->IsShown());
            EXPECT_FALSE(d->FindWindow(IDOK)->IsShown());
            EXPECT_FALSE(d->FindWindow(IDCANCEL)->IsShown());
            EXPECT_EQ(d->GetTitle(), "Attention");
            dynamic_cast<wxCheckBox*>(d->FindWindow(1063))->SetValue(true);
            Press(d, IDNO);
        });
        EXPECT_EQ(DontShowAgainBox(id, MB_YESNO, IDYES, m_frame, "Go on?", FALSE), IDNO);
    }
    EXPECT_FALSE(ShouldShowMessage(id));
    EXPECT_EQ(ReadProfileValue("GUI State\\Miscellaneous", "DontShowAgain"), CString("4711"));
    // Not shown again: the caller's default comes back at once.
    {
        ModalAnswerer answer([](wxDialog* d) { d->EndModal(IDCANCEL); });
        EXPECT_EQ(DontShowAgainBox(id, MB_YESNO, IDYES, m_frame, "Go on?", FALSE), IDYES);
        Settle(60);
        EXPECT_EQ(answer.m_count, 0);
    }
    // MB_OK: one button, at Cancel's place.
    {
        ModalAnswerer answer([](wxDialog* d) {
            EXPECT_FALSE(d->FindWindow(IDCANCEL)->IsShown());
            EXPECT_EQ(d->FindWindow(IDOK)->GetPosition(), d->FindWindow(IDCANCEL)->GetPosition());
            dynamic_cast<wxCheckBox*>(d->FindWindow(1063))->SetValue(true);
            Press(d, IDOK);
        });
        EXPECT_EQ(DontShowAgainBox(4712, MB_OK, IDOK, m_frame, "Noted.", FALSE), IDOK);
    }
    EXPECT_EQ(ReadProfileValue("GUI State\\Miscellaneous", "DontShowAgain"), CString("4711,4712"));
    SetDontShowAgainSection("General");
}

TEST_F(ControlsGui, InputBoxIntegerModeKeepsItOpenOnBadInput)
{
    CInputBox box(m_frame);
    box.m_bIntegerMode = TRUE;
    box.m_nMin = 1;
    box.m_nMax = 10;
    box.m_nValue = 5;
    box.m_strTitle = "Number";
    int errors = 0;
    std::vector<CString> refused;
    ModalAnswerer answer([&](wxDialog* d) {
        // The error boxes open inside this call: a timer of their own answers them.
        ModalAnswerer errorBoxes([&](wxDialog* box) {
            EXPECT_NE(dynamic_cast<CAppMessageDialog*>(box), nullptr);
            EXPECT_EQ(box->GetTitle(), "Error");
            ++errors;
            box->EndModal(IDOK);
        });
        auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(1511));
        EXPECT_EQ(edit->GetValue(), "5");
        EXPECT_TRUE(d->FindWindow(2400)->IsShown());
        EXPECT_FALSE(d->HasFlag(wxRESIZE_BORDER));
        for (const char* typed : {"+3", "12"}) {
            edit->ChangeValue(typed);
            box.OnOK();
            refused.push_back(box.m_strLastError);
        }
        edit->ChangeValue(" 7 ");
        box.OnOK();
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(refused, (std::vector<CString>{"Enter a valid integer", "Enter an integer from 1 to 10"}));
    EXPECT_EQ(box.m_nValue, 7);
    EXPECT_EQ(box.m_strText, CString("7"));
}

TEST_F(ControlsGui, MultiLineInputBoxIsLargerAndResizable)
{
    // A window that is destroyed is deleted at the next idle time: it lives on the heap.
    auto* probe = new CInputBox(m_frame);
    probe->Create(IDD_INPUT_BOX, m_frame);
    const wxSize single = probe->GetSize();
    probe->Destroy();
    CString text = "line 1\nline 2";
    ModalAnswerer answer([&](wxDialog* d) {
        EXPECT_GE(d->GetSize().x, single.x + 300);
        EXPECT_GE(d->GetSize().y, single.y + 200);
        EXPECT_TRUE(d->HasFlag(wxRESIZE_BORDER));
        auto* edit = dynamic_cast<wxTextCtrl*>(d->FindWindow(1511));
        EXPECT_TRUE(edit->IsMultiLine());
        edit->ChangeValue("changed\ntext");
        Press(d, IDOK);
    });
    EXPECT_TRUE(InputBox("Notes", text, TRUE, "", wxNullBitmap));
    EXPECT_EQ(text, CString("changed\ntext"));
}

TEST_F(ControlsGui, ProgressWindowArithmeticAndCancel)
{
    App().SetTopWindow(m_frame);
    ASSERT_TRUE(BeginProgress("Importing", 100, nullptr, TRUE, 0));
    EXPECT_FALSE(m_frame->IsEnabled());
    EXPECT_TRUE(UpdateProgress(50, 100, 100));
    wxDialog* dlg = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel() == "Please Wait") dlg = dynamic_cast<wxDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    auto* progress = dynamic_cast<CProgressDlg*>(dlg);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetBar()->GetValue(), 50);
    EXPECT_EQ(progress->GetPercentText(), CString("50%"));
    EXPECT_TRUE(UpdateProgress(50, 100, 80));
    EXPECT_EQ(progress->GetBar()->GetValue(), 40);
    EXPECT_EQ(progress->GetPercentText(), CString("40%"));
    // A total of 0 counts in bar units.
    EXPECT_TRUE(UpdateProgress(70, 0, 100));
    EXPECT_EQ(progress->GetBar()->GetValue(), 70);
    SetProgressMessage("Step two");
    EXPECT_EQ(progress->GetMessageText(), CString("Step two"));
    EnableProgressCancel(FALSE);
    EXPECT_FALSE(IsProgressCancelEnabled());
    EnableProgressCancel(TRUE);
    // Cancel only asks: the window stays and updates answer FALSE.
    Press(dlg, IDCANCEL);
    EXPECT_TRUE(IsProgressCancelled());
    EXPECT_FALSE(UpdateProgress(80, 100, 100));
    EXPECT_TRUE(dlg->IsShown());
    EndProgress();
    EXPECT_TRUE(m_frame->IsEnabled());
    EXPECT_TRUE(IsProgressCancelled());
    EXPECT_TRUE(UpdateProgress(1, 2, 100)); // no window
    // A negative range keeps the request; a range clears it.
    BeginProgress("Again", -1, nullptr, TRUE, 0);
    EXPECT_TRUE(IsProgressCancelled());
    BeginProgress("Again", 10, nullptr, TRUE, 0);
    EXPECT_FALSE(IsProgressCancelled());
    EndProgress();
    Settle(30);
}

TEST_F(ControlsGui, PropertySheetFitsOnePageAndPlacesButtons)
{
    CPropertySheetEx2 sheet("Settings", m_frame);
    auto* page = new wxPanel(sheet.GetBookCtrl());
    new wxButton(page, wxID_ANY, "x", wxPoint(10, 12), wxSize(100, 30));
    sheet.AddPage(page, 0, "Only");
    sheet.m_bFitToPages = TRUE;
    sheet.m_bOkOnly = TRUE;
    sheet.InitSheet();
    EXPECT_FALSE(sheet.GetBookCtrl()->IsShown());
    // The page keeps its controls with margins equal on both sides.
    EXPECT_EQ(page->GetSize(), wxSize(120, 54));
    wxWindow* ok = sheet.FindWindow(wxID_OK);
    wxWindow* cancel = sheet.FindWindow(wxID_CANCEL);
    EXPECT_FALSE(cancel->IsShown());
    EXPECT_EQ(ok->GetPosition(), cancel->GetPosition());
}

TEST_F(ControlsGui, PropertySheetPagesWithoutIconsHaveNoImages)
{
    CPropertySheetEx2 sheet("Tabs", m_frame);
    sheet.AddPage(new wxPanel(sheet.GetBookCtrl()), 0, "One");
    sheet.AddPage(new wxPanel(sheet.GetBookCtrl()), 0, "Two");
    EXPECT_EQ(sheet.GetBookCtrl()->GetPageImage(0), -1);
    sheet.AddPage(new wxPanel(sheet.GetBookCtrl()), 1683, "Three");
    EXPECT_EQ(sheet.GetBookCtrl()->GetPageImage(2), 0);
    // The extra button mirrors the OK button (the left one of the pair) and is 1.4 times as wide.
    sheet.m_strExtraButton = "Extra";
    sheet.InitSheet();
    EXPECT_TRUE(sheet.GetBookCtrl()->IsShown());
    wxWindow* ok = sheet.FindWindow(wxID_OK);
    ASSERT_NE(sheet.m_pExtraButton, nullptr);
    const wxRect okRect = ok->GetRect();
    EXPECT_EQ(sheet.m_pExtraButton->GetSize().x, int(okRect.width * 1.4));
    EXPECT_EQ(sheet.m_pExtraButton->GetPosition().y, okRect.y);
    EXPECT_EQ(sheet.m_pExtraButton->GetPosition().x, sheet.GetClientSize().x - okRect.GetRight() - 1);
    EXPECT_EQ(sheet.m_pExtraButton->GetId(), 7);
}

TEST_F(ControlsGui, LinkOpensOnReleaseOverThePressedLinkOnly)
{
    auto* text = new CRichEditCtrlEx;
    ASSERT_TRUE(text->Create(wxTE_READONLY, wxRect(0, 0, 400, 120), m_panel, 120));
    text->SetRichText(CString("{\\rtf1 ") + RtfHyperlink("https://example.org/", "a link") + " and plain text}");
    Settle(50);
    std::vector<std::string> opened;
    ZuSetLinkOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    const wxPoint onLink = text->PositionToCoords(2) + wxPoint(2, 6);
    const wxPoint offLink = text->PositionToCoords(14) + wxPoint(2, 6);
    ASSERT_NE(text->LinkAt(2), nullptr);
    auto send = [&](wxEventType type, const wxPoint& at) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(e);
        Settle(20);
    };
    // Pressed on the link, released elsewhere: nothing opens.
    send(wxEVT_LEFT_DOWN, onLink);
    send(wxEVT_LEFT_UP, offLink);
    EXPECT_TRUE(opened.empty());
    // Pressed and released on the link: it opens once.
    send(wxEVT_LEFT_DOWN, onLink);
    send(wxEVT_LEFT_UP, onLink);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
    // With links switched off, a click opens nothing.
    EnableHyperlinks(*text, FALSE, FALSE);
    send(wxEVT_LEFT_DOWN, onLink);
    send(wxEVT_LEFT_UP, onLink);
    EXPECT_EQ(opened.size(), 1u);
}
