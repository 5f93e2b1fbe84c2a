#include "transport/tls/TLSWrapper.h"

#include "foundation/system/LibraryLoader.h"

#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"
#include "../support/TraceTail.h"
#include "LivePeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// ---- loaders that fail on purpose

const char* g_missing = nullptr;
void* RealOpen(const char* soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}
void* SymbolExcept(void* m, const char* name)
{
    return (g_missing && std::strcmp(name, g_missing) == 0) ? nullptr : dlsym(m, name);
}
void RealClose(void* m)
{
    dlclose(m);
}
const char* RealError()
{
    return "failed";
}
void* NoOpen(const char*)
{
    return nullptr;
}
const ZuLibraryLoader kMissingLib{&NoOpen, &SymbolExcept, &RealClose, &RealError};
const ZuLibraryLoader kMissingSymbol{&RealOpen, &SymbolExcept, &RealClose, &RealError};

TEST(TLSWrapperLoading, NoLibraryIsNotRetried)
{
    CZuTraceTail trace;
    ZuSetLibraryLoader(&kMissingLib);
    CTLSWrapper w;
    EXPECT_FALSE(w.Init());
    EXPECT_FALSE(w.Init());
    ZuSetLibraryLoader(nullptr);
    EXPECT_FALSE(w.Init()) << "a failed load is not retried";
    void* cred = nullptr;
    EXPECT_FALSE(w.AllocateCredentials(&cred));
    EXPECT_EQ(w.RecordSend(nullptr, "x", 1), -1);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: CTLSWrapper::Init(), failed to load libgnutls").size(), 1u);
    }
}

TEST(TLSWrapperLoading, RequiredAndOptionalEntryPoints)
{
    CZuTraceTail trace;
    ZuSetLibraryLoader(&kMissingSymbol);
    g_missing = "gnutls_bye"; // required although no operation calls it
    {
        CTLSWrapper w;
        EXPECT_FALSE(w.Init());
    }
    g_missing = "gnutls_session_get_master_secret"; // optional
    {
        CTLSWrapper w;
        EXPECT_TRUE(w.Init());
    }
    g_missing = nullptr;
    ZuSetLibraryLoader(nullptr);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("'gnutls_bye' is not exported").size(), 1u);
        EXPECT_EQ(trace.MessagesWith("failed to use libgnutls, some required exports from it are missing").size(), 1u);
        EXPECT_EQ(trace.MessagesWith("'gnutls_session_get_master_secret' is not exported").size(), 1u);
    }
}

// ---- live sessions

int ConnectTcp(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p{s, POLLOUT, 0};
    poll(&p, 1, 5000);
    return s;
}

// Steps the handshake until it ends (10 s at most); answers the last result.
int32_t HandshakeUntilDone(CTLSWrapper& w, void* session, int fd, CString& err)
{
    int32_t r = CTLSWrapper::E_AGAIN;
    for (int i = 0; i < 200 && (r == CTLSWrapper::E_AGAIN || r == CTLSWrapper::E_INTERRUPTED); ++i) {
        r = w.Handshake(session, err);
        if (r == CTLSWrapper::E_AGAIN) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
        }
    }
    return r;
}

class TLSLive : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_certs = ZuTestCertDir();
        if (m_certs.empty()) GTEST_SKIP() << "certtool is not installed";
        ASSERT_TRUE(m_w.Init());
        ASSERT_TRUE(m_w.AllocateCredentials(&m_cred));
    }
    void TearDown() override
    {
        if (m_cred) m_w.FreeCredentials(m_cred);
        m_w.CloseKeyLogFile();
        TempFolderTest::TearDown();
    }
    std::string C(const char* name) const { return m_certs + "/" + name; }
    // openssl s_server on a free port with the given certificate; answers the port.
    int StartOpenSSLServer(CPeerProcess& p, const std::string& cert, const std::vector<std::string>& extra = {})
    {
        const int port = ZuFreePort();
        // s_server sends only the first certificate of -cert: the rest of a chain goes with -cert_chain.
        std::vector<std::string> argv = {"openssl", "s_server",   "-accept", "127.0.0.1:" + std::to_string(port),
                                         "-key",    C("leaf.key")};
        std::string leafOnly = cert.substr(0, cert.size() - 4) + "1.pem";
        if (cert == C("chain.pem")) leafOnly = C("leaf1.pem");
        if (std::ifstream(leafOnly).good()) {
            argv.insert(argv.end(), {"-cert", leafOnly, "-cert_chain", C("inter.pem")});
        } else {
            argv.insert(argv.end(), {"-cert", cert});
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_TRUE(p.Start(argv, P("server.out")));
        EXPECT_TRUE(ZuWaitForListener(port, 5000)) << p.Output();
        return port;
    }

    std::string m_certs;
    CTLSWrapper m_w;
    void* m_cred = nullptr;
};

TEST_F(TLSLive, TrustFileFormsAndEmptyFile)
{
    EXPECT_TRUE(m_w.AddTrustFile(m_cred, C("ca.pem").c_str())); // PEM on the second attempt
    Write("empty.pem", "");
    EXPECT_FALSE(m_w.AddTrustFile(m_cred, P("empty.pem").c_str()));
    EXPECT_TRUE(m_w.SetupCredentials(m_cred, C("chain.pem").c_str(), C("leaf.key").c_str()));
    EXPECT_FALSE(m_w.SetupCredentials(m_cred, C("chain.pem").c_str(), P("empty.pem").c_str()));
}

TEST_F(TLSLive, ClientVerifiesChainsAgainstOpenSSL)
{
    ZU_REQUIRE_TOOL("openssl");
    ASSERT_TRUE(m_w.AddTrustFile(m_cred, C("ca.pem").c_str()));
    struct Case
    {
        const char* cert;
        const char* host;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {"chain.pem", "localhost", true, ""},
        {"chain.pem", "127.0.0.1", true, ""},
        {"chain.pem", "", true, ""},
        {"chain.pem", "wrong.example", false, "The certificate's owner does not match hostname 'wrong.example'"},
        {"wronghost.pem", "localhost", false, "The certificate's owner does not match hostname 'localhost'"},
        {"unknown.pem", "localhost", false,
         "The certificate is not trusted. The certificate hasn't got a known issuer."},
        {"expired.pem", "localhost", false, nullptr},
        {"future.pem", "localhost", false, nullptr},
    };
    for (const Case& c : cases) {
        CPeerProcess server;
        const int port = StartOpenSSLServer(server, C(c.cert));
        const int fd = ConnectTcp(port);
        void* session = nullptr;
        ASSERT_TRUE(m_w.InitSession(m_cred, CTLSWrapper::ROLE_CLIENT, fd, &session, false, ""));
        CString err;
        ASSERT_EQ(HandshakeUntilDone(m_w, session, fd, err), 0) << c.cert << ": " << err;
        CString text;
        EXPECT_EQ(m_w.VerifyPeer(session, c.host, text), c.ok) << c.cert;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.cert;
        } else {
            EXPECT_FALSE(text.IsEmpty()) << c.cert; // the library's status names the date fault
        }
        m_w.DeinitSession(session);
        close(fd);
    }
}

TEST_F(TLSLive, ClientAlpnKeyLogAndData)
{
    ZU_REQUIRE_TOOL("gnutls-serv");
    const int port = ZuFreePort();
    CPeerProcess server;
    ASSERT_TRUE(server.Start({"gnutls-serv", "--echo", "-p", std::to_string(port), "--x509certfile", C("chain.pem"),
                              "--x509keyfile", C("leaf.key"), "--alpn", "h3", "--alpn", "h2"},
                             P("serv.out")));
    ASSERT_TRUE(ZuWaitForListener(port, 5000)) << server.Output();
    ASSERT_TRUE(m_w.SetKeyLogFile(P("keys.log").c_str()));
    struct stat st
    {
    };
    ASSERT_EQ(stat(P("keys.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const int fd = ConnectTcp(port);
    void* session = nullptr;
    ASSERT_TRUE(m_w.InitSession(m_cred, CTLSWrapper::ROLE_CLIENT, fd, &session, false, "h2, h3"));
    CString err;
    ASSERT_EQ(HandshakeUntilDone(m_w, session, fd, err), 0) << err;
    EXPECT_STREQ(m_w.GetSelectedAlpn(session), "h2");
    ASSERT_EQ(m_w.RecordSend(session, "ping\n", 5), 5);
    char buf[64];
    int32_t n = CTLSWrapper::E_AGAIN;
    for (int i = 0; i < 100 && n == CTLSWrapper::E_AGAIN; ++i) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 50);
        n = m_w.RecordRecv(session, buf, sizeof buf);
    }
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(buf, 5), "ping\n");
    m_w.DeinitSession(session);
    close(fd);
    const std::string log = Read("keys.log");
    // TLS 1.3 by default: traffic secrets, one line each, CRLF.
    EXPECT_NE(log.find("CLIENT_HANDSHAKE_TRAFFIC_SECRET "), std::string::npos) << log;
    EXPECT_NE(log.find("SERVER_TRAFFIC_SECRET_0 "), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n"), std::string::npos);
}

TEST_F(TLSLive, FailedHandshakeWritesNoSecrets)
{
    ZU_REQUIRE_TOOL("openssl");
    CPeerProcess server;
    // The server insists on TLS 1.2 with a suite GnuTLS does not offer.
    const int port = StartOpenSSLServer(server, C("chain.pem"), {"-tls1_2", "-cipher", "CAMELLIA256-SHA"});
    ASSERT_TRUE(m_w.SetKeyLogFile(P("keys.log").c_str()));
    const int fd = ConnectTcp(port);
    void* session = nullptr;
    ASSERT_TRUE(m_w.InitSession(m_cred, CTLSWrapper::ROLE_CLIENT, fd, &session, false, nullptr));
    CString err;
    const int32_t r = HandshakeUntilDone(m_w, session, fd, err);
    EXPECT_LT(r, 0);
    EXPECT_TRUE(m_w.IsFatalError(r));
    EXPECT_FALSE(err.IsEmpty());
    m_w.DeinitSession(session);
    close(fd);
    EXPECT_EQ(Read("keys.log"), "");
}

TEST_F(TLSLive, KeyLogRefusesSymlink)
{
    Write("target", "");
    ASSERT_EQ(symlink(P("target").c_str(), P("link").c_str()), 0);
    EXPECT_FALSE(m_w.SetKeyLogFile(P("link").c_str()));
    EXPECT_FALSE(m_w.HasKeyLogFile());
}

TEST_F(TLSLive, ServerRoleAgainstOpenSSLClient)
{
    ZU_REQUIRE_TOOL("openssl");
    ASSERT_TRUE(m_w.SetupCredentials(m_cred, C("chain.pem").c_str(), C("leaf.key").c_str()));
    const int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(ls, 1);
    socklen_t len = sizeof a;
    getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    CPeerProcess client;
    ASSERT_TRUE(client.Start({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-alpn", "h2",
                              "-CAfile", C("ca.pem"), "-verify_return_error", "-servername", "localhost"},
                             P("client.out")));
    const int fd = accept4(ls, nullptr, nullptr, SOCK_NONBLOCK);
    ASSERT_GE(fd, 0);
    void* session = nullptr;
    ASSERT_TRUE(m_w.InitSession(m_cred, CTLSWrapper::ROLE_SERVER, fd, &session, false, "h2,http/1.1"));
    CString err;
    ASSERT_EQ(HandshakeUntilDone(m_w, session, fd, err), 0) << err;
    EXPECT_STREQ(m_w.GetSelectedAlpn(session), "h2");
    ASSERT_EQ(m_w.RecordSend(session, "hello client\n", 13), 13);
    EXPECT_TRUE(client.WaitForOutput("hello client", 5000)) << client.Output();
    EXPECT_TRUE(client.WaitForOutput("Verify return code: 0 (ok)", 5000)) << client.Output();
    EXPECT_NE(client.Output().find("ALPN protocol: h2"), std::string::npos) << client.Output();
    m_w.DeinitSession(session);
    close(fd);
    close(ls);
}

} // namespace
