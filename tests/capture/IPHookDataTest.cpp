#include "capture/hooks/IPHookData.h"
#include "capture/readers/PcapFile.h"

#include "stack/capture/DecodedMessage.h"
#include "stack/reassembly/ReassCache.h"
#include "tests/ip/IPTestSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

std::string HexOf(const CZuBitString& bits)
{
    std::string out;
    const BYTE* d = bits.GetData();
    for (UINT i = 0; d && i < bits.GetLengthInBytes(); ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", d[i]);
        out += b;
    }
    return out.empty() ? "-" : out;
}

std::string Num(int32_t v)
{
    return v == -1 ? "-" : std::to_string(v);
}

class IPHookDataTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_family.reg.Finish();
        ZuSetCurrentRegistry(&m_family.reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
    // Decodes a frame at the Ethernet root with the hook data's lists (those of a decode without
    // rows unless withNames).
    void Decode(CIPHookData& data, const std::vector<uint8_t>& frame, bool withNames = true)
    {
        data.Reset();
        const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
        CZuCaptureDecodeIn in;
        in.pRegistry = &m_family.reg;
        in.pCache = &m_cache;
        in.nMsgNum = m_nMsg++;
        in.pHooks = &data.GetHooks(withNames);
        CZuDumpReceivers r;
        CZuProvider::CDecodedMessage rec;
        CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, m_family.ip.m_pEthernet, in, r, &rec);
    }

    iptest::CFamily m_family;
    CZuReassCache m_cache;
    int32_t m_nMsg = 0;
};

// Frames made by scapy; per frame the values its own layers give.
TEST_F(IPHookDataTest, HooksCatchTheFieldsOfEachFrame)
{
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3",
                               {std::string(std::getenv("MARLOWIN_TEST_DATA")) + "/hook_frames.py", P("f.pcap")}, "",
                               out));
    std::vector<std::string> expected;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("EXPECT ", 0) == 0) expected.push_back(line.substr(7));
    CPcapFile file;
    CString error;
    ASSERT_TRUE(file.Open(P("f.pcap").c_str(), error));
    CIPHookData data(&m_family.ip);
    CIPHookData copy(data); // a copy catches into its own fields
    CIPHookData noRows(&m_family.ip);
    std::vector<uint8_t> buffer(65536);
    uint32_t cap = 0, orig = 0;
    size_t i = 0;
    for (; file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer.data(), 65536) >= 0; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_LT(i, expected.size());
        CIPHookData& d = i % 2 ? copy : data;
        Decode(d, std::vector<uint8_t>(buffer.begin(), buffer.begin() + cap));
        const std::string got = Num(d.m_nIPLength) + " " + Num(d.m_nIPProtocol) + " " + HexOf(d.m_srcAddress) + " " +
                                HexOf(d.m_dstAddress) + " " + Num(d.m_nSrcPort) + " " + Num(d.m_nDstPort);
        EXPECT_EQ(expected[i], got);
        // The Ethernet endpoints as the octet-string text of their values.
        EXPECT_NE(-1, d.m_strSrcName.Find("02 00 00 00 00 01")) << "[" << d.m_strSrcName.GetString() << "]";
        EXPECT_NE(-1, d.m_strDstName.Find("02 00 00 00 00 02")) << d.m_strDstName.GetString();
        // Fields no hook fills keep their reset values.
        EXPECT_EQ(0xFFFFFFFFu, d.m_dwSessionId);
        EXPECT_EQ(0, d.m_nMessageId);
        EXPECT_EQ(255, d.m_nRequestFlag);
        EXPECT_TRUE(d.m_packetTypes.empty());
        // A decode without rows catches the same protocol, addresses and ports, but neither the
        // Ethernet names nor the IP length.
        Decode(noRows, std::vector<uint8_t>(buffer.begin(), buffer.begin() + cap), false);
        EXPECT_EQ("- " + got.substr(got.find(' ') + 1),
                  Num(noRows.m_nIPLength) + " " + Num(noRows.m_nIPProtocol) + " " + HexOf(noRows.m_srcAddress) + " " +
                      HexOf(noRows.m_dstAddress) + " " + Num(noRows.m_nSrcPort) + " " + Num(noRows.m_nDstPort));
        EXPECT_TRUE(noRows.m_strSrcName.IsEmpty());
        EXPECT_TRUE(noRows.m_strDstName.IsEmpty());
    }
    EXPECT_EQ(expected.size(), i);
}

TEST_F(IPHookDataTest, ResetAndListsWithoutAFamily)
{
    CIPHookData none(nullptr);
    EXPECT_TRUE(none.GetHooks().empty());
    CIPHookData data(&m_family.ip);
    EXPECT_EQ(7u, data.GetHooks().size());
    const CZuPCO::CHooks* ipv4 = data.GetHooks().Find(m_family.ip.m_pIPv4);
    const CZuPCO::CHooks* ipv6 = data.GetHooks().Find(m_family.ip.m_pIPv6);
    ASSERT_TRUE(ipv4 && ipv6);
    ASSERT_EQ(4, ipv4->GetSize());
    // One address pair shared by both IP versions.
    EXPECT_EQ((*ipv4)[2], (*ipv6)[2]);
    EXPECT_EQ((*ipv4)[3], (*ipv6)[3]);
    data.m_nIPProtocol = 6;
    data.m_strCommand = "x";
    data.m_dwSessionId = 5;
    data.m_cids[CZuSubPDUIdx{1, -1}] = 7;
    data.Reset();
    EXPECT_EQ(-1, data.m_nIPProtocol);
    EXPECT_TRUE(data.m_strCommand.IsEmpty());
    EXPECT_EQ(0xFFFFFFFFu, data.m_dwSessionId);
    EXPECT_TRUE(data.m_cids.empty());
    EXPECT_EQ(7u, data.GetHooks().size());
}

// Reset leaves every caught bit string as the copy of a fresh string leaves it, whatever the
// string held: octets, a length without octets, nothing, or a view of another string.
TEST_F(IPHookDataTest, ResetEmptiesCaughtBitStringsAsAFreshCopyDoes)
{
    const BYTE octets[] = {10, 0, 0, 1, 0xC0, 0xA8, 0, 2, 0xFE, 0x80, 0, 0, 0, 0, 0, 1, 2, 3};
    CZuBitString parent(octets, sizeof octets);
    struct CCase
    {
        const char* name;
        std::function<void(CZuBitString&)> make;
    };
    const std::vector<CCase> cases = {
        {"fresh", [](CZuBitString&) {}},
        {"four octets", [&](CZuBitString& b) { b = CZuBitString(octets, 4); }},
        {"sixteen octets", [&](CZuBitString& b) { b = CZuBitString(octets, 16); }},
        {"emptied", [&](CZuBitString& b) { b = CZuBitString(octets, 4), b.SetBitLength(0); }},
        {"three bits", [](CZuBitString& b) { b.SetBitLength(3); }},
        {"view", [&](CZuBitString& b) { b.SetView(&parent, 16), b.SetBitLength(32); }},
        {"empty view", [&](CZuBitString& b) { b.SetView(&parent, 8); }},
        {"view inside an octet", [&](CZuBitString& b) { b.SetView(&parent, 12), b.SetBitLength(20); }},
    };
    const auto state = [](const CZuBitString& b) {
        return std::to_string(b.GetLengthInBits()) + "/" + std::to_string(b.GetLengthInBytes()) + "/" +
               (b.GetParent() ? "view" : "root") + "/" + std::to_string(b.GetBitOffset()) + "/" + HexOf(b);
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIPHookData data(&m_family.ip);
        CZuBitString expected[3];
        CZuBitString* fields[3] = {&data.m_srcAddress, &data.m_dstAddress, &data.m_hostNumber};
        for (int i = 0; i < 3; ++i) {
            c.make(*fields[i]);
            c.make(expected[i]);
            expected[i] = CZuBitString();
        }
        data.Reset();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(state(expected[i]), state(*fields[i])) << i;
        // A string caught after the reset reads as caught.
        data.m_srcAddress = CZuBitString(octets + 4, 4);
        expected[0] = CZuBitString(octets + 4, 4);
        EXPECT_EQ(state(expected[0]), state(data.m_srcAddress));
    }
}

} // namespace
