// The headless run against a real NTP server: a test-started chronyd on a free loopback port,
// polled by a compiled flowchart (Send of a version 4 client request in a 'TCP/IP Control'
// "Data Request", a Start Timer, then the answer or the Timeout, back to the start state) run
// through the runner's Execute path. The run ends with exit code 0 and its log shows the sent
// request and the received answer, one line per event, in the log file and on the echo stream.
#include "app/core/CommandLineRun.h"
#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "tests/engine/CompiledBuilder.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "engine/instances/Kernel.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "platform/File.h"
#include "protocols/ip/IPFamily.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kerneltest;

namespace {

int FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// chronyd in the foreground on 127.0.0.1:port, local stratum 8, ended by the destructor.
class CChronyd
{
public:
    CChronyd(const std::string& dir, int port)
    {
        const std::string exe = ZuTestToolAvailable("chronyd") ? "chronyd" : "/usr/sbin/chronyd";
        if (access("/usr/sbin/chronyd", X_OK) != 0 && !ZuTestToolAvailable("chronyd")) return;
        chmod(dir.c_str(), 01777); // chronyd writes its drift file after dropping its privileges
        const std::string conf = dir + "/chrony.conf";
        std::ofstream(conf) << "port " << port << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\n"
                            << "cmdport 0\npidfile " << dir << "/chronyd.pid\ndriftfile " << dir << "/chrony.drift\n";
        m_pid = fork();
        if (m_pid == 0) {
            const std::string log = dir + "/chronyd.log";
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execlp("timeout", "timeout", "60", exe.c_str(), "-d", "-x", "-f", conf.c_str(), nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    ~CChronyd()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// Idle: Send (the request) -> Start Timer T1 -> Wait. Wait: Receive (the answer as a PDU of the
// waited-for PCO and type) -> Idle, or Timeout T1 -> Idle. Going back to the start state ends
// the instance and the run.
void BuildPoll(CZuSDL& sdl, CPr_NWK& provider, int port, int32_t timerMs, CZuPCO* waitPCO, const char* waitType)
{
    CZuPCO* control = provider.GetIP().m_pTCPIPControl;
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
    const uint16_t start = b.StateCell(idle);
    const uint16_t send = b.Cell(3, 0, "NTP client request");
    const uint16_t timer = b.Cell(4, 0, "T1");
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "NTP answer");
    const uint16_t timeout = b.Cell(18, 0, "T1");
    const uint16_t back1 = b.Cell(32, idle);
    const uint16_t back2 = b.Cell(32, idle);
    b.Link(start, {send});
    b.Link(send, {timer});
    b.Link(timer, {toWait});
    b.Link(toWait, {waitCell});
    b.Link(waitCell, {receive, timeout});
    b.Link(receive, {back1});
    b.Link(timeout, {back2});
    CZuSDLCompiledTimer t;
    t.n1 = 0;
    t.n2 = timerMs;
    b.defs.timers.Add(t);
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(control);
    // The primitive as the provider's 'TCP/IP Control' registered it.
    CZuDTD* dataRequest = control->FindRegisteredType("Data Request")->GetType();
    om.parms.waitPCOs.RemoveAll();
    om.parms.waitPCOs.Add(waitPCO);
    om.filter.Add(CZuGnrlzdPDUType(waitPCO, waitPCO->FindRegisteredType(waitType)->GetType()));
    b.defs.onMessages.Add(om);

    CZuSDLCompiled& c = sdl.m_Compiled;
    c.states = b.defs.states;
    c.cells = b.defs.cells;
    c.timers = b.defs.timers;
    c.onMessages = b.defs.onMessages;
    c.nInitialState = idle;
    c.bCompiledPresent = 1;
    c.messages.resize(1);
    CZuDV* request = dataRequest->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    const BYTE loopback[4] = {127, 0, 0, 1};
    for (const auto& [member, p] : {std::pair<const char*, int>{"Local Address", 0}, {"Remote Address", port}}) {
        CZuDV* address = ZuMakeMbr(request, member);
        ZuSetMbrInt(address, "Family", 2);
        ZuSetMbrOctets(address, "IP Address", loopback, 4);
        ZuSetMbrInt(address, "Port", p);
    }
    BYTE ntp[48] = {0x23, 0, 6, 0xEC};
    ntp[40] = 0xE9, ntp[41] = 0x1A, ntp[42] = 0x2B, ntp[43] = 0x3C;
    ZuSetMbrOctets(request, "Data", ntp, sizeof ntp);
    c.messages[0].tree.SetValue(request);
    c.messageFlags.SetSize(1);
    c.messageFlags[0] = 0;
}

class HeadlessPoll : public TempFolderTest
{
};

TEST_F(HeadlessPoll, PollsALocalChronydAndLogsTheExchange)
{
    if (access("/usr/sbin/chronyd", X_OK) != 0 && !ZuTestToolAvailable("chronyd"))
        GTEST_SKIP() << "chronyd is not installed";
    const int port = FreeUdpPort();
    CChronyd chronyd(m_dir, port);
    ASSERT_TRUE(chronyd.Started());
    CPr_NWK& provider = ZuProtocolSetUp();
    // The answer waited for as the primitive that carries it, and as the NTP message decoded
    // from its data through the stack.
    const struct
    {
        CZuPCO* pco;
        const char* type;
    } cases[] = {{provider.GetIP().m_pTCPIPControl, "Data Indication"},
                 {provider.GetRegistry().FindPCO("NTP"), "NTP Regular Message"}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NE(c.pco, nullptr);
        CZuSDL sdl;
        BuildPoll(sdl, provider, port, 3000, c.pco, c.type);
        ZuHeadlessRun run;
        run.flowchart = P("poll.qdl").c_str();
        const std::string logPath = P("run" + std::to_string(round) + ".log");
        const std::string echoPath = P("echo" + std::to_string(round) + ".txt");
        ++round;
        run.outFile = logPath.c_str();
        run.verbosity = 2;
        run.limitSeconds = 20;
        FILE* echo = std::fopen(echoPath.c_str(), "w");
        ASSERT_NE(echo, nullptr);
        run.echo = echo;
        CString failure;
        const int rc = ZuRunHeadlessModel(sdl, run, false, failure);
        std::fclose(echo);
        const std::string log = ReadAll(logPath);
        EXPECT_EQ(rc, 0) << failure.GetString() << "\n" << log;
        // The same lines on both sides, one per event.
        EXPECT_EQ(ReadAll(echoPath), log);
        // Cells are named by their place: B the Send, F the Receive, G the Timeout, H the way
        // back after the answer.
        EXPECT_NE(log.find("B-01: Sent NTP client request"), std::string::npos) << log;
        EXPECT_NE(log.find("F-01:"), std::string::npos) << log;
        EXPECT_NE(log.find("H-01: Goto Idle"), std::string::npos) << log;
        EXPECT_EQ(log.find("G-01:"), std::string::npos) << log;
    }
}

// The example flowchart, written by the model code, loaded from its file and run as the main job
// runs it: against a local chronyd named by the arguments, the answer is received and printed.
TEST_F(HeadlessPoll, TheExampleFlowchartPollsALocalChronydNamedByItsArguments)
{
    if (access("/usr/sbin/chronyd", X_OK) != 0 && !ZuTestToolAvailable("chronyd"))
        GTEST_SKIP() << "chronyd is not installed";
    const int port = FreeUdpPort();
    CChronyd chronyd(m_dir, port);
    ASSERT_TRUE(chronyd.Started());
    CString failure;
    ASSERT_EQ(ZuWriteNTPPollExample(P("NTP-Time-Poll.qdl").c_str(), failure), 1) << failure.GetString();
    ZuHeadlessRun run;
    run.flowchart = P("NTP-Time-Poll.qdl").c_str();
    run.outFile = P("example.log").c_str();
    run.verbosity = 2;
    run.limitSeconds = 20;
    run.arguments.Add("127.0.0.1");
    run.arguments.Add(std::to_string(port).c_str());
    run.echo = nullptr;
    const int rc = ZuRunHeadless(run, failure);
    const std::string log = ReadAll(P("example.log"));
    EXPECT_EQ(rc, 0) << failure.GetString() << "\n" << log;
    // The Send block shows its action's description, the type of its packet.
    EXPECT_NE(log.find("Sent NTP.NTP Regular Message"), std::string::npos) << log;
    EXPECT_NE(log.find("Received"), std::string::npos) << log;
    EXPECT_NE(log.find("answer.Stratum = 8"), std::string::npos) << log;
    EXPECT_EQ(log.find("no answer"), std::string::npos) << log;
}

// The example that the program ships is what the model code builds today: loaded and compiled, it
// gives the compiled part that a freshly built example compiles to.
TEST(NTPPollExample, TheShippedFileIsWhatTheModelCodeBuilds)
{
    CPr_NWK& provider = ZuProtocolSetUp();
    const auto compiled = [](CZuSDL& sdl) {
        ZuIncludeContext ctx;
        EXPECT_EQ(CompileFlowchart(sdl, ctx, "NTP-Time-Poll.qdl", false, nullptr), 1);
        sdl.m_Compiled.strText1.Empty();
        sdl.m_Compiled.strText2.Empty();
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            sdl.m_Compiled.Serialize(ar);
            ar.Close();
        }
        return file.Detach();
    };
    // The tests run in their own source folder (whose data folder they are told); by hand, from
    // the project's root.
    const char* data = std::getenv("MARLOWIN_TEST_DATA");
    const std::string folder = data ? std::string(data).substr(0, std::string(data).rfind('/')) + "/../../" : "";
    const std::string path = folder + "Examples/NTP-Time-Poll.qdl";
    CZuSDL shipped;
    ZuLoadSDLFile(path.c_str(), shipped);
    CZuSDL fresh;
    ZuBuildNTPPollExample(fresh, provider);
    EXPECT_EQ(compiled(shipped), compiled(fresh));
    EXPECT_EQ(shipped.m_Nodes.m_Cells.GetSize(), fresh.m_Nodes.m_Cells.GetSize());
}

} // namespace
