// The filter entries of the message intake come from the decoding settings' link filters: each
// field of a link filter reaches its field of the entry, a link filter at its defaults passes
// everything, and a filter set in the "Decoding Settings" sheet decides which frames of a capture
// the import keeps, by its ports, its capture frame numbers, its time window and its direction
// mask.
#include "capture/filter/FilterEntries.h"
#include "capture/export/ImportUI.h"
#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

using namespace msgparsertest;
using namespace exportframes;

namespace {

// A value set of pairs (low, high), the rest all ones.
CZuValue34 Ranges(std::initializer_list<std::pair<uint16_t, uint16_t>> pairs)
{
    CZuValue34 v;
    size_t at = 0;
    for (const auto& [low, high] : pairs) {
        for (uint16_t x : {low, high}) {
            v.m_Bytes[at++] = static_cast<BYTE>(x & 0xFF);
            v.m_Bytes[at++] = static_cast<BYTE>(x >> 8);
        }
    }
    return v;
}

struct CFilterUI : IZuCaptureImportUI
{
    std::function<void(LinkFilter&)> edit;
    CZuSilentImportProgress progress;
    int MessageBox(const CString&, UINT) override { return IDYES; }
    bool EditDecodingSettings(CCaptureImportSettings& settings) override
    {
        settings.m_Decoding.m_OtherFlags |= zu_capture::noChecksumUdp | zu_capture::noChecksumIp;
        if (edit) edit(settings.m_Decoding.m_LinkFilters.m_Filters[kZuSharedLink]);
        return true;
    }
    bool RunExportDialog(CLog2VRKExportDlg&) override { return false; }
    IZuImportProgress& GetProgress() override { return progress; }
};

class FilterEntriesTest : public CUpperSetTest
{
protected:
    void SetUp() override
    {
        CUpperSetTest::SetUp();
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
    }
    // A capture of four frames one second apart: DNS to port 53, NTP, DNS, NTP (capture frames
    // 1 to 4); imported with the shared entry edited, the destination ports of the frames kept.
    std::vector<int> Import(const std::function<void(LinkFilter&)>& edit)
    {
        CTestPcap pcap(0xA1B2C3D4, 1);
        const std::string ntp(48, '\0');
        pcap.Record(100, 0, DnsFrame(kA, 5000, kB, 53, 1));
        pcap.Record(101, 0, Ethernet(Ipv4(kA, kB, 17, Udp(123, 123, std::string(1, '\x23') + ntp.substr(1)))));
        pcap.Record(102, 0, DnsFrame(kA, 5001, kB, 53, 2));
        pcap.Record(103, 0, Ethernet(Ipv4(kA, kB, 17, Udp(123, 123, std::string(1, '\x23') + ntp.substr(1)))));
        std::ofstream(P("c.pcap"), std::ios::binary) << pcap.Bytes();
        CCaptureFile file;
        std::unique_ptr<CTraceCreator> trace;
        CFilterUI ui;
        ui.edit = edit;
        EXPECT_EQ("", std::string(file.ImportToTrace(P("c.pcap").c_str(), trace, ui, &SharedUpperSet().ip)));
        std::vector<int> ports;
        if (!trace) return ports;
        for (uint32_t i = 0; i < trace->GetStore().GetMessageCount(); ++i) {
            stock_msg msg;
            if (trace->GetStore().ReadMessage(static_cast<int32_t>(i), msg)) ports.push_back(msg.m_Addr2.GetPort());
        }
        return ports;
    }
};

} // namespace

// Each field of a link filter gives its field of the entry.
TEST(FilterEntriesOf, EveryFieldReachesItsEntryField)
{
    const LinkFilter defaults;
    const CCallFilterEntry open = ZuCallFilterEntryOf(defaults);
    EXPECT_TRUE(CCallFilter::IsOpen(open));
    EXPECT_EQ(3, open.m_Msg.m_DirectionMask);
    EXPECT_TRUE(open.m_Msg.m_Codes.Contains(0) && open.m_Msg.m_Codes.Contains(0xFFFFFFFE)) << "every code";
    EXPECT_EQ(1, open.m_Msg.m_CodeMode);
    EXPECT_TRUE(open.m_Msg.m_bForward && open.m_Msg.m_bBackward);
    EXPECT_FALSE(open.m_Msg.m_bBothDirections || open.m_Msg.m_bAnchor || open.m_Msg.m_bValueSwitch);
    EXPECT_TRUE(open.m_Msg.m_FrameNumbers.empty());
    EXPECT_EQ(0xFFFFFFFFu, open.m_Msg.m_StartSeconds);
    EXPECT_EQ(0xFFFFFFFFu, open.m_Msg.m_EndNanoseconds);

    LinkFilter f;
    f.m_Enable = 1;
    f.m_Value1 = Ranges({{5, 9}});
    f.m_Value2 = Ranges({{2, 2}});
    f.m_Value3 = Ranges({{7, 8}});
    f.m_Category = 0xF6;
    f.SetText(0, "^12");
    f.SetText(1, "34");
    f.m_RegExpTexts = 1;
    f.m_Value16 = 0x0102;
    f.m_Bytes16[15] = 0x0F;
    f.m_Byte8 = 3;
    f.m_Number1 = 1000;
    f.m_Number2 = 2000;
    f.m_Value9a = Ranges({{3, 3}});
    f.m_Value9b = Ranges({{1, 4}});
    f.m_Value10a = Ranges({{10, 11}});
    f.m_Value10b = Ranges({{12, 13}});
    f.m_Number3 = 5;
    f.m_Number4 = 60;
    f.m_Block16.m_Flag1 = 1;
    f.m_Block16.m_Bytes5[0] = 0x78;
    f.m_Block16.m_Bytes5[3] = 0x12;
    f.m_Block16.m_Bytes5[4] = 0x9A;
    f.m_Block16.m_Flag2 = 1;
    f.m_Block16.m_Bytes8[7] = 0x80;
    f.m_Cics.m_Polarity = 0;
    f.m_Cics.m_Boundaries.Add(272);
    f.m_Cics.m_Boundaries.Add(275);
    f.m_Byte19 = 0;
    f.m_Number64a = (int64_t{500} << 32) | 100;
    f.m_Number64b = (int64_t{0} << 32) | 200;
    f.m_Endpoints.m_Address1.FromString("10.0.0.1");
    f.m_Endpoints.m_Value1 = Ranges({{5000, 5001}});
    f.m_Endpoints.m_Value2 = Ranges({{53, 53}});
    f.m_Endpoints.m_Byte = 0;
    f.m_Flag20 = 1;
    f.m_Flag21 = 1;
    f.m_Block768[0] = 0x44;
    f.m_IntArray.Add(2);
    f.m_IntArray.Add(3);
    f.m_IntArray.Add(9);
    const CCallFilterEntry e = ZuCallFilterEntryOf(f);
    const CMsgFilterEntry& m = e.m_Msg;
    EXPECT_EQ(1, m.m_DirectionMask);
    EXPECT_TRUE(m.m_CallIds.Matches(9) && !m.m_CallIds.Matches(10));
    EXPECT_TRUE(m.m_LinkNumbers2.Matches(2) && !m.m_LinkNumbers2.Matches(3));
    EXPECT_TRUE(m.m_Circuits.Matches(7) && !m.m_Circuits.Matches(6));
    EXPECT_EQ(0xF6, e.m_Call.m_CategoryMask);
    EXPECT_EQ("^12", e.m_Call.m_FirstParty);
    EXPECT_EQ("34", e.m_Call.m_SecondParty);
    EXPECT_TRUE(e.m_Call.m_bPatterns);
    EXPECT_EQ((std::array<BYTE, 2>{0x02, 0x01}), e.m_Call.m_FirstValues);
    EXPECT_EQ(0x0F, e.m_Call.m_SecondValues[15]);
    EXPECT_EQ(3, e.m_Call.m_ValuePosition);
    EXPECT_EQ(1000u, m.m_OriginCode);
    EXPECT_EQ(2000u, m.m_DestinationCode);
    EXPECT_TRUE(m.m_Services.Matches(3) && !m.m_Services.Matches(4));
    EXPECT_TRUE(m.m_LinkNumbers.Matches(4) && !m.m_LinkNumbers.Matches(5));
    EXPECT_TRUE(e.m_Call.m_CircuitGroups.Matches(11) && !e.m_Call.m_CircuitGroups.Matches(12));
    EXPECT_TRUE(e.m_Call.m_CircuitKinds.Matches(13) && !e.m_Call.m_CircuitKinds.Matches(11));
    EXPECT_EQ(5u, e.m_Call.m_MinDuration);
    EXPECT_EQ(60u, e.m_Call.m_MaxDuration);
    EXPECT_TRUE(m.m_bValueSwitch);
    EXPECT_EQ(0x12000078u, m.m_Value32);
    EXPECT_EQ(0x9A, m.m_ValueByte);
    EXPECT_TRUE(m.m_bValue64Switch);
    EXPECT_EQ(0x8000000000000000ull, m.m_Value64);
    for (uint32_t code : {271u, 272u, 274u, 275u})
        EXPECT_EQ(code >= 272 && code < 275, m.m_Codes.Contains(code)) << code;
    EXPECT_EQ(0, m.m_CodeMode);
    EXPECT_EQ(100u, m.m_StartSeconds);
    EXPECT_EQ(500u, m.m_StartNanoseconds);
    EXPECT_EQ(200u, m.m_EndSeconds);
    EXPECT_EQ(0u, m.m_EndNanoseconds);
    EXPECT_TRUE(m.m_Address1.IsSameAddress(CSockAddr("10.0.0.1", 0)));
    EXPECT_TRUE(m.m_Ports1.Matches(5001) && !m.m_Ports1.Matches(5002));
    EXPECT_TRUE(m.m_Ports2.Matches(53) && !m.m_Ports2.Matches(123));
    EXPECT_TRUE(m.m_bForward);
    EXPECT_FALSE(m.m_bBackward);
    EXPECT_TRUE(m.m_bBothDirections);
    EXPECT_TRUE(m.m_bAnchor);
    EXPECT_EQ(0x44u, m.m_AnchorKey);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{2, 3}, {9, 9}}), m.m_FrameNumbers);
    EXPECT_FALSE(CCallFilter::IsOpen(e));
}

// The import keeps the frames the shared entry lets through; the entries of links 0 to 31 get no
// frame whatever they hold.
TEST_F(FilterEntriesTest, SheetsFilterDecidesWhichFramesTheImportKeeps)
{
    EXPECT_EQ((std::vector<int>{53, 123, 53, 123}), Import(nullptr));
    // Frames to port 53 only (in either direction).
    EXPECT_EQ((std::vector<int>{53, 53}), Import([](LinkFilter& f) { f.m_Endpoints.m_Value2 = Ranges({{53, 53}}); }));
    // Forward only: from 10.0.0.1 port 123 to port 123.
    EXPECT_EQ((std::vector<int>{123, 123}), Import([](LinkFilter& f) {
                  f.m_Endpoints.m_Address1.FromString("10.0.0.1");
                  f.m_Endpoints.m_Value1 = Ranges({{123, 123}});
                  f.m_Endpoints.m_Byte = 0;
              }));
    // The capture's frames 2 and 3.
    EXPECT_EQ((std::vector<int>{123, 53}), Import([](LinkFilter& f) {
                  f.m_IntArray.Add(2);
                  f.m_IntArray.Add(3);
              }));
    // The seconds 102 and later.
    EXPECT_EQ((std::vector<int>{53, 123}), Import([](LinkFilter& f) { f.m_Number64a = 102; }));
    // No direction: nothing.
    EXPECT_EQ((std::vector<int>{}), Import([](LinkFilter& f) { f.m_Enable = 0; }));
}
