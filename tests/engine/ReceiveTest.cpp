// Reception: transceiver choice, decoding for the waiting PCOs, matching and the texts of every
// outcome, checked on built trees and on UDP datagrams that a Python sender on 127.0.0.1 sends
// to the 'TCP/IP Control' transceiver (the outcome texts against golden files).
#include "EngineTestStack.h"

#include "datatypes/model/DVKinds.h"
#include "stack/provider/ValueCopies.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace enginetest;

namespace {

struct CSeen
{
    DWORD kind;
    int64_t v1, v2, v4;
    bool hasPos;
    CString text;
    int64_t errorNodes;
};

class ReceiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stack = &Stack();
        m_engine.SetProvider(m_stack->provider);
        m_engine.SetCallbacks(
            [](void* data, const CZuEngine::CEvent& ev) {
                static_cast<ReceiveTest*>(data)->m_events.push_back(
                    CSeen{ev.m_nKind, ev.m_nValue1, ev.m_nValue2, ev.m_nValue4, ev.m_bHasPos != 0, ev.m_text.ToText(0),
                          ev.m_errors.GetNodeCount()});
            },
            nullptr, nullptr, this);
        m_engine.SetRunStates(&m_states);
    }

    CZuGnrlzdPDUTypes Filter(std::initializer_list<CZuGnrlzdPDUType> entries)
    {
        CZuGnrlzdPDUTypes f;
        for (const auto& e : entries)
            f.Add(e);
        return f;
    }
    CZuGnrlzdPDUType Hello() { return CZuGnrlzdPDUType(m_stack->demo, m_stack->hello); }
    CZuGnrlzdPDUType Bye() { return CZuGnrlzdPDUType(m_stack->demo, m_stack->bye); }

    std::unique_ptr<CZuDV> Datum(const std::string& data)
    {
        std::unique_ptr<CZuDV> d(CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication)->CreateDV(0, nullptr, -1));
        ZuSetMbrOctets(d.get(), "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
        return d;
    }
    // A Demo message of the type with its first member set, for the PDU tree node that owns it.
    CZuDV* Msg(CZuDTDStruct* type, int kind, int second)
    {
        CZuDV* v = type->CreateDV(0, nullptr, -1).release();
        ZuSetMbrInt(v, "Kind", kind);
        ZuSetMbrInt(v, type == m_stack->hello ? "Value" : "Code", second);
        return v;
    }

    struct CDecoded
    {
        CZuObjectPDUTree tree;
        CZuTree<CZuPCO*> pcos;
        int32_t error = 0;
        CZuFormatted log;
        CZuTree<CZuFormatted> errors;
        int32_t reached = 0;
    };
    void Decode(const std::string& data, CDecoded& d, int32_t verbosity)
    {
        auto datum = Datum(data);
        CArrayEx<CZuPCO*> wait, second;
        wait.Add(m_stack->demo);
        wait.Add(m_stack->control);
        d.reached = m_engine.DecodeForReceive(datum.get(), m_stack->control, nullptr, 0, verbosity, wait, second,
                                              d.tree, d.pcos, d.error, d.log, d.errors);
    }

    CTestStack* m_stack = nullptr;
    CZuEngine m_engine;
    CZuPCO::CTransceiver::CStateMap m_states;
    std::vector<CSeen> m_events;
};

} // namespace

TEST_F(ReceiveTest, ChooseReceiveTransceiversCollectsEachOnceAndReportsNone)
{
    CArrayEx<CZuPCO*> pcos;
    pcos.Add(m_stack->demo);
    pcos.Add(m_stack->control); // shares its lower PCO with Demo
    CArrayEx<CZuPCO::CTransceiver*> ts;
    CArrayEx<CZuPCO*> at;
    CZuFormatted log;
    EXPECT_EQ(m_engine.ChooseReceiveTransceivers(pcos, log, 2, ts, at), 1);
    ASSERT_EQ(ts.GetSize(), 1);
    EXPECT_EQ(ts[0], m_stack->ip);
    EXPECT_EQ(at[0], m_stack->control);

    // None ready: the names of all collected ones.
    CArrayEx<CZuPCO*> other;
    other.Add(m_stack->other);
    auto& fakes = m_stack->other->GetTransceivers();
    for (int i = 0; i < 2; ++i)
        static_cast<CSettableTransceiver*>(fakes[i])->ready = FALSE;
    ts.RemoveAll();
    at.RemoveAll();
    EXPECT_EQ(m_engine.ChooseReceiveTransceivers(other, log, 2, ts, at), 0);
    ASSERT_EQ(log.GetSubItemCount(), 1);
    EXPECT_STREQ(log.GetSubItem(0).GetText().GetString(),
                 "No means available to receive a packet of this type. Please start Fake A or Fake B");
    CZuFormatted quiet;
    EXPECT_EQ(m_engine.ChooseReceiveTransceivers(other, quiet, 1, ts, at), 0);
    EXPECT_TRUE(quiet.IsEmpty());
    for (int i = 0; i < 2; ++i)
        static_cast<CSettableTransceiver*>(fakes[i])->ready = TRUE;

    // A PCO without transceivers below it cannot receive.
    CZuDataTypeRegistry reg;
    CZuPCO* lonely = reg.AddPCO(
        "IP", CZuIdentified("Lonely"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, -1, -1), CArrayEx<CZuTypeDiscr*>(),
        CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
        CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    CArrayEx<CZuPCO*> bad;
    bad.Add(lonely);
    try {
        m_engine.ChooseReceiveTransceivers(bad, log, 2, ts, at);
        ADD_FAILURE() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_STREQ(e.GetPlainMessage().GetString(), "Lonely packet reception is not supported");
    }
}

TEST_F(ReceiveTest, ChooseSendTransceiverFollowsReadinessAndTheFirstWantingFlag)
{
    auto& fakes = m_stack->other->GetTransceivers();
    auto* a = static_cast<CSettableTransceiver*>(fakes[0]);
    auto* b = static_cast<CSettableTransceiver*>(fakes[1]);
    std::unique_ptr<CZuDV> msg(m_stack->otherMsg->CreateDV(0, nullptr, -1));
    b->wants = TRUE;
    EXPECT_EQ(m_engine.ChooseSendTransceiver(msg.get()), fakes[0]); // flag not set: first ready one
    m_stack->other->AddFlags(CZuPCO::flagFirstWantingTX);
    EXPECT_EQ(m_engine.ChooseSendTransceiver(msg.get()), fakes[1]);
    a->ready = FALSE;
    EXPECT_EQ(m_engine.ChooseSendTransceiver(msg.get()), fakes[1]);
    b->ready = FALSE;
    EXPECT_EQ(m_engine.ChooseSendTransceiver(msg.get()), nullptr);
    a->ready = b->ready = TRUE;
    b->wants = FALSE;
    EXPECT_EQ(m_engine.ChooseSendTransceiver(msg.get()), fakes[0]);
    m_stack->other->ClearFlags(CZuPCO::flagFirstWantingTX);
}

TEST_F(ReceiveTest, DecodingMovesErrorTextsAndKeepsStarredLines)
{
    CDecoded d;
    Decode(std::string("\x01", 1), d, 2);
    ASSERT_EQ(d.reached, 1);
    EXPECT_EQ(d.error, 1);
    ASSERT_EQ(d.log.GetSubItemCount(), 1);
    EXPECT_STREQ(d.log.GetSubItem(0).GetText().GetString(),
                 "Error: Demo: insufficient data: at least 16 bits required, but only 8 bits present");
    ASSERT_EQ(d.errors.GetChildCount(), 1);
    const CZuFormatted& kept = d.errors.GetChild(0)->GetValue();
    ASSERT_EQ(kept.GetSubItemCount(), 2);
    EXPECT_STREQ(kept.GetSubItem(0).GetText().GetString(), "message ends after its kind");
    EXPECT_STREQ(kept.GetSubItem(1).GetText().GetString(), "at octet 1");

    // Nothing at a waiting PCO: everything is dropped.
    auto datum = Datum("\x02\x05");
    CArrayEx<CZuPCO*> wait, second;
    wait.Add(m_stack->other);
    CDecoded e;
    EXPECT_EQ(m_engine.DecodeForReceive(datum.get(), m_stack->control, nullptr, 0, 2, wait, second, e.tree, e.pcos,
                                        e.error, e.log, e.errors),
              0);
    EXPECT_TRUE(e.tree.IsEmptyTree());
    EXPECT_TRUE(e.log.IsEmpty());
}

TEST_F(ReceiveTest, MatchingWalksLeftmostDeepestAndHonoursFilterOrder)
{
    // Root at the control layer, two Demo children: Bye, then Hello, then a second Hello.
    CZuObjectPDUTree tree;
    CZuTree<CZuPCO*> pcos(m_stack->control);
    auto datum = Datum("x");
    tree.SetValue(ZuCloneDV(datum.get(), 0).release());
    for (CZuDV* v : {Msg(m_stack->bye, 2, 1), Msg(m_stack->hello, 1, 5), Msg(m_stack->hello, 1, 6)}) {
        tree.InsertChild(new CZuPDUNode(v));
        pcos.InsertChild(new CZuTree<CZuPCO*>(m_stack->demo));
    }
    CZuFormatted log;
    CZuDV* matched = nullptr;
    CZuPCO::CRegisteredType* rt = nullptr;
    EXPECT_EQ(
        m_engine.MatchReceivedTree(Filter({Hello()}), 2, FALSE, TRUE, &tree, &pcos, 0, log, &matched, &rt, nullptr, -1),
        0);
    EXPECT_EQ(matched, tree.GetChild(1)->GetValue()); // the left one of the two
    ASSERT_NE(rt, nullptr);
    EXPECT_STREQ(rt->GetQualifiedName().GetString(), "Demo.Hello");
    // A filter entry at another PCO first, then Hello.
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({CZuGnrlzdPDUType(m_stack->other), Hello()}), 2, FALSE, TRUE, &tree,
                                         &pcos, 0, log, &matched, &rt, nullptr, -1),
              0);
    // Only a non-matching PDU at the filter's PCO: unexpected type with the Bye as candidate.
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({CZuGnrlzdPDUType(m_stack->demo, m_stack->ping)}), 2, FALSE, TRUE,
                                         &tree, &pcos, 0, log, &matched, &rt, nullptr, -1),
              2);
    EXPECT_EQ(matched, tree.GetChild(0)->GetValue());
    // Nothing at the filter's PCO.
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({CZuGnrlzdPDUType(m_stack->other)}), 2, FALSE, TRUE, &tree, &pcos, 0,
                                         log, &matched, &rt, nullptr, -1),
              1);
    // Decoding errors: 4 with a PDU at the filter's PCO even of another type, 5 without.
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({CZuGnrlzdPDUType(m_stack->demo, m_stack->ping)}), 2, FALSE, TRUE,
                                         &tree, &pcos, 1, log, &matched, &rt, nullptr, -1),
              4);
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({CZuGnrlzdPDUType(m_stack->other)}), 2, FALSE, TRUE, &tree, &pcos, 1,
                                         log, &matched, &rt, nullptr, -1),
              5);
    EXPECT_TRUE(log.IsEmpty());

    // Top filter: paths to the Hellos; keeping the second skips the first.
    CArrayEx<CArrayEx<int>> paths;
    paths.SetSize(2);
    paths[0].Add(1);
    paths[1].Add(2);
    EXPECT_EQ(
        m_engine.MatchReceivedTree(Filter({Hello()}), 2, FALSE, TRUE, &tree, &pcos, 0, log, &matched, &rt, &paths, 1),
        0);
    EXPECT_EQ(matched, tree.GetChild(2)->GetValue());
    // A path that cannot be resolved: nothing is skipped, and at full+ the analysis says so.
    paths[1].RemoveAll();
    paths[1].Add(1);
    paths[0].RemoveAll();
    paths[0].Add(9);
    CZuFormatted& analysis = m_engine.GetAnalysisText();
    analysis = CZuFormatted();
    analysis.Add(CZuFormatted("instance 1"));
    analysis.LastSubItem().Add(CZuFormatted("step"));
    EXPECT_EQ(
        m_engine.MatchReceivedTree(Filter({Hello()}), 5, FALSE, TRUE, &tree, &pcos, 0, log, &matched, &rt, &paths, 1),
        0);
    EXPECT_EQ(matched, tree.GetChild(1)->GetValue());
    ASSERT_EQ(analysis.LastSubItem().LastSubItem().GetSubItemCount(), 1);
    EXPECT_STREQ(analysis.LastSubItem().LastSubItem().GetSubItem(0).GetText().GetString(),
                 "Receive top filter: not all skipped paths found, no PDU tree branches will be skipped in this "
                 "Receive");
}

TEST_F(ReceiveTest, ConstraintViolationsAreCountedOnceInTheTextButListedEach)
{
    CZuObjectPDUTree tree;
    CZuTree<CZuPCO*> pcos(m_stack->control);
    auto datum = Datum("x");
    tree.SetValue(ZuCloneDV(datum.get(), 0).release());
    for (CZuDV* v : {Msg(m_stack->hello, 1, 150), Msg(m_stack->hello, 1, 200)}) {
        tree.InsertChild(new CZuPDUNode(v));
        pcos.InsertChild(new CZuTree<CZuPCO*>(m_stack->demo));
    }
    CZuFormatted log("decoded");
    CZuDV* matched = nullptr;
    CZuPCO::CRegisteredType* rt = nullptr;
    EXPECT_EQ(
        m_engine.MatchReceivedTree(Filter({Hello()}), 2, FALSE, TRUE, &tree, &pcos, 0, log, &matched, &rt, nullptr, -1),
        3);
    EXPECT_STREQ(log.GetText().GetString(), "constraint check failed, decoded");
    ASSERT_EQ(log.GetSubItemCount(), 2);
    EXPECT_EQ(std::string(log.GetSubItem(0).GetText().GetString()).rfind("Error: Demo: constraint check failed: ", 0),
              0u)
        << log.GetSubItem(0).GetText().GetString();
    CZuFormatted quiet;
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({Hello()}), 1, FALSE, TRUE, &tree, &pcos, 0, quiet, &matched, &rt,
                                         nullptr, -1),
              3);
    EXPECT_STREQ(quiet.GetText().GetString(), "constraint check failed");
    EXPECT_EQ(quiet.GetSubItemCount(), 0);
    EXPECT_EQ(m_engine.MatchReceivedTree(Filter({Hello()}), 2, FALSE, FALSE, &tree, &pcos, 0, quiet, &matched, &rt,
                                         nullptr, -1),
              0);
}

TEST_F(ReceiveTest, WaitingTextAndLevelGates)
{
    CString text;
    int32_t ev = -1;
    // The event count is process-wide: the waiting event is the next one.
    const uint32_t before = CZuEngine::GetEventCount();
    m_engine.FormatWaitingText(2, CZuGnrlzdPDUTypes(), 100, text, ev);
    EXPECT_STREQ(text.GetString(), "Waiting  for 100 ms...");
    EXPECT_EQ(ev, static_cast<int32_t>(before + 1));
    m_engine.FormatWaitingText(2, Filter({Hello(), CZuGnrlzdPDUType(m_stack->other)}), -1, text, ev);
    EXPECT_STREQ(text.GetString(), "Waiting Demo.Hello, any Other message...");
    EXPECT_EQ(m_events.size(), 2u);
    m_engine.FormatWaitingText(3, Filter({Hello()}), 5, text, ev);
    EXPECT_STREQ(text.GetString(), "Waiting Demo.Hello for 5 ms...");
    EXPECT_EQ(m_events.size(), 2u); // returned only
    text = "unchanged";
    m_engine.FormatWaitingText(7, Filter({Hello()}), 5, text, ev);
    EXPECT_STREQ(text.GetString(), "unchanged");

    const CZuTree<CZuFormatted> none;
    const CZuScriptPos pos(CZuSDLCellCoords(0, 1, 2), 0);
    for (int kind = 1; kind <= 5; ++kind)
        m_engine.LogReceiveOutcome(4, Filter({Hello()}), 0, &pos, "cell", "", "", -1, kind, nullptr, nullptr,
                                   CZuFormatted(), none, FALSE);
    m_engine.LogReceiveOutcome(3, Filter({Hello()}), 0, &pos, "cell", "", "", -1, 2, nullptr, nullptr, CZuFormatted(),
                               none, FALSE);
    EXPECT_EQ(m_events.size(), 2u);
}

// Sends datagrams with Debian's Python from 127.0.0.1 to the port.
static void SendDatagrams(int port, const std::vector<std::string>& datagrams)
{
    std::ostringstream cmd;
    cmd << "timeout 10 /usr/bin/python3 -c 'import socket,sys,time\n"
           "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
           "for h in sys.argv[2:]:\n"
           "    s.sendto(bytes.fromhex(h),(\"127.0.0.1\",int(sys.argv[1])))\n"
           "    time.sleep(0.002)\n' "
        << port;
    for (const std::string& d : datagrams) {
        cmd << ' ';
        for (unsigned char c : d) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            cmd << hex;
        }
    }
    ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
}

TEST_F(ReceiveTest, DatagramsFromAPythonSenderGiveEveryResultWithTheExactTexts)
{
    CIPControlTransceiver* ip = m_stack->ip;
    ASSERT_EQ(OpenLoopbackUDP(ip, m_states), 1);

    auto next = [&](int ms) { return ZuTestNextReceived(*ip, m_states, ms); };
    std::unique_ptr<CZuDV> confirm = next(3000);
    ASSERT_TRUE(confirm);
    const int port = ConfirmedUDPPort(confirm.get());
    ASSERT_GT(port, 0);

    const std::vector<std::string> datagrams = {
        std::string("\x01\x2a"
                    "hi",
                    4),
        std::string("\x02\x07", 2),
        std::string("\x01\xc8"
                    "x",
                    3),
        std::string("\x01", 1),
        std::string("\xff", 1),
        std::string("\x03", 1),
    };
    const CZuGnrlzdPDUTypes filter = Filter({Hello()});
    std::ostringstream out;
    for (int verbosity : {1, 2, 3, 4, 5, 8}) {
        for (int reject : {1, 0}) {
            SetSetting(m_engine, {"Logging", "Verbosity"}, verbosity);
            SetSetting(m_engine, {"ReceiveSide", "Reject packets with errors"}, reject);
            out << "== verbosity " << verbosity << ", reject packets with errors " << (reject ? "on" : "off") << "\n";
            SendDatagrams(port, datagrams);
            for (size_t i = 0; i < datagrams.size(); ++i) {
                std::unique_ptr<CZuDV> datum = next(3000);
                ASSERT_TRUE(datum) << "datagram " << i;
                ASSERT_EQ(DataOf(datum.get()), datagrams[i]);
                m_events.clear();
                CString waiting;
                int32_t waitingEvent = -1;
                m_engine.FormatWaitingText(m_engine.GetVerbosity(), filter, 1000, waiting, waitingEvent);
                CDecoded d;
                CArrayEx<CZuPCO*> wait, second;
                wait.Add(m_stack->demo);
                wait.Add(m_stack->control);
                ASSERT_EQ(m_engine.DecodeForReceive(datum.get(), m_stack->control, nullptr, 0, m_engine.GetVerbosity(),
                                                    wait, second, d.tree, d.pcos, d.error, d.log, d.errors),
                          1);
                CZuDV* matched = nullptr;
                CZuPCO::CRegisteredType* rt = nullptr;
                const int32_t result = m_engine.MatchReceivedTree(filter, m_engine.GetVerbosity(), FALSE,
                                                                  m_engine.GetReceiveCheckConstraints(), &d.tree,
                                                                  &d.pcos, d.error, d.log, &matched, &rt, nullptr, -1);
                EXPECT_EQ(result, std::vector<int>({0, 2, 3, 4, 5, 1})[i]) << "datagram " << i;
                const bool taken =
                    result == 0 || ((result == 3 || result == 4) && !m_engine.GetRejectPacketsWithErrors());
                const CZuScriptPos pos(CZuSDLCellCoords(0, 2, 3), 0);
                if (taken)
                    m_engine.LogReceiveOutcome(m_engine.GetVerbosity(), filter, 0, &pos, "Receive hello", waiting, "",
                                               waitingEvent, result, &d.tree, rt, d.log, d.errors, FALSE);
                else // as the run loop reports a datum no block took: with the datum's type
                    m_engine.LogReceiveOutcome(m_engine.GetVerbosity(), filter, 0, nullptr, "", waiting, "",
                                               waitingEvent, result == 3 || result == 4 ? result : 2, &d.tree,
                                               rt ? rt : m_stack->control->FindRegisteredTypeOf(datum->GetDTD()), d.log,
                                               d.errors, FALSE);
                out << "-- datagram " << i << ": result " << result << "\n";
                for (const CSeen& e : m_events) {
                    // Value 1 of a waiting or heading line is the filter's address.
                    out << "[kind " << e.kind << (e.hasPos ? ", cell" : "");
                    if (e.kind != 1) out << ", value1 " << e.v1;
                    out << ", value2 " << e.v2 << (e.v4 > 0 ? ", tree" : "") << "]\n" << e.text.GetString() << "\n";
                }
            }
        }
    }
    ip->Off(m_states, nullptr);

    const char* dataDir = std::getenv("MARLOWIN_TEST_DATA");
    const std::string file = __FILE__;
    const std::string golden =
        (dataDir ? std::string(dataDir) : file.substr(0, file.rfind('/')) + "/data") + "/receive-outcomes.txt";
    if (std::getenv("MARLOWIN_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << out.str();
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(out.str(), expected);
}
