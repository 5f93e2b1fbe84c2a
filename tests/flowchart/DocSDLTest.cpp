#include "flowchart/document/DocSDL.h"
#include "../support/TempFolder.h"
#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ArchiveException.h"

#include <gtest/gtest.h>

namespace {

// A stand-in model serializer: the saved-by texts, then the sheet names; a sheet named "newer"
// stands for a model part written by a newer program.
void FakeModel(CArchive& ar, CZuSDL& m)
{
    if (ar.IsStoring()) {
        ar << m.m_Compiled.strText1 << m.m_Compiled.strText2;
        ar.WriteCount(static_cast<ULONGLONG>(m.m_Sheets.GetSize()));
        for (auto& s : m.m_Sheets)
            ar << s.m_Name;
        return;
    }
    ar >> m.m_Compiled.strText1 >> m.m_Compiled.strText2;
    const ULONGLONG n = ar.ReadCount();
    if (n > 100) AfxThrowArchiveException(CArchiveException::badIndex);
    m.m_Sheets.SetSize(static_cast<int64_t>(n));
    for (auto& s : m.m_Sheets) {
        ar >> s.m_Name;
        if (s.m_Name == "newer") throw CZuArchiveException(CZuArchiveException::newerVersion);
    }
}

struct Recorder
{
    std::vector<std::string> boxes;
    std::vector<int> answers;
    int stops = 0;
    int titles = 0;
    int marks = 0;
    bool running = false;
    bool visible = false;
};
Recorder* g_rec = nullptr;

int FakeBox(const char* text, UINT, int def)
{
    g_rec->boxes.push_back(text);
    if (g_rec->answers.empty()) return def;
    const int a = g_rec->answers.front();
    g_rec->answers.erase(g_rec->answers.begin());
    return a;
}

class DocSDLTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        g_rec = &m_rec;
        ZuSDLFileHooks f;
        f.serializeModel = FakeModel;
        m_oldFile = ZuSetSDLFileHooks(f);
        ZuDocSDLHooks h;
        h.isScriptRunning = [] { return g_rec->running; };
        h.stopScript = [] { ++g_rec->stops; };
        h.productName = [] { return CString("Marlowin"); };
        h.productVersion = [] { return CString("5.1"); };
        h.hasSheetView = [] { return true; };
        h.sheetViewVisible = [] { return g_rec->visible; };
        h.updateFrameTitle = [] { ++g_rec->titles; };
        h.markSaved = [] { ++g_rec->marks; };
        m_oldDoc = ZuSetDocSDLHooks(h);
        ZuSetMessageBoxHook(FakeBox);
    }
    void TearDown() override
    {
        ZuSetMessageBoxHook(nullptr);
        ZuSetDocSDLHooks(m_oldDoc);
        ZuSetSDLFileHooks(m_oldFile);
        g_rec = nullptr;
        TempFolderTest::TearDown();
    }
    Recorder m_rec;
    ZuSDLFileHooks m_oldFile;
    ZuDocSDLHooks m_oldDoc;
};

TEST_F(DocSDLTest, SaveAndOpenKeepTheModelAndSavedByTexts)
{
    CZuDocSDL doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_SDL.m_Sheets.Add(CZuSDLSheet());
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(P("a.qdl").c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(m_rec.marks, 1);
    CZuDocSDL other;
    ASSERT_TRUE(other.OnOpenDocument(P("a.qdl").c_str()));
    EXPECT_EQ(other.m_SDL.m_Sheets.GetSize(), 2);
    EXPECT_EQ(other.m_SDL.m_Compiled.strText1, CString("Marlowin"));
    EXPECT_EQ(other.m_SDL.m_Compiled.strText2, CString("5.1"));
    EXPECT_TRUE(m_rec.boxes.empty());
}

TEST_F(DocSDLTest, LoadFailuresAreReportedOnce)
{
    const std::string q = "\"" + P("x.qdl") + "\"";
    struct Case
    {
        const char* name;
        std::function<void()> write;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"newer model part",
         [&] {
             std::ofstream(P("x.qdl"), std::ios::binary) << std::string("\x08Marlowin\x03"
                                                                        "4.2\x01\x00\x05newer",
                                                                        21);
         },
         "Failed to open " + q + ".\n" +
             ZuGetExceptionText(CZuArchiveException(CZuArchiveException::newerVersion)).GetString() +
             ".\nThe file was last edited by Marlowin 4.2."},
        {"truncated", [&] { std::ofstream(P("x.qdl"), std::ios::binary) << std::string("\x08Marl", 5); },
         "Failed to open " + q + ".\nUnexpected file format."},
    };
    for (const Case& c : cases) {
        c.write();
        m_rec.boxes.clear();
        CZuDocSDL doc;
        doc.m_SDL.m_Sheets.Add(CZuSDLSheet());
        EXPECT_FALSE(doc.OnOpenDocument(P("x.qdl").c_str())) << c.name;
        ASSERT_EQ(m_rec.boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_rec.boxes[0], c.expected) << c.name;
        EXPECT_EQ(doc.m_SDL.m_Sheets.GetSize(), 1) << c.name;
    }
    // A missing file: the first line, then the file's own message.
    m_rec.boxes.clear();
    CZuDocSDL doc;
    EXPECT_FALSE(doc.OnOpenDocument(P("missing.qdl").c_str()));
    ASSERT_EQ(m_rec.boxes.size(), 1u);
    EXPECT_EQ(m_rec.boxes[0].rfind("Failed to open \"" + P("missing.qdl") + "\".\n", 0), 0u) << m_rec.boxes[0];
    EXPECT_EQ(m_rec.boxes[0].find("last edited"), std::string::npos);
}

TEST(LoadErrorTextTest, FallbacksAndSavedByLine)
{
    const CString noText = ZuFormatLoadError("/d/f.qdl", nullptr, "", "", "", "");
    EXPECT_EQ(noText, CString("Failed to open \"/d/f.qdl\".\nFailed to open document."));
    const CString byFile = ZuFormatLoadError("/d/f.qdl", nullptr, "", "", "Tool", "2");
    EXPECT_EQ(byFile,
              CString("Failed to open \"/d/f.qdl\".\nFailed to open document.\nThe file was last edited by Tool 2."));
    const CString byCompiled = ZuFormatLoadError("/d/f.qdl", nullptr, "A", "", "Tool", "2");
    EXPECT_EQ(byCompiled,
              CString("Failed to open \"/d/f.qdl\".\nFailed to open document.\nThe file was last edited by A ."));
    CArchiveException other(CArchiveException::genericException);
    EXPECT_EQ(ZuFormatLoadError("/f", &other, "", "", "", ""),
              CString("Failed to open \"/f\".\nFailed to open document."));
    CInvalidArgException arg;
    EXPECT_EQ(ZuFormatLoadError("/f", &arg, "", "", "", "").Find("Failed to open \"/f\".\nFailed to open document.\n"),
              0);
}

TEST_F(DocSDLTest, SaveModifiedAsksToStopARunningScriptFirst)
{
    CZuDocSDL doc;
    doc.OnNewDocument();
    doc.SetModifiedFlag();
    m_rec.running = true;
    m_rec.answers = {2}; // Cancel
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(m_rec.boxes.size(), 1u);
    EXPECT_EQ(m_rec.boxes[0], "This action will stop script execution!");
    EXPECT_EQ(m_rec.stops, 0);
    m_rec.boxes.clear();
    m_rec.answers = {1, 7}; // OK, then No
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(m_rec.stops, 1);
    ASSERT_EQ(m_rec.boxes.size(), 2u);
    EXPECT_EQ(m_rec.boxes[1], "Save changes to Untitled?");
    m_rec.running = false;
    m_rec.boxes.clear();
    m_rec.answers = {2};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(m_rec.boxes.size(), 1u);
}

TEST_F(DocSDLTest, ModifiedFlagUpdatesTitleOnlyWhenViewVisible)
{
    CZuDocSDL doc;
    doc.SetModifiedFlag(true);
    EXPECT_EQ(m_rec.titles, 0);
    m_rec.visible = true;
    doc.SetModifiedFlag(false);
    EXPECT_EQ(m_rec.titles, 1);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocSDLTest, DeleteContentsDropsHoverPlaces)
{
    CZuDocSDL doc;
    doc.m_SDL.m_Sheets.Add(CZuSDLSheet());
    doc.m_SDL.m_Sheets[1].LinkAt(5, 5, 0) = 1;
    doc.TrackLinkHover(1, 5, 5, 0);
    EXPECT_EQ(doc.m_SDL.m_Sheets[1].LinkAt(5, 5, 0), 5);
    EXPECT_EQ(doc.m_HoverLinkSheet, 1);
    doc.m_HoverPoint = CZuPoint{3, 3};
    doc.m_HoverPointSheet = 1;
    doc.DeleteContents();
    EXPECT_EQ(doc.m_HoverLinkSheet, -1);
    EXPECT_EQ(doc.m_HoverPointSheet, -1);
    EXPECT_EQ(doc.m_HoverPoint.x, -1);
    ASSERT_EQ(doc.m_SDL.m_Sheets.GetSize(), 1);
    doc.TrackLinkHover(-1, -1, -1, 0); // nothing to clear, nothing written
    EXPECT_TRUE(doc.m_SDL.m_Sheets[0].IsEmpty());
}

TEST_F(DocSDLTest, SelectionQueries)
{
    CZuDocSDL doc;
    EXPECT_EQ(doc.GetSelectionType(), -1);
    EXPECT_EQ(doc.GetSelectedCell(), nullptr);
    CZuSDLCell* a = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
    a->m_Type = 3;
    CZuSDLCell* b = doc.m_SDL.m_Nodes.m_Cells.AddNewFresh();
    b->m_Type = 3;
    doc.m_SDL.m_Sheets[0].m_CellsOnSheet.AddNew(a->m_TID);
    doc.m_Selection.Add(a->m_TID);
    doc.m_Selection.Add(b->m_TID);
    EXPECT_EQ(doc.GetSelectionType(), 3);
    EXPECT_EQ(doc.GetSelectedCell(), a);
    EXPECT_EQ(doc.CountSelectedIn(doc.m_SDL.m_Sheets[0]), 1);
    b->m_Type = 17;
    EXPECT_EQ(doc.GetSelectionType(), 0);
    EXPECT_EQ(doc.GetSelectionCount(), 2);
}

} // namespace
