// The usage searches of the flowchart editor write into the real Output pane: a search session
// of the document with the header, the numbered hits of the document and of an include, and the
// result line.
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/UsageOutput.h"
#include "ui/flowchart_editor/FindUsagesOutput.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"

#include "flowchart/document/DocSDL.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const CString& s)
{
    return s.GetString();
}

void AddNote(CZuSDL& m, const char* text, int32_t row)
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->SetKind(kZuCellNote);
    c->SetOwnText(text);
    CZuSDLCellOnSheet* p = m.m_Sheets[0].m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = 2 * CZuSDLSheet::kColWidth;
    p->m_Y = (row + 1) * CZuSDLSheet::kRowHeight;
}

TEST(UsageOutputGui, FindUsagesFillsTheOutputPane)
{
    ZuGuiTestApp();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "usages", wxPoint(30, 30), wxSize(800, 400));
    CZuLogBar* bar = ZuCreateOutputBar(frame);
    ASSERT_NE(bar, nullptr);
    frame->Show();
    ZuInstallUsageOutput();

    CZuDocSDL doc;
    AddNote(doc.m_SDL, "kiwi", 0);
    AddNote(doc.m_SDL, "a plum", 1);
    AddNote(doc.m_SDL, "plum\nkiwi", 2);
    auto inc = std::make_unique<CZuSDL>();
    AddNote(*inc, "more kiwi", 4);
    doc.m_SDL.m_Nodes.m_Includes.Add("lib/fruit.qdl");
    doc.m_SDL.m_IncludeDefs.m_IncPaths.Add("lib/fruit.qdl");
    doc.m_SDL.m_IncludedSDLs.Add(std::move(inc));
    CZuLog* log = bar->GetLog();
    log->AddMessage("left over", 2, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);

    EXPECT_EQ(ZuFindUsages(doc, "kiwi", false, true), 3);

    const int n = log->Core().GetColumnIndex("N");
    const int cellColumn = log->Core().GetColumnIndex("Cell");
    ASSERT_GE(n, 0);
    ASSERT_GE(cellColumn, 0);
    std::vector<std::string> texts, numbers;
    for (HTREEITEM row = log->GetTreeView()->Tree().GetRootItem(); row; row = row->next) {
        texts.push_back(Text(row->text));
        numbers.push_back(Text(log->GetColumnText(row, n)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Searching for text 'kiwi'...", "kiwi", "plum kiwi", "more kiwi",
                                               "--------------------", "3 occurrence(s) have been found"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"", "1", "2", "3", "", ""}));
    HTREEITEM first = log->GetTreeView()->Tree().GetRootItem()->next;
    EXPECT_FALSE(log->GetColumnText(first, cellColumn).IsEmpty());
    ZuSetUsageOutputProvider(nullptr);
    frame->Destroy();
}

} // namespace
