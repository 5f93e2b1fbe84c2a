// The action records of flowchart files: the steps' own form written from now on, the first
// record form of older files still read, and the example file of the first form opened, saved
// again and compiled to the same result.
#include "app/core/ProtocolSetUp.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/file/ActionRecords.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "foundation/errors/ArchiveException.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;

Bytes Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

void Load(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    read(ar);
}

CZuEngineRecords::CUDVarOp Op(const char* x, const char* y)
{
    CZuEngineRecords::CUDVarOp op;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

// One case per node kind that embeds an action with a record of its own.
struct RecordCase
{
    const char* kind;
    std::function<Bytes(bool stepForm)> write; // the case's action in one form
    std::function<Bytes(const Bytes&)> reread; // read in any form, written in the step form
};

template <class A> RecordCase Case(const char* kind, std::function<void(A&)> fill, void (*firstForm)(CArchive&, A&))
{
    RecordCase c;
    c.kind = kind;
    c.write = [fill, firstForm](bool stepForm) {
        A a;
        fill(a);
        return Store([&](CArchive& ar) {
            if (stepForm)
                ZuSerializeStepRecord(ar, a);
            else
                firstForm(ar, a);
        });
    };
    c.reread = [](const Bytes& bytes) {
        A a;
        Load(bytes, [&](CArchive& ar) { ZuSerializeStepRecord(ar, a); });
        return Store([&](CArchive& ar) { ZuSerializeStepRecord(ar, a); });
    };
    return c;
}

std::vector<RecordCase> Cases()
{
    return {
        Case<CZuMSActionProcess>(
            "process",
            [](CZuMSActionProcess& a) {
                a.m_Delay = "d * 2";
                a.m_Period = "250";
                a.m_Count = "7";
                a.m_Texts.Add("note");
                a.m_Ops.Add(Op("n", "n + 1"));
            },
            &ZuSerializeMSActionProcess),
        Case<CZuMSActionReceive>(
            "receive",
            [](CZuMSActionReceive& a) {
                a.m_Timeout = 1500;
                a.m_AuxText = "aux";
                a.m_AuxTexts.Add("one");
                a.m_Aux1 = 3;
                a.m_State = CZuMSAction::kStateAdjusted;
            },
            &ZuSerializeMSActionReceive),
        Case<CZuMSActionSend>(
            "send",
            [](CZuMSActionSend& a) {
                a.m_Value = 9;
                a.m_IntList.Add(4);
                a.m_State = CZuMSAction::kStateGiven;
            },
            &ZuSerializeMSActionSend),
    };
}

TEST(StepRecordsTest, FilesNowHoldTheStepsOwnForm)
{
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.kind);
        const Bytes step = c.write(true);
        ASSERT_FALSE(step.empty());
        EXPECT_EQ(step[0], ZU_SDL_ACTION_STEP_FORM);
        // Read back and written again, the record is unchanged.
        EXPECT_EQ(c.reread(step), step);
    }
}

TEST(StepRecordsTest, RecordsOfTheFirstFormReadAsTheSameStep)
{
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.kind);
        const Bytes first = c.write(false);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0], ZU_SDL_ACTION_VERSION);
        // What the first form keeps is what the step form of the same action holds.
        EXPECT_EQ(c.reread(first), c.write(true));
    }
}

TEST(StepRecordsTest, NewerAndCutRecordsAreRefused)
{
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.kind);
        Bytes newer = c.write(true);
        newer[0] = ZU_SDL_ACTION_STEP_FORM + 1;
        EXPECT_THROW(c.reread(newer), CArchiveException);
        // A record cut anywhere fails as damaged data, never as a crash.
        const Bytes step = c.write(true);
        for (size_t n = 0; n < step.size(); ++n)
            EXPECT_THROW(c.reread(Bytes(step.begin(), step.begin() + static_cast<std::ptrdiff_t>(n))), CException) << n;
    }
}

// The program's own set-up: the protocol set and the step layer's services and records.
class ShippedExampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_provider = &ZuProtocolSetUp();
        m_oldServices = ZuInstallMSActionServices();
    }
    void TearDown() override { ZuSetMSActionServices(m_oldServices); }

    static Bytes Compiled(CZuSDL& sdl)
    {
        ZuIncludeContext ctx;
        EXPECT_EQ(CompileFlowchart(sdl, ctx, "NTP-Time-Poll.qdl", false, nullptr), 1);
        sdl.m_Compiled.strText1.Empty();
        sdl.m_Compiled.strText2.Empty();
        return Store([&](CArchive& ar) { sdl.m_Compiled.Serialize(ar); });
    }

    CPr_NWK* m_provider = nullptr;
    ZuMSActionServices m_oldServices;
};

TEST_F(ShippedExampleTest, TheExampleWithTheFirstRecordsStillOpensAndSavesInTheNewForm)
{
    const char* data = std::getenv("MARLOWIN_TEST_DATA");
    const std::string path =
        std::string(data ? data : "tests/flowchart/data") + "/ntp-time-poll-first-action-records.qdl";
    CZuSDL old;
    ZuLoadSDLFile(path.c_str(), old);
    ASSERT_EQ(old.m_Nodes.m_Sends.GetSize(), 1);
    ASSERT_EQ(old.m_Nodes.m_Receives.GetSize(), 1);
    const CZuMSActionSend& send = old.m_Nodes.m_Sends[0]->m_Action;
    EXPECT_EQ(send.m_Assignments.GetSize(), 2);
    ASSERT_EQ(send.m_PDUTree.GetChildCount(), 1);
    const CZuMSActionReceive& receive = old.m_Nodes.m_Receives[0]->m_Action;
    ASSERT_EQ(receive.m_ExpectedTypes.GetSize(), 1);
    EXPECT_STREQ(receive.m_ExpectedTypes[0].GetName(), "NTP.NTP Regular Message");

    // Saved now, the file holds the steps' own form; it reads back to the same file.
    old.PrepareSave();
    const Bytes saved = Store([&](CArchive& ar) { old.Serialize(ar); });
    CZuSDL again;
    Load(saved, [&](CArchive& ar) { again.Serialize(ar); });
    EXPECT_EQ(Store([&](CArchive& ar) { again.Serialize(ar); }), saved);
    // The first form's readers do not take the new records for theirs.
    const ZuSDLActionArchiveHooks step = ZuSetSDLActionArchiveHooks(
        {&ZuSerializeMSActionProcess, &ZuSerializeMSActionReceive, &ZuSerializeMSActionSend});
    CZuSDL firstOnly;
    EXPECT_THROW(Load(saved, [&](CArchive& ar) { firstOnly.Serialize(ar); }), CException);
    ZuSetSDLActionArchiveHooks(step);

    // The old file and its new form compile to the same compiled part.
    CZuSDL reread;
    Load(saved, [&](CArchive& ar) { reread.Serialize(ar); });
    CZuSDL fromFile;
    ZuLoadSDLFile(path.c_str(), fromFile);
    EXPECT_EQ(Compiled(reread), Compiled(fromFile));
}

} // namespace
