// Real QUIC traffic: ngtcp2's gtlsserver and gtlsclient exchange a download on 127.0.0.1 under
// tcpdump, with their TLS secrets in a key log. With those secrets every captured datagram
// decodes to the packets, packet numbers, frames, CRYPTO offsets and stream ids that tshark
// shows, the CRYPTO data joined by its offsets gives tshark's TLS handshake messages, and every
// packet encoded again gives the captured octets.
#include "QUICTestFixture.h"
#include "tests/support/ExternalTool.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace qtest;

namespace {

// A child process run with a time limit; killed (by its id) when the test ends.
class CChild
{
public:
    CChild(const std::vector<std::string>& args, const std::string& log, const std::vector<std::string>& env = {})
    {
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            FILE* f = freopen(log.c_str(), "w", stdout);
            (void)f;
            dup2(fileno(stdout), 2);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~CChild() { Stop(); }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    int Wait()
    {
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid) m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Stop(int sig = SIGTERM)
    {
        if (m_pid <= 0) return;
        kill(m_pid, sig);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Waits until tcpdump says it is listening (a loaded machine can take seconds to start it), then
// a moment more for its filter to be attached.
bool WaitListening(const std::string& log)
{
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("listening on") != std::string::npos) {
            usleep(500000);
            return true;
        }
        usleep(50000);
    }
    return false;
}

int FreeUDPPort()
{
    static int next = 40000 + (getpid() % 2000) * 10;
    return next += 7;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, sep))
        out.push_back(item);
    return out;
}

std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += (s.empty() ? "" : ",") + x;
    return s;
}

struct CDatagram
{
    bool fromClient = false;
    Bytes payload;
    std::string pns, frames, cryptoOffsets, streamIds, handshakeTypes;
};

class QUICPeers : public ::testing::Test
{
protected:
    QUICDefs d;
    QUICConnection c;

    // Runs one download; answers false (with the reason) when it could not be made.
    bool Capture(const std::string& dir, const std::string& cipher, size_t size, std::string& why)
    {
        if (!ZuTestToolAvailable("gtlsserver") || !ZuTestToolAvailable("gtlsclient")) {
            why = "ngtcp2-server and ngtcp2-client are not installed";
            return false;
        }
        for (const char* tool : {"tcpdump", "tshark", "openssl"})
            if (!ZuTestToolAvailable(tool)) {
                why = std::string(tool) + " is not installed";
                return false;
            }
        m_port = FreeUDPPort();
        std::string out;
        if (ZuTestRunTool("openssl",
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                           dir + "/key.pem", "-out", dir + "/cert.pem", "-days", "1", "-subj", "/CN=localhost"},
                          "", out) != 0) {
            why = "openssl could not make a certificate";
            return false;
        }
        mkdir((dir + "/htdocs").c_str(), 0700);
        mkdir((dir + "/dl").c_str(), 0700);
        {
            std::ofstream f(dir + "/htdocs/file", std::ios::binary);
            std::string block(4096, 'q');
            for (size_t n = 0; n < size; n += block.size())
                f.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - n)));
        }
        const std::string port = std::to_string(m_port);
        CChild dump({"timeout", "60", "tcpdump", "--immediate-mode", "-B", "262144", "-i", "lo", "-U", "-w",
                     dir + "/cap.pcap", "udp", "port", port},
                    dir + "/tcpdump.log");
        if (!WaitListening(dir + "/tcpdump.log")) {
            why = "tcpdump did not start capturing";
            return false;
        }
        CChild server({"timeout", "60", "gtlsserver", "-q", "--max-gso-dgrams=1", "-d", dir + "/htdocs", "127.0.0.1",
                       port, dir + "/key.pem", dir + "/cert.pem"},
                      dir + "/server.log");
        usleep(500000);
        const std::string ciphers = "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+" + cipher;
        CChild client({"timeout", "50", "gtlsclient", "-q", "--exit-on-all-streams-close", "--download=" + dir + "/dl",
                       "--ciphers=" + ciphers, "127.0.0.1", port, "https://127.0.0.1:" + port + "/file"},
                      dir + "/client.log", {"SSLKEYLOGFILE=" + dir + "/keys.log"});
        const int rc = client.Wait();
        usleep(500000);
        server.Stop();
        usleep(300000);
        dump.Stop(SIGINT);
        if (rc != 0) {
            why = "gtlsclient failed";
            return false;
        }
        // A capture that lost datagrams (a loaded machine) cannot be compared.
        std::ifstream log(dir + "/tcpdump.log");
        std::string line;
        while (std::getline(log, line))
            if (line.find("dropped by kernel") != std::string::npos && line.rfind("0 ", 0) != 0) {
                why = "tcpdump lost datagrams: " + line;
                return false;
            }
        return true;
    }

    std::vector<CDatagram> ReadCapture(const std::string& dir, std::string& suite)
    {
        std::string out;
        EXPECT_EQ(ZuTestRunTool("timeout",
                                {"120",
                                 "tshark",
                                 "-n",
                                 "-r",
                                 dir + "/cap.pcap",
                                 "-o",
                                 "tls.keylog_file:" + dir + "/keys.log",
                                 "-d",
                                 "udp.port==" + std::to_string(m_port) + ",quic",
                                 "-T",
                                 "fields",
                                 "-E",
                                 "separator=|",
                                 "-e",
                                 "udp.srcport",
                                 "-e",
                                 "udp.payload",
                                 "-e",
                                 "quic.packet_number",
                                 "-e",
                                 "quic.frame_type",
                                 "-e",
                                 "quic.crypto.offset",
                                 "-e",
                                 "quic.stream.stream_id",
                                 "-e",
                                 "tls.handshake.type",
                                 "-e",
                                 "tls.handshake.ciphersuite"},
                                "", out),
                  0);
        std::vector<CDatagram> grams;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> f = Split(line + "|", '|');
            f.resize(8);
            CDatagram g;
            g.fromClient = f[0] != std::to_string(m_port);
            g.payload = Unhex(f[1]);
            g.pns = f[2];
            g.frames = f[3];
            g.cryptoOffsets = f[4];
            g.streamIds = f[5];
            g.handshakeTypes = f[6];
            if (!f[7].empty() && !g.fromClient) suite = f[7];
            grams.push_back(g);
        }
        return grams;
    }

    void LoadKeys(const std::string& dir)
    {
        std::ifstream in(dir + "/keys.log");
        std::string label, random, secret;
        const std::map<std::string, const char*> names = {
            {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "Client Handshake Secret"},
            {"SERVER_HANDSHAKE_TRAFFIC_SECRET", "Server Handshake Secret"},
            {"CLIENT_TRAFFIC_SECRET_0", "Client Traffic Secret"},
            {"SERVER_TRAFFIC_SECRET_0", "Server Traffic Secret"}};
        while (in >> label >> random >> secret)
            if (auto it = names.find(label); it != names.end()) SetBytes(c.Conn(), it->second, Unhex(secret));
    }

    // Checks every datagram against tshark and the re-encoding; answers the number of packets.
    size_t CheckAll(const std::vector<CDatagram>& grams)
    {
        const CZuPCO* quicPCO = d.quic.m_QUIC;
        const CZuPCO* framePCO = d.quic.m_QUICFrame;
        // CRYPTO data per writer and packet type, joined by offset.
        std::map<std::string, std::map<uint64_t, Bytes>> pieces;
        std::map<std::string, Bytes> joined;
        size_t packets = 0;
        for (size_t gi = 0; gi < grams.size(); ++gi) {
            const CDatagram& g = grams[gi];
            std::vector<std::string> pns, frames, offsets, streams, types;
            size_t at = 0;
            while (at < g.payload.size()) {
                const Bytes rest(g.payload.begin() + static_cast<std::ptrdiff_t>(at), g.payload.end());
                const CZuDTD* type = quicPCO->ChooseTypeOfData(Bits(rest));
                EXPECT_NE(type, nullptr) << gi;
                if (!type) return packets;
                const std::string typeName = QUICDefs::NameOf(quicPCO, type);
                std::unique_ptr<CZuDV> pkt;
                int32_t end = 0;
                const auto errors = c.DecodePacket(type, rest, g.fromClient, pkt, &end);
                EXPECT_TRUE(errors.empty()) << "datagram " << gi << " " << typeName;
                if (!errors.empty()) return packets;
                ++packets;
                const size_t len = static_cast<size_t>(end / 8);
                pns.push_back(std::to_string(Num(pkt.get(), "Packet Number")));
                // Encoded again: the captured octets.
                Bytes again;
                // The peer's longer length codes are kept.
                EXPECT_EQ(
                    c.EncodePacket(pkt.get(), g.fromClient, again, CQuicVariableLengthInteger::kKeepDecodedLength), 0);
                EXPECT_EQ(Hex(again), Hex(Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(len))))
                    << "datagram " << gi << " " << typeName;
                // The frames of the clear payload.
                const Bytes clear = OctetsAt(pkt.get(), "Data (clear)");
                size_t fa = 0;
                while (fa < clear.size()) {
                    const Bytes frest(clear.begin() + static_cast<std::ptrdiff_t>(fa), clear.end());
                    const CZuDTD* ft = framePCO->ChooseTypeOfData(Bits(frest));
                    EXPECT_NE(ft, nullptr) << gi << " frame octet " << int(frest[0]);
                    if (!ft) return packets;
                    std::unique_ptr<CZuDV> fv;
                    int32_t fend = 0;
                    EXPECT_TRUE(QUICDefs::Decode(ft, frest, fv, &fend).empty()) << gi;
                    frames.push_back(std::to_string(frest[0]));
                    const std::string fname = QUICDefs::NameOf(framePCO, ft);
                    if (fname == "CRYPTO") {
                        const uint64_t off = static_cast<uint64_t>(Num(fv.get(), "Offset"));
                        offsets.push_back(std::to_string(off));
                        const std::string key = (g.fromClient ? "c" : "s") + typeName;
                        pieces[key][off] = OctetsAt(fv.get(), "Crypto Data");
                        // Join what now follows the joined data, then cut whole messages.
                        Bytes& j = joined[key];
                        for (auto it = pieces[key].begin(); it != pieces[key].end();) {
                            if (it->first <= j.size() && it->first + it->second.size() > j.size())
                                j.insert(j.end(),
                                         it->second.begin() + static_cast<std::ptrdiff_t>(j.size() - it->first),
                                         it->second.end());
                            it = it->first + it->second.size() <= j.size() ? pieces[key].erase(it) : std::next(it);
                        }
                        const CZuBitString bits = Bits(j);
                        int32_t pos = static_cast<int32_t>(m_cut[key] * 8);
                        while (QUICCryptoMessageLength(nullptr, bits, pos) == 2) {
                            types.push_back(std::to_string(j[m_cut[key]]));
                            m_cut[key] = static_cast<size_t>(pos / 8);
                        }
                    }
                    if (fname == "STREAM") streams.push_back(std::to_string(Num(fv.get(), "Stream ID")));
                    EXPECT_GT(fend, 0);
                    if (fend <= 0) return packets;
                    fa += static_cast<size_t>(fend / 8);
                }
                at += len;
            }
            EXPECT_EQ(Join(pns), g.pns) << "datagram " << gi;
            EXPECT_EQ(Join(frames), g.frames) << "datagram " << gi;
            EXPECT_EQ(Join(offsets), g.cryptoOffsets) << "datagram " << gi;
            EXPECT_EQ(Join(streams), g.streamIds) << "datagram " << gi;
            EXPECT_EQ(Join(types), g.handshakeTypes) << "datagram " << gi;
            if (::testing::Test::HasFailure()) return packets;
        }
        return packets;
    }

    void Run(const char* cipher, size_t size, int expectSuite)
    {
        char tmpl[] = "/tmp/quicpeerXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string dir = tmpl;
        std::string why;
        bool captured = false;
        for (int attempt = 0; attempt < 3 && !captured; ++attempt)
            captured = Capture(dir, cipher, size, why);
        if (!captured) {
            std::string ignored;
            ZuTestRunTool("rm", {"-rf", dir}, "", ignored);
            GTEST_SKIP() << why;
        }
        std::string suite;
        const std::vector<CDatagram> grams = ReadCapture(dir, suite);
        ASSERT_GT(grams.size(), 3u) << "capture in " << dir;
        EXPECT_EQ(std::stoi(suite, nullptr, 16), expectSuite);
        SetNum(c.Conn(), "Cipher Suite", std::stoi(suite, nullptr, 16));
        LoadKeys(dir);
        const size_t packets = CheckAll(grams);
        EXPECT_GE(packets, grams.size());
        if (size > 2000000) {
            EXPECT_GT(Num(c.Conn(), "Server Largest Application Packet Number"), 2000);
        }
        std::string ignored;
        ZuTestRunTool("rm", {"-rf", dir}, "", ignored);
    }

    int m_port = 0;
    std::map<std::string, size_t> m_cut;
};

} // namespace

TEST_F(QUICPeers, DownloadWithAes256GcmMatchesTshark)
{
    Run("AES-256-GCM", 3000000, 0x1302);
}

TEST_F(QUICPeers, ChaCha20MatchesTshark)
{
    Run("CHACHA20-POLY1305", 200000, 0x1303);
}

TEST_F(QUICPeers, Aes128GcmMatchesTshark)
{
    Run("AES-128-GCM", 100000, 0x1301);
}
