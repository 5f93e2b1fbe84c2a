#include "flowchart/edit/FragmentClip.h"
#include "platform/Exceptions.h"
#include "platform/ReadGuards.h"
#include "tests/flowchart/SheetDrawing.h"

#include <gtest/gtest.h>

using namespace zu_sheet_test;

namespace {

// A stand-in of the file layer's model serializer: the cells' identifiers and types.
void FakeModel(CArchive& ar, CZuSDL& m)
{
    auto& cells = m.m_Nodes.m_Cells;
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(cells.GetSize()));
        for (int32_t i = 0; i < cells.GetSize(); ++i) {
            cells[i]->m_TID.Serialize(ar);
            ar << cells[i]->m_Type;
        }
        return;
    }
    const ULONGLONG n = ar.ReadCount();
    ZuEnsureRemaining(ar, n, 20);
    cells.RemoveAll();
    for (ULONGLONG i = 0; i < n; ++i) {
        CTID t;
        t.Serialize(ar);
        ar >> cells.AddNew(t)->m_Type;
    }
}

class FragmentClipTest : public ::testing::Test
{
protected:
    ZuSDLFileHooks old;
    void SetUp() override
    {
        ZuSDLFileHooks h = ZuGetSDLFileHooks();
        h.serializeModel = FakeModel;
        old = ZuSetSDLFileHooks(h);
    }
    void TearDown() override { ZuSetSDLFileHooks(old); }
};

} // namespace

TEST_F(FragmentClipTest, RoundTripsTheModelAndThePickedCells)
{
    for (int picked : {0, 1, 999, 1000, 1500}) {
        CZuSDLFragment f;
        Place(f.m_SDL, 0, 38, 5, 5);
        Place(f.m_SDL, 0, 3, 9, 5);
        for (int i = 0; i < picked; ++i)
            f.m_Picked.Add(f.m_SDL.m_Nodes.m_Cells[i % 2]->m_TID);
        std::vector<BYTE> data;
        ASSERT_TRUE(ZuWriteFragmentData(f, data));
        auto back = ZuReadFragmentData(data.data(), data.size());
        ASSERT_EQ(back->m_SDL.m_Nodes.m_Cells.GetSize(), 2);
        EXPECT_EQ(back->m_SDL.m_Nodes.m_Cells[1]->m_Type, 3);
        ASSERT_EQ(back->m_Picked.GetSize(), picked);
        for (int i = 0; i < picked; ++i)
            EXPECT_EQ(back->m_Picked[i], f.m_Picked[i]);
        // Every shorter prefix ends in an archive error.
        for (size_t cut : {size_t(0), size_t(1), size_t(7), data.size() / 2, data.size() - 1}) {
            bool threw = false;
            try {
                ZuReadFragmentData(data.data(), cut);
            } catch (const CArchiveException&) {
                threw = true;
            }
            EXPECT_TRUE(threw) << cut;
        }
    }
}

TEST_F(FragmentClipTest, RecordHeaderReadsBackWithPythonStruct)
{
    CZuSDLFragment f;
    f.m_Picked.Add(Place(f.m_SDL, 0, 38, 5, 5)->m_TID);
    std::vector<BYTE> data;
    ASSERT_TRUE(ZuWriteFragmentData(f, data));
    std::string hex;
    for (size_t i = 0; i < 32 && i < data.size(); ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", data[i]);
        hex += b;
    }
    bool ok = false;
    const std::string out = RunPython("import struct,sys\nd=bytes.fromhex(open(sys.argv[1]).read())\n"
                                      "t,s,n=struct.unpack_from('<HHH',d)\nprint(hex(t),s,n,d[6:6+n].decode())\n",
                                      hex, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, "0xffff 1 14 CZuSDLFragment\n");
}

TEST_F(FragmentClipTest, BadRecordsAndFailedWrites)
{
    CZuSDLFragment f;
    std::vector<BYTE> data;
    ASSERT_TRUE(ZuWriteFragmentData(f, data));
    auto expectCause = [](std::vector<BYTE> d, int cause) {
        try {
            ZuReadFragmentData(d.data(), d.size());
            ADD_FAILURE() << "no error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, cause);
        }
    };
    auto bad = data;
    bad[0] = 0x01;
    expectCause(bad, CArchiveException::badClass);
    bad = data;
    bad[2] = 2;
    expectCause(bad, CArchiveException::badSchema);
    bad = data;
    bad[6] = 'X';
    expectCause(bad, CArchiveException::badClass);

    ZuSDLFileHooks h = ZuGetSDLFileHooks();
    h.serializeModel = [](CArchive&, CZuSDL&) { AfxThrowArchiveException(CArchiveException::genericException); };
    ZuSetSDLFileHooks(h);
    data.assign(5, 1);
    EXPECT_FALSE(ZuWriteFragmentData(f, data));
    EXPECT_TRUE(data.empty());
}
