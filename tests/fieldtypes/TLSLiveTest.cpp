// TLS against the real thing: openssl s_server and s_client on loopback with a key log, captured
// by tcpdump. The records of both directions decode, with the key-log secrets, to the bytes that
// were sent. What the handshake decoder of the transport subsystem does (randoms, suite, the TLS
// 1.3 phase switches) is done here from the clear handshake messages.
#include "TLSTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

Bytes Unhex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<BYTE>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

struct CLiveRun
{
    std::map<std::string, Bytes> keys;            // label -> secret (one connection)
    std::vector<std::pair<bool, Bytes>> segments; // written by client, payload
};

bool RunLive(const std::string& version, const std::string& cipher, int port, CLiveRun& run)
{
    for (const char* tool : {"openssl", "tcpdump", "tshark", "timeout"})
        if (!ZuTestToolAvailable(tool)) return false;
    if (access(kPython, X_OK) != 0) return false;
    char dir[] = "/tmp/tlsliveXXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    const char* data = std::getenv("MARLOWIN_TEST_DATA");
    std::string out;
    const int rc = ZuTestRunTool(kPython,
                                 {std::string(data ? data : "data") + "/tls_live.py", dir, std::to_string(port),
                                  version, cipher, "GET / HTTP/1.0\\r\\n\\r\\n"},
                                 "", out);
    std::system((std::string("rm -rf ") + dir).c_str());
    if (rc != 0) return false;
    std::istringstream in(out);
    std::string tag;
    while (in >> tag) {
        if (tag == "K") {
            std::string label, random, secret;
            in >> label >> random >> secret;
            run.keys[label] = Unhex(secret);
        } else {
            std::string hex;
            in >> hex;
            run.segments.emplace_back(tag == "C", Unhex(hex));
        }
    }
    return !run.segments.empty();
}

struct CSide
{
    Bytes stream;
    Bytes appData;
};

void SetFlag(CTLSTestTypes& t, const char* name, int64_t v)
{
    fieldtypes::CTLSConnView(dynamic_cast<CZuDVStruct*>(t.Conn()), 0).SetInt(name, v);
}

// Decodes the captured connection record by record; answers the application data of each side.
void DecodeConnection(CTLSTestTypes& t, const CLiveRun& run, bool tls13, std::string& request, std::string& response)
{
    CSide sides[2];
    for (const auto& [byClient, payload] : run.segments) {
        CSide& side = sides[byClient ? 0 : 1];
        side.stream.insert(side.stream.end(), payload.begin(), payload.end());
        while (side.stream.size() >= 5) {
            const size_t len = (size_t(side.stream[3]) << 8) | side.stream[4];
            if (side.stream.size() < 5 + len) break;
            const Bytes rec(side.stream.begin(), side.stream.begin() + 5 + len);
            side.stream.erase(side.stream.begin(), side.stream.begin() + 5 + len);
            std::unique_ptr<CZuDV> v;
            CZuExceptions errors;
            t.DecodeRecord(rec, byClient, v, 0, &errors);
            ASSERT_EQ(errors.GetSize(), 0) << (byClient ? "client" : "server") << " record type " << int(rec[0]) << ": "
                                           << errors[0]->GetErrorText().GetString();
            const Bytes clear = OctetsOf(v.get(), "Data (clear)");
            int inner = rec[0];
            if (tls13 && rec[0] == 23) inner = static_cast<int>(GetInt(v.get(), "Content type (encapsulated)"));
            if (inner == 23) side.appData.insert(side.appData.end(), clear.begin(), clear.end());
            if (inner != 22) continue;
            // The handshake decoder's part: randoms, suite, TLS 1.3 phase switches.
            for (size_t p = 0; p + 4 <= clear.size();) {
                const int type = clear[p];
                const size_t mlen = (size_t(clear[p + 1]) << 16) | (size_t(clear[p + 2]) << 8) | clear[p + 3];
                const Bytes msg(clear.begin() + p + 4, clear.begin() + std::min(clear.size(), p + 4 + mlen));
                if (type == 1) SetBytes(t.Conn(), "Client Random", Bytes(msg.begin() + 2, msg.begin() + 34));
                if (type == 2) {
                    SetBytes(t.Conn(), "Server Random", Bytes(msg.begin() + 2, msg.begin() + 34));
                    const size_t sid = msg[34];
                    SetInt(t.Conn(), "Cipher Suite", (msg[35 + sid] << 8) | msg[36 + sid]);
                    if (tls13) {
                        SetInt(t.Conn(), "Version", 0x0304);
                        SetInt(t.Conn(), "Server Write Sequence Number", -1);
                        SetFlag(t, "Server Treat App Data As Handshake", 1);
                    }
                }
                if (type == 20 && tls13) {
                    SetInt(t.Conn(), byClient ? "Client Write Sequence Number" : "Server Write Sequence Number", -1);
                    SetFlag(t, byClient ? "Client Treat App Data As Handshake" : "Server Treat App Data As Handshake",
                            0);
                }
                p += 4 + mlen;
            }
        }
    }
    request.assign(sides[0].appData.begin(), sides[0].appData.end());
    response.assign(sides[1].appData.begin(), sides[1].appData.end());
}

TEST(TLSRecordLive, OpenSSLTls12AesGcm)
{
    CLiveRun run;
    if (!RunLive("tls1_2", "ECDHE-RSA-AES128-GCM-SHA256", 20000 + getpid() % 20000, run))
        GTEST_SKIP() << "openssl, tcpdump or tshark not usable";
    CTLSTestTypes t;
    SetInt(t.Conn(), "Version", 0x0303);
    ASSERT_EQ(run.keys.count("CLIENT_RANDOM"), 1u);
    SetBytes(t.Conn(), "Master Key", run.keys["CLIENT_RANDOM"]);
    std::string request, response;
    DecodeConnection(t, run, false, request, response);
    EXPECT_EQ(request, "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(response.substr(0, 15), "HTTP/1.0 200 ok") << response.substr(0, 40);
}

TEST(TLSRecordLive, OpenSSLTls13)
{
    for (const char* suite : {"TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384"}) {
        CLiveRun run;
        if (!RunLive("tls1_3", suite, 20000 + (getpid() + 7) % 20000, run))
            GTEST_SKIP() << "openssl, tcpdump or tshark not usable";
        CTLSTestTypes t;
        const std::pair<const char*, const char*> names[] = {
            {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "Client Handshake Secret"},
            {"SERVER_HANDSHAKE_TRAFFIC_SECRET", "Server Handshake Secret"},
            {"CLIENT_TRAFFIC_SECRET_0", "Client Traffic Secret"},
            {"SERVER_TRAFFIC_SECRET_0", "Server Traffic Secret"}};
        for (const auto& [label, member] : names) {
            ASSERT_EQ(run.keys.count(label), 1u) << label;
            SetBytes(t.Conn(), member, run.keys[label]);
        }
        std::string request, response;
        DecodeConnection(t, run, true, request, response);
        EXPECT_EQ(request, "GET / HTTP/1.0\r\n\r\n") << suite;
        EXPECT_EQ(response.substr(0, 15), "HTTP/1.0 200 ok") << suite << ": " << response.substr(0, 40);
    }
}

} // namespace
