// The Send block and the run-time send through a capturing transceiver, and the Receive block
// with the analysis of received PDUs: acceptance order, the null instance, per-branch
// re-analysis of a PDU that carries two messages of one PCO.
#include "CompiledBuilder.h"
#include "EngineTestStack.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "foundation/errors/ExceptionEx.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace kerneltest;

namespace {

class CCaptureTransceiver : public CZuPCO::CTransceiver
{
public:
    CCaptureTransceiver() : CTransceiver(CZuIdentified("Capture")) {}
    int32_t TX(CStateMap&, CZuInterrupter*, CZuDV* pdu, CString*, DWORD flags) override
    {
        sent.push_back(ZuIntOf(ZuMbr(pdu, "Kind")));
        lastFlags = flags;
        return answer;
    }
    int32_t IsBusy(CStateMap&) override { return busy; }
    CZuDV* RX(CStateMap&, DWORD, DWORD, BOOL*, BOOL* kept) override
    {
        if (kept) *kept = FALSE;
        if (queue.empty()) return nullptr;
        CZuDV* v = queue.front();
        queue.erase(queue.begin());
        return v;
    }
    std::vector<CZuDV*> queue;
    std::vector<int64_t> sent;
    DWORD lastFlags = 0;
    int32_t answer = 1;
    int32_t busy = 0;
};

struct CKT
{
    CZuPCO* pco;
    CZuDTDStruct* msg;
    CZuDTDStruct* quiet;
    CZuDTDStruct* rep;
    CCaptureTransceiver* tx;
};

CKT& KT()
{
    static CKT* kt = [] {
        auto* k = new CKT;
        CZuDataTypeRegistry& reg = enginetest::Stack().provider->GetRegistry();
        k->tx = new CCaptureTransceiver;
        CArrayEx<CZuPCO::CTransceiver*> ts;
        ts.Add(k->tx);
        k->pco = reg.AddPCO("IP", CZuIdentified("KT"), CZuPCO::flagBottom, CZuEventCodeRange(ZU_RANGE_CLOSED, 903, 903),
                            CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), ts,
                            CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                            CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        auto make = [] {
            auto* t = new CZuDTDStruct;
            t->AddMbr(CZuIdentified("Kind"), new CZuDTDInteger(FALSE, 8, TRUE, 0), FALSE, nullptr);
            ZuFinishDTDTree(t);
            return t;
        };
        k->msg = make();
        k->quiet = make();
        k->rep = make();
        reg.RegisterType(CZuIdentified("Msg"), k->msg, 0x30, k->pco);
        reg.RegisterType(CZuIdentified("Quiet"), k->quiet, 0x20, k->pco);
        reg.RegisterType(CZuIdentified("Rep"), k->rep, 0x70, k->pco);
        CZuPCO::AddUnique(k->pco->GetPCOsWithTransceivers(), k->pco);
        return k;
    }();
    return *kt;
}

CZuDV* Value(CZuDTDStruct* type, int kind)
{
    CZuDV* v = type->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(v, "Kind", kind);
    return v;
}

struct CSeen
{
    DWORD kind;
    std::string text;
};

class KernelSendReceiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KT().tx->sent.clear();
        KT().tx->answer = 1;
        KT().tx->busy = 0;
        KT().tx->queue.clear();
        m_pOldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
        ZuResetStepSeams();
        ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;
        m_kernel.SetProvider(enginetest::Stack().provider);
        m_kernel.SetCallbacks(
            [](void* data, const CZuEngine::CEvent& ev) {
                static_cast<KernelSendReceiveTest*>(data)->m_events.push_back(
                    CSeen{ev.m_nKind, ev.m_text.GetText().GetString()});
            },
            nullptr, nullptr, this);
        m_kernel.SetVerbosity(2);
        m_kernel.SetFlags(CZuEngine::flagNoCellPolls);
        m_kernel.SetTransceiverSet(&m_set);
        m_kernel.SetRunStates(&m_set.states);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(m_pOldRegistry);
        ZuResetStepSeams();
        m_kernel.SetTransceiverSet(nullptr);
        m_kernel.SetRunStates(nullptr);
    }
    DWORD Pass(CZuDV* pdu = nullptr)
    {
        int64_t deadline = m_kernel.GetClock() + 1000;
        if (pdu) return m_kernel.AnalysePDU(pdu, KT().pco, deadline, 0, 0, m_kernel.GetVerbosity());
        return m_kernel.ScheduleInstances(m_b.Model(), deadline, nullptr, nullptr, 0, 0);
    }
    std::vector<std::string> Texts(DWORD kind) const
    {
        std::vector<std::string> out;
        for (const CSeen& e : m_events)
            if (e.kind == kind) out.push_back(e.text);
        return out;
    }
    // Idle -> Send "send it" -> Wait.
    void BuildSender()
    {
        const uint16_t idle = m_b.State("Idle"), wait = m_b.State("Wait");
        const uint16_t start = m_b.StateCell(idle);
        m_sendCell = m_b.Cell(3, 0, "send it");
        const uint16_t next = m_b.Cell(32, wait);
        m_waitCell = m_b.StateCell(wait);
        m_b.Link(start, {m_sendCell});
        m_b.Link(m_sendCell, {next});
        m_b.Link(next, {m_waitCell});
        m_b.defs.messages.resize(1);
        CZuSDLCompiledMessage& msg = m_b.defs.messages[0];
        msg.tree.SetValue(Value(KT().msg, 1));
        CZuEngine::CUDVarAss ass;
        ass.m_pduType = CZuGnrlzdPDUType(KT().pco, KT().msg);
        ass.m_path = CZuValPath("Kind");
        msg.asses.Add(ass);
    }
    void AssignKind(int kind, bool ok, const char* failure = "")
    {
        ZuGetStepSeams().ApplyVarAss = [kind, ok, failure](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t mode,
                                                           ZuStepSeams::CInstance*, CZuDV* pdu, CString& fail,
                                                           CZuFormatted*) {
            EXPECT_EQ(mode, 0);
            EXPECT_NE(pdu, nullptr);
            if (pdu) ZuSetMbrInt(pdu, "Kind", kind);
            if (!ok) fail = failure;
            return ok ? 1 : 0;
        };
    }

    CZuDataTypeRegistry* m_pOldRegistry = nullptr;
    CZuKernel m_kernel;
    CCompiledBuilder m_b;
    CZuRunTransceivers m_set;
    std::vector<CSeen> m_events;
    uint16_t m_sendCell = 0, m_waitCell = 0;
};

TEST_F(KernelSendReceiveTest, ASendBlockFillsItsCachedTreeAndSendsItOnce)
{
    BuildSender();
    AssignKind(42, true);
    m_kernel.PrepareRun(m_b.Model(), 0);
    EXPECT_EQ(Pass() & 1, 1u);
    EXPECT_EQ(KT().tx->sent, std::vector<int64_t>{42});
    EXPECT_EQ(KT().tx->lastFlags, 8u | 4u);
    EXPECT_EQ(Texts(0), std::vector<std::string>{"Sent send it"});
    EXPECT_EQ(m_kernel.GetFirstInstance()->m_pNext->GetCell(), m_waitCell);
    // The template is untouched; the cache holds the assigned tree.
    EXPECT_EQ(ZuIntOf(ZuMbr(m_b.defs.messages[0].tree.GetValue(), "Kind")), 1);
    ASSERT_TRUE(m_kernel.GetSendCaches()[0].pTree);
    CZuDV* cached = m_kernel.GetSendCaches()[0].pTree->GetValue();
    EXPECT_EQ(ZuIntOf(ZuMbr(cached, "Kind")), 42);
    // The assignment's slots: its target PDU and the container of its field.
    EXPECT_EQ(m_b.defs.messages[0].asses[0].m_pPtr1, cached);
    EXPECT_EQ(m_b.defs.messages[0].asses[0].m_pPtr2, cached);
    Pass();
    EXPECT_EQ(KT().tx->sent.size(), 1u);
}

TEST_F(KernelSendReceiveTest, FailedSendAssignmentsRaiseBeforeAnythingGoesOut)
{
    BuildSender();
    AssignKind(42, false, "x has no value");
    m_kernel.PrepareRun(m_b.Model(), 0);
    try {
        Pass();
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_STREQ(e.GetPlainMessage().GetString(), "Assignment(s) failed for 'Send' above: x has no value");
    }
    EXPECT_TRUE(KT().tx->sent.empty());
    EXPECT_TRUE(Texts(0).empty());
}

TEST_F(KernelSendReceiveTest, APostponedSendIsTakenAndNeverRepeated)
{
    BuildSender();
    AssignKind(7, true);
    KT().tx->answer = 0;
    m_kernel.PrepareRun(m_b.Model(), 0);
    EXPECT_EQ(Pass() & 1, 1u);
    Pass();
    Pass();
    EXPECT_EQ(KT().tx->sent, std::vector<int64_t>{7});
    EXPECT_EQ(m_kernel.GetFirstInstance()->m_pNext->GetCell(), m_waitCell);
    // A transceiver that did not send now writes no "Sent" event.
    EXPECT_TRUE(Texts(0).empty());
}

TEST_F(KernelSendReceiveTest, ABusyTransceiverKeepsTheInstanceAtTheBlock)
{
    BuildSender();
    AssignKind(9, true);
    ZuGetStepSeams().MessageFlags = [](CZuSDL*, int32_t) -> DWORD { return 0x2; };
    KT().tx->busy = 1;
    m_kernel.PrepareRun(m_b.Model(), 0);
    int64_t deadline = 5000;
    const DWORD r = m_kernel.ScheduleInstances(m_b.Model(), deadline, nullptr, nullptr, 0, 0);
    EXPECT_EQ(r & 4, 4u);
    EXPECT_EQ(deadline, m_kernel.GetClock());
    EXPECT_TRUE(KT().tx->sent.empty());
    KT().tx->busy = 0;
    Pass();
    EXPECT_EQ(KT().tx->sent, std::vector<int64_t>{9});
}

TEST_F(KernelSendReceiveTest, OnlySendableTypesGoOutAndOutsideARunNothingIsSent)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuObjectPDUTree quiet(TRUE, Value(KT().quiet, 3));
    try {
        m_kernel.SendPDUTree(quiet);
        FAIL() << "sent";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_STREQ(e.GetPlainMessage().GetString(), "PDU is not of sendable type");
    }
    EXPECT_TRUE(m_events.empty());
    CZuObjectPDUTree msg(TRUE, Value(KT().msg, 4));
    EXPECT_EQ(m_kernel.SendPDUTree(msg), 1);
    EXPECT_EQ(Texts(0), std::vector<std::string>{"Sent KT.Msg"});
    m_kernel.SetVerbosity(0);
    EXPECT_EQ(m_kernel.SendPDUTree(msg), 1);
    EXPECT_EQ(Texts(0).size(), 1u);
    EXPECT_EQ(KT().tx->sent, (std::vector<int64_t>{4, 4}));
}

// Outside a run SendPDU sends nothing and says so: a failure with its text, not the answer 1.
TEST_F(KernelSendReceiveTest, SendingOutsideARunFailsWithItsText)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuRunTransceivers* set = m_kernel.GetTransceiverSet();
    m_kernel.SetTransceiverSet(nullptr);
    CZuObjectPDUTree msg(TRUE, Value(KT().msg, 4));
    try {
        m_kernel.SendPDUTree(msg);
        ADD_FAILURE() << "answered as if sent";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62010);
        EXPECT_STREQ(e.GetPlainMessage().GetString(), "could not send: no script is running");
    }
    m_kernel.SetTransceiverSet(set);
    EXPECT_TRUE(KT().tx->sent.empty());
    EXPECT_TRUE(m_events.empty());
}

// Instances that wait in state Wait at a Receive block of the whole KT PCO.
class KernelReceiveTest : public KernelSendReceiveTest
{
protected:
    void BuildReceiver(bool nullReceives)
    {
        const uint16_t idle = m_b.State("Idle"), wait = m_b.State("Wait");
        const uint16_t start = m_b.StateCell(idle);
        m_waitCell = m_b.StateCell(wait);
        m_receiveCell = m_b.Cell(17, 0, "rx");
        const uint16_t done = m_b.Cell(37, 0, "got it");
        m_b.Link(m_waitCell, {m_receiveCell});
        m_b.Link(m_receiveCell, {done});
        if (nullReceives) m_b.Link(start, {m_receiveCell});
        CZuSDLCompiledOnMessage om;
        om.parms.waitPCOs.Add(KT().pco);
        om.filter.Add(CZuGnrlzdPDUType(KT().pco));
        CZuEngine::CUDVarAss key;
        key.m_pduType = CZuGnrlzdPDUType(KT().pco);
        om.parms.keyAsses.Add(key);
        CZuEngine::CUDVarAss field;
        field.m_pduType = CZuGnrlzdPDUType(KT().pco);
        om.asses.Add(field);
        m_b.defs.onMessages.Add(om);
        ZuGetStepSeams().ApplyVarAss = [this](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t mode,
                                              ZuStepSeams::CInstance* inst, CZuDV* pdu, CString&, CZuFormatted*) {
            const int64_t kind = ZuIntOf(ZuMbr(pdu, "Kind"));
            if (mode == 2) {
                auto it = m_keys.find(inst->m_nNumber);
                return it == m_keys.end() || it->second == kind ? 1 : 0;
            }
            m_taken.emplace_back(inst->m_nNumber, kind);
            return 1;
        };
        m_kernel.PrepareRun(m_b.Model(), 0);
    }
    CZuInstance* Waiting(int key = -1)
    {
        CZuInstance* i = m_kernel.CreateInstance(m_b.Model(), nullptr);
        i->SetCell(m_waitCell);
        if (key >= 0) m_keys[i->m_nNumber] = key;
        return i;
    }
    uint16_t m_receiveCell = 0;
    std::map<int32_t, int64_t> m_keys;
    std::vector<std::pair<int32_t, int64_t>> m_taken;
};

TEST_F(KernelReceiveTest, EveryWaitingInstanceIsOfferedThePDUInCreationOrderBeforeTheNullInstance)
{
    BuildReceiver(true);
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    Waiting();
    Waiting();
    Waiting();
    std::unique_ptr<CZuDV> pdu(Value(KT().msg, 5));
    EXPECT_EQ(Pass(pdu.get()) & 1, 1u);
    EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(m_kernel.GetInstanceCount(), 4);
    EXPECT_EQ(Texts(2).size(), 3u);

    // Nobody waits any more: the null instance takes it and starts an instance.
    m_taken.clear();
    m_events.clear();
    Pass();
    EXPECT_EQ(Pass(pdu.get()) & 1, 1u);
    EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{4, 5}}));
    ASSERT_EQ(Texts(2).size(), 1u);
    EXPECT_NE(Texts(2)[0].find(". Instance [4] started"), std::string::npos);
}

TEST_F(KernelReceiveTest, AKeyMismatchDeclinesAndNobodySetsTheDeclinedBit)
{
    BuildReceiver(false);
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    Waiting(8);
    std::unique_ptr<CZuDV> pdu(Value(KT().msg, 5));
    const DWORD r = Pass(pdu.get());
    EXPECT_EQ(r, 2u);
    EXPECT_TRUE(m_taken.empty());
    // With flag 0x200000 the keys are not compared.
    m_kernel.SetFlags(m_kernel.GetFlags() | CZuEngine::flagBulkMode);
    EXPECT_EQ(Pass(pdu.get()) & 1, 1u);
    EXPECT_EQ(m_taken.size(), 1u);
}

// The decoder of a datum at 'TCP/IP Control': two KT messages (Kind 1 and 2) of the given type
// in one PDU.
CZuDTDStruct* g_branchType = nullptr;
void DecodeTwo(const CZuEngine::CDecodeRequest& req, CZuEngine::CDecodeOutput& out)
{
    out.pduTree->SetValue(req.datum->Clone(16, 0).release());
    out.pcoTree->SetValue(req.arrivalPCO);
    for (int k : {1, 2}) {
        out.pduTree->InsertChild(new CZuPDUNode(Value(g_branchType, k)));
        out.pcoTree->InsertChild(new CZuTree<CZuPCO*>(KT().pco));
    }
}

class DecoderScope
{
public:
    explicit DecoderScope(CZuEngine::CDecodeFn fn) : m_old(CZuEngine::GetReceiveDecoder())
    {
        CZuEngine::SetReceiveDecoder(fn);
    }
    ~DecoderScope() { CZuEngine::SetReceiveDecoder(m_old); }

private:
    CZuEngine::CDecodeFn m_old;
};

TEST_F(KernelReceiveTest, TwoMessagesInOnePDUAreAnalysedBranchByBranch)
{
    enginetest::Stack();
    DecoderScope decoder(&DecodeTwo);
    BuildReceiver(false);
    m_b.defs.onMessages[0].parms.secondPCOs.Add(enginetest::Stack().control);
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    m_kernel.SetVerbosity(5);
    // Instance 1 waits for Kind 2, instance 2 for Kind 1.
    Waiting(2);
    Waiting(1);
    std::unique_ptr<CZuDV> datum(
        CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication)->CreateDV(0, nullptr, -1).release());
    for (CZuDTDStruct* type : {KT().msg, KT().rep}) {
        m_taken.clear();
        m_kernel.GetAnalysisText() = CZuFormatted();
        for (CZuInstance* i = m_kernel.GetFirstInstance(); i; i = i->m_pNext)
            if (!i->IsNullInstance()) i->SetCell(m_waitCell);
        g_branchType = type;
        int64_t deadline = 1000;
        const DWORD r = m_kernel.AnalysePDU(datum.get(), enginetest::Stack().control, deadline, 0, 0, 5);
        const std::string text = m_kernel.GetAnalysisText().ToText().GetString();
        if (type == KT().msg) {
            EXPECT_EQ(r & 1, 1u);
            EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{2, 1}, {1, 2}}));
            EXPECT_NE(text.find("2 instances at 'KT' PCO detected"), std::string::npos);
            EXPECT_NE(text.find("branch starting from path (0) (currently 'KT' PCO) is marked as distinct for future "
                                "re-analyzing"),
                      std::string::npos);
            EXPECT_NE(text.find("-------------------- re-analyzing the packet, considering PDU at path (1)..."),
                      std::string::npos);
        } else {
            // Repeatable types: one analysis, the first message for the instance that waits for it.
            EXPECT_EQ(text.find("re-analyzing"), std::string::npos);
            EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{2, 1}}));
        }
    }
}

// The two-message case without keys: two key-less instances wait at Receive blocks and
// one datagram carries two messages; each instance takes one of them, in order.
TEST_F(KernelReceiveTest, TwoKeylessInstancesEachTakeOneOfTwoMessagesInOrder)
{
    enginetest::Stack();
    DecoderScope decoder(&DecodeTwo);
    BuildReceiver(false);
    m_b.defs.onMessages[0].parms.secondPCOs.Add(enginetest::Stack().control);
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    Waiting();
    Waiting();
    std::unique_ptr<CZuDV> datum(
        CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication)->CreateDV(0, nullptr, -1).release());
    g_branchType = KT().msg;
    int64_t deadline = 1000;
    const DWORD r = m_kernel.AnalysePDU(datum.get(), enginetest::Stack().control, deadline, 0, 0, 0);
    EXPECT_EQ(r & 1, 1u);
    // Instance 1 the first message (Kind 1), instance 2 the second (Kind 2).
    EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{1, 1}, {2, 2}}));
}

TEST_F(KernelReceiveTest, InBulkModeAPDUIsOfferedOnlyToTheInstancesOfItsKeyBucket)
{
    BuildReceiver(false);
    m_b.defs.decodeParms1.Add(m_b.defs.onMessages[0].parms);
    m_b.Flags(m_waitCell, 0, {0});
    m_kernel.GetNullInstance()->m_dwFlags = 0;
    ZuGetStepSeams().ComputeInstanceKey = [this](CZuKernel&, CZuSDL*, const CZuSDLMsgDecodeParmsAndFilters&,
                                                 CZuPDUNode* tree, ZuStepSeams::CInstance* inst, uint32_t& key) {
        key = static_cast<uint32_t>(tree ? ZuIntOf(ZuMbr(tree->GetValue(), "Kind")) : m_keys[inst->m_nNumber]);
        return 1;
    };
    int compared = 0;
    auto apply = ZuGetStepSeams().ApplyVarAss;
    ZuGetStepSeams().ApplyVarAss = [&compared, apply](CZuKernel& k, CZuSDL* m, CZuEngine::CUDVarAss& a, int32_t mode,
                                                      ZuStepSeams::CInstance* i, CZuDV* p, CString& f,
                                                      CZuFormatted* d) {
        if (mode == 2) ++compared;
        return apply(k, m, a, mode, i, p, f, d);
    };
    for (int k = 1; k <= 12; ++k)
        Waiting(k);
    Pass(); // bulk mode starts
    ASSERT_NE(m_kernel.GetHashSize(), 0u);
    std::unique_ptr<CZuDV> pdu(Value(KT().msg, 7));
    EXPECT_EQ(Pass(pdu.get()) & 1, 1u);
    EXPECT_EQ(m_taken, (std::vector<std::pair<int32_t, int64_t>>{{7, 7}}));
    EXPECT_EQ(compared, 1);
    // A PDU whose key nobody has goes to the null instance, which waits for nothing here.
    m_taken.clear();
    std::unique_ptr<CZuDV> stray(Value(KT().msg, 99));
    EXPECT_EQ(Pass(stray.get()) & 1, 0u);
    EXPECT_TRUE(m_taken.empty());
}

TEST_F(KernelSendReceiveTest, ReceiveWaitPollsOnceOrWaitsAndAdvancesVirtualTime)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    CZuGnrlzdPDUTypes types;
    types.Add(CZuGnrlzdPDUType(KT().pco, KT().msg));
    CArrayEx<CZuPCO*> pcos;
    pcos.Add(KT().pco);
    KT().tx->queue.push_back(Value(KT().msg, 11));
    CArrayEx<CZuDV*> out;
    int32_t outcome = -1;
    EXPECT_EQ(m_kernel.ReceiveWait(types, 0, &out, pcos, &outcome), 1);
    EXPECT_EQ(outcome, 0);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(ZuIntOf(ZuMbr(out[0], "Kind")), 11);
    EXPECT_EQ(ZuIntOf(ZuMbr(out[1], "Kind")), 11);
    for (int64_t i = 0; i < out.GetSize(); ++i)
        delete out[i];
    EXPECT_EQ(Texts(2).size(), 1u);

    // Nothing comes: with virtual time a long time-out waits at most a second of real time.
    m_kernel.SetFlags(m_kernel.GetFlags() | CZuEngine::flagVirtualTime);
    m_kernel.StartClock(CZuEngine::Tick(), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(m_kernel.ReceiveWait(types, 5000, nullptr, pcos, &outcome), 0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(outcome, 1);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(m_kernel.GetClock(), 5000000);

    // Outside a run nothing is touched; an empty type list is a parameter error.
    m_kernel.SetTransceiverSet(nullptr);
    EXPECT_EQ(m_kernel.ReceiveWait(types, 0, nullptr, pcos, &outcome), 0);
    m_kernel.SetTransceiverSet(&m_set);
    EXPECT_THROW(m_kernel.ReceiveWait(CZuGnrlzdPDUTypes(), 0, nullptr, pcos, nullptr), COleException);
}

TEST_F(KernelSendReceiveTest, ASendWithoutAReadyTransceiverIsLoggedAndRaised)
{
    m_b.State("Idle");
    m_kernel.PrepareRun(m_b.Model(), 0);
    enginetest::CTestStack& stack = enginetest::Stack();
    const CArrayEx<CZuPCO::CTransceiver*>& fakes = stack.other->GetTransceivers();
    for (int64_t i = 0; i < fakes.GetSize(); ++i)
        static_cast<enginetest::CSettableTransceiver*>(fakes[i])->ready = FALSE;
    CZuDV* msg = stack.otherMsg->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(msg, "Kind", 1);
    CZuObjectPDUTree tree(TRUE, msg);
    try {
        m_kernel.SendPDUTree(tree);
        FAIL() << "sent";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62010);
        EXPECT_STREQ(e.GetPlainMessage().GetString(), "could not send: no means available to send the packet");
    }
    for (int64_t i = 0; i < fakes.GetSize(); ++i)
        static_cast<enginetest::CSettableTransceiver*>(fakes[i])->ready = TRUE;
    EXPECT_EQ(Texts(0), std::vector<std::string>{"Sent Other.Msg...error during sending: No means available to send "
                                                 "the packet. Please start Fake A or Fake B"});
}

TEST(KernelFormatTest, APDUTreeShowsEachPDUWithItsDecodeRecordUnderIt)
{
    CZuDataTypeRegistry* old = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    CZuObjectPDUTree tree(TRUE, Value(KT().msg, 5));
    tree.InsertChild(new CZuPDUNode(Value(KT().rep, 6)));
    tree.InsertChild(new CZuPDUNode(nullptr)); // a node without value adds nothing
    CZuTree<CZuPCO*> records(KT().pco);
    records.InsertChild(new CZuTree<CZuPCO*>(nullptr));
    CZuFormatted out("PDU tree");
    CZuKernel::FormatPDUTree(out, &tree, &records);
    ZuSetCurrentRegistry(old);
    ASSERT_EQ(out.GetSubItemCount(), 1);
    const CZuFormatted& root = out.GetSubItem(0);
    EXPECT_EQ(std::string(root.GetText().GetString()).rfind("KT.Msg", 0), 0u) << root.GetText().GetString();
    ASSERT_EQ(root.GetSubItemCount(), 2); // the head line and the one child with a value
    const CZuFormatted& head = root.GetSubItem(0);
    EXPECT_STREQ(head.GetText().GetString(), "KT.Msg");
    ASSERT_GE(head.GetSubItemCount(), 2);
    EXPECT_STREQ(head.GetSubItem(0).GetText().GetString(), "PCO KT");
    EXPECT_STREQ(head.GetSubItem(1).GetText().GetString(), "--------------------");
    const CZuFormatted& child = root.GetSubItem(1);
    EXPECT_EQ(std::string(child.GetText().GetString()).rfind("KT.Rep", 0), 0u);
    // The child's record has no lines: no dashes.
    ASSERT_GE(child.GetSubItemCount(), 1);
    for (int32_t i = 0; i < child.GetSubItem(0).GetSubItemCount(); ++i)
        EXPECT_STRNE(child.GetSubItem(0).GetSubItem(i).GetText().GetString(), "--------------------");
}

} // namespace
