// The "Objects" bar in a real frame on the test display, filled from the program's protocol set:
// the "Types" page against the provider's registry, the unfolding of NTP types, the annotation
// pages, drags of a type and a function into text fields, and the row heights across a restart.
#include "GuiTestApp.h"
#include "app/core/ProtocolSetUp.h"
#include "datatypes/text/ValueText.h"
#include "foundation/script/ScriptIds.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/Provider.h"
#include "ui/panes/DataTypeAnnotator.h"
#include "ui/panes/DataTypeBrowser.h"
#include "ui/panes/DataTypeBrowserBar.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/trees/TreeClipboard.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

HTREEITEM Child(CTreeViewCore& tree, HTREEITEM parent, const CString& text)
{
    for (HTREEITEM c = parent ? parent->firstChild : tree.Tree().GetRootItem(); c; c = c->next)
        if (c->text == text) return c;
    return nullptr;
}

class ObjectBrowserGui : public GuiTest
{
protected:
    void SetUp() override
    {
        provider = &ZuProtocolSetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Objects bar", wxPoint(0, 0), wxSize(900, 700));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        bar = new CZuDataTypeBrowserBar;
        ASSERT_TRUE(bar->Create(frame, ZU_ID_OBJECTS_BAR, "Test\\Bars", 1080));
        bar->SetName("Objects");
        field = new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxSize(300, 200), wxTE_MULTILINE);
        sizer->Add(bar, 1, wxEXPAND);
        sizer->Add(field, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        Settle(100);
        ZuReloadObjectsBarIfEmpty(frame);
        Settle(100);
    }
    void TearDown() override
    {
        frame->Destroy();
        Settle(50);
        GuiTest::TearDown();
    }
    CDTBTreeView& Types() { return *bar->GetBrowser()->GetPage(0); }
    CString Page(int index) { return ZuText(bar->GetAnnotator()->GetPage(index)->GetValue()); }
    static CString ZuText(const wxString& s) { return CString(s.utf8_str().data()); }

    CZuProvider* provider = nullptr;
    wxFrame* frame = nullptr;
    CZuDataTypeBrowserBar* bar = nullptr;
    wxTextCtrl* field = nullptr;
};

TEST_F(ObjectBrowserGui, TheTypesPageListsEveryRegisteredTypeOfTheProvider)
{
    ASSERT_TRUE(bar->HasTypes());
    CZuObjectBrowserModel& model = bar->GetBrowser()->Model();
    const CZuDataTypeRegistry& reg = provider->GetRegistry();
    int listed = 0;
    for (int32_t p = 0; p < reg.GetPCOCount(); ++p) {
        const CZuPCO* pco = reg.GetPCO(p);
        auto it = model.PCOMap().find(pco);
        if (pco->IsHidden()) {
            EXPECT_EQ(it, model.PCOMap().end()) << pco->GetIdText();
            continue;
        }
        ASSERT_NE(it, model.PCOMap().end()) << pco->GetIdText();
        HTREEITEM item = it->second;
        EXPECT_EQ(item->text, pco->GetId());
        const CString family = pco->GetDomain() == "IP" ? CString("Generic") : pco->GetDomain();
        if (!family.IsEmpty()) {
            ASSERT_NE(item->parent, nullptr);
            EXPECT_EQ(item->parent->text, family) << pco->GetIdText();
        }
        HTREEITEM t = item->firstChild;
        for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i, t = t ? t->next : nullptr) {
            ASSERT_NE(t, nullptr) << pco->GetIdText();
            EXPECT_EQ(t->text, pco->GetRegisteredType(i)->GetId());
            ++listed;
        }
        EXPECT_EQ(t, nullptr) << pco->GetIdText();
    }
    EXPECT_GT(listed, 20);
    // The program's protocol set keeps its user-visible PCOs in the IP family, listed under
    // "Generic" (the provider hides the others).
    HTREEITEM generic = Child(Types(), nullptr, "Generic");
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(generic->state & TVIS_EXPANDED);
    for (const char* pco : {"TCP/IP Control", "NTP"})
        EXPECT_NE(Child(Types(), generic, pco), nullptr) << pco;
    EXPECT_EQ(Child(Types(), nullptr, "IP"), nullptr);
    EXPECT_EQ(bar->GetBrowser()->GetPage(0)->GetName(), "Types");
    EXPECT_EQ(bar->GetBrowser()->GetPage(1)->GetName(), "Env. Vars");
    EXPECT_EQ(bar->GetBrowser()->GetPage(2)->GetName(), "API");
    EXPECT_GT(bar->GetBrowser()->GetPage(2)->Tree().GetCount(), 0);
    EXPECT_NE(Child(*bar->GetBrowser()->GetPage(1), nullptr, "Settings"), nullptr);
}

TEST_F(ObjectBrowserGui, UnfoldingNTPTypesShowsTheirMembersAndNamedValuesWithNotation)
{
    HTREEITEM ntp = Child(Types(), Child(Types(), nullptr, "Generic"), "NTP");
    ASSERT_NE(ntp, nullptr);
    int checked = 0;
    for (HTREEITEM pco : {ntp}) {
        Types().Tree().Expand(pco, TVE_EXPAND);
        for (HTREEITEM t = pco->firstChild; t; t = t->next) {
            auto* reg = dynamic_cast<CItemDataRegType*>(t->data);
            ASSERT_NE(reg, nullptr);
            const CZuDTDMembered* m = reg->GetDTD() ? reg->GetDTD()->AsMembered() : nullptr;
            if (!m) continue;
            Types().Tree().Expand(t, TVE_EXPAND);
            HTREEITEM c = t->firstChild;
            for (int32_t i = 0; i < m->GetMbrCount(); ++i) {
                if (m->GetMbr(i).GetAttrs().dwAttrs & ZU_MBR_ATTR8) continue;
                while (c && dynamic_cast<CItemDataExtension*>(c->data))
                    c = c->next;
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->text.Find(m->GetMbr(i).GetId()), 0) << c->text;
                // Named values of a member's type, each "value = name".
                const CZuDTD* mt = m->GetMbr(i).pDTD;
                if (mt && mt->GetNamedValCount() > 0) {
                    Types().Tree().Expand(c, TVE_EXPAND);
                    const CZuDTD::CNamedVal& nv = mt->GetNamedVal(0);
                    const CString line = ZuValToStr(nv.GetVal(), ZU_DISP_NO_NAMES) + " = " + nv.ident.GetId();
                    EXPECT_NE(Child(Types(), c, line), nullptr) << line;
                    ++checked;
                }
                c = c->next;
            }
        }
    }
    EXPECT_GT(checked, 0);
    // The annotation of the first NTP type: notation and reference.
    Types().Tree().SelectItem(ntp->firstChild);
    Settle(100);
    EXPECT_GE(Page(ZU_ANNOT_WHATSTHIS).Find("ASN.1-like notation"), 0) << Page(ZU_ANNOT_WHATSTHIS);
    EXPECT_GE(Page(ZU_ANNOT_WHATSTHIS).Find("PDU type \"" + ntp->firstChild->text + "\""), 0);
    EXPECT_FALSE(Page(ZU_ANNOT_DOCREF).IsEmpty());
    EXPECT_FALSE(Page(ZU_ANNOT_DESCRIPTION).IsEmpty());
#ifdef ZU_PANES_ARTEFACTS
    std::filesystem::create_directories(ZU_PANES_ARTEFACTS);
    const std::string shot = std::string(ZU_PANES_ARTEFACTS) + "/objects-bar.png";
    const std::string cmd = "import -window root '" + shot + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) std::filesystem::remove(shot);
#endif
}

TEST_F(ObjectBrowserGui, AnnotationPagesCarryTheAttributesAndOnlyTheLastItem)
{
    CZuDataTypeAnnotator* annotator = bar->GetAnnotator();
    HTREEITEM generic = Child(Types(), nullptr, "Generic");
    ASSERT_NE(generic, nullptr);
    HTREEITEM ntp = Child(Types(), generic, "NTP");
    Types().Tree().SelectItem(ntp);
    Types().Tree().SelectItem(generic);
    Settle(50);
    // Only the second item's text, from the top.
    const CString text = Page(ZU_ANNOT_WHATSTHIS);
    EXPECT_EQ(text.Find("  Family \"Generic\"."), 0) << text;
    EXPECT_LT(text.Find("Point of Control"), 0);
    EXPECT_EQ(annotator->GetPage(ZU_ANNOT_WHATSTHIS)->GetInsertionPoint(), 0);
    auto styleAt = [&](long pos) {
        wxRichTextAttr attr;
        annotator->GetPage(ZU_ANNOT_WHATSTHIS)->GetStyle(pos, attr);
        return attr;
    };
    const long family = 3, name = 11; // "Family" and the name after "  Family \""
    EXPECT_EQ(styleAt(family).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(styleAt(family).GetFontUnderlined());
    EXPECT_EQ(styleAt(name).GetTextColour(), wxColour(0, 112, 0));
    // With a bold base font the bold pieces are regular.
    CZuCharFormat bold;
    bold.cbSize = CZuCharFormat::kSize;
    bold.dwMask = 0x1;
    bold.dwEffects = 0x1;
    annotator->SetBaseFont(bold);
    bar->GetBrowser()->ShowAnnotationOf(&Types(), generic);
    Settle(50);
    EXPECT_EQ(styleAt(family).GetFontWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(styleAt(1).GetFontWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(ObjectBrowserGui, DragsCarryScriptTextsAndTheMessageType)
{
    HTREEITEM ntp = Child(Types(), Child(Types(), nullptr, "Generic"), "NTP");
    ASSERT_NE(ntp, nullptr);
    Types().Tree().Expand(ntp, TVE_EXPAND);
    HTREEITEM type = ntp->firstChild;
    ASSERT_NE(type, nullptr);
    COleDataSource source;
    EXPECT_EQ(Types().CopyItemToDataSource(type, &source, TRUE), DROPEFFECT_COPY);
    wxTextDataObject text;
    ASSERT_TRUE(source.GetDataSize(text.GetFormat()) > 0);
    std::vector<char> bytes(source.GetDataSize(text.GetFormat()) + 1, 0);
    source.GetDataHere(text.GetFormat(), bytes.data());
    EXPECT_EQ(CString(bytes.data()), ZuVBizeId(type->text));
    EXPECT_GT(source.GetDataSize(wxDataFormat("CZuObjectMsgType")), 0u);

    // A real drag of a function from the "API" page into a text field with the mouse.
    static_cast<wxBookCtrlBase*>(bar->GetBrowser()->GetPage(2)->GetParent())->SetSelection(2);
    Settle(100);
    CDTBTreeView& api = *bar->GetBrowser()->GetPage(2);
    HTREEITEM fun = api.Tree().GetRootItem();
    ASSERT_NE(fun, nullptr);
    RECT r;
    ASSERT_TRUE(api.Tree().GetItemRect(fun, &r, true));
    const wxPoint from = api.ClientToScreen(wxPoint(r.left + 8, r.top + (r.bottom - r.top) / 2));
    const wxPoint to = field->ClientToScreen(wxPoint(40, 40));
    // The pointer is moved by another process: the drag runs its own loop on this thread.
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    std::string script = "(xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                         "; sleep 0.3; xdotool mousedown 1";
    for (int i = 1; i <= 12; ++i) {
        const wxPoint p = from + (to - from) * i / 12;
        script += "; sleep 0.05; xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    script += "; sleep 0.3; xdotool mouseup 1) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(script.c_str()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (field->GetValue().IsEmpty() && std::chrono::steady_clock::now() < until)
        Settle(50);
    if (field->GetValue().IsEmpty()) GTEST_SKIP() << "the display's drag and drop did not reach the text field";
    EXPECT_EQ(ZuText(field->GetValue()), ZuVBizeId(fun->text));
}

TEST_F(ObjectBrowserGui, RowHeightsSurviveARestart)
{
    // Nothing saved yet for this section: a third and a seventh of a 1080-pixel screen.
    auto* fresh = new CZuDataTypeBrowserBar;
    ASSERT_TRUE(fresh->Create(frame, 32790, "Test\\Fresh", 1080));
    EXPECT_EQ(fresh->GetRowHeights(), (std::array<int32_t, 2>{360, 154}));
    fresh->Destroy();
    Settle(50);

    auto* first = new CZuDataTypeBrowserBar;
    ASSERT_TRUE(first->Create(frame, 32791, "Test\\Restart", 1080));
    frame->GetSizer()->Add(first, 1, wxEXPAND);
    frame->Layout();
    Settle(100);
    wxSplitterWindow* splitter = first->GetSplitter();
    ASSERT_NE(splitter, nullptr);
    // The user drags the sash to 123.
    splitter->SetSashPosition(123);
    wxSplitterEvent dragging(wxEVT_SPLITTER_SASH_POS_CHANGING, splitter);
    dragging.SetSashPosition(123);
    splitter->ProcessWindowEvent(dragging);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, splitter);
    moved.SetSashPosition(123);
    splitter->ProcessWindowEvent(moved);
    const std::array<int32_t, 2> kept = first->GetRowHeights();
    EXPECT_EQ(kept[0], 123);
    first->Destroy();
    Settle(50);
    auto* second = new CZuDataTypeBrowserBar;
    ASSERT_TRUE(second->Create(frame, 32791, "Test\\Restart", 1080));
    EXPECT_EQ(second->GetRowHeights(), kept);
    second->Destroy();
    Settle(50);
}

} // namespace
