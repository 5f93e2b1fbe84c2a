// The captured-frame decoder on frames made here: recorded wire lengths, link types without a
// start PCO, message kinds, request kinds, the summary column, addresses and codes, the key-log
// path of a stored trace and the per-thread hook data.
#include "capture/parser/MsgParser.h"

#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace msgparsertest;

namespace {

CUpperSet& Set()
{
    static CUpperSet set;
    return set;
}

uint16_t Checksum(const uint8_t* p, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    if (n & 1) sum += static_cast<uint32_t>(p[n - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Ethernet II, IPv4 (192.0.2.1 to 192.0.2.2) and UDP from port 40000 to dstPort with the payload;
// trailing octets after the IP datagram when asked.
std::vector<uint8_t> UdpFrame(uint16_t dstPort, const std::vector<uint8_t>& payload, size_t trailer = 0)
{
    std::vector<uint8_t> f = {2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1, 0x08, 0x00};
    const size_t ipLength = 20 + 8 + payload.size();
    const std::vector<uint8_t> ip = {0x45,
                                     0,
                                     static_cast<uint8_t>(ipLength >> 8),
                                     static_cast<uint8_t>(ipLength),
                                     0,
                                     1,
                                     0,
                                     0,
                                     64,
                                     17,
                                     0,
                                     0,
                                     192,
                                     0,
                                     2,
                                     1,
                                     192,
                                     0,
                                     2,
                                     2};
    f.insert(f.end(), ip.begin(), ip.end());
    const uint16_t sum = Checksum(f.data() + 14, 20);
    f[24] = static_cast<uint8_t>(sum >> 8);
    f[25] = static_cast<uint8_t>(sum);
    const size_t udpLength = 8 + payload.size();
    const std::vector<uint8_t> udp = {0x9C,
                                      0x40,
                                      static_cast<uint8_t>(dstPort >> 8),
                                      static_cast<uint8_t>(dstPort),
                                      static_cast<uint8_t>(udpLength >> 8),
                                      static_cast<uint8_t>(udpLength),
                                      0,
                                      0};
    f.insert(f.end(), udp.begin(), udp.end());
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), trailer, 0xEE);
    return f;
}

// A DNS query for "a.test" A with the ID.
std::vector<uint8_t> DnsQuery(uint16_t id)
{
    return {static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id),
            1,
            0,
            0,
            1,
            0,
            0,
            0,
            0,
            0,
            0,
            1,
            'a',
            4,
            't',
            'e',
            's',
            't',
            0,
            0,
            1,
            0,
            1};
}

class MsgParserTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSetCurrentRegistry(&Set().reg);
        CTraceDescription d;
        d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
        parser.Reset(d);
        parser.SetSequentialPass(true);
    }
    void TearDown() override { ZuSetCurrentRegistry(nullptr); }

    // Decodes the message in the sequential pass with every output asked for.
    void Decode(stock_msg& msg, int requestKind = zu_decode_request::everything)
    {
        errors.RemoveAll();
        record.Clear();
        CMsgDecodeOutput out;
        out.pRecord = &record;
        out.pErrors = &errors;
        out.pCodes = &codes;
        parser.DecodeMsg(msg, requestKind, 0, &out);
    }
    size_t RowsOfKind(const stock_msg& msg, WORD kind) const
    {
        size_t n = 0;
        if (msg.GetRows())
            for (const view_data& r : *msg.GetRows())
                n += r.kind == kind;
        return n;
    }

    CMsgParser parser{&Set().ip};
    CZuProvider::CDecodedMessage record;
    CArrayEx<CZuProvider::CParseError> errors;
    std::vector<int32_t> codes;
};

} // namespace

TEST_F(MsgParserTest, RecordedWireLengthDecidesTheDecodedOctetsAndTheWarning)
{
    const std::vector<uint8_t> frame = UdpFrame(9, {1, 2, 3, 4}, 6);
    const uint32_t size = static_cast<uint32_t>(frame.size());
    struct Case
    {
        uint32_t wire;
        const char* warning; // null: none
        uint32_t decodedOctets;
    };
    const Case cases[] = {
        {kNoWireLength, nullptr, size},
        {size - 6, "Warning: Excessive data (6 bytes) at the end of the packet.", size - 6},
        {size + 100, "Warning: Packet truncated from 152 to 52 bytes during capture.", size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        MsgPtr msg(MakeFrameMsg(frame, kLinkEthernet, 0, c.wire));
        Decode(*msg);
        ASSERT_EQ(1, record.values.GetChildCount());
        const CZuDV* eth = record.values.GetChild(0)->GetValue();
        ASSERT_NE(nullptr, eth);
        EXPECT_EQ(static_cast<int32_t>(c.decodedOctets * 8 - 1), eth->GetEncPos().valuePos.last);
        const CViewList& rows = *msg->GetRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(view_data::kindFrameHeader, rows[0].kind);
        EXPECT_EQ(c.warning ? view_data::flagError : 0, rows[0].flags);
        // Every row carries the message number; the first the frame number and both lengths.
        for (const view_data& r : rows)
            EXPECT_EQ(0u, r.dwMessageNumber);
        EXPECT_EQ(1u, rows[0].pTexts->dwFrameNumber);
        EXPECT_EQ(std::to_string(size), rows[0].pTexts->texts[CViewDataTexts::colDataLength].GetString());
        EXPECT_EQ(std::to_string(c.wire == kNoWireLength ? size : c.wire),
                  rows[0].pTexts->texts[CViewDataTexts::colWireLength].GetString());
        if (!c.warning) {
            EXPECT_EQ(0u, RowsOfKind(*msg, view_data::kindError));
            EXPECT_EQ(0, msg->m_WarningCount);
            continue;
        }
        ASSERT_EQ(view_data::kindError, rows[1].kind);
        EXPECT_STREQ(c.warning, rows[1].text.GetString());
        EXPECT_EQ(1, msg->m_WarningCount);
        EXPECT_EQ("WRN", std::string(rows[0].pTexts->texts[CViewDataTexts::colStatus].GetString()));
        ASSERT_GE(errors.GetSize(), 1);
        EXPECT_EQ(0, errors[errors.GetSize() - 1].nError);
        EXPECT_STREQ(c.warning, errors[errors.GetSize() - 1].line.GetString());
    }
}

TEST_F(MsgParserTest, FrameCodesAddressesAndDecoderCode)
{
    MsgPtr msg(MakeFrameMsg(UdpFrame(53, DnsQuery(0x1234)), kLinkEthernet, 3));
    CIPHookData* data = nullptr;
    CMsgDecodeOutput out;
    out.pCodes = &codes;
    parser.DecodeMsg(*msg, zu_decode_request::everything, 0, &out, nullptr, &data);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0x1234, data->m_nIdentifier);
    EXPECT_EQ(kDecoderCodeDNS, msg->m_DecoderCode);
    EXPECT_GT(msg->CodeCount(), 2);
    EXPECT_FALSE(msg->FindCode(zu_codes::nothingDecoded));
    EXPECT_EQ(static_cast<size_t>(msg->CodeCount()), codes.size());
    EXPECT_EQ(CSockAddr("192.0.2.1", 40000).ToString(true), msg->m_Addr1.ToString(true));
    EXPECT_EQ(CSockAddr("192.0.2.2", 53).ToString(true), msg->m_Addr2.ToString(true));
    const view_data& first = msg->GetRows()->front();
    EXPECT_EQ(msg->m_Addr1.ToString(true), first.pTexts->texts[CViewDataTexts::colSource]);
    EXPECT_EQ(msg->m_Addr2.ToString(true), first.pTexts->texts[CViewDataTexts::colDestination]);
    EXPECT_FALSE(first.text.IsEmpty());
    EXPECT_EQ(first.text.GetLength(), msg->m_SummaryLength);
}

TEST_F(MsgParserTest, LinkTypeWithoutStartPCOGivesCode261)
{
    MsgPtr msg(MakeFrameMsg(UdpFrame(9, {1}), 99, 0));
    Decode(*msg);
    EXPECT_EQ(0, record.values.GetChildCount());
    EXPECT_EQ(1, msg->CodeCount());
    EXPECT_TRUE(msg->FindCode(zu_codes::nothingDecoded));
    EXPECT_TRUE(msg->m_Addr1.IsEmpty());
    ASSERT_NE(nullptr, msg->GetRows());
    EXPECT_EQ(view_data::kindFrameHeader, msg->GetRows()->front().kind);
}

TEST_F(MsgParserTest, MessageKinds)
{
    struct Case
    {
        BYTE kind;
        const char* data;
        WORD rowKind; // none16: no row
        const char* text;
        bool code261;
    };
    const Case cases[] = {
        {5, "first text\0rest", view_data::kindTextMessage5, "first text", false},
        {101, "plain", view_data::kindTextMessage, "plain", false},
        {108, "", view_data::kindTextMessage, "", false},
        {100, "marker", view_data::none16, "", false},
        {77, "abcd", view_data::kindTextMessage, "ERROR: Unhandled message! TYPE: 77 LEN: 4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MsgPtr msg(new stock_msg());
        msg->AddRef();
        msg->m_Header[0] = c.kind;
        msg->SetMessageNumber(7);
        const size_t length = c.kind == 5 ? 15 : std::strlen(c.data);
        msg->SetRaw(reinterpret_cast<const BYTE*>(c.data), static_cast<int>(length), true);
        Decode(*msg);
        const CViewList* rows = msg->GetRows();
        ASSERT_NE(nullptr, rows);
        if (c.rowKind == view_data::none16) {
            EXPECT_TRUE(rows->empty());
        } else {
            ASSERT_EQ(1u, rows->size());
            EXPECT_EQ(c.rowKind, rows->front().kind);
            EXPECT_STREQ(c.text, rows->front().text.GetString());
            EXPECT_EQ(7u, rows->front().dwMessageNumber);
        }
        EXPECT_EQ(c.code261, msg->FindCode(zu_codes::nothingDecoded));
    }
}

TEST_F(MsgParserTest, RequestKindsDecideRowsAndFrameTexts)
{
    struct Case
    {
        int kind;
        bool rows;
        bool dumpRows; // value rows of the dump
        bool frameTexts;
    };
    const Case cases[] = {
        {zu_decode_request::noRows, false, false, false},
        {zu_decode_request::noRowsEither, false, false, false},
        {zu_decode_request::rowsWithDump, true, true, false},
        {zu_decode_request::rowsWithFrameTexts, true, false, true},
        {zu_decode_request::everything, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MsgPtr msg(MakeFrameMsg(UdpFrame(53, DnsQuery(7)), kLinkEthernet, 0));
        // Rows of an earlier decode go whatever is asked now.
        Decode(*msg, zu_decode_request::everything);
        ASSERT_FALSE(msg->GetRows()->empty());
        Decode(*msg, c.kind);
        const CViewList* rows = msg->GetRows();
        const size_t count = rows ? rows->size() : 0;
        EXPECT_EQ(c.rows, count > 0);
        if (!c.rows) continue;
        size_t hexRows = RowsOfKind(*msg, view_data::kindTextDump);
        EXPECT_EQ(5u, hexRows); // 66 octets
        EXPECT_EQ(c.dumpRows, count > hexRows + 1);
        const CViewDataTexts* last = rows->back().pTexts.get();
        const bool hasTexts = last && !last->texts[CViewDataTexts::colHexText].IsEmpty();
        EXPECT_EQ(c.frameTexts, hasTexts);
        if (hasTexts) {
            EXPECT_EQ(0, std::string(last->texts[CViewDataTexts::colHexText].GetString()).find("02 00 00 00 00 02 "));
            EXPECT_FALSE(last->texts[CViewDataTexts::colBitText].IsEmpty());
        }
    }
}

TEST_F(MsgParserTest, SummaryColumnIsCutAfter120Characters)
{
    const struct
    {
        std::string buffer, shown;
    } cases[] = {
        {"", "<empty>"},
        {"short", "short"},
        {std::string(120, 'x'), std::string(120, 'x')},
        {std::string(121, 'y'), std::string(120, 'y') + "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, ZuSummaryColumnText(c.buffer.c_str()).GetString());
        MsgPtr msg(MakeFrameMsg(UdpFrame(9, {1}), kLinkEthernet, 0));
        msg->m_Summary = c.buffer.c_str();
        msg->m_SummaryFlag = 1;
        Decode(*msg);
        EXPECT_EQ(c.shown, msg->GetRows()->front().pTexts->texts[CViewDataTexts::colSummary].GetString());
        msg->m_SummaryFlag = 0;
        Decode(*msg);
        EXPECT_TRUE(msg->GetRows()->front().pTexts->texts[CViewDataTexts::colSummary].IsEmpty());
    }
}

// A frame without addresses names its ends by the Bluetooth direction, or by the Ethernet names.
TEST_F(MsgParserTest, EndpointColumnsWithoutAddresses)
{
    std::vector<uint8_t> arp = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0,   1, 0x08, 0x06,
                                0,    1,    8,    0,    6,    4,    0, 1, 2, 0, 0,   0, 0,    1,
                                192,  0,    2,    1,    0,    0,    0, 0, 0, 0, 192, 0, 2,    2};
    arp.resize(60); // padded to the Ethernet minimum
    const struct
    {
        int32_t linkType;
        BYTE direction;
        const char *source, *destination;
    } cases[] = {
        {8, 1, "controller", "host"},
        {8, 0, "host", "controller"},
        {kLinkEthernet, 0, "02 00 00 00 00 01", "FF FF FF FF FF FF (broadcast)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType * 10 + c.direction);
        MsgPtr msg(MakeFrameMsg(arp, c.linkType, 0));
        msg->m_Direction = c.direction;
        // A decode without rows before (it takes no names) leaves the names to the one with rows.
        parser.DecodeMsg(*msg, zu_decode_request::noRows, 0);
        EXPECT_EQ(nullptr, msg->GetRows());
        Decode(*msg);
        const CViewDataTexts& t = *msg->GetRows()->front().pTexts;
        EXPECT_STRCASEEQ(c.source, t.texts[CViewDataTexts::colSource].GetString());
        EXPECT_STRCASEEQ(c.destination, t.texts[CViewDataTexts::colDestination].GetString());
    }
}

TEST_F(MsgParserTest, HookOwnerNotEnabledLeavesTheFrameUndecoded)
{
    parser.GetHookOwner()->Disable();
    MsgPtr msg(MakeFrameMsg(UdpFrame(53, DnsQuery(1)), kLinkEthernet, 0));
    Decode(*msg);
    EXPECT_EQ(0, msg->CodeCount());
    EXPECT_TRUE(msg->m_Addr1.IsEmpty());
    EXPECT_EQ(0, record.values.GetChildCount());
}

TEST_F(MsgParserTest, ResetTakesDirectionAwarenessFromTheCaptureSource)
{
    const struct
    {
        std::vector<BYTE> source;
        bool aware;
    } cases[] = {{{}, false}, {{1}, true}, {{0x41}, true}, {{2}, false}, {{0x3F}, false}};
    for (const auto& c : cases) {
        CTraceDescription d;
        d.m_CaptureSource = c.source;
        parser.Reset(d);
        EXPECT_EQ(c.aware, parser.IsDirectionAware());
    }
}

// A key-log path read back from a stored trace is not opened; the user's current one is.
TEST_F(MsgParserTest, StoredTraceKeyLogPathIsReplacedByTheCurrentSettings)
{
    const std::string line = "CLIENT_RANDOM " + std::string(64, 'a') + " " + std::string(96, 'b') + "\n";
    const std::string traceLog = P("trace.keys"), userLog = P("user.keys");
    std::ofstream(traceLog) << line;
    std::ofstream(userLog) << line << "CLIENT_RANDOM " + std::string(64, 'c') + " " + std::string(96, 'd') + "\n";
    CDecodingSettings user;
    user.m_KeyLogFile = userLog.c_str();
    const struct
    {
        bool stored;
        const CDecodingSettings* current;
        int32_t keys;
    } cases[] = {{false, nullptr, 1}, {false, &user, 1}, {true, nullptr, 0}, {true, &user, 2}};
    for (const auto& c : cases) {
        CTraceDescription d;
        d.m_Settings.m_KeyLogFile = traceLog.c_str();
        d.m_bFromStoredTrace = c.stored;
        parser.Reset(d, c.current);
        EXPECT_EQ(c.keys, KeyCount(parser.GetEncoco())) << c.stored << " " << (c.current != nullptr);
    }
}

TEST_F(MsgParserTest, ThreadHookDataIsPerThreadWhenMultiThreaded)
{
    bool created = true;
    EXPECT_EQ(&parser.GetHookOwner()->GetOwnHookData(), parser.GetThreadHookSet(created));
    EXPECT_FALSE(created);
    parser.SetMultiThreaded(true);
    CTraceDescription d;
    parser.Reset(d);
    CIPHookData* mine = parser.GetThreadHookSet(created);
    EXPECT_TRUE(created);
    EXPECT_EQ(mine, parser.GetThreadHookSet(created));
    EXPECT_FALSE(created);
    CIPHookData* other = nullptr;
    bool otherCreated = false;
    std::thread([&] { other = parser.GetThreadHookSet(otherCreated); }).join();
    EXPECT_TRUE(otherCreated);
    EXPECT_NE(mine, other);
    EXPECT_NE(&parser.GetHookOwner()->GetOwnHookData(), other);
    EXPECT_EQ(2, parser.GetHookOwner()->GetThreadHookDataCount());
}
