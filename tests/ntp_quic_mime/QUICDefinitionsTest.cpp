// The QUIC definitions: the PCOs and their types in order, the choice of packet and frame types
// from the first octets, the datagram patterns, the variable-length integer (RFC 9000 A.1), the
// packet and frame layouts, and the cutting of CRYPTO data into TLS handshake messages.
#include "QUICTestFixture.h"

#include <algorithm>

using namespace qtest;

namespace {

class QUICDefsTest : public ::testing::Test
{
protected:
    QUICDefs d;
    CPr_QUIC& q = d.quic;
};

} // namespace

TEST_F(QUICDefsTest, PCOsAndTypesInOrder)
{
    const struct
    {
        CZuPCO* pco;
        const char* id;
        std::vector<const char*> types;
    } pcos[] = {
        {q.m_QUIC, "QUIC", {"1-RTT", "Version Negotiation", "Initial", "0-RTT", "Handshake", "Retry"}},
        {q.m_QUICFrame,
         "QUIC Frame",
         {"PADDING",
          "PING",
          "ACK",
          "ACK with ECN",
          "RESET_STREAM",
          "STOP_SENDING",
          "CRYPTO",
          "NEW_TOKEN",
          "STREAM",
          "MAX_DATA",
          "MAX_STREAM_DATA",
          "MAX_STREAMS bi",
          "MAX_STREAMS uni",
          "DATA_BLOCKED",
          "STREAM_DATA_BLOCKED",
          "STREAMS_BLOCKED bi",
          "STREAMS_BLOCKED uni",
          "NEW_CONNECTION_ID",
          "RETIRE_CONNECTION_ID",
          "PATH_CHALLENGE",
          "PATH_RESPONSE",
          "CONNECTION_CLOSE",
          "CONNECTION_CLOSE app_spec",
          "HANDSHAKE_DONE"}},
        {q.m_GoogleQUIC, "Google QUIC", {"Packet"}},
        {q.m_GoogleQUICFrame, "Google QUIC Frame", {"STREAM"}},
        {q.m_GoogleQUICStream,
         "Google QUIC STREAM",
         {"Client Hello", "Server Hello", "Server Config", "Server Config Update", "Client Encrypted Tag/Value pairs",
          "Rejection", "Public Reset"}},
    };
    for (const auto& p : pcos) {
        ASSERT_NE(p.pco, nullptr) << p.id;
        EXPECT_STREQ(p.pco->GetIdText(), p.id);
        EXPECT_EQ(d.reg.FindPCO(p.id), p.pco);
        ASSERT_EQ(p.pco->GetRegisteredTypeCount(), static_cast<int32_t>(p.types.size())) << p.id;
        for (size_t i = 0; i < p.types.size(); ++i)
            EXPECT_EQ(QUICDefs::NameOf(p.pco, p.pco->GetRegisteredType(static_cast<int32_t>(i))->GetType()),
                      p.types[i]);
    }
}

TEST_F(QUICDefsTest, PacketTypeFromFirstOctetAndVersion)
{
    const struct
    {
        Bytes data;
        const char* type;
    } cases[] = {
        {{0x40, 1, 2, 3, 4, 5}, "1-RTT"},
        {{0x7F}, "1-RTT"},
        {{0xC0, 0, 0, 0, 1, 0}, "Initial"},
        {{0xCF, 0xFF, 0, 0, 0x1D, 0}, "Initial"},
        {{0xD0, 0, 0, 0, 1, 0}, "0-RTT"},
        {{0xE3, 0, 0, 0, 1, 0}, "Handshake"},
        {{0xF0, 0, 0, 0, 1, 0}, "Retry"},
        {{0xC0, 0, 0, 0, 0, 0}, "Version Negotiation"},
        {{0xF3, 0, 0, 0, 0, 0}, "Version Negotiation"},
        {{0xC0, 0, 0}, ""}, // too short to tell
    };
    for (const auto& c : cases)
        EXPECT_EQ(QUICDefs::Chosen(q.m_QUIC, c.data), c.type) << Hex(c.data);
}

TEST_F(QUICDefsTest, FrameTypeFromFirstOctet)
{
    const struct
    {
        uint8_t octet;
        const char* type;
    } cases[] = {{0x00, "PADDING"},          {0x06, "CRYPTO"},         {0x08, "STREAM"},   {0x0A, "STREAM"},
                 {0x0D, "STREAM"},           {0x0F, "STREAM"},         {0x10, "MAX_DATA"}, {0x18, "NEW_CONNECTION_ID"},
                 {0x1C, "CONNECTION_CLOSE"}, {0x1E, "HANDSHAKE_DONE"}, {0x1F, ""},         {0x40, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(QUICDefs::Chosen(q.m_QUICFrame, {c.octet, 0, 0, 0}), c.type) << int(c.octet);
    EXPECT_EQ(CIETFQUICFrameTypeDiscr().GetMaxKey(), 30);
    EXPECT_EQ(CQUICTypeDiscr().GetMaxKey(), 5);
}

TEST(QUICGoogleDiscr, KeysOfFrameTypeOctets)
{
    const struct
    {
        uint32_t octet;
        int32_t key;
    } cases[] = {{0xA0, 0}, {0x80, 0}, {0xFF, 0}, {0x40, 1}, {0x7F, 1}, {0x20, 2}, {0x00, 3}, {0x07, 10}, {0x10, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(CGoogleQUICTypeDiscr::KeyOf(c.octet), c.key) << c.octet;
    EXPECT_EQ(CGoogleQUICTypeDiscr().GetMaxKey(), 11);
}

TEST_F(QUICDefsTest, DatagramPatterns)
{
    const struct
    {
        Bytes data;
        bool ietf;
        bool google;
    } cases[] = {
        {{0xC0, 0x00, 0x00, 0x00, 0x01}, true, false},
        {{0xC3, 0x51, 0x30, 0x34, 0x36}, false, true},
        {{0xC0, 0xFF, 0x00, 0x00, 0x1D}, true, false},
        {{0x40}, true, true},
        {{0xC0, 0x00, 0x00, 0x00, 0x02}, false, false},
        {{0xC0}, false, false},
        {{0xC0, 0xFF}, false, false},
        {{0xC0, 0xFF, 0x00}, true, false},
    };
    for (const auto& c : cases) {
        CZuDTDOctetStr octets;
        std::unique_ptr<CZuDV> v(octets.CreateDV(0, nullptr, -1));
        auto* s = dynamic_cast<CZuDVOctetStr*>(v.get());
        s->SetSize(static_cast<int32_t>(c.data.size()));
        for (size_t i = 0; i < c.data.size(); ++i)
            s->SetBits(static_cast<UINT>(8 * i), c.data[i], 8, 0);
        EXPECT_EQ(q.m_pIETFPattern->Check(v.get(), 0) != 0, c.ietf) << Hex(c.data);
        EXPECT_EQ(q.m_pGooglePattern->Check(v.get(), 0) != 0, c.google) << Hex(c.data);
    }
}

// RFC 9000 A.1: the sample variable-length integers; a long code is kept only when asked.
TEST(QUICVarInt, RFCSamplesDecodeAndReencode)
{
    const struct
    {
        const char* hex;
        int64_t value;
        const char* shortest;
    } cases[] = {{"c2197c5eff14e88c", 151288809941952652, "c2197c5eff14e88c"},
                 {"9d7f3e7d", 494878333, "9d7f3e7d"},
                 {"7bbd", 15293, "7bbd"},
                 {"25", 37, "25"},
                 {"4025", 37, "25"},
                 {"80000025", 37, "25"}};
    CQuicVariableLengthInteger* t = CQuicVariableLengthInteger::GetShared();
    for (const auto& c : cases) {
        std::unique_ptr<CZuDV> v;
        int32_t end = 0;
        EXPECT_TRUE(QUICDefs::Decode(t, Unhex(c.hex), v, &end).empty()) << c.hex;
        EXPECT_EQ(end, static_cast<int32_t>(std::string(c.hex).size() * 4));
        EXPECT_EQ(dynamic_cast<CZuDVInteger*>(v.get())->GetVal(), c.value);
        EXPECT_EQ(Hex(QUICDefs::Encode(v.get(), CQuicVariableLengthInteger::kKeepDecodedLength)), c.hex);
        EXPECT_EQ(Hex(QUICDefs::Encode(v.get())), c.shortest);
    }
    std::unique_ptr<CZuDV> v;
    EXPECT_EQ(QUICDefs::Decode(t, Unhex("7b"), v), std::vector<int32_t>{61265});
    EXPECT_EQ(QUICDefs::Decode(t, Unhex("c2197c5eff14e8"), v), std::vector<int32_t>{61265});
}

TEST(QUICCrypto, CutterWaitsCutsAndSkips)
{
    Bytes msg = Unhex("01000010");
    msg.resize(10, 0x55);
    int32_t pos = 0;
    EXPECT_EQ(QUICCryptoMessageLength(nullptr, Bits(msg), pos), 0);
    EXPECT_EQ(pos, 0);
    msg.resize(20, 0x55);
    EXPECT_EQ(QUICCryptoMessageLength(nullptr, Bits(msg), pos), 2);
    EXPECT_EQ(pos, 160);
    // No TLS handshake: the rest is skipped at once, never waited for.
    const Bytes junk = Unhex("80000001aabbccdd");
    pos = 0;
    EXPECT_EQ(QUICCryptoMessageLength(nullptr, Bits(junk), pos), 1);
    EXPECT_EQ(pos, 64);
    pos = 0;
    EXPECT_EQ(QUICCryptoMessageLength(nullptr, Bits(Unhex("0100")), pos), 0);
}

TEST_F(QUICDefsTest, FrameLayouts)
{
    const CZuPCO* pco = q.m_QUICFrame;
    std::unique_ptr<CZuDV> v;
    int32_t end = 0;
    // STREAM with OFF and LEN: the data holds exactly "Length" octets.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "STREAM"), Unhex("0e040502aabbcc"), v, &end).empty());
    EXPECT_EQ(end, 6 * 8);
    EXPECT_EQ(Num(v.get(), "OFF"), 1);
    EXPECT_EQ(Num(v.get(), "LEN"), 1);
    EXPECT_EQ(Num(v.get(), "FIN"), 0);
    EXPECT_EQ(Num(v.get(), "Stream ID"), 4);
    EXPECT_EQ(Num(v.get(), "Offset"), 5);
    EXPECT_EQ(Num(v.get(), "Length"), 2);
    EXPECT_EQ(OctetsAt(v.get(), "Stream Data"), Unhex("aabb"));
    // Without LEN the data takes the rest.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "STREAM"), Unhex("0804616263"), v).empty());
    EXPECT_EQ(Num(v.get(), "Stream ID"), 4);
    EXPECT_EQ(OctetsAt(v.get(), "Stream Data"), Unhex("616263"));
    EXPECT_EQ(At(v.get(), "Offset"), nullptr);
    // A new STREAM frame: FIN set by default.
    std::unique_ptr<CZuDV> fresh(
        QUICDefs::TypeAt(pco, "STREAM")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    SetNum(fresh.get(), "Stream ID", 0);
    EXPECT_EQ(QUICDefs::Encode(fresh.get()).at(0), 0x09);
    // ACK without ranges.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "ACK"), Unhex("0205000001"), v, &end).empty());
    EXPECT_EQ(end, 5 * 8);
    EXPECT_EQ(Num(v.get(), "Largest Acknowledged"), 5);
    EXPECT_EQ(Num(v.get(), "First ACK Range"), 1);
    // ACK with two ranges and ECN counts.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "ACK with ECN"), Unhex("03400a0002010102030409080706"), v, &end)
                    .empty());
    EXPECT_EQ(end, 13 * 8);
    EXPECT_EQ(Num(v.get(), "Largest Acknowledged"), 10);
    EXPECT_EQ(Num(v.get(), "ACK Ranges[1].ACK Range Length"), 4);
    EXPECT_EQ(Num(v.get(), "ECN-CE Count"), 7);
    // PADDING takes the rest, a PING octet too.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "PADDING"), Unhex("00000001"), v, &end).empty());
    EXPECT_EQ(end, 4 * 8);
    EXPECT_EQ(OctetsAt(v.get(), "Padding"), Unhex("000001"));
    // CONNECTION_CLOSE has "Error Frame Type", the application variant has not.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "CONNECTION_CLOSE"), Unhex("1c0a06026279"), v).empty());
    EXPECT_EQ(Num(v.get(), "Error Frame Type"), 6);
    EXPECT_EQ(TextOf(At(v.get(), "Reason Phrase")), "by");
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "CONNECTION_CLOSE app_spec"), Unhex("1d0a026279"), v).empty());
    EXPECT_EQ(At(v.get(), "Error Frame Type"), nullptr);
    EXPECT_EQ(TextOf(At(v.get(), "Reason Phrase")), "by");
    // CRYPTO: "Length" bounds the data and is computed on encoding.
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "CRYPTO"), Unhex("064001030102030405"), v, &end).empty());
    EXPECT_EQ(end, 7 * 8);
    EXPECT_EQ(Num(v.get(), "Offset"), 1);
    EXPECT_EQ(OctetsAt(v.get(), "Crypto Data"), Unhex("010203"));
    SetBytes(v.get(), "Crypto Data", Unhex("0102030405"));
    EXPECT_EQ(Hex(QUICDefs::Encode(v.get())), "0601050102030405");
    // NEW_CONNECTION_ID with its 16-octet token.
    const Bytes ncid = Unhex("1801000411223344"
                             "00112233445566778899aabbccddeeff");
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "NEW_CONNECTION_ID"), ncid, v, &end).empty());
    EXPECT_EQ(end, static_cast<int32_t>(ncid.size() * 8));
    EXPECT_EQ(OctetsAt(v.get(), "Connection ID"), Unhex("11223344"));
}

TEST_F(QUICDefsTest, PacketLayouts)
{
    const CZuPCO* pco = q.m_QUIC;
    std::unique_ptr<CZuDV> v;
    int32_t end = 0;
    // Version Negotiation: only the first listed version is part of the PDU.
    const Bytes vn = Unhex("8000000000"
                           "04a1a2a3a4"
                           "02b1b2"
                           "00000001"
                           "ff00001d"
                           "ff00001c");
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "Version Negotiation"), vn, v, &end).empty());
    EXPECT_EQ(end, (5 + 5 + 3 + 4) * 8);
    EXPECT_EQ(Num(v.get(), "Supported Version"), 1);
    EXPECT_EQ(OctetsAt(v.get(), "Destination Connection ID"), Unhex("a1a2a3a4"));
    // Handshake: "Data (ciphered)" is bounded by "Length"; no token.
    const Bytes hs = Unhex("e100000001"
                           "0101"
                           "0102"
                           "07"
                           "0203"
                           "aabbccddee"
                           "ffff");
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "Handshake"), hs, v, &end).empty());
    EXPECT_EQ(end, static_cast<int32_t>(hs.size() - 2) * 8);
    EXPECT_EQ(Num(v.get(), "Packet Number Length"), 1);
    EXPECT_EQ(Num(v.get(), "Packet Number"), 0x0203);
    EXPECT_EQ(OctetsAt(v.get(), "Data (ciphered)"), Unhex("aabbccddee"));
    EXPECT_EQ(At(v.get(), "Token Length"), nullptr);
    // Encoding (no connection): the "Length" counts the packet number and the payload.
    std::unique_ptr<CZuDV> init(
        QUICDefs::TypeAt(pco, "Initial")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1));
    SetNum(init.get(), "Packet Number Length", 1);
    SetNum(init.get(), "Version", 1);
    SetNum(init.get(), "Destination Connection ID Length", 0);
    SetNum(init.get(), "Source Connection ID Length", 0);
    SetNum(init.get(), "Token Length", 0);
    SetNum(init.get(), "Packet Number", 0x0102);
    SetBytes(init.get(), "Data (ciphered)", Unhex("0102030405"));
    EXPECT_EQ(Hex(QUICDefs::Encode(init.get())), "c100000001000000070102"
                                                 "0102030405");
    // A Handshake packet's packet number of 4 octets.
    const Bytes hs4 = Unhex("e300000001"
                            "00"
                            "00"
                            "08"
                            "01020304"
                            "aabbccdd");
    EXPECT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(pco, "Handshake"), hs4, v, &end).empty());
    EXPECT_EQ(Num(v.get(), "Packet Number"), 0x01020304);
}

// CRYPTO data: the frame PCO places it by its offset, and the cutter hands it to a registry's
// "TLS Handshake" PCO (here a stand-in registered before the QUIC definitions).
TEST(QUICProviderLinks, CryptoReassemblyAndTheTLSHandshakeLink)
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CZuPCO* tls =
        reg.AddPCO("IP", CZuIdentified("TLS Handshake"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
    CPr_QUIC quic{ip};
    quic.BuildDefinitions();
    reg.Finish();
    const CArrayEx<CZuSegRules>& rules = quic.m_QUICFrame->GetSegRules();
    ASSERT_EQ(rules.GetSize(), 2);
    EXPECT_EQ(rules[0].m_nKind, 0);
    EXPECT_EQ(rules[1].m_nKind, 0x83);
    EXPECT_TRUE(rules[1].m_bPlaceByOffset);
    EXPECT_EQ(rules[1].m_nSeqUnitBits, 8);
    ASSERT_EQ(rules[1].m_seqPath.GetSize(), 1);
    EXPECT_STREQ(rules[1].m_seqPath[0].GetString(), "Offset");
    const CZuPCO::CTransformer* toTLS = nullptr;
    for (int32_t i = 0; i < tls->GetTransformersDown().GetSize(); ++i)
        if (tls->GetTransformersDown()[i]->GetOwner() == quic.m_QUICFrame) toTLS = tls->GetTransformersDown()[i];
    ASSERT_NE(toTLS, nullptr);
    EXPECT_EQ(toTLS->GetLengthCallback(), &QUICCryptoMessageLength);
    // Without such a PCO the definitions are made all the same.
    QUICDefs d;
    EXPECT_NE(d.quic.m_QUICFrame, nullptr);
}

namespace {

// The CRYPTO data of one packet number space: its handshake messages (a type octet, a three-octet
// length, the body) and the octet ranges its CRYPTO frames carry.
struct CCryptoSpace
{
    const char* packet;          // the packet type that carries it
    const char* otherPacket;     // the packet type of every second frame (same space)
    std::vector<Bytes> messages; // in order
    std::vector<size_t> cuts;    // frame boundaries inside the joined messages
    Bytes Joined() const
    {
        Bytes all;
        for (const Bytes& m : messages)
            all.insert(all.end(), m.begin(), m.end());
        return all;
    }
};

Bytes HandshakeMessage(uint8_t type, size_t length, uint8_t fill)
{
    Bytes m = {type, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    m.resize(4 + length, fill);
    return m;
}

// A QUIC variable-length integer in its shortest form.
void PutVarInt(Bytes& out, uint64_t v)
{
    if (v < 64) {
        out.push_back(static_cast<uint8_t>(v));
    } else {
        out.push_back(static_cast<uint8_t>(0x40 | (v >> 8)));
        out.push_back(static_cast<uint8_t>(v));
    }
}

} // namespace

// Each packet number space has CRYPTO data of its own from offset 0: the Initial, Handshake and
// application data (0-RTT and 1-RTT packets) spaces of one direction are reassembled apart, each by
// its offsets, whatever the order of the frames, with frames sent again (the same range, or a
// range that spans several earlier frames) recognised as such and never joined twice. Every
// handshake message goes up exactly once, as soon as its space holds every octet up to its end.
TEST(QUICCryptoReassembly, PiecesInEveryOrderPerPacketNumberSpace)
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CZuPCO* tls =
        reg.AddPCO("IP", CZuIdentified("TLS Handshake"), 0, CZuEventCodeRange(), {}, {}, {}, {}, {}, nullptr, {}, {});
    CPr_QUIC quic{ip};
    quic.BuildDefinitions();
    reg.Finish();
    ZuSetCurrentRegistry(&reg);
    const CZuPCO::CTransformer* toTLS = nullptr;
    for (int32_t i = 0; i < tls->GetTransformersDown().GetSize(); ++i)
        if (tls->GetTransformersDown()[i]->GetOwner() == quic.m_QUICFrame) toTLS = tls->GetTransformersDown()[i];
    ASSERT_NE(toTLS, nullptr);
    const CZuDTD* cryptoType = QUICDefs::TypeAt(quic.m_QUICFrame, "CRYPTO");

    const std::vector<CCryptoSpace> spaces = {
        {"Initial", "Initial", {HandshakeMessage(2, 90, 0x11)}, {0, 30, 60}},
        {"Handshake", "Handshake", {HandshakeMessage(8, 20, 0x22), HandshakeMessage(11, 40, 0x33)}, {0, 10, 40}},
        {"1-RTT", "0-RTT", {HandshakeMessage(4, 60, 0x44)}, {0, 50, 52}},
    };
    // The frames of each space (offset, octets) in their order of the table.
    std::vector<std::vector<std::pair<size_t, Bytes>>> frames(spaces.size());
    for (size_t s = 0; s < spaces.size(); ++s) {
        const Bytes all = spaces[s].Joined();
        for (size_t k = 0; k < spaces[s].cuts.size(); ++k) {
            const size_t from = spaces[s].cuts[k];
            const size_t to = k + 1 < spaces[s].cuts.size() ? spaces[s].cuts[k + 1] : all.size();
            frames[s].emplace_back(from, Bytes(all.begin() + static_cast<std::ptrdiff_t>(from),
                                               all.begin() + static_cast<std::ptrdiff_t>(to)));
        }
    }
    std::vector<int> perm = {0, 1, 2};
    std::vector<std::vector<int>> orders;
    do {
        orders.push_back(perm);
    } while (std::next_permutation(perm.begin(), perm.end()));

    int runs = 0;
    for (size_t o0 = 0; o0 < orders.size(); ++o0)
        for (size_t o1 = 0; o1 < orders.size(); ++o1)
            for (size_t o2 = 0; o2 < orders.size(); ++o2) {
                const std::vector<int>* order[3] = {&orders[o0], &orders[o1], &orders[o2]};
                SCOPED_TRACE("orders " + std::to_string(o0) + " " + std::to_string(o1) + " " + std::to_string(o2));
                // The spaces take turns; each space's first frame comes again after its last, and
                // the Handshake space's whole data once more as one frame.
                struct CArrival
                {
                    size_t space;
                    size_t offset;
                    Bytes data;
                    bool again;
                };
                std::vector<CArrival> arrivals;
                for (size_t k = 0; k < 3; ++k)
                    for (size_t s = 0; s < spaces.size(); ++s) {
                        const auto& [off, data] = frames[s][static_cast<size_t>((*order[s])[k])];
                        arrivals.push_back({s, off, data, false});
                    }
                for (size_t s = 0; s < spaces.size(); ++s)
                    arrivals.push_back({s, frames[s][0].first, frames[s][0].second, true});
                arrivals.push_back({1, 0, spaces[1].Joined(), true});

                CZuReassCache cache;
                std::vector<size_t> emitted(spaces.size(), 0); // messages gone up
                for (size_t a = 0; a < arrivals.size(); ++a) {
                    const CArrival& arr = arrivals[a];
                    const CCryptoSpace& sp = spaces[arr.space];
                    Bytes frameBytes = {0x06};
                    PutVarInt(frameBytes, arr.offset);
                    PutVarInt(frameBytes, arr.data.size());
                    frameBytes.insert(frameBytes.end(), arr.data.begin(), arr.data.end());
                    std::unique_ptr<CZuDV> frame;
                    ASSERT_TRUE(QUICDefs::Decode(cryptoType, frameBytes, frame).empty());
                    // Every second frame of the application data space comes in a 0-RTT packet.
                    const char* packetName = a % 2 ? sp.otherPacket : sp.packet;
                    const CZuDTD* packetType = QUICDefs::TypeAt(quic.m_QUIC, packetName);
                    ASSERT_NE(packetType, nullptr) << packetName;
                    std::unique_ptr<CZuDV> packet(packetType->CreateDV(0, nullptr, -1).release());
                    if (std::string(packetName) != "1-RTT")
                        SetNum(packet.get(), "Packet Type",
                               std::string(packetName) == "Initial" ? 0
                               : std::string(packetName) == "0-RTT" ? 1
                                                                    : 2);
                    CZuPDUNode packetNode(packet.get());
                    auto* frameNode = new CZuPDUNode(frame.get());
                    packetNode.InsertChild(frameNode);

                    CZuReassembleIn in;
                    in.pLower = frame.get();
                    in.pNode = frameNode;
                    in.pRegistry = &reg;
                    in.pCache = &cache;
                    in.nMsgNum = static_cast<int32_t>(a);
                    CZuReassembleOut out;
                    toTLS->Reassemble(in, out);

                    // What the space holds in order from 0 now, and the messages that completes.
                    std::vector<bool> covered(sp.Joined().size(), false);
                    for (const CArrival& earlier : arrivals)
                        if (&earlier <= &arr && earlier.space == arr.space)
                            for (size_t i = 0; i < earlier.data.size(); ++i)
                                covered[earlier.offset + i] = true;
                    size_t inOrder = 0;
                    while (inOrder < covered.size() && covered[inOrder])
                        ++inOrder;
                    std::vector<Bytes> expected;
                    size_t end = 0, m = 0;
                    for (; m < sp.messages.size(); ++m) {
                        end += sp.messages[m].size();
                        if (m >= emitted[arr.space] && end <= inOrder) expected.push_back(sp.messages[m]);
                    }
                    emitted[arr.space] += expected.size();
                    std::vector<Bytes> sdus;
                    for (const CZuReassembledSDU& sdu : out.sdus)
                        sdus.push_back(ToBytes(sdu.parts[0]));
                    EXPECT_EQ(sdus, expected) << "arrival " << a << " (" << sp.packet << " at " << arr.offset << ")";
                    // Data the space had already: sent again.
                    EXPECT_EQ(!out.retrans.IsEmpty(), arr.again) << "arrival " << a;
                }
                for (size_t s = 0; s < spaces.size(); ++s)
                    EXPECT_EQ(emitted[s], spaces[s].messages.size()) << spaces[s].packet;
                ++runs;
                if (::testing::Test::HasFailure()) {
                    ZuSetCurrentRegistry(nullptr);
                    return;
                }
            }
    EXPECT_EQ(runs, 216);
    ZuSetCurrentRegistry(nullptr);
}
