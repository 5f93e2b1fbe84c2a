// Capture file access: the reader chosen by name or first word, frame records of classic and
// pcapng packets (lengths, interface, time stamp, link code), unsupported and unnamed link types,
// Frame Relay header removal, the largest frame, and the trace store's free base name.
#include "capture/file/CaptureFile.h"
#include "capture/export/ImportFlow.h"
#include "capture/file/CaptureImportSettings.h"

#include "tests/capture/CaptureFileWriter.h"
#include "tests/support/InChild.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

uint32_t Le32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

class CaptureFileTest : public TempFolderTest
{
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = P(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace

TEST_F(CaptureFileTest, ReaderByNameOrFirstWord)
{
    const std::string ng = CTestPcapng().Shb().Idb(1).Epb(0, 5, "abcd").Bytes();
    const std::string classic = CTestPcap(0xA1B2C3D4).Record(1, 2, "abcd").Bytes();
    struct Case
    {
        const char* name;
        std::string bytes;
        bool pcapng;
        bool opens;
    };
    const Case cases[] = {
        {"a.pcapng", ng, true, true}, {"b.cap", ng, true, true},          {"c.pcap", classic, false, true},
        {"d.pcap", "", false, false}, {"e.PCAPNG", classic, true, false}, {"f.cap", classic, false, true},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        EXPECT_EQ(c.pcapng, ZuIsPcapngFile(path.c_str())) << c.name;
        CCaptureFile file;
        const CString error = file.Open(path.c_str());
        EXPECT_EQ(c.opens, error.IsEmpty()) << c.name << ": " << error.GetString();
        if (!c.opens) {
            EXPECT_EQ(0, std::string(error.GetString()).rfind("Failed to open '" + path + "' for reading:\n", 0));
            continue;
        }
        EXPECT_EQ(c.pcapng, file.GetPcapngInfo() != nullptr) << c.name;
        EXPECT_EQ(!c.pcapng, file.GetPcapHeader() != nullptr) << c.name;
        EXPECT_EQ(c.bytes.size(), file.GetFileSize());
    }
    EXPECT_FALSE(ZuIsPcapngFile(P("missing.cap").c_str()));
}

// A capture that is no regular file (a FIFO named as either kind of capture, a character device)
// is refused at once, the error naming the file and what it is; nothing waits on it.
TEST_F(CaptureFileTest, OnlyRegularFilesAreOpened)
{
    ASSERT_EQ(0, ::mkfifo(P("live.pcapng").c_str(), 0600));
    ASSERT_EQ(0, ::mkfifo(P("live.pcap").c_str(), 0600));
    ASSERT_EQ(0, ::symlink("/dev/zero", P("zero.pcap").c_str()));
    const struct
    {
        std::string path;
        const char* kind;
    } cases[] = {{P("live.pcapng"), "a FIFO"}, {P("live.pcap"), "a FIFO"}, {P("zero.pcap"), "a character device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string error = ZuTestInChild([&] {
            CCaptureFile file;
            return std::string(file.Open(c.path.c_str()).GetString());
        });
        EXPECT_EQ(error, "Failed to open '" + c.path + "' for reading:\n" + c.path + " is " + c.kind +
                             ", not a regular file.");
    }
}

TEST_F(CaptureFileTest, FrameRecords)
{
    const std::string frame = "0123456789";
    CCaptureFile classic;
    ASSERT_TRUE(
        classic
            .Open(Write("r.pcap", CTestPcap(0xA1B23C4D, 113).Record(100, 5, frame).Record(101, 6, frame, 1500).Bytes())
                      .c_str())
            .IsEmpty());
    EXPECT_EQ(std::vector<int32_t>{113}, classic.GetLinkTypes());
    CCaptureFrame f;
    bool stop = false;
    CString error;
    ASSERT_TRUE(classic.ReadFrame(f, stop, error));
    const BYTE* r = f.m_Record.data();
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(56, r[1]);
    EXPECT_EQ(frame.size() + 17, r[2] | r[3] << 8);
    EXPECT_EQ(3, r[4]) << "SLL";
    EXPECT_EQ(0xFFFFFFFFu, Le32(r + 5)) << "original length equal to the captured one";
    EXPECT_EQ(0xFFFFFFFFu, Le32(r + 9)) << "no interface in a classic file";
    EXPECT_EQ(frame, std::string(reinterpret_cast<const char*>(r + 13), frame.size()));
    EXPECT_EQ(100u, Le32(r + 23));
    EXPECT_EQ(5u, Le32(r + 27));
    ASSERT_TRUE(classic.ReadFrame(f, stop, error));
    EXPECT_EQ(1500u, Le32(f.m_Record.data() + 5));
    EXPECT_FALSE(classic.ReadFrame(f, stop, error));
    EXPECT_TRUE(stop);

    CCaptureFile ng;
    ASSERT_TRUE(
        ng.Open(
              Write("r.pcapng", CTestPcapng().Shb().Idb(1).Idb(101).Idb(1).Epb(1, 3000001, frame, 60).Bytes()).c_str())
            .IsEmpty());
    EXPECT_EQ((std::vector<int32_t>{1, 101}), ng.GetLinkTypes());
    CCaptureFrameExtras extras;
    ASSERT_TRUE(ng.ReadFrame(f, stop, error, &extras));
    EXPECT_EQ(1, f.m_Record[4]) << "raw IP";
    EXPECT_EQ(60u, Le32(f.m_Record.data() + 5));
    EXPECT_EQ(1u, Le32(f.m_Record.data() + 9));
    EXPECT_EQ(1, extras.m_Interface);
    EXPECT_EQ(3u, Le32(f.m_Record.data() + 13 + frame.size()));
    EXPECT_EQ(1000u, Le32(f.m_Record.data() + 17 + frame.size()));
}

TEST_F(CaptureFileTest, LinkTypesAndFrameRelay)
{
    struct Case
    {
        uint32_t linkType;
        std::string data;
        bool read;
        const char* error;
        int code;
        std::string payload;
    };
    const std::string ip = "\x45\x00\x00\x14";
    const Case cases[] = {
        {140, ip, false, "Unsupported PCAP data link type 140.", -1, ""},
        {250, ip, true, "", 16, ip},
        {1, ip, true, "", 0, ip},
        {107, std::string("\x18\x41\x03\xCC", 4) + ip, true, "", 1, ip},     // address ends at byte 1, UI byte
        {107, std::string("\x18\x41\x03\x00\xCC", 5) + ip, true, "", 1, ip}, // a zero pad byte skipped
        {107, std::string("\x18\x43\xCC", 3) + ip, true, "", 1, ip},         // bit 1 set: header 1 byte on
        {107, std::string("\x18\x41\x03\x80", 4) + ip, false, "", -1, ""},   // not IPv4: dropped silently
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        CCaptureFile file;
        ASSERT_TRUE(file.Open(Write("l" + std::to_string(n++) + ".pcap",
                                    CTestPcap(0xA1B2C3D4, c.linkType).Record(1, 0, c.data).Bytes())
                                  .c_str())
                        .IsEmpty());
        CCaptureFrame f;
        bool stop = false;
        CString error;
        EXPECT_EQ(c.read, file.ReadFrame(f, stop, error));
        EXPECT_FALSE(stop);
        EXPECT_EQ(std::string(c.error), error.GetString());
        if (!c.read) continue;
        EXPECT_EQ(c.code, f.m_Record[4]);
        EXPECT_EQ(c.payload, std::string(reinterpret_cast<const char*>(f.Data()), f.DataLength()));
    }
}

// Frames of interfaces of several link types in a random order read as each reads alone from a
// capture of its own (whose first frame has its link type looked at afresh).
TEST_F(CaptureFileTest, InterleavedLinkTypesReadAsAlone)
{
    const std::string ip = "\x45\x00\x00\x14";
    const std::string relay = std::string("\x18\x41\x03\xCC", 4) + ip;
    const std::string notIPv4 = std::string("\x18\x41\x03\x80", 4) + ip;
    const struct
    {
        uint16_t linkType;
        std::string data;
    } kinds[] = {{1, ip}, {140, ip}, {250, ip}, {107, relay}, {107, notIPv4}, {113, ip}, {0, ip}, {229, ip}};
    struct CRead
    {
        bool read = false, stop = false;
        std::string error, record;
    };
    const auto readAll = [](const std::string& path, size_t frames) {
        std::vector<CRead> out;
        CCaptureFile file;
        EXPECT_TRUE(file.Open(path.c_str()).IsEmpty());
        for (size_t i = 0; i < frames; ++i) {
            CCaptureFrame f;
            CRead r;
            CString error;
            r.read = file.ReadFrame(f, r.stop, error);
            r.error = error.GetString();
            if (r.read) r.record.assign(reinterpret_cast<const char*>(f.m_Record.data()), f.m_Length + 4);
            out.push_back(r);
        }
        return out;
    };
    std::vector<CRead> alone;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        CTestPcapng one;
        one.Shb().Idb(kinds[k].linkType).Epb(0, 1000, kinds[k].data);
        alone.push_back(readAll(Write("alone" + std::to_string(k) + ".pcapng", one.Bytes()), 1)[0]);
    }
    std::srand(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CTestPcapng mixed;
        mixed.Shb();
        for (const auto& k : kinds)
            mixed.Idb(k.linkType);
        std::vector<size_t> order;
        for (int i = 0; i < 60; ++i)
            order.push_back(static_cast<size_t>(std::rand()) % std::size(kinds));
        for (size_t k : order)
            mixed.Epb(static_cast<uint32_t>(k), 1000, kinds[k].data);
        const std::vector<CRead> got = readAll(Write("mixed.pcapng", mixed.Bytes()), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const CRead& want = alone[order[i]];
            EXPECT_EQ(want.read, got[i].read) << i;
            EXPECT_EQ(want.stop, got[i].stop) << i;
            EXPECT_EQ(want.error, got[i].error) << i;
            // The records differ in the interface number only.
            std::string record = got[i].record;
            if (record.size() >= 13 && want.record.size() >= 13) std::memcpy(&record[9], want.record.data() + 9, 4);
            EXPECT_EQ(want.record, record) << i;
        }
    }
}

TEST_F(CaptureFileTest, LargestFrameKeepsItsLength)
{
    const std::string big(65519, 'x');
    CCaptureFile file;
    ASSERT_TRUE(file.Open(Write("big.pcap", CTestPcap(0xA1B2C3D4).Record(1, 0, big).Bytes()).c_str()).IsEmpty());
    CCaptureFrame f;
    bool stop = false;
    CString error;
    ASSERT_TRUE(file.ReadFrame(f, stop, error));
    EXPECT_EQ(65519u, f.DataLength()) << "the length past 16 bits is kept";
    EXPECT_EQ(65536u, f.m_Length);
}

TEST_F(CaptureFileTest, FreeTraceBaseNameAndFolders)
{
    CString base = P("T").c_str();
    ZuMakeFreeTraceBaseName(base);
    EXPECT_EQ(P("T"), base.GetString()) << "no store files: unchanged";
    Write("T.cdx", "");
    Write("T(2).tmp", "");
    ZuMakeFreeTraceBaseName(base);
    EXPECT_EQ(P("T(3)"), base.GetString());
    setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
    EXPECT_EQ(m_dir + "/Tessvar/Marlowin", std::string(ZuGetUserDataFolder("").GetString()));
    EXPECT_EQ(m_dir + "/Tessvar/Traces", std::string(ZuGetUserDataFolder("Traces").GetString()));
    EXPECT_EQ(m_dir + "/Tessvar/Marlowin/decoding.conf", std::string(ZuGetDecodingSettingsPath().GetString()));
    unsetenv("XDG_DATA_HOME");
}

TEST_F(CaptureFileTest, ImportSettingsTakeThePcapngSecrets)
{
    CCaptureFile file;
    ASSERT_TRUE(
        file.Open(Write("s.pcapng",
                        CTestPcapng().Shb().Dsb(0x544c534b, "CLIENT_RANDOM 00 11\n").Idb(1).Epb(0, 1, "abcd").Bytes())
                      .c_str())
            .IsEmpty());
    CCaptureImportSettings settings;
    EXPECT_FALSE(settings.m_FirstTime.IsSet());
    EXPECT_EQ(0, settings.m_SupportedLinkPresent);
    EXPECT_EQ(2142, settings.m_LinkSetup.m_Peers[0].m_Port);
    ASSERT_NE(nullptr, file.GetPcapngInfo());
    settings.TakeSecrets(*file.GetPcapngInfo());
    ASSERT_EQ(1u, settings.m_Secrets.size());
    EXPECT_EQ(0x544c534bu, settings.m_Secrets[0].type);
}

// A capture to import is known by its first word, whatever its name; a path that cannot be read
// by its extension.
TEST_F(CaptureFileTest, CapturesAreKnownByTheirFirstWordOrTheirExtension)
{
    const struct
    {
        const char* name;
        std::string bytes; // none: the file does not exist
        bool capture;
    } rows[] = {
        {"a.pcap", std::string("\xD4\xC3\xB2\xA1", 4) + std::string(20, '\0'), true},
        {"b.dump", std::string("\xA1\xB2\xC3\xD4", 4), true},
        {"c", std::string("\x4D\x3C\xB2\xA1", 4), true},
        {"d.bin", std::string("\x34\xCD\xB2\xA1", 4), true},
        {"e.qdl.x", std::string("\x0A\x0D\x0D\x0A", 4), true},
        {"f.pcap", "not a capture", false},
        {"g.txt", "abc", false},
        {"h.pcapng", "", false}, // readable, too short for a first word
        {"missing.PCAP", "-", true},
        {"missing.cap", "-", true},
        {"missing.pcapng", "-", true},
        {"missing.qdl", "-", false},
        {"missing", "-", false},
    };
    for (const auto& row : rows) {
        if (row.bytes != "-") Write(row.name, row.bytes);
        EXPECT_EQ(row.capture, ZuIsCaptureFile(P(row.name).c_str())) << row.name;
    }
    EXPECT_FALSE(ZuIsCaptureFile(""));
    EXPECT_FALSE(ZuIsCaptureFile(m_dir.c_str()));
}

// The import's file dialog starts in the folder of the capture chosen last, else of the newest
// capture of the recent-file list, else in Examples/Captures, else in Examples; only existing
// folders count.
TEST_F(CaptureFileTest, ImportDialogStartsInTheLastCapturesFolder)
{
    const std::string examples = P("Examples"), old = P("old"), last = P("last");
    for (const std::string& d : {examples, old, last})
        std::filesystem::create_directories(d);
    Write("old/x.pcap", std::string("\xD4\xC3\xB2\xA1", 4));
    Write("old/y.qdl", "q");
    const CString ex = examples.c_str();
    const std::vector<CString> recent = {CString(P("old/y.qdl").c_str()), CString(P("gone/z.pcap").c_str()),
                                         CString(P("old/x.pcap").c_str())};
    EXPECT_EQ(CString(last.c_str()), ZuCaptureImportStartFolder((last + "/n.pcap").c_str(), recent, ex));
    EXPECT_EQ(CString(old.c_str()), ZuCaptureImportStartFolder((P("gone") + "/n.pcap").c_str(), recent, ex));
    EXPECT_EQ(ex, ZuCaptureImportStartFolder("", {}, ex));
    std::filesystem::create_directories(examples + "/Captures");
    EXPECT_EQ(ex + "/Captures", ZuCaptureImportStartFolder("", {}, ex));
}
