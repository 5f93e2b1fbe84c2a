// Google QUIC: handshake messages with their tag index and end offsets (encoded offsets always
// recomputed, offsets that point backwards or past the data reported), the tags and the "Other"
// entry, the clear-or-encrypted payload rule, the packet headers and the STREAM frame; and our
// CHLO, REJ and SHLO in Q033 packets read by tshark's gquic dissector as we sent them.
#include "QUICTestFixture.h"
#include "tests/support/ExternalTool.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace qtest;

namespace {

class GoogleQUIC : public ::testing::Test
{
protected:
    QUICDefs d;
    const CZuPCO* stream() const { return d.quic.m_GoogleQUICStream; }
    std::string MessageOf(const Bytes& data) const { return QUICDefs::Chosen(stream(), data); }
    const CZuDTD* Message(const char* name) const { return QUICDefs::TypeAt(stream(), name); }
};

// The CHLO of two entries: SNI "a.b" and VER "Q046".
const char* kCHLO = "43484c4f"
                    "0200"
                    "0000"
                    "534e4900"
                    "03000000"
                    "56455200"
                    "07000000"
                    "612e62"
                    "51303436";

} // namespace

TEST_F(GoogleQUIC, ClientHelloDecodesAndEncodesWithComputedOffsets)
{
    EXPECT_EQ(MessageOf(Unhex(kCHLO)), "Client Hello");
    std::unique_ptr<CZuDV> v;
    int32_t end = 0;
    ASSERT_TRUE(QUICDefs::Decode(Message("Client Hello"), Unhex(kCHLO), v, &end).empty());
    EXPECT_EQ(end, static_cast<int32_t>(Unhex(kCHLO).size() * 8));
    EXPECT_EQ(TextOf(At(v.get(), "Tag")), "CHLO");
    EXPECT_EQ(Num(v.get(), "Tag Number"), 2);
    EXPECT_EQ(TextOf(At(v.get(), "Tag/Value[0].Server Name Indication.Type")), "SNI");
    EXPECT_EQ(TextOf(At(v.get(), "Tag/Value[0].Server Name Indication.Value")), "a.b");
    EXPECT_EQ(Num(v.get(), "Tag/Value[1].Version.End offset"), 7);
    EXPECT_EQ(TextOf(At(v.get(), "Tag/Value[1].Version.Value")), "Q046");
    // Whatever the value holds, the encoding writes the end offsets of the values.
    SetNum(At(v.get(), "Tag/Value[0].Server Name Indication"), "End offset", 99);
    SetNum(At(v.get(), "Tag/Value[1].Version"), "End offset", 0);
    EXPECT_EQ(Hex(QUICDefs::Encode(v.get())), kCHLO);
    EXPECT_EQ(Num(v.get(), "Tag/Value[0].Server Name Indication.End offset"), 3);
}

// Each message's and each entry's tag type permits its own tag only, and "Tag/Value" holds at
// least one entry: a message without entries is a constraint violation when constraints are
// checked.
TEST_F(GoogleQUIC, TagsHaveSingleValuesAndMessagesAtLeastOneEntry)
{
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(QUICDefs::Decode(Message("Client Hello"), Unhex(kCHLO), v).empty());
    EXPECT_EQ(CZuDVRef(v.get(), 1).Validate(0), nullptr);
    // Another message's tag in the "Tag" of a Client Hello.
    CZuDV* tag = At(v.get(), "Tag");
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->GetDTD()->Check(tag, 0, nullptr));
    static_cast<CZuDVCharStr*>(tag)->SetChars(CZuCharString("SHLO"));
    EXPECT_FALSE(tag->GetDTD()->Check(tag, 0, nullptr));
    EXPECT_NE(CZuDVRef(v.get(), 1).Validate(0), nullptr);
    static_cast<CZuDVCharStr*>(tag)->SetChars(CZuCharString("CHLO"));
    // An entry's tag type: "VER" alone.
    CZuDV* ver = At(v.get(), "Tag/Value[1].Version.Type");
    ASSERT_NE(ver, nullptr);
    static_cast<CZuDVCharStr*>(ver)->SetChars(CZuCharString("SNI"));
    EXPECT_FALSE(ver->GetDTD()->Check(ver, 0, nullptr));
    static_cast<CZuDVCharStr*>(ver)->SetChars(CZuCharString("VER"));
    EXPECT_EQ(CZuDVRef(v.get(), 1).Validate(0), nullptr);
    // A Client Hello with "Tag Number" 0.
    std::unique_ptr<CZuDV> empty;
    QUICDefs::Decode(Message("Client Hello"), Unhex("43484c4f00000000"), empty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Num(empty.get(), "Tag Number"), 0);
    std::unique_ptr<CZuExceptionDV> e = CZuDVRef(empty.get(), 1).Validate(0);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::string(e->GetErrorText().GetString()).find("size 1.."), std::string::npos)
        << e->GetErrorText().GetString();
}

TEST_F(GoogleQUIC, TagsValuesAndTheOtherEntry)
{
    // REJ (three letters, one 0 octet) with a certificate chain, an unknown tag and MSPC.
    const Bytes rej = Unhex("52454a00"
                            "0300"
                            "0000"
                            "435254ff"
                            "02000000"
                            "5a5a5a5a"
                            "05000000"
                            "4d535043"
                            "09000000"
                            "abcd"
                            "010203"
                            "00000064");
    EXPECT_EQ(MessageOf(rej), "Rejection");
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(QUICDefs::Decode(Message("Rejection"), rej, v).empty());
    EXPECT_EQ(TextOf(At(v.get(), "Tag")), "REJ");
    EXPECT_EQ(OctetsAt(v.get(), "Tag/Value[0].Certificate chain.Value"), Unhex("abcd"));
    EXPECT_EQ(TextOf(At(v.get(), "Tag/Value[1].Other.Type")), "ZZZZ");
    EXPECT_EQ(OctetsAt(v.get(), "Tag/Value[1].Other.Value"), Unhex("010203"));
    EXPECT_EQ(Num(v.get(), "Tag/Value[2].Max streams per connection.Value"), 100);
    // The tag of a new REJ is written with its 0 fill.
    std::unique_ptr<CZuDV> fresh(Message("Rejection")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    EXPECT_EQ(Hex(QUICDefs::Encode(At(fresh.get(), "Tag"))), "52454a00");
    // MSPC is big-endian: 64 00 00 00 is 1677721600.
    Bytes le = rej;
    le[le.size() - 4] = 0x64;
    le[le.size() - 1] = 0x00;
    ASSERT_TRUE(QUICDefs::Decode(Message("Rejection"), le, v).empty());
    EXPECT_EQ(Num(v.get(), "Tag/Value[2].Max streams per connection.Value"), 1677721600);
    EXPECT_EQ(MessageOf(Unhex("63686c6f01000000")), ""); // lower-case tags name no message
}

TEST_F(GoogleQUIC, EndOffsetsThatPointBackwardsOrBeyondTheData)
{
    CZuExceptions errors;
    std::unique_ptr<CZuDV> v;
    // Offsets 8 then 3: the first value is read, then the second points backwards.
    const Bytes back = Unhex("53484c4f"
                             "0200"
                             "0000"
                             "50414400"
                             "08000000"
                             "50414400"
                             "03000000"
                             "0102030405060708");
    QUICDefs::Decode(Message("Server Hello"), back, v, nullptr, &errors);
    ASSERT_EQ(errors.GetSize(), 1);
    EXPECT_EQ(errors[0]->GetCode(), 62023);
    EXPECT_NE(std::string(errors[0]->GetDescription().GetString()).find("'End offset'=3 points backwards"),
              std::string::npos);
    EXPECT_EQ(OctetsAt(v.get(), "Tag/Value[0].Padding.Value"), Unhex("0102030405060708"));
    // An offset past the data: the truncated value is kept, then the error.
    CZuExceptions beyond;
    const Bytes past = Unhex("53484c4f"
                             "0100"
                             "0000"
                             "50414400"
                             "09000000"
                             "0102030405");
    QUICDefs::Decode(Message("Server Hello"), past, v, nullptr, &beyond);
    ASSERT_EQ(beyond.GetSize(), 1);
    EXPECT_NE(std::string(beyond[0]->GetDescription().GetString()).find("'End offset'=9 points beyond data end"),
              std::string::npos);
    EXPECT_EQ(OctetsAt(v.get(), "Tag/Value[0].Padding.Value"), Unhex("0102030405"));
    // A tag count that the data cannot hold is refused before any entry is made.
    CZuExceptions huge;
    QUICDefs::Decode(Message("Server Hello"),
                     Unhex("53484c4fa00f0000"
                           "50414400"),
                     v, nullptr, &huge);
    ASSERT_EQ(huge.GetSize(), 1);
    EXPECT_EQ(huge[0]->GetCode(), 61265);
}

TEST(GoogleQUICPayload, ClearOrEncrypted)
{
    const struct
    {
        const char* hex;
        int32_t alt;
    } cases[] = {
        {"8001"
         "43484c4f"
         "00",
         1}, // STREAM, stream 1, CHLO, more data
        {"8001"
         "43484c4f",
         0}, // nothing after the tag
        {"a0011000"
         "43484c4f"
         "02",
         1}, // with a data length
        {"a0011000"
         "43484c4f",
         0}, //
        {"8001"
         "50525354"
         "00",
         1}, // PRST
        {"4001"
         "50525354"
         "00",
         0}, // not a STREAM frame
        {"8001"
         "63686c6f"
         "00",
         0}, // lower-case tag
        {"8001"
         "52454a00"
         "00",
         1}, // REJ with its 0 fill
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQuicUnion::ChooseAlt(Bits(Unhex(c.hex)), 0), c.alt) << c.hex;
}

TEST_F(GoogleQUIC, PacketHeadersAndStreamFrame)
{
    const CZuDTD* packet = QUICDefs::TypeAt(d.quic.m_GoogleQUIC, "Packet");
    std::unique_ptr<CZuDV> v;
    // Short header, old versions: no CID, no version, 1-octet number, hash, private flags.
    const Bytes plain = Unhex("00"
                              "07"
                              "000000000000000000000000"
                              "00"
                              "aa");
    ASSERT_TRUE(QUICDefs::Decode(packet, plain, v).empty());
    EXPECT_EQ(At(v.get(), "Short Format.Old versions.CID"), nullptr);
    EXPECT_EQ(Num(v.get(), "Short Format.Old versions.Packet Number"), 7);
    EXPECT_EQ(OctetsAt(v.get(), "Data.Encrypted payload"), Unhex("aa"));
    // CID length code 2: 4 octets; packet number code 3: 6 octets.
    const Bytes wide = Unhex("39"
                             "01020304"
                             "51303333"
                             "0a0b0c0d0e0f"
                             "000000000000000000000000"
                             "00"
                             "bb");
    ASSERT_TRUE(QUICDefs::Decode(packet, wide, v).empty());
    EXPECT_EQ(Num(v.get(), "Short Format.Old versions.CID"), 0x01020304);
    EXPECT_EQ(TextOf(At(v.get(), "Short Format.Old versions.QUIC Version")), "Q033");
    EXPECT_EQ(Num(v.get(), "Short Format.Old versions.Packet Number"), 0x0a0b0c0d0e0f);
    // Multipath: always an 8-octet DCID.
    const Bytes multi = Unhex("40"
                              "0102030405060708"
                              "09"
                              "cc");
    ASSERT_TRUE(QUICDefs::Decode(packet, multi, v).empty());
    EXPECT_EQ(OctetsAt(v.get(), "Short Format.New versions.DCID"), Unhex("0102030405060708"));
    EXPECT_EQ(Num(v.get(), "Short Format.New versions.Packet Number"), 9);
    // Long header Q046 without a DCID; another version reads an 8-bit DCIL.
    const Bytes q046 = Unhex("c0"
                             "51303436"
                             "00"
                             "05"
                             "000000000000000000000000"
                             "dd");
    ASSERT_TRUE(QUICDefs::Decode(packet, q046, v).empty());
    EXPECT_EQ(At(v.get(), "Long Format.Header_v46.DCID"), nullptr);
    EXPECT_EQ(At(v.get(), "Long Format.Header_v4X"), nullptr);
    const Bytes q050 = Unhex("c0"
                             "51303530"
                             "02"
                             "abcd"
                             "00"
                             "05"
                             "000000000000000000000000"
                             "dd");
    ASSERT_TRUE(QUICDefs::Decode(packet, q050, v).empty());
    EXPECT_EQ(OctetsAt(v.get(), "Long Format.Header_v4X.DCID"), Unhex("abcd"));

    // STREAM: the little-endian "Length" does not bound the data.
    const CZuDTD* frame = QUICDefs::TypeAt(d.quic.m_GoogleQUICFrame, "STREAM");
    Bytes f = Unhex("a0"
                    "01"
                    "1000");
    f.resize(f.size() + 20, 0x5a);
    EXPECT_EQ(QUICDefs::Chosen(d.quic.m_GoogleQUICFrame, f), "STREAM");
    ASSERT_TRUE(QUICDefs::Decode(frame, f, v).empty());
    EXPECT_EQ(Num(v.get(), "Length"), 16);
    EXPECT_EQ(OctetsAt(v.get(), "Stream").size(), 20u);
}

namespace {

// A pcap of UDP datagrams from 127.0.0.1:port+1 to 127.0.0.1:port (raw IPv4 link type).
void WritePcap(const std::string& path, const std::vector<Bytes>& payloads, int port)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    u32(0xa1b2c3d4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(228); // LINKTYPE_IPV4
    uint32_t t = 1;
    for (const Bytes& p : payloads) {
        Bytes ip = {0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
        const size_t total = 20 + 8 + p.size();
        ip[2] = static_cast<uint8_t>(total >> 8);
        ip[3] = static_cast<uint8_t>(total);
        uint32_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum += (ip[i] << 8) | ip[i + 1];
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        ip[10] = static_cast<uint8_t>(~sum >> 8);
        ip[11] = static_cast<uint8_t>(~sum);
        const size_t udpLen = 8 + p.size();
        Bytes udp = {static_cast<uint8_t>((port + 1) >> 8),
                     static_cast<uint8_t>(port + 1),
                     static_cast<uint8_t>(port >> 8),
                     static_cast<uint8_t>(port),
                     static_cast<uint8_t>(udpLen >> 8),
                     static_cast<uint8_t>(udpLen),
                     0,
                     0};
        u32(t++);
        u32(0);
        u32(static_cast<uint32_t>(total));
        u32(static_cast<uint32_t>(total));
        out.write(reinterpret_cast<const char*>(ip.data()), 20);
        out.write(reinterpret_cast<const char*>(udp.data()), 8);
        out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    }
}

} // namespace

// Our CHLO, REJ and SHLO, each in a STREAM frame of a Q033 packet, read by tshark as sent.
TEST_F(GoogleQUIC, TsharkReadsOurHandshakeMessages)
{
    if (!ZuTestToolAvailable("tshark")) GTEST_SKIP() << "tshark is not installed";
    const CZuDTD* packetType = QUICDefs::TypeAt(d.quic.m_GoogleQUIC, "Packet");
    const CZuDTD* frameType = QUICDefs::TypeAt(d.quic.m_GoogleQUICFrame, "STREAM");
    const struct
    {
        const char* message;
        Bytes body;
        std::vector<std::string> tags;
    } sent[] = {
        {"Client Hello", Unhex(kCHLO), {"SNI", "VER"}},
        {"Rejection",
         Unhex("52454a00"
               "0200"
               "0000"
               "53544b00"
               "04000000"
               "534e4f00"
               "06000000"
               "01020304"
               "0506"),
         {"STK", "SNO"}},
        {"Server Hello",
         Unhex("53484c4f"
               "0100"
               "0000"
               "4943534c"
               "04000000"
               "0000001e"),
         {"ICSL"}},
    };
    std::vector<Bytes> datagrams;
    for (const auto& s : sent) {
        // The message through our types and encoder.
        std::unique_ptr<CZuDV> msg;
        ASSERT_TRUE(QUICDefs::Decode(Message(s.message), s.body, msg).empty()) << s.message;
        const Bytes body = QUICDefs::Encode(msg.get());
        ASSERT_EQ(body, s.body);
        std::unique_ptr<CZuDV> frame(frameType->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
        SetNum(frame.get(), "FIN", 0);
        SetNum(frame.get(), "Data Length", 1);
        SetNum(frame.get(), "Length", static_cast<int64_t>(body.size()));
        SetBytes(frame.get(), "Stream", body);
        const Bytes frameBytes = QUICDefs::Encode(frame.get());
        // The packet: short header, 8-octet CID, version Q033, 1-octet number, hash, flags.
        Bytes hdr = Unhex("0d"
                          "1122334455667788"
                          "51303333"
                          "01"
                          "000000000000000000000000"
                          "00");
        hdr.insert(hdr.end(), frameBytes.begin(), frameBytes.end());
        std::unique_ptr<CZuDV> pkt;
        ASSERT_TRUE(QUICDefs::Decode(packetType, hdr, pkt).empty());
        ASSERT_NE(At(pkt.get(), "Data.Payload"), nullptr) << s.message;
        EXPECT_EQ(QUICDefs::Encode(pkt.get()), hdr);
        datagrams.push_back(hdr);
    }
    char dir[] = "/tmp/gquicXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pcap = std::string(dir) + "/gquic.pcap";
    WritePcap(pcap, datagrams, 44301);
    std::string out;
    ASSERT_EQ(
        ZuTestRunTool("timeout",
                      {"60", "tshark", "-n", "-r", pcap, "-d", "udp.port==44301,gquic", "-T", "fields", "-e",
                       "gquic.tag", "-e", "gquic.tag_number", "-e", "gquic.tag_type", "-e", "gquic.tag_offset_end"},
                      "", out),
        0);
    std::istringstream lines(out);
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(n, std::size(sent));
        std::istringstream f(line);
        std::string tag, count, types, ends;
        std::getline(f, tag, '\t');
        std::getline(f, count, '\t');
        std::getline(f, types, '\t');
        std::getline(f, ends, '\t');
        const std::string expectTag = std::string(sent[n].message) == "Client Hello" ? "CHLO"
                                      : std::string(sent[n].message) == "Rejection"  ? "REJ"
                                                                                     : "SHLO";
        EXPECT_NE(tag.find(expectTag), std::string::npos) << line;
        EXPECT_EQ(count, std::to_string(sent[n].tags.size())) << line;
        for (const std::string& t : sent[n].tags)
            EXPECT_NE(types.find(t), std::string::npos) << line;
        ++n;
    }
    EXPECT_EQ(n, std::size(sent));
    std::remove(pcap.c_str());
    rmdir(dir);
}
