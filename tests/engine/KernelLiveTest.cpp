// A compiled flowchart run by the kernel against real sockets: its Send block sends a
// 'TCP/IP Control' 'Data Request' to a Python UDP echo on 127.0.0.1 and its Receive block waits
// for the 'Data Indication'. tcpdump captures the loopback link; the ports and bytes that tshark
// decodes from the capture must be the template's and the received tree's, in order.
#include "CompiledBuilder.h"
#include "EngineTestStack.h"

#include "../support/ExternalTool.h"
#include "foundation/net/SockAddr.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace kerneltest;

namespace {

const char* kPython = "/usr/bin/python3";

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

void SetAddr(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE loopback[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", loopback, 4);
    ZuSetMbrInt(a, "Port", port);
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

struct CLive
{
    std::vector<std::string> received; // Data of the accepted Data Indications
    std::vector<std::string> events;
    std::chrono::steady_clock::time_point giveUp;
};

TEST(KernelLiveTest, ADataRequestToAPythonEchoAndItsIndicationMatchTheCapture)
{
    ZU_REQUIRE_TOOL(kPython);
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("tshark");
    enginetest::CTestStack& stack = enginetest::Stack();
    CZuDataTypeRegistry* oldRegistry = ZuGetCurrentRegistry();
    ZuSetCurrentRegistry(&stack.provider->GetRegistry());
    ZuResetStepSeams();
    ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;

    const int echoPort = FreeUdpPort();
    char capture[] = "/tmp/marlowin-kernel-live-XXXXXX";
    const int capFd = mkstemp(capture);
    ASSERT_GE(capFd, 0);
    close(capFd);
    const std::string capFile = std::string(capture) + ".pcap";

    std::string dumpOut, echoOut;
    std::thread dump([&] {
        ZuTestRunTool("timeout",
                      {"15", "tcpdump", "-i", "lo", "-n", "-U", "-c", "2", "-w", capFile, "udp", "and", "port",
                       std::to_string(echoPort)},
                      "", dumpOut);
    });
    std::thread echo([&] {
        ZuTestRunTool("timeout",
                      {"15", kPython, "-c",
                       "import socket\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                       "s.bind(('127.0.0.1'," +
                           std::to_string(echoPort) + "))\nd,a=s.recvfrom(65536)\ns.sendto(d,a)\n"},
                      "", echoOut);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    CZuKernel kernel;
    kernel.SetProvider(stack.provider);
    CLive live;
    live.giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    kernel.SetCallbacks(
        [](void* data, const CZuEngine::CEvent& ev) {
            static_cast<CLive*>(data)->events.push_back(ev.m_text.GetText().GetString());
        },
        [](void* data, int32_t, const CZuScriptPos*) {
            return std::chrono::steady_clock::now() > static_cast<CLive*>(data)->giveUp ? 2 : 0;
        },
        nullptr, &live);
    kernel.SetVerbosity(2);
    CZuRunTransceivers set;
    kernel.SetTransceiverSet(&set);
    kernel.SetRunStates(&set.states);
    ASSERT_EQ(enginetest::OpenLoopbackUDP(stack.ip, set.states), 1);
    std::unique_ptr<CZuDV> confirm = ZuTestNextReceived(*stack.ip, set.states, 3000);
    ASSERT_TRUE(confirm);
    const int localPort = enginetest::ConfirmedUDPPort(confirm.get());

    // Idle -> Send -> Wait; Wait -> Receive -> Idle (the instance ends).
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
    const uint16_t start = b.StateCell(idle);
    const uint16_t send = b.Cell(3, 0, "Data Request to the echo");
    const uint16_t toWait = b.Cell(32, wait);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "Data Indication");
    const uint16_t toIdle = b.Cell(32, idle);
    b.Link(start, {send});
    b.Link(send, {toWait});
    b.Link(toWait, {waitCell});
    b.Link(waitCell, {receive});
    b.Link(receive, {toIdle});
    const std::string payload = "marlowin kernel ping";
    b.defs.messages.resize(1);
    CZuDV* request = CZuIPControlTypes::Get().GetPrimitive(ipcDataRequest)->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(request, "Protocol", 17);
    SetAddr(request, "Local Address", localPort);
    SetAddr(request, "Remote Address", echoPort);
    ZuSetMbrOctets(request, "Data", reinterpret_cast<const BYTE*>(payload.data()),
                   static_cast<uint32_t>(payload.size()));
    b.defs.messages[0].tree.SetValue(request);
    CZuDTD* indication = CZuIPControlTypes::Get().GetPrimitive(ipcDataIndication);
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(stack.control);
    om.filter.Add(CZuGnrlzdPDUType(stack.control, indication));
    CZuEngine::CUDVarAss field;
    field.m_pduType = CZuGnrlzdPDUType(stack.control, indication);
    om.asses.Add(field);
    b.defs.onMessages.Add(om);
    ZuGetStepSeams().ApplyVarAss = [&live](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t mode,
                                           ZuStepSeams::CInstance*, CZuDV* pdu, CString&, CZuFormatted*) {
        if (mode == 1) live.received.push_back(enginetest::DataOf(pdu));
        return 1;
    };

    kernel.StartClock(CZuEngine::Tick(), 0);
    CZuFormatted errors;
    EXPECT_EQ(kernel.StartStateMachines(b.Model(), "live.qdl", CArrayEx<CString>(), 0, errors), 1)
        << errors.ToText().GetString();
    stack.ip->Off(set.states, nullptr);
    kernel.SetTransceiverSet(nullptr);
    kernel.SetRunStates(nullptr);
    echo.join();
    dump.join();
    ZuResetStepSeams();
    ZuSetCurrentRegistry(oldRegistry);

    ASSERT_EQ(live.received, std::vector<std::string>{payload});
    bool sentEvent = false, receivedEvent = false;
    for (const std::string& e : live.events) {
        sentEvent = sentEvent || e.rfind("Sent Data Request to the echo", 0) == 0;
        receivedEvent = receivedEvent || e.rfind("Received", 0) == 0;
    }
    EXPECT_TRUE(sentEvent);
    EXPECT_TRUE(receivedEvent);

    // The capture, decoded by tshark: first our datagram, then the echo's.
    std::string json;
    ASSERT_EQ(ZuTestRunTool("tshark",
                            {"-r", capFile, "-T", "json", "-e", "udp.srcport", "-e", "udp.dstport", "-e", "data.data"},
                            "", json),
              0);
    std::string lines;
    ASSERT_EQ(ZuTestRunTool(kPython,
                            {"-c", "import json,sys\n"
                                   "for p in json.load(sys.stdin):\n"
                                   "  l=p['_source']['layers']\n"
                                   "  print(l['udp.srcport'][0], l['udp.dstport'][0], "
                                   "l['data.data'][0].replace(':',''))\n"},
                            json, lines),
              0);
    std::ostringstream expected;
    expected << localPort << " " << echoPort << " " << Hex(payload) << "\n"
             << echoPort << " " << localPort << " " << Hex(payload) << "\n";
    EXPECT_EQ(lines, expected.str());
    std::remove(capFile.c_str());
    std::remove(capture);
}

} // namespace
