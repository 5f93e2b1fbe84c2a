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
        m_ntpPort = ZuFreeUdpPortFrom(12300);
        m_dnsPort = ZuFreeUdpPortFrom(5300);
        ASSERT_NE(m_ntpPort, 0);
        ASSERT_NE(m_dnsPort, 0);
        const std::string why = m_peers.Start(m_dir, m_dnsPort, m_ntpPort);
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

} // namespace
