// The TLS script functions against openssl s_server on 127.0.0.1 (certificates made with certtool,
// the server asking for a client certificate), under tcpdump. A run's Execute API Call operations
// call TLS_AddTrustFile, TLS_SetupCredentials and TLS_SetKeyLogFile; the run then opens TLS
// through 'TCP/IP Control': the server's chain verifies with the right CA only, s_server shows the
// client certificate the credentials named, and tshark, given the key log the run wrote, decrypts
// the capture to exactly what the run sent and received. With the transceivers off each function
// answers False.
#include "../engine/EngineTestStack.h"
#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"
#include "../transport/LivePeers.h"
#include "StackRegistryFixture.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/extender/ScrAPIExtender.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "operations/exec/ExecuteOperations.h"
#include "transport/net/ValueAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using flowtest::Primitive;
using flowtest::Var;

using DVPtr = std::unique_ptr<CZuDV>;

// What the run did and saw.
struct CTLSRun
{
    // Inputs.
    std::string trust, cert, key, keyLog;
    int port = 0, localPort = 0;
    CPeerProcess* server = nullptr;
    // Results of the three functions, of the handshake and of the verification of the server.
    std::vector<int64_t> functions;
    int64_t handshake = -1, verified = -1;
    std::string sent, received, failure;
};
CTLSRun g_run;

void SetAddr(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE loopback[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", loopback, 4);
    ZuSetMbrInt(a, "Port", port);
}

int PortOf(const CZuDV* v, const char* member)
{
    return static_cast<int>(ZuIntOf(ZuMbr(ZuMbr(v, member), "Port")));
}

// The operations "t := TLS_AddTrustFile(...)", "c := TLS_SetupCredentials(...)", "k :=
// TLS_SetKeyLogFile(...)", then 'TCP/IP Control' through the run's own transceiver state:
// connect, TLS handshake, verification of the server for localhost, data both ways.
void Routine(CZuEngine* engine)
{
    auto call = [&](const char* x, const char* fn, std::vector<std::string> args) {
        CZuEngine::CUDVarOp op;
        op.m_nKind = 6;
        op.m_strX = x;
        op.m_strY = fn;
        for (const std::string& a : args)
            op.m_args.Add(CString(("\"" + a + "\"").c_str()));
        int64_t now = 0;
        ExecuteOperations(engine, nullptr, op, nullptr, now, nullptr, nullptr);
        g_run.functions.push_back(ZuIntOf(engine->GetRunValues().GetValueByName(x)));
    };
    call("t", "TLS_AddTrustFile", {g_run.trust});
    call("c", "TLS_SetupCredentials", {g_run.cert, g_run.key});
    call("k", "TLS_SetKeyLogFile", {g_run.keyLog});
    if (!g_run.server) return;

    CZuRunTransceivers* set = engine->GetTransceiverSet();
    CIPControlTransceiver* ip = enginetest::Stack().ip;
    auto prim = [](int position) { return DVPtr(Primitive(position)->CreateDV(0, nullptr, -1)); };
    auto send = [&](CZuDV* v) { return ip->TX(set->states, &engine->GetGeneralInterrupter(), v, nullptr, 0); };
    auto expect = [&](int position, int ms) -> DVPtr {
        for (;;) {
            DVPtr v = ZuTestNextReceived(*ip, set->states, ms);
            if (!v) return nullptr;
            if (ip->GetPrimitivePosition(v->GetDTD()) == position) return v;
        }
    };

    DVPtr connect = prim(ipcConnectRequest);
    SetAddr(connect.get(), "Local Address", 0);
    SetAddr(connect.get(), "Remote Address", g_run.port);
    send(connect.get());
    DVPtr confirm = expect(ipcConnectConfirm, 5000);
    if (!confirm) {
        g_run.failure = "no connect confirm";
        return;
    }
    const int local = PortOf(confirm.get(), "Local Address");
    g_run.localPort = local;
    auto keyed = [&](int position) {
        DVPtr v = prim(position);
        SetAddr(v.get(), "Local Address", local);
        SetAddr(v.get(), "Remote Address", g_run.port);
        return v;
    };
    DVPtr hs = keyed(ipcTLSHandshakeRequest);
    send(hs.get());
    DVPtr hsc = expect(ipcTLSHandshakeConfirm, 10000);
    g_run.handshake = hsc ? ZuIntOf(ZuMbr(hsc.get(), "Success")) : -1;
    if (g_run.handshake != 1) return;
    DVPtr verify = keyed(ipcTLSCertificateVerifyRequest);
    ZuSetMbrText(verify.get(), "Hostname", "localhost");
    send(verify.get());
    DVPtr vc = expect(ipcTLSCertificateVerifyConfirm, 5000);
    g_run.verified = vc ? ZuIntOf(ZuMbr(vc.get(), "Success")) : -1;

    DVPtr data = keyed(ipcDataRequest);
    ZuSetMbrInt(data.get(), "Protocol", 6);
    g_run.sent = "from the script: TLS set up by its own functions\n";
    ZuSetMbrOctets(data.get(), "Data", reinterpret_cast<const BYTE*>(g_run.sent.data()),
                   static_cast<uint32_t>(g_run.sent.size()));
    send(data.get());
    if (!g_run.server->WaitForOutput("from the script", 5000)) g_run.failure = "s_server saw no data";
    g_run.server->WriteInput("from s_server to the script\n");
    const std::string want = "from s_server to the script\n";
    while (g_run.received.size() < want.size()) {
        DVPtr in = expect(ipcDataIndication, 5000);
        if (!in) break;
        const CZuDVOctetStr* o = ZuAsOctetStrDV(ZuMbr(in.get(), "Data"));
        for (UINT i = 0; o && i < o->GetLengthInBytes(); ++i)
            g_run.received += static_cast<char>(o->GetOctetAt(i));
    }
}

CScrAPIExtender& Extender()
{
    static CScrAPIExtender* extender = [] {
        auto* e = new CScrAPIExtender; // lives as long as the process, like the test stack
        e->Attach(&enginetest::Stack().provider->GetRegistry());
        return e;
    }();
    return *extender;
}

int64_t RunScript(DWORD flags)
{
    CZuEngine engine;
    engine.SetProvider(enginetest::Stack().provider);
    engine.SetFlags(flags);
    CZuEngine::CUDVars vars;
    for (const char* name : {"t", "c", "k"})
        vars.Add(Var(name, CZuDTDBoolean::Default()));
    CZuEngine::CExecuteArgs args;
    args.native = Routine;
    args.initialVars = &vars;
    return engine.Execute(args);
}

class TLSScriptFunctionsLiveTest : public CStackRegistryTest
{
protected:
    void SetUp() override
    {
        CStackRegistryTest::SetUp();
        m_certs = ZuTestCertDir();
        if (m_certs.empty()) GTEST_SKIP() << "certtool is not installed";
        std::string pattern = "/tmp/zu-tlsfn-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        ZuInstallFlowchartKernelSeams();
        Extender();
        // A client certificate signed by the test intermediate, for TLS clients.
        const std::string q = " >/dev/null 2>&1";
        const std::string c = "cd '" + m_dir + "' && ";
        std::ofstream(m_dir + "/client.tmpl") << "cn = Marlowin script client\norganization = Test\ntls_www_client\n"
                                                 "signing_key\nexpiration_days = 2\n";
        ASSERT_EQ(std::system(
                      (c + "timeout 30 certtool --generate-privkey --key-type=ecdsa --outfile client.key" + q).c_str()),
                  0);
        ASSERT_EQ(std::system((c +
                               "timeout 30 certtool --generate-certificate --load-privkey client.key "
                               "--load-ca-certificate '" +
                               m_certs + "/inter.pem' --load-ca-privkey '" + m_certs +
                               "/inter.key' --template client.tmpl --outfile client1.pem" + q +
                               " && cat client1.pem '" + m_certs + "/inter.pem' > client.pem")
                                  .c_str()),
                  0);
        g_run = CTLSRun();
    }
    void TearDown() override
    {
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
        CStackRegistryTest::TearDown();
    }
    std::string C(const char* name) const { return m_certs + "/" + name; }
    std::string P(const char* name) const { return m_dir + "/" + name; }

    std::string m_certs, m_dir;
};

// The decrypted application data of a capture as tshark reads it with the key log: per record,
// the TCP source port and the octets (hex) in "port,hex" lines; what was sent from a port, joined.
std::string Decrypted(const std::string& lines, int fromPort)
{
    std::string out;
    std::istringstream in(lines);
    std::string line;
    const std::string prefix = std::to_string(fromPort) + ",";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string hex = line.substr(prefix.size());
        // Several records of one segment come as one list.
        std::erase(hex, ':');
        std::erase(hex, ',');
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

TEST_F(TLSScriptFunctionsLiveTest, ARunSetsUpTLSThatTsharkDecryptsWithItsKeyLog)
{
    ZU_REQUIRE_TOOL("openssl");
    ZU_REQUIRE_TOOL("tcpdump");
    ZU_REQUIRE_TOOL("tshark");
    const int port = ZuFreePort();
    CPeerProcess capture;
    if (!ZuStartLoopbackCapture(capture, P("cap.pcap"), {"tcp", "port", std::to_string(port)}, P("tcpdump.out")))
        GTEST_SKIP() << "cannot capture: " << capture.Output();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                              C("leaf1.pem"), "-cert_chain", C("inter.pem"), "-key", C("leaf.key"), "-Verify", "2",
                              "-CAfile", C("ca.pem"), "-naccept", "1"},
                             P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 5000)) << server.Output();

    g_run.trust = C("ca.pem");
    g_run.cert = P("client.pem");
    g_run.key = P("client.key");
    g_run.keyLog = P("keys.log");
    g_run.port = port;
    g_run.server = &server;
    EXPECT_EQ(RunScript(0), 1);
    EXPECT_EQ(g_run.functions, (std::vector<int64_t>{1, 1, 1}));
    EXPECT_EQ(g_run.failure, "");
    EXPECT_EQ(g_run.handshake, 1) << server.Output();
    EXPECT_EQ(g_run.verified, 1);
    EXPECT_EQ(g_run.received, "from s_server to the script\n");
    // s_server asked for the client certificate and shows the one the credentials named.
    EXPECT_TRUE(server.WaitForOutput("Marlowin script client", 3000)) << server.Output();

    // The key log is the run's own: private to its owner.
    struct stat st
    {
    };
    ASSERT_EQ(lstat(P("keys.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    usleep(300000);
    capture.Stop();
    server.Stop();
    std::string lines;
    ZuTestRunTool("tshark",
                  {"-r", P("cap.pcap"), "-o", "tls.keylog_file:" + P("keys.log"), "-d",
                   "tcp.port==" + std::to_string(port) + ",tls", "-Y", "data", "-T", "fields", "-E", "separator=,",
                   "-e", "tcp.srcport", "-e", "data.data"},
                  "", lines);
    EXPECT_EQ(Decrypted(lines, g_run.localPort), g_run.sent) << lines;
    EXPECT_EQ(Decrypted(lines, port), g_run.received) << lines;
}

TEST_F(TLSScriptFunctionsLiveTest, TheServerVerifiesOnlyWithTheRightCA)
{
    ZU_REQUIRE_TOOL("openssl");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                              C("leaf1.pem"), "-cert_chain", C("inter.pem"), "-key", C("leaf.key"), "-naccept", "1"},
                             P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 5000)) << server.Output();
    // A root that did not sign the server's chain.
    g_run.trust = C("other.pem");
    g_run.cert = P("client.pem");
    g_run.key = P("client.key");
    g_run.keyLog = P("keys.log");
    g_run.port = port;
    g_run.server = &server;
    RunScript(0);
    EXPECT_EQ(g_run.functions, (std::vector<int64_t>{1, 1, 1}));
    EXPECT_EQ(g_run.handshake, 1) << server.Output();
    EXPECT_EQ(g_run.verified, 0);
}

TEST_F(TLSScriptFunctionsLiveTest, WithTheTransceiversOffEachFunctionAnswersFalse)
{
    g_run.trust = C("ca.pem");
    g_run.cert = P("client.pem");
    g_run.key = P("client.key");
    g_run.keyLog = P("keys.log");
    RunScript(CZuEngine::flagNoTrafficFilters);
    EXPECT_EQ(g_run.functions, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(P("keys.log")));
}

} // namespace
