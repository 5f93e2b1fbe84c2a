// A compiled flowchart run by the kernel against real sockets: its Send block sends a
// 'TCP/IP Control' 'Data Request' to a Python UDP echo on 127.0.0.1 and its Receive block waits
// for the 'Data Indication'. tcpdump captures the loopback link; the ports and bytes that tshark
// decodes from the capture must be the template's and the received tree's, in order.
#include "CompiledBuilder.h"
#include "EngineTestStack.h"
#include "tests/engine/EchoCapture.h"

#include "../support/ExternalTool.h"
#include "foundation/net/SockAddr.h"
#include "stack/provider/ProviderState.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"

#include <gtest/gtest.h>

#include <map>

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

    CEchoCapture peers("marlowin-kernel-live");
    const int echoPort = peers.port;
    const std::string& capFile = peers.capFile;

    CZuKernel kernel;
    kernel.SetProvider(stack.provider);
    CLive live;
    // The run ends by itself in seconds; a loaded machine may take several times that.
    live.giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    const int localPort = enginetest::OpenKernelUDP(kernel, set);
    ASSERT_NE(localPort, 0);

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
    peers.Wait();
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
    expected << localPort << " " << echoPort << " " << kerneltest::HexOf(payload) << "\n"
             << echoPort << " " << localPort << " " << kerneltest::HexOf(payload) << "\n";
    EXPECT_EQ(lines, expected.str());
}

} // namespace

namespace {

// A DNS-like layer for the next test: each message of a datagram's data becomes one "Message"
// (its ID) under the datagram.
struct CDnsLike
{
    CZuPCO* pco;
    CZuDTDStruct* message;
};

CDnsLike& DnsLike()
{
    static CDnsLike* d = [] {
        auto* x = new CDnsLike;
        CZuDataTypeRegistry& reg = enginetest::Stack().provider->GetRegistry();
        x->pco = reg.AddPCO(
            "IP", CZuIdentified("DNSLike"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 904, 904), CArrayEx<CZuTypeDiscr*>(),
            CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
            CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        x->message = new CZuDTDStruct;
        x->message->AddMbr(CZuIdentified("ID"), new CZuDTDInteger(FALSE, 16, TRUE, 0), FALSE, nullptr);
        ZuFinishDTDTree(x->message);
        reg.RegisterType(CZuIdentified("Message"), x->message, 0x30, x->pco);
        return x;
    }();
    return *d;
}

// The length of the DNS message at the start of the bytes (0 when it is cut short).
size_t DnsLength(const unsigned char* p, size_t n)
{
    if (n < 12) return 0;
    size_t at = 12;
    auto name = [&]() {
        while (at < n) {
            const unsigned char len = p[at];
            if (len == 0) {
                ++at;
                return true;
            }
            if ((len & 0xC0) == 0xC0) {
                at += 2;
                return at <= n;
            }
            at += 1 + len;
        }
        return false;
    };
    const int qd = p[4] << 8 | p[5];
    const int rr = (p[6] << 8 | p[7]) + (p[8] << 8 | p[9]) + (p[10] << 8 | p[11]);
    for (int i = 0; i < qd; ++i) {
        if (!name() || at + 4 > n) return 0;
        at += 4;
    }
    for (int i = 0; i < rr; ++i) {
        if (!name() || at + 10 > n) return 0;
        const size_t rdlen = static_cast<size_t>(p[at + 8] << 8 | p[at + 9]);
        at += 10 + rdlen;
        if (at > n) return 0;
    }
    return at;
}

void DecodeDnsLike(const CZuEngine::CDecodeRequest& req, CZuEngine::CDecodeOutput& out)
{
    out.pduTree->SetValue(req.datum->Clone(16, 0).release());
    out.pcoTree->SetValue(req.arrivalPCO);
    const std::string data = enginetest::DataOf(req.datum);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    size_t at = 0;
    while (at < data.size()) {
        const size_t len = DnsLength(p + at, data.size() - at);
        if (!len) break;
        CZuDV* m = DnsLike().message->CreateDV(0, nullptr, -1).release();
        ZuSetMbrInt(m, "ID", p[at] << 8 | p[at + 1]);
        out.pduTree->InsertChild(new CZuPDUNode(m));
        out.pcoTree->InsertChild(new CZuTree<CZuPCO*>(DnsLike().pco));
        at += len;
    }
}

TEST(KernelLiveTest, TwoDnsMessagesOfOneDatagramFromScapyGoToTheirOwnInstances)
{
    ZU_REQUIRE_TOOL(kPython);
    std::string probe;
    if (ZuTestRunTool(kPython, {"-c", "import scapy.all"}, "", probe) != 0) GTEST_SKIP() << "python3-scapy is missing";
    enginetest::CTestStack& stack = enginetest::Stack();
    DnsLike();
    CZuEngine::CDecodeFn oldDecoder = CZuEngine::GetReceiveDecoder();
    CZuEngine::SetReceiveDecoder(&DecodeDnsLike);
    ZuResetStepSeams();
    ZuGetStepSeams().CompiledDefs = &CCompiledBuilder::DefsOf;

    CZuKernel kernel;
    kernel.SetProvider(stack.provider);
    kernel.SetVerbosity(5);
    CZuPCO::CTransceiver::CStateMap states;
    kernel.SetRunStates(&states);
    ASSERT_EQ(enginetest::OpenLoopbackUDP(stack.ip, states), 1);
    std::unique_ptr<CZuDV> confirm = ZuTestNextReceived(*stack.ip, states, 3000);
    ASSERT_TRUE(confirm);
    const int port = enginetest::ConfirmedUDPPort(confirm.get());

    // Two instances wait in state Wait for a DNSLike message, each for its own ID.
    CCompiledBuilder b;
    const uint16_t idle = b.State("Idle"), wait = b.State("Wait");
    b.StateCell(idle);
    const uint16_t waitCell = b.StateCell(wait);
    const uint16_t receive = b.Cell(17, 0, "DNS answer");
    b.Link(waitCell, {receive});
    CZuSDLCompiledOnMessage om;
    om.parms.waitPCOs.Add(DnsLike().pco);
    om.parms.secondPCOs.Add(stack.control);
    om.filter.Add(CZuGnrlzdPDUType(DnsLike().pco));
    CZuEngine::CUDVarAss key;
    key.m_pduType = CZuGnrlzdPDUType(DnsLike().pco);
    om.parms.keyAsses.Add(key);
    CZuEngine::CUDVarAss field;
    field.m_pduType = CZuGnrlzdPDUType(DnsLike().pco);
    om.asses.Add(field);
    b.defs.onMessages.Add(om);
    std::map<int32_t, int64_t> expected;
    std::vector<std::pair<int32_t, int64_t>> taken;
    ZuGetStepSeams().ApplyVarAss = [&](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t mode,
                                       ZuStepSeams::CInstance* inst, CZuDV* pdu, CString&, CZuFormatted*) {
        const int64_t id = ZuIntOf(ZuMbr(pdu, "ID"));
        if (mode == 2) return expected[inst->m_nNumber] == id ? 1 : 0;
        taken.emplace_back(inst->m_nNumber, id);
        return 1;
    };
    kernel.PrepareRun(b.Model(), 0);
    kernel.GetNullInstance()->m_dwFlags = 0;
    for (int64_t id : {0x5678, 0x1234}) {
        CZuInstance* i = kernel.CreateInstance(b.Model(), nullptr);
        i->SetCell(waitCell);
        expected[i->m_nNumber] = id;
    }

    std::string ids;
    ASSERT_EQ(ZuTestRunTool("timeout",
                            {"10", kPython, "-c",
                             "import socket\nfrom scapy.all import DNS, DNSQR\n"
                             "a=DNS(id=0x1234, qd=DNSQR(qname='a.example'))\n"
                             "b=DNS(id=0x5678, qd=DNSQR(qname='b.example'))\n"
                             "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                             "s.sendto(bytes(a)+bytes(b),('127.0.0.1'," +
                                 std::to_string(port) + "))\nprint(a.id, b.id)\n"},
                            "", ids),
              0);
    EXPECT_EQ(ids, "4660 22136\n");
    std::unique_ptr<CZuDV> datum = ZuTestNextReceived(*stack.ip, states, 3000);
    ASSERT_TRUE(datum);
    int64_t deadline = 1000;
    const DWORD r = kernel.AnalysePDU(datum.get(), stack.control, deadline, 0, 0, 5);
    stack.ip->Off(states, nullptr);
    kernel.SetRunStates(nullptr);
    CZuEngine::SetReceiveDecoder(oldDecoder);
    ZuResetStepSeams();

    EXPECT_EQ(r & 1, 1u);
    // The first message (0x1234) went to instance 2, the second (0x5678) to instance 1.
    EXPECT_EQ(taken, (std::vector<std::pair<int32_t, int64_t>>{{2, 0x1234}, {1, 0x5678}}));
    const std::string text = kernel.GetAnalysisText().ToText().GetString();
    EXPECT_NE(text.find("2 instances at 'DNSLike' PCO detected"), std::string::npos) << text;
    EXPECT_NE(text.find("multiple instances detected at some PCOs, packet is now ignored and marked for re-analyzing"),
              std::string::npos);
}

} // namespace
