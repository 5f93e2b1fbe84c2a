#include "capture/tls/TLSKeyLog.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "stack/provider/Encoco.h"
#include "tests/ip/IPTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace {

const std::string kRandom(64, 'a');
const std::string kMaster = std::string(94, '0') + "1f";

class TLSKeyLogTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_family.reg.Finish();
        ZuSetCurrentRegistry(&m_family.reg);
        m_rx = std::make_unique<CZuEncoco>(0);
    }
    void TearDown() override
    {
        m_rx.reset();
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
    CZuDV* Keys() { return CZuDVRef(m_rx.get(), 0).GetSubValByName("TLS").GetSubValByName("Keys").GetVal(); }
    int32_t Count() { return ZuAsArrayDV(Keys())->GetSize(); }
    CZuDV* Record(int32_t i) { return ZuAsArrayDV(Keys())->GetElement(i); }
    std::string Octets(int32_t i, const char* member)
    {
        CZuDV* v = nullptr;
        try {
            v = CZuDVRef(Record(i), 0).GetSubValByName(member).GetVal();
        } catch (...) {
            return "<absent>"; // a member that the record's alternative does not hold
        }
        auto* s = ZuAsOctetStrDV(v);
        if (!s) return "<none>";
        std::string hex;
        for (int32_t k = 0; k < s->GetSize(); ++k) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", s->GetData()[k]);
            hex += b;
        }
        return hex;
    }
    // The records a key-log text gives through the file.
    int32_t LoadFile(const std::string& text)
    {
        Write("keys.log", text);
        LoadTLSKeyList(m_rx.get(), P("keys.log").c_str(), nullptr, 0);
        return Count();
    }

    iptest::CFamily m_family;
    std::unique_ptr<CZuEncoco> m_rx;
};

TEST_F(TLSKeyLogTest, LinesTakenAndDropped)
{
    struct Case
    {
        const char* name;
        std::string line;
        int taken;
        int32_t records; // left in the list after the caller's removal
    };
    const std::vector<Case> cases = {
        {"master secret", "CLIENT_RANDOM " + kRandom + " " + kMaster, 1, 1},
        {"comment", "   # a comment", 1, 0},
        {"exporter", "EXPORTER_SECRET " + kRandom + " " + std::string(64, '1'), 1, 0},
        {"rsa", "RSA 0011223344556677 " + kMaster, 1, 1},
        {"94 digits", "CLIENT_RANDOM " + kRandom + " " + std::string(94, '1'), 0, 0},
        {"98 digits", "CLIENT_RANDOM " + kRandom + " " + std::string(98, '1'), 0, 0},
        {"short random", "CLIENT_RANDOM " + std::string(62, 'a') + " " + kMaster, 0, 0},
        {"secret of 64", "CLIENT_TRAFFIC_SECRET_0 " + kRandom + " " + std::string(64, '2'), 1, 1},
        {"secret of 96", "SERVER_TRAFFIC_SECRET_0 " + kRandom + " " + std::string(96, '2'), 1, 1},
        {"secret of 128", "CLIENT_HANDSHAKE_TRAFFIC_SECRET " + kRandom + " " + std::string(128, '2'), 1, 1},
        {"secret of 160", "SERVER_HANDSHAKE_TRAFFIC_SECRET " + kRandom + " " + std::string(160, '2'), 0, 0},
        {"lower-case label", "client_random " + kRandom + " " + kMaster, 0, 0},
        {"fourth field", "CLIENT_EARLY_TRAFFIC_SECRET\t" + kRandom + "\t" + std::string(64, '3') + " extra", 1, 1},
        {"not hex", "CLIENT_RANDOM " + kRandom + " " + std::string(95, '1') + "g", 0, 0},
        {"missing field", "CLIENT_RANDOM " + kRandom, 0, 0},
        {"unknown label", "SOMETHING " + kRandom + " " + kMaster, 0, 0},
        {"white space only", " \t ", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZuAsArrayDV(Keys())->SetSize(0);
        const int taken = ParseKeyLogLine(c.line.c_str(), Keys());
        EXPECT_EQ(c.taken, taken);
        if (taken == 0 && Count() > 0) ZuAsArrayDV(Keys())->SetSize(Count() - 1);
        EXPECT_EQ(c.records, Count());
    }
}

TEST_F(TLSKeyLogTest, RecordsHoldWhatTheirLinesGive)
{
    ASSERT_EQ(4, LoadFile("CLIENT_RANDOM " + kRandom + " " + kMaster + "\n" + "RSA 0011223344556677 " + kMaster +
                          "\r\n" + "CLIENT_TRAFFIC_SECRET_0 " + kRandom + " " + std::string(96, 'b') + "\n" +
                          "CLIENT_RANDOM " + kRandom + " " + kMaster + "\n"));
    EXPECT_EQ(kRandom, Octets(0, "Client Random"));
    EXPECT_EQ(kMaster, Octets(0, "Master Key"));
    EXPECT_EQ("0011223344556677", Octets(1, "Encrypted Premaster Key"));
    EXPECT_EQ(kMaster, Octets(1, "Premaster Key"));
    EXPECT_EQ(std::string(96, 'b'), Octets(2, "Client Traffic Secret"));
    // Lines with the same client random stay separate records.
    EXPECT_EQ(kRandom, Octets(3, "Client Random"));
}

// The key log of a busy link: more lines than a plain array holds (4,096) are all taken, in the
// order of the file.
TEST_F(TLSKeyLogTest, KeyLogsOfManyConnectionsAreTakenWhole)
{
    constexpr int kLines = 6000;
    auto random = [](int i) {
        char b[17];
        std::snprintf(b, sizeof b, "%016x", i);
        return std::string(48, 'c') + b;
    };
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "CLIENT_RANDOM " + random(i) + " " + kMaster + "\n";
    ASSERT_EQ(kLines, LoadFile(text));
    for (const int i : {0, 4095, 4096, kLines - 1})
        EXPECT_EQ(random(i), Octets(i, "Client Random")) << i;
}

// A dropped or empty line never takes a good record before it with it.
TEST_F(TLSKeyLogTest, DroppedLinesLeaveTheOthers)
{
    EXPECT_EQ(2,
              LoadFile("CLIENT_RANDOM " + kRandom + " " + kMaster + "\n\n   \nclient_random x y\n" + "CLIENT_RANDOM " +
                       kRandom + " " + std::string(94, '1') + "\n" + "CLIENT_RANDOM " + kRandom + " " + kMaster));
    // Loading again empties the list first; a missing file loads nothing.
    LoadTLSKeyList(m_rx.get(), P("missing.log").c_str(), nullptr, 0);
    EXPECT_EQ(0, Count());
}

TEST_F(TLSKeyLogTest, CaptureSecretsGiveTheSameRecordsAsTheFile)
{
    const std::string text = "CLIENT_RANDOM " + kRandom + " " + kMaster + "\r\nSERVER_TRAFFIC_SECRET_0 " + kRandom +
                             " " + std::string(64, 'c') + "\r\n";
    ASSERT_EQ(2, LoadFile(text));
    pcapng_secrets_entry entries[3];
    entries[0].type = 0x12345678; // not a TLS key log: not read
    entries[0].data.assign(text.begin(), text.end());
    entries[1].type = zu_pcapng::secretsTLSKeyLog;
    entries[1].data.assign(text.begin(), text.end());
    // A backslash ends a line too.
    const std::string slashed = "CLIENT_RANDOM " + kRandom + " " + kMaster + "\\RSA 0011223344556677 " + kMaster;
    entries[2].type = zu_pcapng::secretsTLSKeyLog;
    entries[2].data.assign(slashed.begin(), slashed.end());
    LoadTLSKeyList(m_rx.get(), P("keys.log").c_str(), entries, 3);
    ASSERT_EQ(6, Count());
    for (int32_t i = 0; i < 2; ++i) {
        for (const char* member : {"Client Random", "Master Key", "Server Traffic Secret"})
            EXPECT_EQ(Octets(i, member), Octets(i + 2, member)) << member;
    }
    EXPECT_EQ(kMaster, Octets(2, "Master Key"));
    EXPECT_EQ(std::string(64, 'c'), Octets(3, "Server Traffic Secret"));
    EXPECT_EQ("0011223344556677", Octets(5, "Encrypted Premaster Key"));
}

} // namespace

// Only a regular file within the size limit is read: a symbolic link, a FIFO (which must not
// block the import), a directory and an oversized file load nothing; a valid file beside them
// loads.
TEST_F(TLSKeyLogTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    const std::string line = "CLIENT_RANDOM " + kRandom + " " + kMaster + "\n";
    ASSERT_EQ(1, LoadFile(line));
    ASSERT_EQ(0, ::symlink(P("keys.log").c_str(), P("link.log").c_str()));
    ASSERT_EQ(0, ::mkfifo(P("fifo.log").c_str(), 0600));
    ASSERT_EQ(0, ::mkdir(P("dir.log").c_str(), 0700));
    Write("big.log", line);
    ASSERT_EQ(0, ::truncate(P("big.log").c_str(), kMaxKeyLogFileSize + 1));
    Write("nul.log", std::string("\0\0junk\n", 7) + line); // a NUL octet ends its line's text
    Write("limit.log", line);
    ASSERT_EQ(0, ::truncate(P("limit.log").c_str(), kMaxKeyLogFileSize)); // just at the limit
    const struct
    {
        const char* name;
        int32_t records;
    } rows[] = {{"link.log", 0},  {"fifo.log", 0}, {"dir.log", 0}, {"big.log", 0},
                {"limit.log", 1}, {"nul.log", 1},  {"keys.log", 1}};
    for (const auto& r : rows) {
        LoadTLSKeyList(m_rx.get(), P("keys.log").c_str(), nullptr, 0); // a list to be emptied
        const auto start = std::chrono::steady_clock::now();
        LoadTLSKeyList(m_rx.get(), P(r.name).c_str(), nullptr, 0);
        EXPECT_EQ(r.records, Count()) << r.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << r.name;
    }
    // What is skipped is named in the trace with the reason (the settings' file, not a secret).
    CZuTraceTail trace;
    LoadTLSKeyList(m_rx.get(), P("fifo.log").c_str(), nullptr, 0);
    LoadTLSKeyList(m_rx.get(), P("big.log").c_str(), nullptr, 0);
    if (trace.IsAvailable()) {
        EXPECT_EQ(
            trace.MessagesWith("WARNING: key log file not read: " + P("fifo.log") + " is a FIFO, not a regular file.")
                .size(),
            1u);
        EXPECT_EQ(trace.MessagesWith("WARNING: key log file " + P("big.log") + " not read: larger than").size(), 1u);
    }
    // A link in a folder of the path is followed: only the last component is checked.
    ASSERT_EQ(0, ::symlink(P("").c_str(), P("via").c_str()));
    LoadTLSKeyList(m_rx.get(), (P("via") + "/keys.log").c_str(), nullptr, 0);
    EXPECT_EQ(1, Count());
}
