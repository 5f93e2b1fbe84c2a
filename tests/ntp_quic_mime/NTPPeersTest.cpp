// NTP against real peers: chronyd polled by a client and a private-mode responder, both captured
// with tcpdump, decoded by us and by tshark field by field; chronyd -Q as the judge of answers
// that we encode; chronyd with NTS for extension fields. The peers run on 127.0.0.1 with free
// ports and time limits (data/ntp_peers.py).
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/paths/ValRef.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

struct CField
{
    std::string shown;
    std::string raw;
    int32_t offset = -1;
    int32_t length = 0;
};

struct CPacket
{
    Bytes bytes;
    std::map<std::string, CField> fields;
};

std::string DataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data";
}

Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

uint64_t HexNumber(const std::string& hex)
{
    return hex.empty() ? 0 : std::stoull(hex, nullptr, 16);
}

std::vector<CPacket> ParsePackets(const std::string& text)
{
    std::vector<CPacket> packets;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("packet ", 0) == 0) {
            packets.push_back({FromHex(line.substr(7)), {}});
            continue;
        }
        if (packets.empty()) continue;
        std::vector<std::string> parts;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            parts.push_back(cell);
        if (parts.size() < 5) continue;
        packets.back().fields[parts[0]] = {parts[1], parts[2], std::stoi(parts[3]), std::stoi(parts[4])};
    }
    return packets;
}

class NTPPeers : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ntp.BuildDefinitions();
        reg.Finish();
    }

    // Runs one exchange of the peer script; skips when a tool is missing or cannot run here.
    bool Run(const std::string& what, std::vector<CPacket>& packets)
    {
        if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
        std::string out;
        const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/ntp_peers.py", what, m_dir}, "", out);
        if (rc == 77) return false;
        EXPECT_EQ(rc, 0) << out;
        packets = ParsePackets(out);
        return true;
    }

    // Decodes a whole message; endOctet: where decoding must stop (-1: at the end).
    std::unique_ptr<CZuDV> Decode(const Bytes& msg, const CZuDTD** typeOut = nullptr, int32_t endOctet = -1)
    {
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        const CZuDTD* type = ntp.m_pNTP->ChooseTypeOfData(bits);
        EXPECT_NE(type, nullptr);
        if (!type) return nullptr;
        if (typeOut) *typeOut = type;
        std::unique_ptr<CZuDV> value(type->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        type->DecodeValSpecific(value.get(), bits, pos, 0);
        EXPECT_EQ(pos, 8 * (endOctet < 0 ? static_cast<int32_t>(msg.size()) : endOctet));
        return value;
    }

    const CZuDTD* Type(int32_t i) const { return ntp.m_pNTP->GetRegisteredType(i)->GetType(); }

    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_NTP ntp{ip};
};

CZuDV* At(const CZuDV* v, const std::string& path)
{
    CZuValPath steps;
    if (!v || !ZuSplitValPathText(path.c_str(), steps)) return nullptr;
    return CZuDVRef(v, 1).FindByPathReadOnly(steps);
}

int64_t Num(const CZuDV* v, const std::string& path)
{
    CZuDV* found = At(v, path);
    return found ? CZuDVRef(found, 1).GetVal64() : -1;
}

int32_t Size(const CZuDV* v, const std::string& path)
{
    auto* sized = dynamic_cast<const CZuDVSized*>(At(v, path));
    return sized ? sized->GetSize() : -1;
}

// Where our decoding put a member: first octet and octet count (-1 when not on whole octets).
std::pair<int32_t, int32_t> OctetsOf(const CZuDV* v, const std::string& path)
{
    CZuDV* found = At(v, path);
    if (!found || !found->HasEncPos()) return {-1, -1};
    const CZuEncRange r = found->GetEncPos().valuePos;
    if (r.first % 8 || (r.last + 1) % 8) return {-1, -1};
    return {r.first / 8, (r.last + 1 - r.first) / 8};
}

// Our member against tshark's field: the octets it spans and its value.
enum class CKind
{
    shownNumber, // tshark's shown value is the number
    rawNumber,   // tshark's raw octets are the number
    timestamp,   // "Seconds" and "Fraction" against the 8 raw octets
    octets,      // the same octets at the same place
};

struct CMapRow
{
    const char* field;
    const char* path;
    CKind kind;
};

void CompareField(const CPacket& p, const CZuDV* v, const CMapRow& row)
{
    SCOPED_TRACE(row.field);
    auto it = p.fields.find(row.field);
    ASSERT_NE(it, p.fields.end()) << "tshark has no " << row.field;
    const CField& f = it->second;
    switch (row.kind) {
    case CKind::shownNumber: EXPECT_EQ(Num(v, row.path), std::stoll(f.shown, nullptr, 0)); return;
    case CKind::rawNumber: EXPECT_EQ(static_cast<uint64_t>(Num(v, row.path)), HexNumber(f.raw)); break;
    case CKind::timestamp: {
        const uint64_t ours = (static_cast<uint64_t>(Num(v, std::string(row.path) + ".Seconds")) << 32) |
                              static_cast<uint64_t>(Num(v, std::string(row.path) + ".Fraction"));
        EXPECT_EQ(ours, HexNumber(f.raw));
        const auto secs = OctetsOf(v, std::string(row.path) + ".Seconds");
        EXPECT_EQ(secs.first, f.offset);
        return;
    }
    case CKind::octets: break;
    }
    const auto where = OctetsOf(v, row.path);
    EXPECT_EQ(where.first, f.offset);
    EXPECT_EQ(where.second, f.length);
}

const CMapRow kRegularRows[] = {
    {"ntp.flags.li", "Leap Indicator", CKind::shownNumber},
    {"ntp.flags.vn", "Version Number", CKind::shownNumber},
    {"ntp.flags.mode", "Mode", CKind::shownNumber},
    {"ntp.stratum", "Stratum", CKind::rawNumber},
    {"ntp.ppoll", "Poll Interval", CKind::rawNumber},
    {"ntp.precision", "Precision", CKind::rawNumber},
    {"ntp.rootdelay", "Root Delay", CKind::rawNumber},
    {"ntp.rootdispersion", "Root Dispersion", CKind::rawNumber},
    {"ntp.reftime", "Reference Timestamp", CKind::timestamp},
    {"ntp.org", "Originate Timestamp", CKind::timestamp},
    {"ntp.rec", "Receive Timestamp", CKind::timestamp},
    {"ntp.xmt", "Transmit Timestamp", CKind::timestamp},
};

void CompareRegular(const CPacket& p, const CZuDV* v)
{
    for (const CMapRow& row : kRegularRows)
        CompareField(p, v, row);
    // The reference id: four characters up to stratum 1, an address above.
    const char* refPath = Num(v, "Stratum") <= 1 ? "Reference Clock Identifier" : "Reference Clock Identifier Ip";
    CompareField(p, v, {"ntp.refid", refPath, CKind::octets});
}

} // namespace

TEST_F(NTPPeers, ChronydAnswersAPollAsTsharkReadsIt)
{
    std::vector<CPacket> packets;
    if (!Run("chrony-poll", packets)) GTEST_SKIP() << "chronyd, tcpdump or tshark cannot run here";
    ASSERT_GE(packets.size(), 2u);
    int answers = 0;
    for (const CPacket& p : packets) {
        SCOPED_TRACE(testing::Message() << "mode " << (p.bytes.empty() ? -1 : p.bytes[0] & 7));
        const CZuDTD* type = nullptr;
        auto v = Decode(p.bytes, &type);
        ASSERT_TRUE(v);
        EXPECT_EQ(type, Type(0));
        CompareRegular(p, v.get());
        if (Num(v.get(), "Mode") != 4) continue;
        ++answers;
        // chronyd's local reference at stratum 8 and the echo of our transmit time.
        EXPECT_EQ(Num(v.get(), "Stratum"), 8);
        EXPECT_EQ(Num(v.get(), "Originate Timestamp.Seconds"), 0xE91A2B3C);
        EXPECT_EQ(Num(v.get(), "Originate Timestamp.Fraction"), 0x80000000);
        EXPECT_EQ(Size(v.get(), "Extension Fields"), 0);
        EXPECT_EQ(At(v.get(), "Key Identifier"), nullptr);
    }
    EXPECT_GE(answers, 1);
}

TEST_F(NTPPeers, PrivateItemsAsTsharkCountsThem)
{
    std::vector<CPacket> packets;
    if (!Run("mode7", packets)) GTEST_SKIP() << "tcpdump or tshark cannot run here";
    ASSERT_EQ(packets.size(), 8u);
    int responses = 0;
    for (const CPacket& p : packets) {
        // A request's 40-octet data area after its header holds no items: it stays undecoded.
        const bool request = !p.bytes.empty() && !(p.bytes[0] & 0x80);
        const CZuDTD* type = nullptr;
        auto v = Decode(p.bytes, &type, request ? 8 : -1);
        ASSERT_TRUE(v);
        EXPECT_EQ(type, Type(1));
        const CMapRow rows[] = {
            {"ntp.priv.flags.r", "Response Bit", CKind::shownNumber},
            {"ntp.priv.flags.more", "More Bit", CKind::shownNumber},
            {"ntp.flags.vn", "Version Number", CKind::shownNumber},
            {"ntp.flags.mode", "Mode", CKind::shownNumber},
            {"ntp.priv.auth", "Authenticated", CKind::shownNumber},
            {"ntp.priv.seq", "Sequence number", CKind::shownNumber},
            {"ntp.priv.impl", "Implementation", CKind::shownNumber},
            {"ntp.priv.reqcode", "Request Code", CKind::shownNumber},
            {"ntp.priv.numitems", "Number of data items", CKind::shownNumber},
            {"ntp.priv.itemsize", "Size of data item", CKind::shownNumber},
        };
        for (const CMapRow& row : rows)
            CompareField(p, v.get(), row);
        if (Num(v.get(), "Response Bit") != 1) continue;
        ++responses;
        // "Data" spans exactly the items that tshark walks, one after the other.
        const int64_t items = Num(v.get(), "Number of data items");
        const int64_t size = Num(v.get(), "Size of data item");
        EXPECT_EQ(Size(v.get(), "Data"), items * size);
        const auto data = OctetsOf(v.get(), "Data");
        for (int64_t i = 0; i < items; ++i) {
            const std::string name = i == 0 ? "ntp.priv.mode7.item" : "ntp.priv.mode7.item#" + std::to_string(i + 1);
            auto it = p.fields.find(name);
            ASSERT_NE(it, p.fields.end()) << name;
            EXPECT_EQ(it->second.offset, data.first + i * size);
            EXPECT_EQ(it->second.length, size);
        }
        EXPECT_EQ(data.first + Size(v.get(), "Data"), static_cast<int32_t>(p.bytes.size()));
        // Both counts describe the data: the message encodes back to the same octets.
        CZuBitString again;
        Type(1)->EncodeValSpecific(v.get(), again, 0);
        EXPECT_EQ(Bytes(again.GetData(), again.GetData() + again.GetLengthInBytes()), p.bytes);
    }
    EXPECT_EQ(responses, 4);
}

namespace {

// NTP time now: seconds since 1900 and the fraction.
std::pair<uint32_t, uint32_t> NTPNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const uint64_t frac = (static_cast<uint64_t>(ts.tv_nsec) << 32) / 1000000000ULL;
    return {static_cast<uint32_t>(ts.tv_sec + 2208988800ULL), static_cast<uint32_t>(frac)};
}

void SetNum(CZuDV* v, const char* path, int64_t value)
{
    CZuValPath steps;
    ASSERT_TRUE(ZuSplitValPathText(path, steps));
    CZuDVRef(v, 0).GetRefByPath(steps).SetVal(value);
}

} // namespace

TEST_F(NTPPeers, ChronydAcceptsOurEncodedAnswers)
{
    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);

    auto judge = std::async(std::launch::async, [port] {
        std::string out;
        const int rc = ZuTestRunTool("/usr/bin/python3",
                                     {DataDir() + "/ntp_peers.py", "chrony-client", std::to_string(port)}, "", out);
        return std::make_pair(rc, out);
    });
    int served = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (judge.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        uint8_t buf[1024];
        sockaddr_in peer{};
        socklen_t peerLen = sizeof peer;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
        if (n < 48) continue;
        const auto received = NTPNow();
        auto request = Decode(Bytes(buf, buf + n));
        ASSERT_TRUE(request);
        // The answer: our regular message, mode 4, stratum 2 with an address as reference id.
        std::unique_ptr<CZuDV> answer(Type(0)->CreateDV(3, nullptr, -1));
        SetNum(answer.get(), "Leap Indicator", 0);
        SetNum(answer.get(), "Version Number", 4);
        SetNum(answer.get(), "Mode", 4);
        SetNum(answer.get(), "Stratum", 2);
        auto* sv = dynamic_cast<CZuDVStructured*>(answer.get());
        sv->UpdateCondMbrs(sv->FindMbrIdx("Stratum"), sv->GetFlags());
        SetNum(answer.get(), "Poll Interval", 6);
        SetNum(answer.get(), "Precision", 0xEC);
        SetNum(answer.get(), "Root Delay", 0x10);
        SetNum(answer.get(), "Root Dispersion", 0x20);
        {
            CZuValPath ref;
            ASSERT_TRUE(ZuSplitValPathText("Reference Clock Identifier Ip", ref));
            ASSERT_TRUE(CZuDVRef(answer.get(), 0).GetRefByPath(ref).FromStr("192.0.2.1"));
        }
        SetNum(answer.get(), "Reference Timestamp.Seconds", received.first - 16);
        SetNum(answer.get(), "Reference Timestamp.Fraction", 0);
        SetNum(answer.get(), "Originate Timestamp.Seconds", Num(request.get(), "Transmit Timestamp.Seconds"));
        SetNum(answer.get(), "Originate Timestamp.Fraction", Num(request.get(), "Transmit Timestamp.Fraction"));
        SetNum(answer.get(), "Receive Timestamp.Seconds", received.first);
        SetNum(answer.get(), "Receive Timestamp.Fraction", received.second);
        const auto sent = NTPNow();
        SetNum(answer.get(), "Transmit Timestamp.Seconds", sent.first);
        SetNum(answer.get(), "Transmit Timestamp.Fraction", sent.second);
        CZuBitString bits;
        Type(0)->EncodeValSpecific(answer.get(), bits, 0);
        ASSERT_EQ(bits.GetLengthInBytes(), 48u);
        sendto(fd, bits.GetData(), bits.GetLengthInBytes(), 0, reinterpret_cast<sockaddr*>(&peer), peerLen);
        ++served;
    }
    close(fd);
    const auto [rc, out] = judge.get();
    if (rc == 77) GTEST_SKIP() << "chronyd is not installed" << ZuTestToolSaid();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_GE(served, 1);
    // chronyd -Q reports the offset it measured from our answers.
    EXPECT_NE(out.find("System clock wrong by"), std::string::npos) << out;
}

TEST_F(NTPPeers, NTSExtensionFieldsBoundedAsTsharkReadsThem)
{
    std::vector<CPacket> packets;
    if (!Run("chrony-nts", packets)) GTEST_SKIP() << "chronyd with NTS, certtool, tcpdump or tshark cannot run here";
    ASSERT_GE(packets.size(), 2u);
    int withFields = 0;
    for (const CPacket& p : packets) {
        auto v = Decode(p.bytes);
        ASSERT_TRUE(v);
        CompareRegular(p, v.get());
        const int32_t count = Size(v.get(), "Extension Fields");
        int32_t tsharkCount = 0;
        while (p.fields.count(tsharkCount == 0 ? std::string("ntp.ext.length")
                                               : "ntp.ext.length#" + std::to_string(tsharkCount + 1)))
            ++tsharkCount;
        if (tsharkCount == 0) continue;
        ++withFields;
        // Every field ends where tshark's length says; the MAC-less tail holds no key.
        ASSERT_EQ(count, tsharkCount);
        for (int32_t i = 0; i < count; ++i) {
            const std::string suffix = i == 0 ? "" : "#" + std::to_string(i + 1);
            const CField& length = p.fields.at("ntp.ext.length" + suffix);
            const std::string path = "Extension Fields[" + std::to_string(i) + "]";
            EXPECT_EQ(Num(v.get(), path + ".Length"), std::stoll(length.shown));
            const auto field = OctetsOf(v.get(), path);
            EXPECT_EQ(field.first, length.offset - 2);
            EXPECT_EQ(field.second, std::stoll(length.shown));
        }
    }
    EXPECT_GE(withFields, 2);
}

TEST_F(NTPPeers, NtpdigPollsChronydOnPort123InANamespace)
{
    std::vector<CPacket> packets;
    if (!Run("ntpdig", packets))
        GTEST_SKIP() << "ntpdig, chronyd, tshark or a private network namespace (unshare -rn) is not available";
    ASSERT_EQ(packets.size(), 2u);
    std::vector<std::unique_ptr<CZuDV>> values;
    for (const CPacket& p : packets) {
        values.push_back(Decode(p.bytes));
        ASSERT_TRUE(values.back());
        CompareRegular(p, values.back().get());
    }
    // ntpdig's request (leap "alarm condition" while unsynchronised) and chronyd's answer to it.
    EXPECT_EQ(Num(values[0].get(), "Mode"), 3);
    EXPECT_EQ(Num(values[0].get(), "Leap Indicator"), 3);
    EXPECT_EQ(Num(values[1].get(), "Mode"), 4);
    EXPECT_EQ(Num(values[1].get(), "Stratum"), 8);
    EXPECT_EQ(Num(values[1].get(), "Originate Timestamp.Seconds"), Num(values[0].get(), "Transmit Timestamp.Seconds"));
    EXPECT_EQ(Num(values[1].get(), "Originate Timestamp.Fraction"),
              Num(values[0].get(), "Transmit Timestamp.Fraction"));
}

TEST_F(NTPPeers, NtpsecControlMessagesAsTsharkReadsThem)
{
    std::vector<CPacket> packets;
    if (!Run("ntpsec", packets))
        GTEST_SKIP() << "ntpsec's ntpd and ntpq are not installed (Debian's ntpsec conflicts with chrony) or a "
                        "private network namespace (unshare -rn) is not available";
    ASSERT_EQ(packets.size(), 4u); // "rv" and "as", each a command and its response
    int responses = 0;
    for (const CPacket& p : packets) {
        const CZuDTD* type = nullptr;
        auto v = Decode(p.bytes, &type);
        ASSERT_TRUE(v);
        EXPECT_EQ(type, Type(2));
        const CMapRow rows[] = {
            {"ntp.flags.li", "Leap Indicator", CKind::shownNumber},
            {"ntp.flags.vn", "Version Number", CKind::shownNumber},
            {"ntp.flags.mode", "Mode", CKind::shownNumber},
            {"ntp.ctrl.flags2.r", "Response Bit", CKind::shownNumber},
            {"ntp.ctrl.flags2.error", "Error Bit", CKind::shownNumber},
            {"ntp.ctrl.flags2.more", "More Bit", CKind::shownNumber},
            {"ntp.ctrl.flags2.opcode", "Operation Code", CKind::shownNumber},
            {"ntp.ctrl.sequence", "Sequence", CKind::rawNumber},
            {"ntp.ctrl.associd", "Association ID", CKind::rawNumber},
            {"ntp.ctrl.count", "Count", CKind::rawNumber},
            {"ntp.ctrl.status", "Status", CKind::octets},
        };
        for (const CMapRow& row : rows)
            CompareField(p, v.get(), row);
        EXPECT_EQ(Size(v.get(), "Data"), Num(v.get(), "Count"));
        // The whole message, padding included, encodes back to the same octets.
        CZuBitString again;
        Type(2)->EncodeValSpecific(v.get(), again, 0);
        EXPECT_EQ(Bytes(again.GetData(), again.GetData() + again.GetLengthInBytes()), p.bytes);
        if (Num(v.get(), "Response Bit") != 1) {
            EXPECT_NE(At(v.get(), "Status.Empty Status Word"), nullptr);
            continue;
        }
        ++responses;
        // Read-variables and read-status responses for association 0 carry the system status word.
        ASSERT_NE(At(v.get(), "Status.System Status Word"), nullptr);
        EXPECT_EQ(Num(v.get(), "Status.System Status Word.System Event Counter"),
                  std::stoll(p.fields.at("ntp.ctrl.sys_status.count").shown));
    }
    EXPECT_EQ(responses, 2);
}
