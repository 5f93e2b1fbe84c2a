// Real TLS sessions as the oracle of the record cipher: openssl s_client talks to openssl s_server
// on 127.0.0.1 (throwaway certificate, time limits) under tcpdump, with a key log. Every protected
// record of the capture must decrypt with the logged secrets, without a MAC or tag failure, to
// the text that was sent; encrypting that plaintext again with the same secrets, sequence numbers
// and nonces must give the captured record byte for byte.
#include "transport/tls/SSLCipher.h"

#include "../support/TempFolder.h"
#include "CipherTestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>

using namespace ctest;

namespace {

const char* const kSessionScript = R"PY(
import os, sys, subprocess, time
from scapy.all import rdpcap, TCP, IP
work, port = sys.argv[1], int(sys.argv[2])
srv_opts, cli_opts, key_update = sys.argv[3].split(), sys.argv[4].split(), sys.argv[5] == '1'
env = dict(os.environ, OPENSSL_CONF='/dev/null')
key, cert = os.path.join(work, 'k.pem'), os.path.join(work, 'c.pem')
subprocess.run(['timeout', '30', 'openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key,
                '-out', cert, '-days', '1', '-subj', '/CN=localhost'], env=env, check=True, capture_output=True)
pcap, keylog = os.path.join(work, 'cap.pcap'), os.path.join(work, 'keys.log')
dump = subprocess.Popen(['timeout', '30', 'tcpdump', '-i', 'lo', '-U', '-w', pcap, 'tcp port %d' % port],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.0)
srv = subprocess.Popen(['timeout', '20', 'openssl', 's_server', '-accept', '127.0.0.1:%d' % port, '-naccept', '1',
                        '-cert', cert, '-key', key] + srv_opts, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
time.sleep(1.0)
cli = subprocess.Popen(['timeout', '20', 'openssl', 's_client', '-connect', '127.0.0.1:%d' % port, '-keylogfile',
                        keylog] + cli_opts, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
def say(p, text):
    p.stdin.write(text); p.stdin.flush(); time.sleep(0.4)
time.sleep(1.0)
say(cli, b'client says hello\n')
say(srv, b'server answers\n')
if key_update:
    say(cli, b'K\n')
    say(cli, b'client after update\n')
    say(srv, b'server after update\n')
for p in (cli, srv):
    try:
        p.stdin.close()
        p.wait(5)
    except Exception:
        p.kill()
time.sleep(0.5)
dump.terminate(); dump.wait(5)
streams = {}
for pkt in rdpcap(pcap):
    if TCP not in pkt or IP not in pkt or not bytes(pkt[TCP].payload): continue
    t = pkt[TCP]
    streams.setdefault((t.sport, t.dport), {}).setdefault(t.seq, bytes(t.payload))
for (sp, dp), d in streams.items():
    name = 'c2s.bin' if dp == port else 's2c.bin'
    open(os.path.join(work, name), 'wb').write(b''.join(d[k] for k in sorted(d)))
)PY";

struct CRecord
{
    BYTE type = 0;
    WORD version = 0;
    Bytes header; // the five octets
    Bytes body;
};

std::vector<CRecord> Records(const Bytes& s)
{
    std::vector<CRecord> out;
    size_t p = 0;
    while (p + 5 <= s.size()) {
        const size_t len = static_cast<size_t>(s[p + 3]) << 8 | s[p + 4];
        if (p + 5 + len > s.size()) break;
        CRecord r;
        r.type = s[p];
        r.version = static_cast<WORD>(s[p + 1] << 8 | s[p + 2]);
        r.header.assign(s.begin() + static_cast<ptrdiff_t>(p), s.begin() + static_cast<ptrdiff_t>(p + 5));
        r.body.assign(s.begin() + static_cast<ptrdiff_t>(p + 5), s.begin() + static_cast<ptrdiff_t>(p + 5 + len));
        out.push_back(std::move(r));
        p += 5 + len;
    }
    return out;
}

Bytes Seq(uint64_t seq)
{
    Bytes b;
    for (int i = 7; i >= 0; --i)
        b.push_back(static_cast<BYTE>(seq >> (8 * i)));
    return b;
}

int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

class TLSSessionOracle : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        for (const char* tool : {"openssl", "tcpdump", "timeout", "/usr/bin/python3"})
            ZU_REQUIRE_TOOL(tool);
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0)
            GTEST_SKIP() << "python3-scapy is not installed";
    }

    // Runs one session; false when it produced no capture.
    bool Run(const std::string& serverOpts, const std::string& clientOpts, bool keyUpdate)
    {
        std::string out;
        const int rc = ZuTestRunTool(
            "/usr/bin/python3",
            {"-c", kSessionScript, m_dir, std::to_string(FreePort()), serverOpts, clientOpts, keyUpdate ? "1" : "0"},
            "", out);
        EXPECT_EQ(rc, 0);
        const std::string c2s = ReadAll(P("c2s.bin")), s2c = ReadAll(P("s2c.bin"));
        m_c2s = Records(Bytes(c2s.begin(), c2s.end()));
        m_s2c = Records(Bytes(s2c.begin(), s2c.end()));
        std::istringstream keys(ReadAll(P("keys.log")));
        std::string label, random, secret;
        while (keys >> label) {
            if (label[0] == '#') {
                std::getline(keys, label);
                continue;
            }
            keys >> random >> secret;
            m_keys[label] = Hex(secret);
        }
        return !m_c2s.empty() && !m_s2c.empty() && !m_keys.empty();
    }

    // Randoms and suite of the hellos.
    void ReadHellos()
    {
        ASSERT_EQ(m_c2s[0].type, 22);
        ASSERT_EQ(m_s2c[0].type, 22);
        const Bytes& ch = m_c2s[0].body;
        const Bytes& sh = m_s2c[0].body;
        ASSERT_EQ(ch[0], 1);
        ASSERT_EQ(sh[0], 2);
        m_clientRandom.assign(ch.begin() + 6, ch.begin() + 38);
        m_serverRandom.assign(sh.begin() + 6, sh.begin() + 38);
        const size_t sid = sh[38];
        m_suite = static_cast<WORD>(sh[39 + sid] << 8 | sh[40 + sid]);
    }

    // TLS 1.0 to 1.2: every record after the writer's Change Cipher Spec.
    void CheckLegacyDirection(const std::vector<CRecord>& recs, BOOL byClient, const std::string& expectText)
    {
        CGcryptSSLCipher& c = *ZuGetTLSRecordCipher();
        const CTLSSuiteRow* suite = CGcryptSSLCipher::FindSuite(m_suite);
        ASSERT_NE(suite, nullptr);
        const bool aead = suite->nMode == 8 || suite->nMode == 9;
        bool protectedNow = false;
        uint64_t seq = 0;
        Bytes cipherHistory, plainHistory, appText;
        int checked = 0;
        for (const CRecord& r : recs) {
            if (r.type == 20) {
                protectedNow = true;
                continue;
            }
            if (!protectedNow) continue;
            CTLSKeyMaterial keys;
            keys.pSuite = suite;
            keys.masterKey = Bits(m_keys["CLIENT_RANDOM"]);
            keys.clientRandom = Bits(m_clientRandom);
            keys.serverRandom = Bits(m_serverRandom);
            const int32_t version = r.version - 0x0301;
            size_t ivLen = 0;
            if (aead)
                ivLen = 8;
            else if (suite->nMode == 3 && version > 0)
                ivLen = static_cast<size_t>(suite->nBlockSize);
            ASSERT_GE(r.body.size(), ivLen + (aead ? 16 : 0));
            const Bytes iv(r.body.begin(), r.body.begin() + static_cast<ptrdiff_t>(ivLen));
            const Bytes data(r.body.begin() + static_cast<ptrdiff_t>(ivLen), r.body.end());
            Bytes aad = Concat(Seq(seq), Bytes(r.header.begin(), r.header.begin() + 3));
            if (aead)
                aad = Concat(aad, {static_cast<BYTE>((data.size() - 16) >> 8), static_cast<BYTE>(data.size() - 16)});
            const bool chained = suite->nMode == 4 || (suite->nMode == 3 && version == 0);
            Bytes plain(data.size());
            size_t n = 0;
            BOOL authFailed = 0;
            ASSERT_TRUE(c.DecryptTLSDataChecked(keys, byClient, version, data.data(), data.size(), aad.data(),
                                                aad.size(), iv.data(), iv.size(), cipherHistory.data(),
                                                cipherHistory.size(), plain.data(), &n, nullptr, nullptr, nullptr,
                                                nullptr, &authFailed))
                << "record " << checked;
            EXPECT_FALSE(authFailed) << "record " << checked;
            plain.resize(n);
            if (r.type == 23) appText = Concat(appText, plain);
            if (r.type == 22) {
                EXPECT_EQ(plain[0], 20) << "the first protected handshake is Finished";
            }

            std::vector<BYTE> again, padded;
            ASSERT_TRUE(c.EncryptTLSData(keys, byClient, version, plain.data(), plain.size(), aad.data(), aad.size(),
                                         iv.data(), iv.size(), plainHistory.data(), plainHistory.size(), again,
                                         &padded));
            EXPECT_EQ(ToHex(again), ToHex(data)) << "record " << checked << " encrypted again";
            if (chained) {
                cipherHistory = Concat(cipherHistory, data);
                plainHistory = Concat(plainHistory, padded);
            }
            ++seq;
            ++checked;
        }
        EXPECT_GE(checked, 2);
        EXPECT_NE(std::string(appText.begin(), appText.end()).find(expectText), std::string::npos);
    }

    // TLS 1.3: handshake secret until the writer's Finished, then the traffic secret, updated
    // after every KeyUpdate. Answers the number of key updates seen.
    int CheckTLS13Direction(const std::vector<CRecord>& recs, BOOL byClient, const std::string& expectText)
    {
        CGcryptSSLCipher& c = *ZuGetTLSRecordCipher();
        const CTLSSuiteRow* suite = CGcryptSSLCipher::FindSuite(m_suite);
        EXPECT_NE(suite, nullptr);
        if (suite == nullptr) return -1;
        const std::string side = byClient ? "CLIENT_" : "SERVER_";
        Bytes secret = m_keys[side + "HANDSHAKE_TRAFFIC_SECRET"];
        Bytes traffic = m_keys[side + "TRAFFIC_SECRET_0"];
        EXPECT_EQ(secret.size(), c.HashLength(suite->nMD));
        uint64_t seq = 0;
        int updates = 0, checked = 0;
        Bytes appText;
        for (const CRecord& r : recs) {
            if (r.type != 23) continue;
            CTLS13CipherState st;
            c.SetCipherSuite(st, *suite);
            st.SetSecret(secret.data(), secret.size());
            EXPECT_TRUE(c.DeriveTrafficKeys(st, TRUE));
            EXPECT_GE(r.body.size(), 17u);
            if (r.body.size() < 17) return -1;
            Bytes inner(r.body.begin(), r.body.end() - 16);
            const Bytes tag(r.body.end() - 16, r.body.end());
            BOOL tagFailed = 0;
            EXPECT_TRUE(
                c.DecryptAEAD(st, st.iv, seq, r.header.data(), 5, inner.data(), inner.size(), tag.data(), &tagFailed))
                << side << " record " << checked;
            // Encrypted again with the same number: the captured octets.
            Bytes again = inner, tag2(16);
            EXPECT_TRUE(c.EncryptAEAD(st, st.iv, seq, r.header.data(), 5, again.data(), again.size(), tag2.data()));
            EXPECT_EQ(ToHex(Concat(again, tag2)), ToHex(r.body)) << side << " record " << checked;
            ++seq;
            ++checked;
            while (!inner.empty() && inner.back() == 0)
                inner.pop_back();
            if (inner.empty()) continue;
            const BYTE type = inner.back();
            inner.pop_back();
            if (type == 23) appText = Concat(appText, inner);
            if (type != 22) continue;
            for (size_t p = 0; p + 4 <= inner.size();) {
                const BYTE msg = inner[p];
                const size_t len = static_cast<size_t>(inner[p + 1]) << 16 | inner[p + 2] << 8 | inner[p + 3];
                if (msg == 20) {
                    secret = traffic;
                    seq = 0;
                } else if (msg == 24) {
                    EXPECT_TRUE(c.UpdateTrafficSecret(suite->nMD, secret.data(), secret.size()));
                    seq = 0;
                    ++updates;
                }
                p += 4 + len;
            }
        }
        EXPECT_GE(checked, 2);
        EXPECT_NE(std::string(appText.begin(), appText.end()).find(expectText), std::string::npos) << side;
        return updates;
    }

    std::vector<CRecord> m_c2s, m_s2c;
    std::map<std::string, Bytes> m_keys;
    Bytes m_clientRandom, m_serverRandom;
    WORD m_suite = 0;
};

TEST_F(TLSSessionOracle, LegacySuites)
{
    struct
    {
        const char* opts;
        WORD suite;
        WORD version;
    } const cases[] = {
        {"-tls1 -cipher AES128-SHA:@SECLEVEL=0", 0x002F, 0x0301},
        {"-tls1_2 -cipher AES128-SHA", 0x002F, 0x0303},
        {"-tls1_2 -cipher AES128-GCM-SHA256", 0x009C, 0x0303},
        {"-tls1_2 -cipher AES256-GCM-SHA384", 0x009D, 0x0303},
        {"-tls1_2 -cipher AES128-CCM", 0xC09C, 0x0303},
        {"-tls1_2 -cipher NULL-SHA256:@SECLEVEL=0", 0x003B, 0x0303},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opts);
        const std::string opts = c.opts;
        ASSERT_TRUE(Run(opts, opts + " -no_etm", false));
        ReadHellos();
        ASSERT_EQ(m_suite, c.suite);
        ASSERT_EQ(m_keys.count("CLIENT_RANDOM"), 1u);
        EXPECT_EQ(m_s2c.back().version, c.version);
        CheckLegacyDirection(m_c2s, 1, "client says hello");
        CheckLegacyDirection(m_s2c, 0, "server answers");
    }
}

TEST_F(TLSSessionOracle, TLS13SuitesWithKeyUpdate)
{
    struct
    {
        const char* suiteName;
        WORD suite;
    } const cases[] = {
        {"TLS_AES_128_GCM_SHA256", 0x1301},
        {"TLS_AES_256_GCM_SHA384", 0x1302},
        {"TLS_CHACHA20_POLY1305_SHA256", 0x1303},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suiteName);
        const std::string opts = std::string("-tls1_3 -ciphersuites ") + c.suiteName;
        ASSERT_TRUE(Run(opts, opts, true));
        ReadHellos();
        ASSERT_EQ(m_suite, c.suite);
        // The client asks for an update; the server answers with its own.
        EXPECT_EQ(CheckTLS13Direction(m_c2s, 1, "client after update"), 1);
        EXPECT_EQ(CheckTLS13Direction(m_s2c, 0, "server after update"), 1);
    }
}

} // namespace
