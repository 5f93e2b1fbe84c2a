// The capture import into a trace store: messages made from frame records, progress every 100
// packets, same-time numbering, the packet limit and Cancel ending with "Canceled" and a complete
// store, the temporary store's private folder going with its import.
#include "capture/store/TraceCreator.h"
#include "capture/parser/MsgHeader.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace msgparsertest;

namespace {

namespace fs = std::filesystem;

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

// What the import told its progress window; Canceled answers true from the given call on.
struct CRecordingProgress : IZuImportProgress
{
    std::vector<std::string> calls;
    std::vector<int> steps;
    int cancelAt = -1;
    int canceledCalls = 0;
    void Show(const CString& text, int range, const CString& format) override
    {
        calls.push_back("Show " + std::string(text) + " " + std::to_string(range) + " " + std::string(format));
    }
    bool throwOnStep = false;
    void Step(int position) override
    {
        steps.push_back(position);
        if (throwOnStep && position > 0) throw std::runtime_error("window gone");
    }
    bool Canceled() override { return cancelAt >= 0 && ++canceledCalls > cancelAt; }
    void Close() override { calls.push_back("Close"); }
};

// An Ethernet frame of an ether type nobody decodes, carrying its index.
std::string Frame(int index)
{
    std::string f(14, '\x02');
    f[12] = '\x88';
    f[13] = '\xB5';
    f += std::to_string(index) + std::string(static_cast<size_t>(index % 5), 'x');
    return f;
}

class TraceCreatorTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSetCurrentRegistry(&Set().reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
    // A classic capture of the frames, one second apart unless times are given.
    std::string Capture(int count, const std::vector<uint32_t>& seconds = {})
    {
        CTestPcap pcap(0xA1B2C3D4, 1);
        for (int i = 0; i < count; ++i)
            pcap.Record(seconds.empty() ? 5000 + i : seconds[i], 250, Frame(i));
        const std::string path = P("c.pcap");
        std::ofstream(path, std::ios::binary) << pcap.Bytes();
        return path;
    }
    // Imports the capture into a store at P("s").
    CString Import(const std::string& capture, CTraceCreator*& creator, IZuImportProgress* progress, uint32_t limit = 0)
    {
        EXPECT_EQ("", std::string(m_file.Open(capture.c_str())));
        m_settings.m_MaxPackets = limit;
        m_creator = std::make_unique<CTraceCreator>(m_file, m_settings, &Set().ip);
        creator = m_creator.get();
        return creator->Create(P("s").c_str(), false, progress);
    }
    bool Image(CTraceStoreImage& image) const
    {
        std::ifstream in(P("s.ocap"), std::ios::binary);
        const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return ZuReadTraceStoreImage(bytes.data(), bytes.size(), image);
    }

    CCaptureFile m_file;
    CCaptureImportSettings m_settings;
    std::unique_ptr<CTraceCreator> m_creator;
};

} // namespace

TEST_F(TraceCreatorTest, OneHundredFiftyPacketsStepAtZeroAndOneHundred)
{
    CRecordingProgress progress;
    CTraceCreator* creator = nullptr;
    EXPECT_EQ("", std::string(Import(Capture(150), creator, &progress)));
    ASSERT_EQ(2u, progress.steps.size());
    EXPECT_EQ(0, progress.steps[0]);
    EXPECT_GT(progress.steps[1], 50); // at packet 100, by file position
    EXPECT_LT(progress.steps[1], 80);
    EXPECT_EQ((std::vector<std::string>{"Show Loading 100 Elapsed: %s.   Estimated: %s.", "Close"}), progress.calls);
    CTraceStoreImage image;
    ASSERT_TRUE(Image(image));
    EXPECT_EQ(150u, image.m_Messages);
    EXPECT_EQ(3u, image.m_Offsets.size());
    EXPECT_EQ(5000, image.m_Fields.m_First[0]);
    EXPECT_EQ(250000, image.m_Fields.m_First[1]); // microseconds of the classic file in nanoseconds
    EXPECT_EQ(5149, image.m_Fields.m_Last[0]);
    stock_msg out;
    ASSERT_TRUE(creator->GetStore().ReadMessage(149, out));
    const std::string raw(out.GetRaw().begin(), out.GetRaw().end());
    EXPECT_EQ(Frame(149), raw);
    EXPECT_EQ(5149, out.Get32(zu_msg_header::timeSeconds));
}

TEST_F(TraceCreatorTest, EqualTimeStampsAreNumberedInArrivalOrder)
{
    CTraceCreator* creator = nullptr;
    EXPECT_EQ("", std::string(Import(Capture(5, {7, 7, 7, 8, 8}), creator, nullptr)));
    const int expected[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        stock_msg out;
        ASSERT_TRUE(creator->GetStore().ReadMessage(i, out));
        EXPECT_EQ(expected[i], out.m_Header[1]) << i;
    }
}

TEST_F(TraceCreatorTest, PacketLimitAndCancelEndWithCanceledAndACompleteStore)
{
    const struct
    {
        const char* name;
        uint32_t limit;
        int cancelAt;
        uint32_t stored;
    } cases[] = {
        {"limit 10", 10, -1, 10},
        {"cancel after 50 packets", 0, 50, 50},
        {"cancel at once", 0, 0, 0},
        {"limit past the capture", 500, -1, 150},
    };
    for (const auto& c : cases) {
        CRecordingProgress progress;
        progress.cancelAt = c.cancelAt;
        CTraceCreator* creator = nullptr;
        const CString result = Import(Capture(150), creator, &progress, c.limit);
        EXPECT_EQ(c.stored < 150 ? "Canceled" : "", std::string(result)) << c.name;
        CTraceStoreImage image;
        ASSERT_TRUE(Image(image)) << c.name;
        EXPECT_EQ(c.stored, image.m_Messages) << c.name;
        EXPECT_EQ(c.stored, image.m_Fields.m_Kept) << c.name;
        EXPECT_EQ("Close", progress.calls.back()) << c.name;
        m_creator.reset();
        EXPECT_FALSE(fs::exists(P("s.ocap"))) << c.name;
    }
}

TEST_F(TraceCreatorTest, MakingMessagesFromFrameRecords)
{
    const uint32_t now = 1700000000;
    struct CCase
    {
        const char* name;
        BYTE kind, link;
        uint32_t dataLength, wire, seconds, nanos;
        bool ok;
        uint32_t wantSeconds, wantNanos, wantWire, wantRaw;
    };
    const CCase cases[] = {
        {"ethernet", 56, 1, 60, 60, 10, 20, true, 10, 20, kNoWireLength, 60},
        {"cut frame keeps its wire length", 56, 1, 60, 1500, 10, 20, true, 10, 20, 1500, 60},
        {"no time: the current time", 56, 1, 60, 60, 0xFFFFFFFF, 0xFFFFFFFF, true, now, 0, kNoWireLength, 60},
        {"link 8: pseudo-header with the direction", 56, 8, 30, 26, 1, 2, true, 1, 2, kNoWireLength, 26},
        {"another kind", 57, 1, 60, 60, 1, 1, false, 0, 0, 0, 0},
        {"shorter than its header", 56, 8, 2, 2, 1, 1, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CCaptureFrame frame;
        BYTE* r = frame.m_Record.data();
        frame.m_Length = c.dataLength + 17;
        r[1] = c.kind;
        r[4] = c.link;
        const auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                r[at + i] = static_cast<BYTE>(v >> (8 * i));
        };
        put(5, c.wire);
        put(9, 3);
        for (uint32_t i = 0; i < c.dataLength; ++i)
            r[13 + i] = static_cast<BYTE>(i);
        if (c.link == 8 && c.dataLength >= 4) r[16] = 1;
        put(13 + c.dataLength, c.seconds);
        put(17 + c.dataLength, c.nanos);
        stock_msg msg;
        ASSERT_EQ(c.ok, CTraceCreator::MakeMessage(frame, msg, now)) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(56, msg.GetKind()) << c.name;
        EXPECT_EQ(255, msg.m_Header[1]) << c.name;
        EXPECT_EQ(c.wantSeconds, static_cast<uint32_t>(msg.Get32(zu_msg_header::timeSeconds))) << c.name;
        EXPECT_EQ(c.wantNanos, static_cast<uint32_t>(msg.Get32(zu_msg_header::timeNanoseconds))) << c.name;
        EXPECT_EQ(c.wantWire, msg.m_WireLength) << c.name;
        EXPECT_EQ(c.wantRaw, msg.GetRaw().size()) << c.name;
        EXPECT_EQ(c.link, msg.m_LinkType) << c.name;
        EXPECT_EQ(3, msg.m_MsgValue1) << c.name;
        if (c.link == 8) {
            EXPECT_EQ(1, msg.m_Direction) << c.name;
            EXPECT_EQ(4, msg.GetRaw()[0]) << c.name; // the data after the pseudo-header
        }
    }
}

TEST_F(TraceCreatorTest, TemporaryStoreLivesInAPrivateFolderThatGoesWithTheImport)
{
    const char* saved = getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const std::string keepRuntime = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", m_dir.c_str(), 1);
    std::string folder;
    {
        ASSERT_EQ("", std::string(m_file.Open(Capture(3).c_str())));
        CTraceCreator creator(m_file, m_settings, &Set().ip);
        // A key log carried by the capture stays in memory: no store file holds it.
        const std::string secret = "CLIENT_RANDOM 5ec7e75ec7e75ec7e7 0123456789abcdef0123456789abcdef";
        m_settings.m_Secrets.resize(1);
        m_settings.m_Secrets[0].type = 0x544c534b;
        m_settings.m_Secrets[0].data.assign(secret.begin(), secret.end());
        m_settings.m_Secrets[0].length = static_cast<uint32_t>(secret.size());
        EXPECT_EQ("", std::string(creator.Create("", false, nullptr)));
        creator.GetStore().GetCallFiles().Index().Flush();
        creator.GetStore().GetCallFiles().Records().Flush();
        int files = 0;
        for (const auto& entry : fs::directory_iterator(creator.GetFolder()->GetPath().GetString())) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_EQ(std::string::npos, bytes.find("5ec7e75ec7e7")) << entry.path();
            EXPECT_EQ(0600u, static_cast<unsigned>(entry.status().permissions()) & 0777) << entry.path();
            ++files;
        }
        EXPECT_EQ(4, files); // the owner mark and the three store files
        ASSERT_NE(nullptr, creator.GetFolder());
        folder = static_cast<const char*>(creator.GetFolder()->GetPath());
        EXPECT_EQ(0u, folder.rfind(m_dir + "/Tessvar-store-", 0));
        EXPECT_TRUE(fs::exists(folder + "/Tessvar_tmp.ocap"));
        EXPECT_EQ(3u, creator.GetStore().GetMessageCount());
    }
    EXPECT_FALSE(fs::exists(folder));
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
    if (runtime) setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
}

TEST_F(TraceCreatorTest, ReadingErrorEndsTheImportWithItsTextAndACompleteStore)
{
    CTestPcap pcap(0xA1B2C3D4, 140);
    pcap.Record(1, 0, Frame(0));
    std::ofstream(P("u.pcap"), std::ios::binary) << pcap.Bytes();
    CTraceCreator* creator = nullptr;
    EXPECT_EQ("Unsupported PCAP data link type 140.", std::string(Import(P("u.pcap"), creator, nullptr)));
    CTraceStoreImage image;
    ASSERT_TRUE(Image(image));
    EXPECT_EQ(0u, image.m_Messages);
    m_creator.reset();
    EXPECT_FALSE(fs::exists(P("s.ocap")));
}

TEST_F(TraceCreatorTest, AnExceptionDuringTheImportClosesTheWindowAndLeavesNoStore)
{
    CRecordingProgress progress;
    progress.throwOnStep = true;
    CTraceCreator* creator = nullptr;
    EXPECT_THROW(Import(Capture(150), creator, &progress), std::runtime_error);
    EXPECT_EQ("Close", progress.calls.back());
    EXPECT_TRUE(fs::exists(P("s.ocap")));
    m_creator.reset();
    for (const char* name : {"s.ocap", "s.cdx", "s.cdr"})
        EXPECT_FALSE(fs::exists(P(name))) << name;
}
