// Message sequences made into flowcharts, saved as files and run by the program itself
// (marlowin --run --exit) against peers started on loopback: an NTP request over 'TCP/IP
// Control' UDP to chronyd and a DNS query to dnsmasq, each a Send followed by a Receive of the
// answer.
#include "../../support/TempFolder.h"
#include "../../transport/LivePeers.h"

#include "app/core/NTPPollExample.h"
#include "app/core/ProtocolSetUp.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/sequence/SequenceToFlowchart.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "protocols/ip/IPFamily.h"
#include "stack/provider/ValueCopies.h"
#include "transport/net/ValueAccess.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace {

CZuGnrlzdPDUType TypeOf(CPr_NWK& provider, const char* pco, const char* type)
{
    CZuPCO* p = const_cast<CZuPCO*>(provider.GetRegistry().FindPCO(pco));
    if (!p || !p->FindRegisteredType(type)) return CZuGnrlzdPDUType();
    return CZuGnrlzdPDUType(p, p->FindRegisteredType(type)->GetType());
}

CZuDV* At(CZuDV* v, const char* path)
{
    CZuValPath steps;
    if (!ZuSplitValPathText(path, steps)) return nullptr;
    return CZuDVRef(v, 1).FindByPathReadOnly(steps);
}

// A 'TCP/IP Control' UDP data request to 127.0.0.1:port that carries the message.
std::unique_ptr<CZuMSActionSend> UdpSend(CPr_NWK& provider, int port, CZuDV* message)
{
    CZuPCO* control = provider.GetIP().m_pTCPIPControl;
    const CZuGnrlzdPDUType request(control, control->FindRegisteredType("Data Request")->GetType());
    CZuDV* dv = request.GetDTD()->CreateDV(0, nullptr, -1).release();
    ZuSetMbrInt(dv, "Protocol", 17);
    const BYTE any[4] = {0, 0, 0, 0};
    const BYTE loopback[4] = {127, 0, 0, 1};
    for (const auto& [member, ip, p] :
         {std::tuple{"Local Address", any, 0}, std::tuple{"Remote Address", loopback, port}}) {
        CZuDV* a = ZuMakeMbr(dv, member);
        ZuSetMbrInt(a, "Family", 2);
        ZuSetMbrOctets(a, "IP Address", ip, 4);
        ZuSetMbrInt(a, "Port", p);
    }
    auto send = std::make_unique<CZuMSActionSend>();
    send->m_PDUTree.SetValue(dv);
    send->m_PDUTree.InsertChild(new CZuPDUNode(message));
    send->SetEditState(CZuMSAction::kStateAdjusted);
    return send;
}

// A Receive of the answer type that stores the whole answer in the sequence's variable "answer".
std::unique_ptr<CZuMSActionReceive> ReceiveOf(CZuMS& ms, const CZuGnrlzdPDUType& answer)
{
    CZuEngineRecords::CUDVar var;
    var.m_ident = CZuIdentified(CString("answer"), CString(), CString(), CZuDocReference());
    var.m_pDTD = nullptr; // declared like the answer type
    var.m_likeType = answer;
    ms.m_Vars.Add(var);
    CZuGnrlzdPDUTypes types;
    types.Add(answer);
    auto receive = std::make_unique<CZuMSActionReceive>(types);
    receive->m_Timeout = 3000;
    CZuEngineRecords::CUDVarAss whole;
    whole.m_strVarName = "answer";
    whole.m_pduType = answer;
    receive->m_Assignments.Add(whole);
    receive->SetEditState(CZuMSAction::kStateAdjusted);
    return receive;
}

// An Operations step that prints the fields of the answer ("answer.F = value" lines).
std::unique_ptr<CZuMSActionOperations> PrintAnswer(std::initializer_list<const char*> fields)
{
    CZuEngineRecords::CUDVarOp print;
    print.m_nKind = 3;
    for (const char* f : fields)
        print.m_args.Add(f);
    auto ops = std::make_unique<CZuMSActionOperations>();
    ops->m_Ops.Add(print);
    return ops;
}

// A copy of the NTP client request that the shipped example sends.
CZuDV* NtpRequest(CPr_NWK& provider)
{
    CZuSDL example;
    ZuBuildNTPPollExample(example, provider);
    const CZuPDUNode* request = example.m_Nodes.m_Sends[0]->m_Action.m_PDUTree.GetChild(0);
    return ZuCloneDV(request->GetValue(), CZuObjectPDUTree::kDefaultCreationFlags).release();
}

// An A query for the name with one question and empty record sections.
CZuDV* DnsQuery(const CZuGnrlzdPDUType& query, const char* name)
{
    CZuDV* v = query.GetDTD()->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
    ZuAsIntegerDV(At(v, "ID"))->SetVal(0x5a17);
    ZuAsIntegerDV(At(v, "TC"))->SetVal(0);
    ZuAsIntegerDV(At(v, "RD"))->SetVal(1);
    ZuAsArrayDV(At(v, "Question"))->SetSize(1);
    At(v, "Question[0].QNAME")->FromStr(name, nullptr);
    ZuAsIntegerDV(At(v, "Question[0].QTYPE"))->SetVal(1);
    for (const char* count : {"QDCOUNT", "ANCOUNT", "NSCOUNT", "ARCOUNT"})
        ZuAsIntegerDV(At(v, count))->SetVal(std::string(count) == "QDCOUNT" ? 1 : 0);
    return v;
}

class SequenceRunLive : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string why = m_peers.StartOnFreePorts(m_dir, 5300, 12300, m_dnsPort, m_ntpPort);
        if (!why.empty()) GTEST_SKIP() << why;
        m_provider = &ZuProtocolSetUp();
        m_oldServices = ZuInstallMSActionServices();
        m_installed = true;
    }
    void TearDown() override
    {
        if (m_installed) ZuSetMSActionServices(m_oldServices);
        m_peers.dnsmasq.Stop();
        m_peers.chronyd.Stop();
        TempFolderTest::TearDown();
    }

    // Converts the sequence, saves the flowchart as the program saves files and runs it without
    // a display; answers the exit code (-1: the program did not end in time), the log in log.
    int SaveAndRun(const CZuMS& ms, const std::string& name, std::string& log)
    {
        CZuSDL sdl;
        ZuMSToFlowchart(ms, sdl);
        sdl.PrepareSave();
        const std::string path = P(name + ".qdl");
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            sdl.Serialize(ar);
            ar.Close();
        }
        CPeerProcess run;
        const std::string out = P(name + ".log");
        if (!run.Start({ZU_MARLOWIN_EXE, "--run", "--exit", "--outfile=" + out, "--verbosity=full", path},
                       P(name + ".stdout"), 60))
            return -1;
        const int rc = run.Wait(60000);
        log = ReadAll(out) + "\n---- output ----\n" + run.Output();
        return rc;
    }

    int m_ntpPort = 0, m_dnsPort = 0;
    CDnsNtpPeers m_peers;
    CPr_NWK* m_provider = nullptr;
    ZuMSActionServices m_oldServices;
    bool m_installed = false;
};

TEST_F(SequenceRunLive, NtpRequestAndAnswerAgainstChronyd)
{
    const CZuGnrlzdPDUType regular = TypeOf(*m_provider, "NTP", "NTP Regular Message");
    ASSERT_NE(regular.GetDTD(), nullptr);

    CZuMS ms;
    ms.AddTail(UdpSend(*m_provider, m_ntpPort, NtpRequest(*m_provider)));
    ms.AddTail(ReceiveOf(ms, regular));
    ms.AddTail(PrintAnswer({"answer.Stratum", "answer.Mode"}));
    std::string log;
    EXPECT_EQ(SaveAndRun(ms, "ntp", log), 0) << log;
    EXPECT_NE(log.find("Sent NTP.NTP Regular Message"), std::string::npos) << log;
    EXPECT_NE(log.find("Received NTP.NTP Regular Message"), std::string::npos) << log;
    // chronyd's answer: its local stratum, server mode.
    EXPECT_NE(log.find("answer.Stratum = 8"), std::string::npos) << log;
    EXPECT_NE(log.find("answer.Mode = server (4)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout"), std::string::npos) << log;
}

TEST_F(SequenceRunLive, DnsQueryAndAnswerAgainstDnsmasq)
{
    const CZuGnrlzdPDUType query = TypeOf(*m_provider, "DNS", "Query");
    const CZuGnrlzdPDUType response = TypeOf(*m_provider, "DNS", "Response");
    ASSERT_NE(query.GetDTD(), nullptr);
    ASSERT_NE(response.GetDTD(), nullptr);

    CZuMS ms;
    ms.AddTail(UdpSend(*m_provider, m_dnsPort, DnsQuery(query, "host.marlowin.test")));
    ms.AddTail(ReceiveOf(ms, response));
    ms.AddTail(PrintAnswer({"answer.ID", "answer.ANCOUNT", "answer.Answer[0].TYPE"}));
    std::string log;
    EXPECT_EQ(SaveAndRun(ms, "dns", log), 0) << log;
    EXPECT_NE(log.find("Sent DNS.Query"), std::string::npos) << log;
    EXPECT_NE(log.find("Received DNS.Response"), std::string::npos) << log;
    // The answer to our query (its ID) with the one A record of the zone.
    EXPECT_NE(log.find("answer.ID = 23063"), std::string::npos) << log;
    EXPECT_NE(log.find("answer.ANCOUNT = 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout"), std::string::npos) << log;
    // dnsmasq logged the question and its answer.
    EXPECT_TRUE(m_peers.dnsmasq.WaitForOutput("host.marlowin.test is 192.0.2.7", 2000)) << m_peers.dnsmasq.Output();
}

// HTTP/2 frames sent by a flowchart over a TCP connection to nghttpd (prior knowledge, no TLS):
// the connection preface, SETTINGS and a GET request in a HEADERS frame, each the data of a
// 'TCP/IP Control' 'Data Request'; the run receives nghttpd's response HEADERS, and nghttpd's
// verbose log shows the frames and the request's header fields, without a compression or
// protocol error.
class SequenceRunHTTP2Live : public SequenceRunLive
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (access("/usr/sbin/nghttpd", X_OK) != 0) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
        m_port = ZuFreePort();
        m_localPort = ZuFreePort();
        ASSERT_NE(m_port, 0);
        ASSERT_NE(m_localPort, 0);
        {
            CFile page(P("index.html").c_str(), CFile::modeCreate | CFile::modeWrite);
            page.Write("hello over h2c\n", 15);
        }
        ASSERT_TRUE(m_nghttpd.Start(
            {"/usr/sbin/nghttpd", "--no-tls", "-v", "-a", "127.0.0.1", "-d", m_dir, std::to_string(m_port)},
            P("nghttpd.log"), 90));
        if (!ZuWaitForListener(m_port, 10000)) GTEST_SKIP() << "nghttpd did not listen: " << m_nghttpd.Output();
        m_provider = &ZuProtocolSetUp();
        m_oldServices = ZuInstallMSActionServices();
        m_installed = true;
    }
    void TearDown() override
    {
        m_nghttpd.Stop();
        SequenceRunLive::TearDown();
    }

    CZuGnrlzdPDUType HTTP2(const char* type) const
    {
        const CZuGnrlzdPDUType lower = TypeOf(*m_provider, "HTTP/2", type);
        return lower.GetDTD() ? lower : TypeOf(*m_provider, "HTTP2", type);
    }
    // A value of the type decoded from the octets, as a capture would give it.
    CZuDV* Decoded(const CZuGnrlzdPDUType& type, const std::string& octets) const
    {
        CZuDV* v = type.GetDTD()->CreateDV(3, nullptr, -1).release();
        const CZuBitString bits(reinterpret_cast<const BYTE*>(octets.data()), static_cast<int>(octets.size()));
        int32_t pos = 0;
        CZuExceptions errors;
        type.GetDTD()->Decode(v, bits, pos, &errors, 0);
        EXPECT_EQ(errors.GetSize(), 0);
        return v;
    }
    // A 'TCP/IP Control' primitive of the connection from 127.0.0.1:m_localPort; with remote to
    // nghttpd.
    CZuDV* Primitive(const char* name, bool remote, int protocol = -1) const
    {
        CZuPCO* control = m_provider->GetIP().m_pTCPIPControl;
        CZuDV* dv = control->FindRegisteredType(name)->GetType()->CreateDV(0, nullptr, -1).release();
        if (protocol >= 0) ZuSetMbrInt(dv, "Protocol", protocol);
        const BYTE loopback[4] = {127, 0, 0, 1};
        auto address = [&](const char* member, int port) {
            CZuDV* a = ZuMakeMbr(dv, member);
            ZuSetMbrInt(a, "Family", 2);
            ZuSetMbrOctets(a, "IP Address", loopback, 4);
            ZuSetMbrInt(a, "Port", port);
        };
        address("Local Address", m_localPort);
        if (remote) address("Remote Address", m_port);
        return dv;
    }
    std::unique_ptr<CZuMSActionSend> Send(CZuDV* primitive, CZuDV* child = nullptr) const
    {
        auto send = std::make_unique<CZuMSActionSend>();
        send->m_PDUTree.SetValue(primitive);
        if (child) send->m_PDUTree.InsertChild(new CZuPDUNode(child));
        send->SetEditState(CZuMSAction::kStateAdjusted);
        return send;
    }
    std::unique_ptr<CZuMSActionReceive> Await(const char* name) const
    {
        CZuPCO* control = m_provider->GetIP().m_pTCPIPControl;
        CZuGnrlzdPDUTypes types;
        types.Add(CZuGnrlzdPDUType(control, control->FindRegisteredType(name)->GetType()));
        auto receive = std::make_unique<CZuMSActionReceive>(types);
        receive->m_Timeout = 3000;
        receive->SetEditState(CZuMSAction::kStateAdjusted);
        return receive;
    }
    std::unique_ptr<CZuMSActionSend> SendData(CZuDV* frame) const
    {
        return Send(Primitive("Data Request", true, 6), frame);
    }

    int m_port = 0, m_localPort = 0;
    CPeerProcess m_nghttpd;
};

std::string H2Frame(int type, int flags, uint32_t stream, const std::string& payload)
{
    const size_t n = payload.size();
    std::string f{static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n), static_cast<char>(type),
                  static_cast<char>(flags)};
    for (int i = 0; i < 4; ++i)
        f += static_cast<char>(stream >> (24 - 8 * i));
    return f + payload;
}

TEST_F(SequenceRunHTTP2Live, FramesToNghttpdAndItsResponse)
{
    const CZuGnrlzdPDUType preface = HTTP2("H2C Client Connection Prefix");
    const CZuGnrlzdPDUType settings = HTTP2("SETTINGS");
    const CZuGnrlzdPDUType headers = HTTP2("HEADERS");
    ASSERT_NE(preface.GetDTD(), nullptr);
    ASSERT_NE(headers.GetDTD(), nullptr);
    // GET (82), http (86), / (84), ":authority" with incremental indexing (41).
    const std::string authority = "127.0.0.1:" + std::to_string(m_port);
    const std::string block = std::string("\x82\x86\x84\x41", 4) + static_cast<char>(authority.size()) + authority;

    CZuMS ms;
    ms.AddTail(Send(Primitive("Open Request", false, 6)));
    ms.AddTail(Await("Open Confirm"));
    ms.AddTail(Send(Primitive("Connect Request", true)));
    ms.AddTail(Await("Connect Confirm"));
    ms.AddTail(SendData(Decoded(preface, "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n")));
    ms.AddTail(SendData(Decoded(settings, H2Frame(4, 0, 0, ""))));
    ms.AddTail(SendData(Decoded(headers, H2Frame(1, 0x05, 1, block))));
    ms.AddTail(ReceiveOf(ms, headers));
    ms.AddTail(PrintAnswer({"answer.Type"}));
    std::string log;
    EXPECT_EQ(SaveAndRun(ms, "h2c", log), 0) << log;
    EXPECT_NE(log.find("Received HTTP"), std::string::npos) << log;
    EXPECT_NE(log.find("answer.Type = HEADERS (1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout"), std::string::npos) << log;
    // nghttpd's side: the frames and the request as sent.
    const std::string server = m_nghttpd.Output();
    EXPECT_NE(server.find("recv SETTINGS frame"), std::string::npos) << server;
    // The authority went Huffman-coded (shorter than the literal built here).
    EXPECT_NE(server.find("recv HEADERS frame <length="), std::string::npos) << server;
    EXPECT_NE(server.find(", flags=0x05, stream_id=1>\n          ; END_STREAM | END_HEADERS"), std::string::npos)
        << server;
    EXPECT_NE(server.find("recv (stream_id=1) :path: /"), std::string::npos) << server;
    EXPECT_NE(server.find(":method: GET"), std::string::npos) << server;
    EXPECT_NE(server.find(":authority: " + authority), std::string::npos) << server;
    EXPECT_NE(server.find("send HEADERS frame"), std::string::npos) << server;
    EXPECT_EQ(server.find("COMPRESSION_ERROR"), std::string::npos) << server;
    EXPECT_EQ(server.find("PROTOCOL_ERROR"), std::string::npos) << server;
}

} // namespace
