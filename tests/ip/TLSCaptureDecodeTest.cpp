// Real TLS 1.0 to 1.3 sessions (openssl s_server and s_client on 127.0.0.1 under tcpdump, with a
// key log: CBC with and without encrypt-then-MAC, GCM, ChaCha20, resumed sessions by session ID,
// ticket and PSK, TLS 1.3 key updates from both ends, a session carried over EAP-TLS) decoded frame
// by frame from the Ethernet root of the capture through IPv4 and TCP (or EAPOL and EAP) to the
// TLS record layers, with "Keys" filled from the key log and nothing else given: the handshake
// decoding finds the connections and their keys. Every record (frame, direction, content types,
// version, length, alert), the handshake messages read from it and the application data
// decrypted from it equal tshark's with the same key log, and the data is the text that each side
// sent. Without keys, every protected record keeps its protected form and shows an error.
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TLSLiveCaptureTest.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "stack/provider/ProviderState.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

using namespace iptest;

namespace {

struct CSessionCase
{
    const char* label;
    const char* serverOpts;
    const char* clientOpts;
    int segment; // > 0: through a relay that cuts the streams into segments of this size
    // A TLS 1.3 line with the session's client random goes in front of the key log: its key
    // record has an empty "Master Key", which must not stand in for the CLIENT_RANDOM line's.
    bool tls13LineFirst = false;
    const char* actions = ""; // key updates, resumption (CaptureTLSSession)
    int reused = 0;           // client connections that resume a session
};

// The key log with a TLS 1.3 secret line for the client random of its CLIENT_RANDOM line in front.
std::string WithTLS13LineFirst(const std::string& keyLog)
{
    const size_t at = keyLog.find("CLIENT_RANDOM ");
    if (at == std::string::npos) return keyLog;
    const std::string random = keyLog.substr(at + 14, 64);
    return "CLIENT_TRAFFIC_SECRET_0 " + random + " " + std::string(64, 'a') + "\n" + keyLog;
}

class TLSCaptureDecode : public TLSLiveCaptureTest, public ::testing::WithParamInterface<CSessionCase>
{
};

TEST_P(TLSCaptureDecode, RecordsAndClearDataAsTshark)
{
    const CSessionCase& c = GetParam();
    CTLSCapture cap;
    const int rc = CaptureTLSSession(m_dir, c.label, c.serverOpts, c.clientOpts, c.segment, cap, c.actions);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(cap.records.empty());
    ASSERT_EQ(cap.reused, c.reused);
    // The session went through: both texts arrived whole, as tshark decrypts them.
    ASSERT_FALSE(cap.sent['c'].empty());
    ASSERT_EQ(cap.clear['c'], cap.sent['c']);
    ASSERT_EQ(cap.clear['s'], cap.sent['s']);

    uint32_t linkType = 0;
    const std::vector<Bytes> frames = ReadPcapRecords(cap.pcap, linkType);
    ASSERT_EQ(linkType, 1u);
    CFamily f;
    CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
    const std::string keyLog = TempFolderTest::ReadAll(cap.keyLog);
    EXPECT_GE(AppendKeyLog(d.TLSGroup(), c.tls13LineFirst ? WithTLS13LineFirst(keyLog) : keyLog), 1);
    for (const Bytes& frame : frames)
        d.Decode(frame);

    EXPECT_EQ(d.errors, std::vector<std::string>());
    const bool eap = std::string(c.actions).find("eap") != std::string::npos;
    for (const char* pco : {"Ethernet II", eap ? "EAP" : "IPv4", eap ? "EAPoL" : "TCP", "TLS Handshake"})
        EXPECT_EQ(d.pcos.count(pco), 1u) << pco;
    ASSERT_EQ(d.records.size(), cap.records.size());
    ASSERT_EQ(cap.recordClear.size(), cap.records.size());
    for (size_t i = 0; i < d.records.size(); ++i) {
        EXPECT_EQ(d.records[i], cap.records[i]) << "record " << i;
        // The handshake messages read and the application data decrypted, record by record.
        EXPECT_EQ(d.recordClear[i], cap.recordClear[i]) << "record " << i << " " << cap.records[i];
    }
    EXPECT_EQ(d.clear['c'], cap.sent['c']);
    EXPECT_EQ(d.clear['s'], cap.sent['s']);
    // A connection record per client connection; over TCP the first one's ends are checked below.
    if (c.reused || eap) return;

    // One connection, whose ends are the addresses and ports of the capture's first segment.
    const Bytes& syn = frames.front();
    const size_t tcp = 14 + static_cast<size_t>(syn[14] & 0x0F) * 4;
    auto* conns = ZuAsArrayDV(static_cast<CZuDVStructured*>(d.TLSGroup())->GetSubValByName("Connections"));
    ASSERT_NE(conns, nullptr);
    ASSERT_EQ(conns->GetSize(), 1);
    const CZuDV* conn = conns->GetElement(0);
    EXPECT_EQ(Num(conn, "Client Address.Port"), syn[tcp] << 8 | syn[tcp + 1]);
    EXPECT_EQ(Num(conn, "Server Address.Port"), syn[tcp + 2] << 8 | syn[tcp + 3]);
    EXPECT_EQ(Num(conn, "Client Address.Family"), 2);
    EXPECT_EQ(Octets(conn, "Client Address.IP Address"), Hex("7f000001"));
    EXPECT_EQ(Octets(conn, "Server Address.IP Address"), Hex("7f000001"));
}

// TLS 1.0 with a CBC suite chains its IVs across records; TLS 1.2 with GCM and with CBC and an
// explicit IV; TLS 1.3 under its handshake and traffic secrets. Through the relay, records
// straddle TCP segments and segments carry several records.
INSTANTIATE_TEST_SUITE_P(
    Sessions, TLSCaptureDecode,
    ::testing::Values(CSessionCase{"tls10_cbc", "-tls1 -cipher AES128-SHA:@SECLEVEL=0", "-no_etm", 0},
                      CSessionCase{"tls10_cbc_split", "-tls1 -cipher AES128-SHA:@SECLEVEL=0", "-no_etm", 700},
                      CSessionCase{"tls12_gcm_split", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", "", 1000},
                      CSessionCase{"tls12_cbc", "-tls1_2 -cipher AES256-SHA256", "-no_etm", 0, true},
                      CSessionCase{"tls13", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", "", 0},
                      CSessionCase{"tls13_split", "-tls1_3 -ciphersuites TLS_CHACHA20_POLY1305_SHA256", "", 333},
                      CSessionCase{"defaults", "", "", 0},
                      // Encrypt-then-MAC, as openssl negotiates it for CBC suites by default.
                      CSessionCase{"tls10_etm", "-tls1 -cipher AES128-SHA:@SECLEVEL=0", "", 0},
                      CSessionCase{"tls10_etm_split", "-tls1 -cipher AES256-SHA:@SECLEVEL=0", "", 700},
                      CSessionCase{"tls11_etm", "-tls1_1 -cipher AES128-SHA:@SECLEVEL=0", "", 0},
                      CSessionCase{"tls12_etm", "-tls1_2 -cipher AES128-SHA", "", 0},
                      CSessionCase{"tls12_etm_sha256", "-tls1_2 -cipher ECDHE-RSA-AES128-SHA256", "", 0},
                      // Resumed sessions (abbreviated handshakes): by session ID and by ticket.
                      CSessionCase{"tls12_resume_id", "-tls1_2 -no_ticket", "", 0, false, "resume", 1},
                      CSessionCase{"tls12_resume_ticket", "-tls1_2", "", 0, false, "resume", 1},
                      CSessionCase{"tls12_resume_etm", "-tls1_2 -cipher AES128-SHA256", "", 0, false, "resume", 1},
                      CSessionCase{"tls11_resume", "-tls1_1 -cipher AES128-SHA:@SECLEVEL=0", "", 0, false, "resume", 1},
                      CSessionCase{"tls13_resume", "-tls1_3", "", 0, false, "resume", 1},
                      // TLS 1.3 key updates from both ends, with and without update_requested.
                      CSessionCase{"tls13_key_updates", "-tls1_3", "", 0, false, "cK,sk,ck,sK"},
                      CSessionCase{"tls13_key_updates_split", "-tls1_3 -ciphersuites TLS_AES_256_GCM_SHA384", "", 500,
                                   false, "sK,ck,cK,sk"},
                      // EAP-TLS: the session's segments carried in EAP-TLS messages.
                      CSessionCase{"eap_tls12_etm", "-tls1_2 -cipher AES128-SHA", "", 0, false, "eap"}),
    [](const ::testing::TestParamInfo<CSessionCase>& i) { return std::string(i.param.label); });

} // namespace

namespace {

class TLSCaptureWithoutKeys : public TLSLiveCaptureTest
{
};

// A TLS 1.2 session (encrypt-then-MAC) and a second connection that resumes it, decoded with a
// key log that lacks the resumed connection's line, and with no key log at all: what the key log
// covers decrypts as tshark decrypts it; every record that its writer protected (after its
// Change Cipher Spec) and whose keys are unknown keeps its protected form and shows an error row,
// and no protected handshake record is read as a clear handshake message.
//
// The same over EAP-TLS (one session, its segments carried in EAP-TLS messages): the protected
// Finished that follows the Change Cipher Spec in one EAP message is never read as a clear
// handshake message.
class TLSCaptureWithoutKeysCase : public TLSCaptureWithoutKeys, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TLSCaptureWithoutKeysCase, ProtectedRecordsWithoutKeysShowAnErrorEach)
{
    CTLSCapture cap;
    const std::string actions = GetParam();
    const int rc = CaptureTLSSession(m_dir, "nokeys", "-tls1_2 -cipher AES128-SHA", "", 0, cap, actions);
    if (rc == 77) GTEST_SKIP() << "tcpdump cannot capture here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0);
    const bool resume = actions.find("resume") != std::string::npos;
    ASSERT_EQ(cap.reused, resume ? 1 : 0);
    ASSERT_EQ(cap.recordClear.size(), cap.records.size());
    const std::string keyLog = TempFolderTest::ReadAll(cap.keyLog);
    // The second CLIENT_RANDOM line is the resumed connection's.
    const size_t first = keyLog.find("CLIENT_RANDOM ");
    const size_t second = keyLog.find("CLIENT_RANDOM ", first + 1);
    ASSERT_EQ(second != std::string::npos, resume);
    const std::string firstOnly = keyLog.substr(0, second);

    // The record index where the resumed connection begins (its client hello).
    size_t resumedAt = resume ? 0 : cap.records.size();
    for (size_t i = 1; i < cap.records.size() && resumedAt == 0; ++i)
        if (cap.recordClear[i].handshakes == std::vector<int>{1}) resumedAt = i;
    ASSERT_GT(resumedAt, 0u);

    const std::vector<Bytes> frames = [&] {
        uint32_t linkType = 0;
        return ReadPcapRecords(cap.pcap, linkType);
    }();
    for (const std::string& keys : {firstOnly, std::string()}) {
        SCOPED_TRACE(keys.empty() ? "no key log" : "without the resumed connection's line");
        CFamily f;
        CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
        AppendKeyLog(d.TLSGroup(), keys);
        for (const Bytes& frame : frames)
            d.Decode(frame);
        ASSERT_EQ(d.records.size(), cap.records.size());
        size_t protectedWithoutKeys = 0;
        std::map<char, bool> changed; // the writer's Change Cipher Spec was seen
        for (size_t i = 0; i < d.records.size(); ++i) {
            if (i == resumedAt || i == 0) changed.clear();
            CTLSRecordView r = cap.records[i], ours = d.records[i];
            const bool keysKnown = !keys.empty() && i < resumedAt;
            // A protected alert without keys: its level and description are not known (tshark
            // shows an encrypted alert; the alert's members here hold protected octets).
            if (r.outer == 21 && changed[r.dir] && !keysKnown)
                r.alertLevel = r.alertDescription = ours.alertLevel = ours.alertDescription = -1;
            EXPECT_EQ(ours, r) << "record " << i;
            if (r.outer == 20) {
                changed[r.dir] = true;
                continue;
            }
            if (!changed[r.dir] || keysKnown) {
                EXPECT_EQ(d.recordClear[i], cap.recordClear[i]) << "record " << i << " " << r;
                continue;
            }
            ++protectedWithoutKeys;
            EXPECT_EQ(d.recordClear[i], CTLSRecordClear()) << "record " << i << " " << r;
        }
        if (keys.empty() || resume) {
            EXPECT_GE(protectedWithoutKeys, 4u);
        }
        EXPECT_EQ(d.errors.size(), protectedWithoutKeys) << ::testing::PrintToString(d.errors);
        for (const std::string& e : d.errors)
            EXPECT_NE(e.find("decryption failed, no key known for this connection"), std::string::npos) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, TLSCaptureWithoutKeysCase, ::testing::Values("resume", "eap"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param) == "resume" ? std::string("TCPResumed")
                                                                     : std::string("EAPTLS");
                         });

bool Valid(const CZuDV* v)
{
    try {
        ZuValidate(v, 0);
        return true;
    } catch (const CExceptionEx&) {
        return false;
    }
}

} // namespace

// Each kind of key-log line makes a "Keys" record that is valid as a whole: a TLS 1.3 line leaves
// the "Master Key" that a record with "RSA" false has empty, and an empty one is allowed.
TEST(TLSKeyLogRecords, EveryKindOfLineMakesAValidRecord)
{
    const std::string random(64, 'c');
    struct
    {
        std::string line;
        int64_t rsa;
        size_t masterKey; // octets of "Master Key" (absent with RSA)
    } const cases[] = {
        {"RSA " + std::string(16, 'e') + " " + std::string(96, '3'), 1, 0},
        {"CLIENT_RANDOM " + random + " " + std::string(96, '9'), 0, 48},
        {"CLIENT_HANDSHAKE_TRAFFIC_SECRET " + random + " " + std::string(64, '1'), 0, 0},
        {"SERVER_TRAFFIC_SECRET_0 " + random + " " + std::string(96, '2'), 0, 0},
        {"CLIENT_EARLY_TRAFFIC_SECRET " + random + " " + std::string(64, '4'), 0, 0},
    };
    CFamily f;
    ZuSetCurrentRegistry(&f.reg);
    std::unique_ptr<CZuDV> group(f.ip.m_pTLSGroup->GetGroupType()->CreateDV(3, nullptr, -1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(AppendKeyLog(group.get(), c.line), 1);
        auto* keys = ZuAsArrayDV(static_cast<CZuDVStructured*>(group.get())->GetSubValByName("Keys"));
        const CZuDV* key = keys->GetElement(keys->GetSize() - 1);
        EXPECT_EQ(Num(key, "RSA"), c.rsa);
        EXPECT_EQ(Has(key, "Master Key"), c.rsa == 0);
        EXPECT_EQ(Octets(key, "Master Key").size(), c.masterKey);
        EXPECT_TRUE(Valid(key));
    }
    // A master secret of another size than 48 octets is still refused.
    const CZuDTD* master = f.ip.m_pTLSKeyRecord->GetMbr(f.ip.m_pTLSKeyRecord->GetMbrIdxByName("Master Key")).pDTD;
    for (const auto& [size, valid] : {std::pair{0, true}, {48, true}, {47, false}, {32, false}}) {
        std::unique_ptr<CZuDV> s(master->CreateDV(3, nullptr, -1));
        ZuAsOctetStrDV(s.get())->SetSize(size);
        EXPECT_EQ(Valid(s.get()), valid) << size;
    }
    group.reset();
    ZuSetCurrentRegistry(nullptr);
}
