#include "ControlFixture.h"
#include "LivePeers.h"

#include "../support/ExternalTool.h"

#include <unistd.h>

namespace {

class TLSControlTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        m_certs = ZuTestCertDir();
        if (m_certs.empty()) GTEST_SKIP() << "certtool is not installed";
    }
    std::string C(const char* name) const { return m_certs + "/" + name; }

    DVPtr Keyed(int32_t position, int localPort, int remotePort)
    {
        DVPtr v = Prim(position);
        Addr(v.get(), "Local Address", "127.0.0.1", localPort);
        Addr(v.get(), "Remote Address", "127.0.0.1", remotePort);
        return v;
    }
    // Handshake request and its confirm; answers "Success".
    bool Handshake(int localPort, int remotePort, const char* alpn, bool requestCert = false)
    {
        DVPtr hs = Keyed(ipcTLSHandshakeRequest, localPort, remotePort);
        if (alpn) ZuSetMbrText(hs.get(), "APLN Protocols", alpn);
        ZuSetMbrInt(hs.get(), "Request Certificate", requestCert);
        Send(hs.get());
        DVPtr confirm = Expect(ipcTLSHandshakeConfirm, 10000);
        return confirm && ZuIntOf(ZuMbr(confirm.get(), "Success")) != 0;
    }
    void SendData(int localPort, int remotePort, const std::string& text)
    {
        DVPtr data = Keyed(ipcDataRequest, localPort, remotePort);
        ZuSetMbrInt(data.get(), "Protocol", 6);
        SetData(data.get(), text);
        ASSERT_EQ(Send(data.get()), 1);
    }
    std::string ReceiveText(size_t atLeast)
    {
        std::string got;
        while (got.size() < atLeast) {
            DVPtr v = Next(5000);
            if (!v) break;
            if (PositionOf(v.get()) == ipcDataIndication) got += Data(v.get());
        }
        return got;
    }

    std::string m_certs;
};

TEST_F(TLSControlTest, ClientAgainstOpenSSLServerWithVerificationAndData)
{
    ZU_REQUIRE_TOOL("openssl");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(
        server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", C("leaf1.pem"),
                      "-cert_chain", C("inter.pem"), "-key", C("leaf.key"), "-alpn", "h2,http/1.1"},
                     P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 5000)) << server.Output();
    ASSERT_TRUE(m_ip->TLSAddTrustFile(m_states, C("ca.pem").c_str()));
    const int local = Connect(port);
    ASSERT_GT(local, 0);
    ASSERT_TRUE(Handshake(local, port, "h2"));
    DVPtr verify = Keyed(ipcTLSCertificateVerifyRequest, local, port);
    ZuSetMbrText(verify.get(), "Hostname", "localhost");
    Send(verify.get());
    DVPtr vc = Expect(ipcTLSCertificateVerifyConfirm);
    ASSERT_TRUE(vc);
    EXPECT_EQ(ZuIntOf(ZuMbr(vc.get(), "Success")), 1);
    EXPECT_STREQ(ZuTextOf(ZuMbr(vc.get(), "Error")), "");
    SendData(local, port, "from the workbench\n");
    EXPECT_TRUE(server.WaitForOutput("from the workbench", 5000)) << server.Output();
    server.WriteInput("from openssl\n");
    EXPECT_EQ(ReceiveText(13), "from openssl\n");
}

TEST_F(TLSControlTest, WrongHostFailsVerification)
{
    ZU_REQUIRE_TOOL("gnutls-serv");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"gnutls-serv", "--echo", "-p", std::to_string(port), "--x509certfile", C("wronghost.pem"),
                              "--x509keyfile", C("leaf.key")},
                             P("serv.out")));
    ASSERT_TRUE(ZuWaitForListener(port, 5000));
    ASSERT_TRUE(m_ip->TLSAddTrustFile(m_states, C("ca.pem").c_str()));
    const int local = Connect(port);
    ASSERT_TRUE(Handshake(local, port, nullptr));
    DVPtr verify = Keyed(ipcTLSCertificateVerifyRequest, local, port);
    ZuSetMbrText(verify.get(), "Hostname", "localhost");
    Send(verify.get());
    DVPtr vc = Expect(ipcTLSCertificateVerifyConfirm);
    ASSERT_TRUE(vc);
    EXPECT_EQ(ZuIntOf(ZuMbr(vc.get(), "Success")), 0);
    EXPECT_STREQ(ZuTextOf(ZuMbr(vc.get(), "Error")), "The certificate's owner does not match hostname 'localhost'");
    SendData(local, port, "echo\n");
    EXPECT_EQ(ReceiveText(5), "echo\n");
}

TEST_F(TLSControlTest, ServerRoleAgainstGnutlsCli)
{
    ZU_REQUIRE_TOOL("gnutls-cli");
    ASSERT_TRUE(m_ip->TLSSetupCredentials(m_states, C("chain.pem").c_str(), C("leaf.key").c_str()));
    const int port = ListenTcp();
    ASSERT_GT(port, 0);
    CPeerProcess client;
    ASSERT_TRUE(client.Start({"gnutls-cli", "-p", std::to_string(port), "--x509cafile", C("ca.pem"), "--alpn", "h2",
                              "--alpn", "http/1.1", "localhost"},
                             P("cli.out")));
    DVPtr accept = Expect(ipcAcceptIndication, 5000);
    ASSERT_TRUE(accept);
    const int peerPort = AddrOf(accept.get(), "Remote Address").GetPort();
    ASSERT_TRUE(Handshake(port, peerPort, "http/1.1 h2"));
    EXPECT_TRUE(client.WaitForOutput("Handshake was completed", 5000)) << client.Output();
    EXPECT_NE(client.Output().find("- Application protocol: "), std::string::npos) << client.Output();
    SendData(port, peerPort, "hello gnutls-cli\n");
    EXPECT_TRUE(client.WaitForOutput("hello gnutls-cli", 5000)) << client.Output();
    client.WriteInput("hello server\n");
    EXPECT_EQ(ReceiveText(13), "hello server\n");
}

TEST_F(TLSControlTest, FailedHandshakeIsReportedOnce)
{
    ZU_REQUIRE_TOOL("openssl");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                              C("chain.pem"), "-key", C("leaf.key"), "-tls1_2", "-cipher", "CAMELLIA256-SHA"},
                             P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 5000)) << server.Output();
    const int local = Connect(port);
    ASSERT_GT(local, 0);
    EXPECT_FALSE(Handshake(local, port, nullptr));
    // The socket is a plain connected socket again (or already closed by the peer), and no
    // second confirm follows.
    if (Pool()->GetSocketCount() > 0) {
        EXPECT_NE(Pool()->GetSocketAt(0)->State, CIPSocketDefs::ssTLSHANDSHAKE);
        EXPECT_EQ(Pool()->GetSocketAt(0)->TLSSession, nullptr);
    }
    for (DVPtr more = Next(500); more; more = Next(500))
        EXPECT_NE(PositionOf(more.get()), ipcTLSHandshakeConfirm);
}

// tshark decrypts a capture of the session with the key log that the run wrote.
class TLSKeyLogTest : public TLSControlTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TLSKeyLogTest, TsharkDecryptsTheCapture)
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
                              C("leaf1.pem"), "-cert_chain", C("inter.pem"), "-key", C("leaf.key"), GetParam()},
                             P("server.out")));
    ASSERT_TRUE(server.WaitForOutput("ACCEPT", 5000)) << server.Output();
    ASSERT_TRUE(m_ip->TLSSetKeyLogFile(m_states, P("keys.log").c_str()));
    const int local = Connect(port);
    ASSERT_TRUE(Handshake(local, port, nullptr));
    SendData(local, port, "secret marker 4711\n");
    ASSERT_TRUE(server.WaitForOutput("secret marker 4711", 5000));
    usleep(300000);
    capture.Stop();
    server.Stop();
    m_ip->Off(m_states, nullptr); // closes the run's key log
    const std::string keys = Read("keys.log");
    ASSERT_FALSE(keys.empty());
    std::string out;
    ZuTestRunTool("tshark",
                  {"-r", P("cap.pcap"), "-o", "tls.keylog_file:" + P("keys.log"), "-d",
                   "tcp.port==" + std::to_string(port) + ",tls", "-q", "-z", "follow,tls,ascii,0"},
                  "", out);
    EXPECT_NE(out.find("secret marker 4711"), std::string::npos) << out << "\n" << keys;
    if (::testing::Test::HasFailure())
        std::system(("cp " + P("cap.pcap") + " " + P("keys.log") + " " + P("tcpdump.out") + " /tmp/").c_str());
}

INSTANTIATE_TEST_SUITE_P(Versions, TLSKeyLogTest, ::testing::Values("-tls1_2", "-tls1_3"));

} // namespace
