// The archive forms of sequences, steps and the clipboard objects: golden bytes, round trips,
// the memory test and damaged data.
#include "flowchart/sequence/SequenceArchive.h"
#include "../StackRegistryFixture.h"
#include "datatypes/model/DTDKinds.h"
#include "foundation/errors/ArchiveException.h"
#include "operations/records/VariableRecords.h"
#include "platform/Exceptions.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using Bytes = std::vector<BYTE>;

Bytes EmptyVars()
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CZuEngineRecords::CUDVars vars;
        ZuSerializeUDVars(ar, vars);
        ar.Close();
    }
    return file.Detach();
}

void Append(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<BYTE>(b));
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The base part of a step with no texts, state s, no number given (-1) and no variables.
Bytes SleepBytes(int32_t state, int32_t time)
{
    Bytes b;
    Append(b, {1, 1, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, state, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Append(b, EmptyVars());
    Append(b, {1, time & 0xFF, (time >> 8) & 0xFF, 0, 0});
    return b;
}

std::unique_ptr<CZuMS> Load(const Bytes& bytes)
{
    auto ms = std::make_unique<CZuMS>();
    ZuLoadFromBytes(*ms, bytes.data(), bytes.size());
    return ms;
}

class SequenceArchiveTest : public CStackRegistryTest
{
protected:
    void TearDown() override
    {
        ZuSetLowMemoryProbe(nullptr);
        CStackRegistryTest::TearDown();
    }
};

TEST_F(SequenceArchiveTest, EmptySequenceIsCountVersionAndEmptyVariables)
{
    CZuMS ms;
    Bytes expected;
    Append(expected, {0, 0, 0, 0, 1});
    Append(expected, EmptyVars());
    EXPECT_EQ(ZuStoreToBytes(ms), expected);
    EXPECT_TRUE(Load(expected)->IsEmpty());
}

TEST_F(SequenceArchiveTest, SecondStepOfAClassCarriesOnlyTheClassTag)
{
    CZuMS ms;
    ms.AddTail(std::make_unique<CZuMSActionSleep>(300));
    ms.AddTail(std::make_unique<CZuMSActionSleep>(5));
    Bytes expected;
    Append(expected, {2, 0, 0, 0, 1});
    Append(expected, EmptyVars());
    Append(expected, {0xFF, 0xFF, 1, 0, 16, 0});
    for (char c : std::string("CZuMSActionSleep"))
        expected.push_back(static_cast<BYTE>(c));
    Append(expected, SleepBytes(1, 300));
    Append(expected, {0x01, 0x80}); // the class's map index 1
    Append(expected, SleepBytes(1, 5));
    EXPECT_EQ(ZuStoreToBytes(ms), expected);

    std::unique_ptr<CZuMS> back = Load(expected);
    ASSERT_EQ(back->GetCount(), 2);
    auto* s = dynamic_cast<CZuMSActionSleep*>(back->GetAt(1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_Time, 5);
    EXPECT_EQ(s->m_Number, -1);
}

TEST_F(SequenceArchiveTest, EveryKindRoundTripsByteForByte)
{
    const enginetest::CTestStack& st = enginetest::Stack();
    CZuMS ms;
    ms.m_Vars.Add(flowtest::Var("counter", CZuDTDInteger::Default()));
    std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(hello.get(), "Kind", 1);
    auto* send = static_cast<CZuMSActionSend*>(ms.AddTail(std::make_unique<CZuMSActionSend>(hello.get())));
    send->m_Number = 1;
    send->m_Texts.Add("note");
    send->m_Value = 7;
    auto* receive = static_cast<CZuMSActionReceive*>(ms.AddTail(std::make_unique<CZuMSActionReceive>()));
    receive->m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.demo, st.hello));
    receive->m_ExpectedTypes.Add(CZuGnrlzdPDUType(static_cast<const CZuPCO*>(st.control)));
    receive->m_AdditionalPCOs.Add(st.control);
    receive->m_Timeout = 3000;
    receive->m_AuxText = "aux";
    receive->m_AuxTexts.Add("a");
    receive->m_SpecialCases.Add(CZuMSActionReceive::CSpecCase(CZuGnrlzdPDUType(st.demo, st.hello)));
    receive->m_SpecialCases[0].m_Code = 12;
    receive->m_ReceivedTree = CZuObjectPDUTree(hello.get());
    receive->m_Aux1 = 4;
    ms.AddTail(std::make_unique<CZuMSActionSleep>(250));
    auto* ops = static_cast<CZuMSActionOperations*>(ms.AddTail(std::make_unique<CZuMSActionOperations>()));
    ops->m_Ops.SetSize(1);
    ops->m_Ops[0].m_strX = "counter";
    auto* proc = static_cast<CZuMSActionProcess*>(ms.AddTail(std::make_unique<CZuMSActionProcess>()));
    proc->m_Delay = "counter + 1";
    ms.AddTail(std::make_unique<CZuMSActionSend>()); // a second Send: class tag only

    const Bytes first = ZuStoreToBytes(ms);
    std::unique_ptr<CZuMS> back = Load(first);
    ASSERT_EQ(back->GetCount(), 6);
    EXPECT_EQ(ZuStoreToBytes(*back), first);

    auto* s = dynamic_cast<CZuMSActionSend*>(back->GetAt(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_Number, 1);
    EXPECT_EQ(s->m_Value, 7);
    EXPECT_STREQ(s->GetDescription(FALSE), "Demo.Hello");
    auto* r = dynamic_cast<CZuMSActionReceive*>(back->GetAt(1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Timeout, 3000);
    EXPECT_EQ(r->m_Aux1, 4);
    ASSERT_EQ(r->m_AdditionalPCOs.GetSize(), 1);
    EXPECT_EQ(r->m_AdditionalPCOs[0], st.control);
    ASSERT_EQ(r->m_SpecialCases.GetSize(), 1);
    EXPECT_EQ(r->m_SpecialCases[0].m_Code, 12);
    EXPECT_NE(r->m_ReceivedTree.GetValue(), nullptr);
    auto* p = dynamic_cast<CZuMSActionProcess*>(back->GetAt(4));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_Delay, "counter + 1");
    EXPECT_EQ(back->m_Vars.GetCount(), 1);
}

// The bytes of one step of an older form: a version-2 base (no number) and a version-1 Process
// (three integers instead of texts).
TEST_F(SequenceArchiveTest, OlderFormsReadWithTheirDefaults)
{
    Bytes b;
    Append(b, {1, 0, 0, 0, 1});
    Append(b, EmptyVars());
    Append(b, {0xFF, 0xFF, 1, 0, 18, 0});
    for (char c : std::string("CZuMSActionProcess"))
        b.push_back(static_cast<BYTE>(c));
    Append(b, {1, 1, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Append(b, EmptyVars());
    Append(b, {1, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 10, 0, 0, 0, 0, 0}); // version 1, 0, 1000, 10, no ops
    std::unique_ptr<CZuMS> ms = Load(b);
    ASSERT_EQ(ms->GetCount(), 1);
    auto* p = dynamic_cast<CZuMSActionProcess*>(ms->GetAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_Number, -1);
    EXPECT_EQ(p->m_State, 1);
    EXPECT_STREQ(p->m_Delay, "0");
    EXPECT_STREQ(p->m_Period, "1000");
    EXPECT_STREQ(p->m_Count, "10");
}

int g_probes = 0;
std::vector<int64_t> g_readWhenProbed;
CZuMS* g_reading = nullptr;

TEST_F(SequenceArchiveTest, MemoryIsTestedEveryHundredStepsStillToRead)
{
    CZuMS ms;
    for (int i = 0; i < 250; ++i)
        ms.AddTail(std::make_unique<CZuMSActionSleep>(i));
    const Bytes bytes = ZuStoreToBytes(ms);

    CZuMS back;
    g_reading = &back;
    g_readWhenProbed.clear();
    ZuSetLowMemoryProbe([] {
        g_readWhenProbed.push_back(g_reading->GetCount());
        return false;
    });
    ZuLoadFromBytes(back, bytes.data(), bytes.size());
    EXPECT_EQ(g_readWhenProbed, (std::vector<int64_t>{50, 150, 250}));

    // Low memory stops the reader; the steps read so far stay.
    CZuMS partial;
    g_probes = 0;
    ZuSetLowMemoryProbe([] { return ++g_probes == 2; });
    EXPECT_THROW(ZuLoadFromBytes(partial, bytes.data(), bytes.size()), CMemoryException);
    EXPECT_EQ(partial.GetCount(), 150);
}

TEST_F(SequenceArchiveTest, DamagedArchivesRaiseArchiveErrors)
{
    CZuMS ms;
    ms.AddTail(std::make_unique<CZuMSActionSleep>(300));
    ms.AddTail(std::make_unique<CZuMSActionSleep>(5));
    const Bytes good = ZuStoreToBytes(ms);
    const size_t vars = EmptyVars().size();
    const size_t firstTag = 5 + vars;

    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> damage;
        int cause; // -1: any archive error
    };
    const Case cases[] = {
        {"newer sequence version", [](Bytes& b) { b[4] = 2; }, CZuArchiveException::newerVersion},
        {"newer step version", [&](Bytes& b) { b[firstTag + 6 + 16 + 7] = 4; }, CZuArchiveException::newerVersion},
        {"unknown class", [&](Bytes& b) { b[firstTag + 6 + 5] = 'X'; }, CArchiveException::badClass},
        {"class outside the sequence's list",
         [&](Bytes& b) {
             const char* other = "CZuObjectPCOsXXX";
             std::memcpy(&b[firstTag + 6], other, 16);
         },
         CArchiveException::badClass},
        {"wrong schema", [&](Bytes& b) { b[firstTag + 2] = 2; }, CArchiveException::badSchema},
        {"object reference", [&](Bytes& b) { b[firstTag] = 2, b[firstTag + 1] = 0; }, CArchiveException::badIndex},
        {"unknown class index", [&](Bytes& b) { b[b.size() - SleepBytes(1, 5).size() - 2] = 9; },
         CArchiveException::badIndex},
        {"huge count", [](Bytes& b) { b[3] = 0x7F; }, CArchiveException::endOfFile},
        {"negative count", [](Bytes& b) { b[3] = 0x80; }, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        try {
            Load(b);
            ADD_FAILURE() << c.what << ": read without error";
        } catch (const CArchiveException& e) {
            if (c.cause >= 0) {
                EXPECT_EQ(e.m_cause, c.cause) << c.what;
            }
        }
    }
    // Every truncation fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(b), CArchiveException) << n;
    }
}

TEST_F(SequenceArchiveTest, ClipboardObjectsRoundTrip)
{
    const enginetest::CTestStack& st = enginetest::Stack();
    CArrayEx<CZuPCO*> list;
    list.Add(st.control);
    list.Add(st.demo);
    CZuObjectPCOs pcos(list);
    const Bytes pcoBytes = ZuStoreToBytes(pcos);
    EXPECT_EQ(pcoBytes[0], 1);
    CZuObjectPCOs pcosBack;
    ZuLoadFromBytes(pcosBack, pcoBytes.data(), pcoBytes.size());
    ASSERT_EQ(pcosBack.m_PCOs.GetSize(), 2);
    EXPECT_EQ(pcosBack.m_PCOs[1], st.demo);

    CZuObjectMsgType type(CZuGnrlzdPDUType(st.demo, st.hello), 0x1122334455667788ull);
    const Bytes typeBytes = ZuStoreToBytes(type);
    CZuObjectMsgType typeBack;
    ZuLoadFromBytes(typeBack, typeBytes.data(), typeBytes.size());
    EXPECT_EQ(typeBack.m_Type, type.m_Type);
    EXPECT_EQ(typeBack.m_SourceWnd, 0x1122334455667788ull);
    CZuObjectMsgType emptyType;
    const Bytes emptyBytes = ZuStoreToBytes(emptyType);
    CZuObjectMsgType emptyBack;
    ZuLoadFromBytes(emptyBack, emptyBytes.data(), emptyBytes.size());
    EXPECT_TRUE(emptyBack.m_Type.IsEmpty());

    std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
    ZuSetMbrInt(hello.get(), "Kind", 9);
    CZuObjectDV dv(hello.get());
    const Bytes dvBytes = ZuStoreToBytes(dv);
    std::unique_ptr<CZuDV> taken;
    {
        CZuObjectDV dvBack;
        ZuLoadFromBytes(dvBack, dvBytes.data(), dvBytes.size());
        ASSERT_NE(dvBack.m_DV, nullptr);
        taken = dvBack.TakeLoaded();
    } // the object goes; the value it read stays with the reader
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetDTD(), hello->GetDTD());
}

} // namespace

namespace {

// Writes the seeds of the sequence archive fuzz target (a format byte, then the archive) into the
// folder named by MARLOWIN_WRITE_SEEDS.
TEST_F(SequenceArchiveTest, WritesFuzzSeeds)
{
    const char* dir = std::getenv("MARLOWIN_WRITE_SEEDS");
    if (!dir) GTEST_SKIP() << "MARLOWIN_WRITE_SEEDS not set";
    const enginetest::CTestStack& st = enginetest::Stack();
    auto write = [dir](const char* name, BYTE format, const Bytes& bytes) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(format));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    CZuMS empty;
    write("empty_sequence", 0, ZuStoreToBytes(empty));
    CZuMS steps;
    steps.AddTail(std::make_unique<CZuMSActionSleep>(300));
    steps.AddTail(std::make_unique<CZuMSActionSleep>(5));
    auto* receive = static_cast<CZuMSActionReceive*>(steps.AddTail(std::make_unique<CZuMSActionReceive>()));
    receive->m_ExpectedTypes.Add(CZuGnrlzdPDUType(st.demo, st.hello));
    receive->m_AuxTexts.Add("a");
    auto* ops = static_cast<CZuMSActionOperations*>(steps.AddTail(std::make_unique<CZuMSActionOperations>()));
    ops->m_Ops.SetSize(1);
    steps.AddTail(std::make_unique<CZuMSActionProcess>());
    std::unique_ptr<CZuDV> hello = st.hello->CreateDV(0, nullptr, -1);
    steps.AddTail(std::make_unique<CZuMSActionSend>(hello.get()));
    write("every_kind", 0, ZuStoreToBytes(steps));
    CZuObjectDV dv(hello.get());
    write("value", 1, ZuStoreToBytes(dv));
    CZuObjectMsgType type(CZuGnrlzdPDUType(st.demo, st.hello), 7);
    write("message_type", 2, ZuStoreToBytes(type));
    CArrayEx<CZuPCO*> list;
    list.Add(st.control);
    CZuObjectPCOs pcos(list);
    write("pcos", 3, ZuStoreToBytes(pcos));
}

} // namespace
