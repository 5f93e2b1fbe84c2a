// A compiled flowchart run by the kernel with every seam wired for real: a Start Timer, an
// Operations block (n := 41, n := n + 1), a Send of a 'TCP/IP Control' 'Data Request' to a
// Python UDP echo on 127.0.0.1, a Receive block that catches the echoed data into a variable and
// the Timeout of the timer. With the echo answering the variable holds the data (and tcpdump on
// the loopback link shows the datagrams in the order of the "Sent " and reception events); with
// the echo silent the Timeout fires its duration after the datagram; in virtual time without
// waiting. Twenty instances started by a Trigger key their queries and take their own answers
// from a server that answers in shuffled order, in bulk mode and with flag 0x200000 alike.
#include "../engine/CompiledBuilder.h"
#include "../engine/EngineTestStack.h"
#include "StackRegistryFixture.h"
#include "tests/engine/EchoCapture.h"

#include "../support/ExternalTool.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/model/SDL.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kerneltest;

namespace {

using flowtest::Ass;
using flowtest::Op;
using flowtest::Primitive;
using flowtest::Var;

const char* kPython = "/usr/bin/python3";
using Clock = std::chrono::steady_clock;

// Moves what the builder made into the model's compiled part (the messages are added there).
void Adopt(CZuSDL& sdl, CCompiledBuilder& b)
{
    CZuSDLCompiled& c = sdl.m_Compiled;
    c.states = b.defs.states;
    c.cells = b.defs.cells;
    c.timers = b.defs.timers;
    for (int32_t i = 0; i < b.defs.vars.GetCount(); ++i)
        c.vars.Add(b.defs.vars.GetAt(i));
    c.onMessages = b.defs.onMessages;
    c.decodeParms1 = b.defs.decodeParms1;
    c.onProcesses = b.defs.onProcesses;
    c.nInitialState = b.defs.nInitialState;
    c.bCompiledPresent = 1;
}

// The Data Request of message 0, from localPort to remotePort, carrying data (or what the
// message's assignments put there).
void AddDataRequest(CZuSDL& sdl, int localPort, int remotePort, const std::string& data,
                    std::initializer_list<CZuEngine::CUDVarAss> asses = {})
{
    sdl.m_Compiled.messages.resize(1);
    CZuDV* request = Primitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    SetAddr(request, "Local Address", localPort);
    SetAddr(request, "Remote Address", remotePort);
    ZuSetMbrOctets(request, "Data", reinterpret_cast<const BYTE*>(data.data()), static_cast<uint32_t>(data.size()));
    sdl.m_Compiled.messages[0].tree.SetValue(request);
    for (const CZuEngine::CUDVarAss& a : asses)
        sdl.m_Compiled.messages[0].asses.Add(a);
    sdl.m_Compiled.messageFlags.SetSize(1);
    sdl.m_Compiled.messageFlags[0] = 0;
}

std::string Octets(const CZuDV* v)
{
    const CZuDVOctetStr* o = ZuAsOctetStrDV(v);
    std::string s;
    for (UINT i = 0; o && i < o->GetLengthInBytes(); ++i)
        s += static_cast<char>(o->GetOctetAt(i));
    return s;
}

struct CEventSeen
{
    DWORD kind;
    std::string text;
    Clock::time_point at;
};

struct CRunLog
{
    std::vector<CEventSeen> events;
    Clock::time_point giveUp;
    const CEventSeen* Find(const char* prefix) const
    {
        for (const CEventSeen& e : events)
            if (e.text.rfind(prefix, 0) == 0) return &e;
        return nullptr;
    }
};

// A kernel with the test stack, logging its events with their arrival time, given up after
// seconds of real time (a minute: the runs end by themselves in a few seconds, a loaded machine
// may take several times that).
struct CKernelRun
{
    explicit CKernelRun(int seconds)
    {
        ZuInstallFlowchartKernelSeams();
        kernel.SetProvider(enginetest::Stack().provider);
        log.giveUp = Clock::now() + std::chrono::seconds(seconds);
        kernel.SetCallbacks(
            [](void* data, const CZuEngine::CEvent& ev) {
                static_cast<CRunLog*>(data)->events.push_back(
                    CEventSeen{ev.m_nKind, ev.m_text.GetText().GetString(), Clock::now()});
            },
            [](void* data, int32_t, const CZuScriptPos*) {
                return Clock::now() > static_cast<CRunLog*>(data)->giveUp ? 2 : 0;
            },
            nullptr, &log);
        kernel.SetVerbosity(2);
    }
    ~CKernelRun()
    {
        if (open) enginetest::Stack().ip->Off(set.states, nullptr);
        kernel.SetTransceiverSet(nullptr);
        kernel.SetRunStates(nullptr);
    }
    // Opens the loopback UDP socket; its port.
    int OpenUDP()
    {
        open = true;
        return enginetest::OpenKernelUDP(kernel, set);
    }
    int32_t Run(CZuSDL& sdl, CString& errors)
    {
        kernel.StartClock(CZuEngine::Tick(), 0);
        CZuFormatted errs;
        const int32_t r = kernel.StartStateMachines(&sdl, "wiring.qdl", CArrayEx<CString>(), 0, errs);
        errors = errs.ToText();
        return r;
    }
    // The instances that are not null instances, in creation order.
    std::vector<CZuInstance*> Instances() const
    {
        std::vector<CZuInstance*> out;
        for (CZuInstance* i = kernel.GetFirstInstance(); i; i = i->m_pNext)
            if (!i->IsNullInstance()) out.push_back(i);
        return out;
    }

    CZuKernel kernel;
    CRunLog log;
    CZuRunTransceivers set;
    bool open = false;
};

// Idle: Start Timer T1 -> Operations -> Send -> Wait. Wait: Receive (data := Data) -> Answered,
// or Timeout T1 -> Expired.
struct CTimedExchange
{
    uint16_t answered = 0, expired = 0;

    void Build(CZuSDL& sdl, int32_t timerMs)
    {
        CCompiledBuilder b;
        const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
        answered = b.State("Answered");
        expired = b.State("Expired");
        const uint16_t start = b.StateCell(idle);
        const uint16_t startTimer = b.Cell(4, 0, "T1");
        const uint16_t ops = b.Cell(38, 0, "n := 41; n := n + 1");
        const uint16_t send = b.Cell(3, 0, "Data Request to the echo");
        const uint16_t toWait = b.Cell(32, wait);
        const uint16_t waitCell = b.StateCell(wait);
        const uint16_t receive = b.Cell(17, 0, "Data Indication");
        const uint16_t timeout = b.Cell(18, 0, "T1");
        const uint16_t toAnswered = b.Cell(32, answered);
        const uint16_t toExpired = b.Cell(32, expired);
        b.StateCell(answered);
        b.StateCell(expired);
        b.Link(start, {startTimer});
        b.Link(startTimer, {ops});
        b.Link(ops, {send});
        b.Link(send, {toWait});
        b.Link(toWait, {waitCell});
        b.Link(waitCell, {receive, timeout});
        b.Link(receive, {toAnswered});
        b.Link(timeout, {toExpired});
        b.Flags(waitCell, 1);
        CZuSDLCompiledTimer t;
        t.n1 = 0;
        t.n2 = timerMs;
        b.defs.timers.Add(t);
        b.defs.vars.Add(Var("n", CZuDTDInteger::Default()));
        b.defs.vars.Add(Var("data", CZuDTDOctetStr::Default()));
        CZuSDLCompiledOnMessage om;
        om.parms.waitPCOs.Add(enginetest::Stack().control);
        om.filter.Add(CZuGnrlzdPDUType(enginetest::Stack().control, Primitive(ipcDataIndication)));
        om.asses.Add(Ass("data", Primitive(ipcDataIndication), "Data"));
        b.defs.onMessages.Add(om);
        Adopt(sdl, b);
        CZuEngine::CUDVarOps list;
        list.Add(Op(0, "n", "41"));
        list.Add(Op(0, "n", "n + 1"));
        sdl.m_Compiled.operations.Add(list);
    }
};

int64_t IntOf(CZuInstance* i, const char* name)
{
    const CZuDVInteger* n = ZuAsIntegerDV(i->m_pVars->GetValueByName(name));
    return n ? n->GetVal() : -1;
}

using KernelWiringTest = CStackRegistryTest;

TEST_F(KernelWiringTest, TheEchoedDataFillsTheVariableInTheOrderOfTheCapture)
{
    ZU_REQUIRE_TOOL(kPython);
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("tshark");
    CEchoCapture peers("marlowin-wiring");
    const int echoPort = peers.port;
    const std::string& capFile = peers.capFile;

    std::string data;
    const std::string payload = "wired kernel ping";
    std::vector<std::string> order;
    {
        CKernelRun run(60);
        const int localPort = run.OpenUDP();
        ASSERT_NE(localPort, 0);
        CZuSDL sdl;
        CTimedExchange flow;
        flow.Build(sdl, 3000);
        AddDataRequest(sdl, localPort, echoPort, payload);
        CString errors;
        EXPECT_EQ(run.Run(sdl, errors), 1) << errors.GetString();
        const std::vector<CZuInstance*> instances = run.Instances();
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0]->m_nStartState, flow.answered);
        EXPECT_EQ(IntOf(instances[0], "n"), 42);
        data = Octets(instances[0]->m_pVars->GetValueByName("data"));
        for (const CEventSeen& e : run.log.events) {
            if (e.text.rfind("Sent ", 0) == 0) order.push_back("sent");
            if (e.text.rfind("Received", 0) == 0) order.push_back("received");
        }
    }
    peers.Wait();
    EXPECT_EQ(data, payload);
    EXPECT_EQ(order, (std::vector<std::string>{"sent", "received"}));

    // tshark: our datagram to the echo, then the echo's datagram with the bytes the variable holds.
    std::string json, lines;
    ASSERT_EQ(ZuTestRunTool("tshark", {"-r", capFile, "-T", "json", "-e", "udp.dstport", "-e", "data.data"}, "", json),
              0);
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import json,sys\n"
                                   "for p in json.load(sys.stdin):\n"
                                   "  l=p['_source']['layers']\n"
                                   "  print(l['udp.dstport'][0]==str(" +
                                       std::to_string(echoPort) + "), l['data.data'][0].replace(':',''))\n"},
                            json, lines),
              0);
    EXPECT_EQ(lines, "True " + kerneltest::HexOf(payload) + "\nFalse " + kerneltest::HexOf(data) + "\n");
}

TEST_F(KernelWiringTest, WithTheEchoSilentTheTimeoutFiresItsDurationAfterItsStart)
{
    ZU_REQUIRE_TOOL(kPython);
    const int silentPort = FreeUdpPort();
    std::string out;
    std::thread silent([&] {
        ZuTestRunTool("timeout",
                      {"5", kPython, "-c",
                       "import socket\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                       "s.bind(('127.0.0.1'," +
                           std::to_string(silentPort) + "))\ns.recvfrom(65536)\n"},
                      "", out);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    {
        CKernelRun run(60);
        const int localPort = run.OpenUDP();
        ASSERT_NE(localPort, 0);
        CZuSDL sdl;
        CTimedExchange flow;
        flow.Build(sdl, 300);
        AddDataRequest(sdl, localPort, silentPort, "nobody answers");
        CString errors;
        EXPECT_EQ(run.Run(sdl, errors), 1) << errors.GetString();
        const std::vector<CZuInstance*> instances = run.Instances();
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_EQ(instances[0]->m_nStartState, flow.expired);
        EXPECT_EQ(IntOf(instances[0], "n"), 42);
        // The timer starts just before the datagram leaves (the Send follows in the same step) and
        // fires its duration after its start.
        const CEventSeen* started = nullptr;
        const CEventSeen* fired = nullptr;
        for (const CEventSeen& e : run.log.events) {
            if (e.kind == 5 && !started) started = &e;
            if (e.kind == 7) fired = &e;
        }
        const CEventSeen* sent = run.log.Find("Sent ");
        ASSERT_TRUE(started && sent && fired);
        EXPECT_LE(started->at, sent->at);
        const double ms = std::chrono::duration<double, std::milli>(fired->at - started->at).count();
        EXPECT_NEAR(ms, 300.0, 5.0);
        const double afterSent = std::chrono::duration<double, std::milli>(fired->at - sent->at).count();
        EXPECT_GT(afterSent, 250.0);
    }
    silent.join();
}

TEST_F(KernelWiringTest, InVirtualTimeTheTimeoutFiresWithoutWaiting)
{
    CKernelRun run(60);
    // Virtual time with long passes: the clock jumps to the earliest due time.
    run.kernel.SetFlags(run.kernel.GetFlags() | CZuEngine::flagVirtualTime | CZuEngine::flagLongPass);
    CZuSDL sdl;
    CTimedExchange flow;
    flow.Build(sdl, 3600 * 1000); // an hour
    // The request goes to the loopback discard port, where nothing answers (a send outside a run,
    // without the run's transceivers, would fail instead of reporting success).
    const int port = run.OpenUDP();
    AddDataRequest(sdl, port, 9, "nobody answers");
    const Clock::time_point begin = Clock::now();
    CString errors;
    EXPECT_EQ(run.Run(sdl, errors), 1) << errors.GetString();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - begin).count(), 2.0);
    const std::vector<CZuInstance*> instances = run.Instances();
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]->m_nStartState, flow.expired);
    EXPECT_EQ(IntOf(instances[0], "n"), 42);
    EXPECT_GE(run.kernel.GetClock(), int64_t{3600} * 1000 * 1000);
    EXPECT_LT(run.kernel.GetClock(), int64_t{3600} * 1000 * 1000 + 10 * 1000);
}

// Instances started by a Trigger (count of them) each take the next 2-octet ID from a global
// counter, send it to a server that answers every query in shuffled order, and key the answers
// by it. flag0x200000 keeps the scheduler in plain mode and skips the key check of the Receive
// block: every waiting instance is offered the first answer and takes it.
void RunKeyedInstances(int count, bool flag0x200000)
{
    ZU_REQUIRE_TOOL(kPython);
    const char* script = "import socket, random, sys\n"
                         "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                         "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                         "s.settimeout(10)\n"
                         "got = []\n"
                         "while len(got) < int(sys.argv[2]):\n"
                         "    got.append(s.recvfrom(64))\n"
                         "random.seed(7)\n"
                         "random.shuffle(got)\n"
                         "for data, addr in got:\n"
                         "    s.sendto(data, addr)\n"
                         "print(' '.join(d.hex() for d, a in got))\n";
    const int serverPort = FreeUdpPort();
    std::string answered;
    std::thread server([&] {
        ZuTestRunTool("timeout", {"20", kPython, "-c", script, std::to_string(serverPort), std::to_string(count)}, "",
                      answered);
    });
    struct CJoin
    {
        std::thread& t;
        ~CJoin() { t.join(); }
    } join{server};
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    CKernelRun run(60);
    if (flag0x200000) run.kernel.SetFlags(run.kernel.GetFlags() | CZuEngine::flagBulkMode);
    const int localPort = run.OpenUDP();
    ASSERT_NE(localPort, 0);
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait"), done = b.State("Done");
    const uint16_t start = b.StateCell(idle);
    const uint16_t trigger = b.Cell(21, 0, "start twenty");
    const uint16_t send = b.Cell(3, 0, "query");
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "answer");
    const uint16_t toDone = b.Cell(32, done);
    b.StateCell(done);
    b.Link(start, {trigger});
    b.Link(trigger, {send});
    b.Link(send, {toWait});
    b.Link(toWait, {waitCell});
    b.Link(waitCell, {receive});
    b.Link(receive, {toDone});
    b.Flags(waitCell, 0, {0});
    // After the answer the instance goes on without a packet: in bulk mode only under a cell with
    // the timer flag.
    b.Flags(receive, 1);
    auto zero = CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1);
    const BYTE two[2] = {0, 0};
    ZuAsOctetStrDV(zero.get())->SetData(two, 2);
    b.defs.vars.Add(Var("seq", CZuDTDOctetStr::Default(), CZuEngine::CUDVar::flagGlobal, std::move(zero)));
    b.defs.vars.Add(Var("id", CZuDTDOctetStr::Default()));
    b.defs.vars.Add(Var("answer", CZuDTDOctetStr::Default()));
    CZuSDLCompiledOnProcess t;
    t.m_strText1 = "0";
    t.m_strText2 = "1";
    t.m_strText3 = std::to_string(count).c_str();
    t.Add(Op(1, "seq", "1"));
    t.Add(Op(0, "id", "seq"));
    b.defs.onProcesses.Add(t);
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(enginetest::Stack().control);
    om.parms.keyAsses.Add(Ass("id", Primitive(ipcDataIndication), "Data"));
    om.filter.Add(CZuGnrlzdPDUType(enginetest::Stack().control, Primitive(ipcDataIndication)));
    om.asses.Add(Ass("answer", Primitive(ipcDataIndication), "Data"));
    b.defs.decodeParms1.Add(om.parms);
    b.defs.onMessages.Add(om);
    CZuSDL sdl;
    Adopt(sdl, b);
    AddDataRequest(sdl, localPort, serverPort, "?", {Ass("id", Primitive(ipcDataRequest), "Data")});

    CString errors;
    EXPECT_EQ(run.Run(sdl, errors), 1) << errors.GetString();
    EXPECT_EQ(run.kernel.GetHashSize() != 0, !flag0x200000 && count >= 10);
    const std::vector<CZuInstance*> instances = run.Instances();
    ASSERT_EQ(instances.size(), static_cast<size_t>(count));
    std::set<std::string> ids, answers;
    std::string inOrder;
    for (CZuInstance* i : instances) {
        const std::string id = Octets(i->m_pVars->GetValueByName("id"));
        const std::string answer = Octets(i->m_pVars->GetValueByName("answer"));
        EXPECT_EQ(id.size(), 2u);
        EXPECT_EQ(i->m_nStartState, done) << "instance " << i->m_nNumber;
        if (!flag0x200000) {
            EXPECT_EQ(answer, id) << "instance " << i->m_nNumber;
        }
        ids.insert(id);
        answers.insert(answer);
        inOrder += (inOrder.empty() ? "" : " ") + kerneltest::HexOf(id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    // The server answered out of creation order.
    EXPECT_NE(answered, inOrder + "\n");
    if (!flag0x200000) {
        EXPECT_EQ(answers, ids);
    } else {
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answered.substr(0, 4), kerneltest::HexOf(*answers.begin()));
    }
}

TEST_F(KernelWiringTest, TwentyTriggeredInstancesTakeTheirOwnAnswersInBulkMode)
{
    RunKeyedInstances(20, false);
}

// Eight instances and the null instance: the scheduler stays in plain mode and the Receive block
// compares the keys.
TEST_F(KernelWiringTest, EightTriggeredInstancesTakeTheirOwnAnswersInPlainMode)
{
    RunKeyedInstances(8, false);
}

TEST_F(KernelWiringTest, WithFlag0x200000EveryWaitingInstanceTakesTheFirstAnswer)
{
    RunKeyedInstances(20, true);
}

} // namespace

namespace {

// An Operations block whose third operation calls a procedure goes on with its fourth when the
// procedure ends; the procedure's own Operations block runs on the same instance's variables.
TEST(KernelWiringProcedureTest, AnOperationListResumesAfterTheProcedureItCalled)
{
    CZuDataTypeRegistry* oldRegistry = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&enginetest::Stack().provider->GetRegistry());
    CKernelRun run(60);
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), done = b.State("Done");
    const uint16_t start = b.StateCell(idle);
    const uint16_t ops = b.Cell(38, 0, "main");
    const uint16_t toDone = b.Cell(32, done);
    b.StateCell(done);
    const uint16_t proc = b.Cell(40, 0, "P");
    const uint16_t body = b.Cell(38, 1, "body");
    const uint16_t end = b.Cell(41, 0, "");
    b.Link(start, {ops});
    b.Link(ops, {toDone});
    b.Link(proc, {body});
    b.Link(body, {end});
    b.defs.vars.Add(Var("n", CZuDTDInteger::Default()));
    b.defs.vars.Add(Var("m", CZuDTDInteger::Default()));
    CZuSDL sdl;
    Adopt(sdl, b);
    CZuEngine::CUDVarOps main;
    main.Add(Op(0, "n", "1"));
    main.Add(Op(0, "n", "n + 1"));
    CZuEngine::CUDVarOp call = Op(4, "P", "");
    call.m_nValue3 = proc;
    main.Add(call);
    main.Add(Op(0, "n", "n * 10 + m"));
    CZuEngine::CUDVarOps inside;
    inside.Add(Op(0, "m", "7"));
    sdl.m_Compiled.operations.Add(main);
    sdl.m_Compiled.operations.Add(inside);

    CString errors;
    EXPECT_EQ(run.Run(sdl, errors), 1) << errors.GetString();
    const std::vector<CZuInstance*> instances = run.Instances();
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]->m_nStartState, done);
    EXPECT_EQ(IntOf(instances[0], "n"), 27);
    EXPECT_EQ(IntOf(instances[0], "m"), 7);
    EXPECT_TRUE(instances[0]->m_callStack.empty());
    EXPECT_NE(run.log.Find("End P"), nullptr);
    ZuResetStepSeams();
    ZuSetCurrentRegistry(oldRegistry);
}

} // namespace
