#include "capture/readers/PcapFile.h"

#include "CaptureFileWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class PcapFileTest : public TempFolderTest
{
};

TEST_F(PcapFileTest, EveryMagicReadsItsRecords)
{
    struct Case
    {
        uint32_t magic;
        uint32_t fraction;
        uint64_t seconds;
        uint32_t ns;
    } cases[] = {
        {0xA1B2C3D4, 1500000, 1001, 500000000}, // a fraction of 1.5 s in microseconds carries
        {0xD4C3B2A1, 250, 1000, 250000},
        {0xA1B23C4D, 123456789, 1000, 123456789},
        {0x4D3CB2A1, 1500000000, 1001, 500000000},
        {0xA1B2CD34, 999999, 1000, 999999000},
        {0x34CDB2A1, 7, 1000, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        CTestPcap f(c.magic, 113);
        f.Record(1000, c.fraction, "first", 80).Record(2000, 0, "");
        Write("f.pcap", f.Bytes());
        CPcapFile file;
        CString error;
        PcapFileHeader header;
        ASSERT_TRUE(file.Open(P("f.pcap").c_str(), error, &header)) << error.GetString();
        EXPECT_EQ(c.magic, header.magic);
        EXPECT_EQ(113u, file.GetLinkType());
        EXPECT_EQ(65535u, header.snaplen);
        EXPECT_EQ(2, header.version_major);
        PcapRecordTime t;
        PcapRecordExtension ext;
        uint32_t cap = 0, orig = 0;
        uint8_t buffer[64];
        ASSERT_EQ(5 + 16, file.ReadRecord(&t, &ext, &cap, &orig, buffer, sizeof buffer));
        EXPECT_EQ(c.seconds, t.seconds);
        EXPECT_EQ(c.ns, t.nanoseconds);
        EXPECT_EQ(5u, cap);
        EXPECT_EQ(80u, orig);
        EXPECT_EQ("first", std::string(reinterpret_cast<char*>(buffer), 5));
        if (file.IsExtended()) {
            EXPECT_EQ(7u, ext.ifindex); // unconverted
            EXPECT_EQ(4, ext.pkttype);
        }
        EXPECT_EQ(16, file.ReadRecord(&t, nullptr, &cap, &orig, buffer, sizeof buffer));
        EXPECT_EQ(2000u, t.seconds);
        EXPECT_EQ(-1, file.ReadRecord(&t, nullptr, &cap, &orig, buffer, sizeof buffer));
        EXPECT_TRUE(file.GetLastError().IsEmpty());
    }
}

TEST_F(PcapFileTest, HeaderFailures)
{
    CPcapFile file;
    CString error;
    Write("short.pcap", std::string(23, '\xA1'));
    EXPECT_FALSE(file.Open(P("short.pcap").c_str(), error));
    EXPECT_STREQ("missing header", error.GetString());
    EXPECT_TRUE(file.IsOpen()); // the owner closes it
    file.Close();
    Write("other.pcap", std::string(24, 'x'));
    EXPECT_FALSE(file.Open(P("other.pcap").c_str(), error));
    EXPECT_STREQ("Invalid/unrecognized file header. Possibly unsupported file format.", error.GetString());
    file.Close();
    EXPECT_FALSE(file.Open(P("missing.pcap").c_str(), error));
    EXPECT_NE(-1, error.Find("missing.pcap")) << error.GetString();
    EXPECT_FALSE(file.Open(m_dir.c_str(), error));
    EXPECT_FALSE(error.IsEmpty());
}

// A record longer than the caller's room is kept cut to it with its original length; the next
// record follows.
TEST_F(PcapFileTest, LongRecordIsCutToTheCapacity)
{
    CTestPcap f(0xA1B2C3D4);
    f.Record(1, 0, std::string(300, 'a')).Record(2, 0, "next");
    Write("f.pcap", f.Bytes());
    CPcapFile file;
    CString error;
    ASSERT_TRUE(file.Open(P("f.pcap").c_str(), error));
    uint8_t buffer[100];
    uint32_t cap = 0, orig = 0;
    EXPECT_EQ(100 + 16, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
    EXPECT_EQ(100u, cap);
    EXPECT_EQ(300u, orig);
    EXPECT_EQ(4 + 16, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
    EXPECT_EQ("next", std::string(reinterpret_cast<char*>(buffer), 4));
}

TEST_F(PcapFileTest, CutFileEndsWithItsOffsetAndKeepsThePacketsBefore)
{
    CTestPcap f(0xA1B2C3D4);
    f.Record(1, 0, "one").Record(2, 0, "two").Record(3, 0, std::string(50, 'x'));
    const std::string bytes = f.Bytes();
    const size_t third = 24 + 2 * 16 + 6;
    struct Case
    {
        size_t cutAt;
        const char* error;
    } cases[] = {
        {third + 8, "the file ends inside the record header at byte offset 62"},
        {third + 16 + 10, "the file ends inside the record at byte offset 62"},
    };
    for (const Case& c : cases) {
        Write("cut.pcap", bytes.substr(0, c.cutAt));
        CPcapFile file;
        CString error;
        ASSERT_TRUE(file.Open(P("cut.pcap").c_str(), error));
        uint8_t buffer[100];
        uint32_t cap = 0, orig = 0;
        EXPECT_EQ(19, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
        EXPECT_EQ(19, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
        EXPECT_EQ(-1, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
        EXPECT_STREQ(c.error, file.GetLastError().GetString());
    }
}

// A captured length far beyond the file never allocates or reads past the end.
TEST_F(PcapFileTest, HugeCapturedLengthIsACutFile)
{
    CTestPcap f(0xA1B2C3D4);
    f.Record(1, 0, "abc", 0, 0xFFFFFFF0);
    Write("f.pcap", f.Bytes());
    CPcapFile file;
    CString error;
    ASSERT_TRUE(file.Open(P("f.pcap").c_str(), error));
    uint8_t buffer[8];
    uint32_t cap = 0, orig = 0;
    EXPECT_EQ(-1, file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer, sizeof buffer));
    EXPECT_STREQ("the file ends inside the record at byte offset 24", file.GetLastError().GetString());
}

} // namespace
