// What an import puts into its trace besides the decoded frames: each packet's comment, other
// options and extended record octets; the time deltas a call marker ends when the settings ask
// so; the global decoding settings replaced by the trace's for the import and given back after
// it on every way out; and a settings file that cannot be read, reported to the user.
#include "capture/export/ImportUI.h"
#include "capture/file/CaptureFile.h"
#include "capture/parser/MsgHeader.h"
#include "capture/store/GlobalDecodingSettings.h"
#include "capture/store/TraceCreator.h"
#include "decoding_settings/file/DecodingSettingsFile.h"
#include "decoding_settings/trace/TraceHeader.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace msgparsertest;
using namespace exportframes;

namespace {

// The answer to DnsQuery (QR set), from the server.
std::string DnsAnswerFrame(int id)
{
    std::string answer = DnsQuery(id);
    answer[2] = static_cast<char>(answer[2] | 0x80);
    return Ethernet(Ipv4(kB, kA, 17, Udp(53, 5000, answer)));
}

class TraceContentTest : public CUpperSetTest
{
protected:
    void SetUp() override
    {
        CUpperSetTest::SetUp();
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
        m_saved = ZuGetGlobalDecodingSettings();
    }
    void TearDown() override
    {
        ZuGetGlobalDecodingSettings() = m_saved;
        CUpperSetTest::TearDown();
    }
    // Imports the capture file into a store of its own (DNS on UDP 53, checksums not checked).
    CTraceCreator& Load(const std::string& bytes, const char* name, IZuImportProgress* progress = nullptr,
                        uint32_t flags = 0, CString* result = nullptr)
    {
        std::ofstream(P(name), std::ios::binary) << bytes;
        m_file = std::make_unique<CCaptureFile>();
        EXPECT_EQ("", std::string(m_file->Open(P(name).c_str())));
        m_settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
        m_settings.m_Decoding.m_OtherFlags |= zu_capture::noChecksumUdp | zu_capture::noChecksumIp;
        m_settings.m_Decoding.m_Flags |= flags;
        m_creator = std::make_unique<CTraceCreator>(*m_file, m_settings, &SharedUpperSet().ip);
        const CString r = m_creator->Create(P(std::string(name) + ".store").c_str(), false, progress);
        if (result)
            *result = r;
        else
            EXPECT_EQ("", std::string(r));
        return *m_creator;
    }
    static std::vector<std::unique_ptr<stock_msg>> Messages(CTraceCreator& trace)
    {
        std::vector<std::unique_ptr<stock_msg>> out;
        for (uint32_t i = 0; i < trace.GetStore().GetMessageCount(); ++i) {
            out.push_back(std::make_unique<stock_msg>());
            EXPECT_TRUE(trace.GetStore().ReadMessage(static_cast<int32_t>(i), *out.back()));
        }
        return out;
    }

    std::unique_ptr<CCaptureFile> m_file;
    CCaptureImportSettings m_settings;
    std::unique_ptr<CTraceCreator> m_creator;
    CGlobalDecodingSettings m_saved;
};

struct CStepProbe : IZuImportProgress
{
    std::function<void()> onStep;
    bool throwOnStep = false;
    void Show(const CString&, int, const CString&) override {}
    void Step(int) override
    {
        if (onStep) onStep();
        if (throwOnStep) throw std::runtime_error("gone");
    }
    bool Canceled() override { return false; }
    void Close() override {}
};

} // namespace

// A pcapng packet's comment and other options, and an extended classic record's eight octets, go
// with the message into the trace; a packet without them has none.
TEST_F(TraceContentTest, CommentOptionsAndExtensionGoWithTheirMessages)
{
    CTestPcapng ng;
    ng.Shb().Idb(1);
    ng.Epb(0, 1000000, DnsFrame(kA, 5000, kB, 53, 1), 0, {{1, "first packet"}, {2, std::string("\x01\0\0\0", 4)}});
    ng.Epb(0, 2000000, DnsFrame(kA, 5000, kB, 53, 2));
    ng.Epb(0, 3000000, DnsFrame(kA, 5000, kB, 53, 3), 0, {{1, ""}});
    const auto ngMessages = Messages(Load(ng.Bytes(), "c.pcapng"));
    ASSERT_EQ(3u, ngMessages.size());
    const stock_msg& first = *ngMessages[0];
    EXPECT_TRUE(first.GetExtras().m_HasBlock3);
    EXPECT_EQ("first packet", std::string(first.GetExtras().m_Block3.begin(), first.GetExtras().m_Block3.end()));
    ASSERT_TRUE(first.GetExtras().m_HasBlock4);
    const std::string flags("\x02\0\x04\0\x01\0\0\0", 8);
    EXPECT_NE(
        std::search(first.GetExtras().m_Block4.begin(), first.GetExtras().m_Block4.end(), flags.begin(), flags.end()),
        first.GetExtras().m_Block4.end());
    EXPECT_FALSE(first.GetExtras().m_HasExtension);
    EXPECT_FALSE(ngMessages[1]->GetExtras().m_HasBlock3);
    EXPECT_FALSE(ngMessages[1]->GetExtras().m_HasBlock4);
    // An empty comment is a comment.
    EXPECT_TRUE(ngMessages[2]->GetExtras().m_HasBlock3);
    EXPECT_TRUE(ngMessages[2]->GetExtras().m_Block3.empty());

    CTestPcap extended(0xA1B2CD34, 1);
    extended.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    const auto extMessages = Messages(Load(extended.Bytes(), "x.pcap"));
    ASSERT_EQ(1u, extMessages.size());
    EXPECT_TRUE(extMessages[0]->GetExtras().m_HasExtension);
    EXPECT_EQ(0, std::memcmp("\x07\x00\x00\x00\x00\x08\x04\x00", extMessages[0]->GetExtras().m_Extension, 8));
    EXPECT_FALSE(extMessages[0]->GetExtras().m_HasBlock3);

    CTestPcap plain(0xA1B2C3D4, 1);
    plain.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    const auto plainMessages = Messages(Load(plain.Bytes(), "p.pcap"));
    ASSERT_EQ(1u, plainMessages.size());
    EXPECT_FALSE(plainMessages[0]->GetExtras().m_HasExtension);
}

// Two DNS calls, one second between every two packets: each message after the first carries a
// delta of one second, except, when the settings' flag word asks for it, the query after the
// markers between the calls.
TEST_F(TraceContentTest, CallMarkersEndTheTimeDeltasWhenTheSettingsAskSo)
{
    CTestPcap pcap(0xA1B2C3D4, 1);
    pcap.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    pcap.Record(101, 0, DnsAnswerFrame(1));
    pcap.Record(102, 0, DnsFrame(kA, 5000, kB, 53, 2));
    pcap.Record(103, 0, DnsAnswerFrame(2));
    for (const bool clears : {false, true}) {
        SCOPED_TRACE(clears);
        const auto messages =
            Messages(Load(pcap.Bytes(), clears ? "a.pcap" : "b.pcap", nullptr, clears ? kZuFlagMarkerClearsTime : 0));
        ASSERT_EQ(4u, messages.size());
        std::vector<std::string> deltas;
        for (const auto& m : messages) {
            const uint32_t s = zu_msg_header::U32(*m, zu_msg_header::secondTime);
            deltas.push_back(s == 0xFFFFFFFF ? "-" : std::to_string(s));
        }
        EXPECT_EQ((std::vector<std::string>{"-", "1", clears ? "-" : "1", "1"}), deltas);
    }
}

// During the import the global decoding settings are the trace's; afterwards the former record is
// back, with the system's offset from UTC, also when the import ends by an exception.
TEST_F(TraceContentTest, GlobalSettingsAreTheTracesForTheImportOnly)
{
    ZuGetGlobalDecodingSettings().m_Description.m_Settings.m_KeyLogFile = "/before.log";
    ZuGetGlobalDecodingSettings().m_Fields.m_UtcOffset = 1000;
    m_settings.m_Decoding.m_KeyLogFile = "/trace.log";
    CTestPcap pcap(0xA1B2C3D4, 1);
    pcap.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    pcap.Record(101, 0, DnsFrame(kB, 53, kA, 5000, 1));
    for (const bool raises : {false, true}) {
        SCOPED_TRACE(raises);
        CStepProbe probe;
        probe.throwOnStep = raises;
        std::string during;
        probe.onStep = [&] { during = ZuGetGlobalDecodingSettings().m_Description.m_Settings.m_KeyLogFile; };
        if (raises)
            EXPECT_THROW(Load(pcap.Bytes(), "r.pcap", &probe), std::runtime_error);
        else
            Load(pcap.Bytes(), "c.pcap", &probe);
        EXPECT_EQ("/trace.log", during);
        EXPECT_EQ("/before.log", std::string(ZuGetGlobalDecodingSettings().m_Description.m_Settings.m_KeyLogFile));
        EXPECT_EQ(ZuLocalUtcOffsetMinutes(), ZuGetGlobalDecodingSettings().m_Fields.m_UtcOffset);
        if (!raises) {
            EXPECT_EQ(ZuLocalUtcOffsetMinutes(), m_creator->GetStore().Fields().m_UtcOffset);
            EXPECT_EQ(100, m_creator->GetStore().Fields().m_First[0]);
            EXPECT_EQ(101, m_creator->GetStore().Fields().m_Last[0]);
        }
    }
}

// A settings file that cannot be read: the user is told, the defaults decode the capture.
TEST_F(TraceContentTest, UnreadableSettingsFileIsReportedAndTheDefaultsUsed)
{
    const std::string path = GetDecodingSettingsPath().GetString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "format_version: 82\nnot a block\n";
    CTestPcap pcap(0xA1B2C3D4, 1);
    pcap.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
    std::ofstream(P("c.pcap"), std::ios::binary) << pcap.Bytes();
    struct CUI : IZuCaptureImportUI
    {
        std::vector<std::string> boxes;
        CZuSilentImportProgress progress;
        int MessageBox(const CString& text, UINT) override
        {
            boxes.emplace_back(text.GetString());
            return IDOK;
        }
        bool EditDecodingSettings(CCaptureImportSettings&) override { return true; }
        bool RunExportDialog(CLog2VRKExportDlg&) override { return false; }
        IZuImportProgress& GetProgress() override { return progress; }
    } ui;
    CCaptureFile file;
    std::unique_ptr<CTraceCreator> trace;
    EXPECT_EQ("", std::string(file.ImportToTrace(P("c.pcap").c_str(), trace, ui, &SharedUpperSet().ip)));
    ASSERT_EQ(1u, ui.boxes.size());
    EXPECT_EQ(0u, ui.boxes[0].find("The decoding settings could not be read; the defaults are used.\n")) << ui.boxes[0];
    ASSERT_TRUE(trace);
    stock_msg msg;
    ASSERT_TRUE(trace->GetStore().ReadMessage(0, msg));
    EXPECT_EQ(141, msg.m_DecoderCode); // DNS by the default port map
}
