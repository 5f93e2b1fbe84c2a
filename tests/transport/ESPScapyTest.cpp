// ESP packets with NULL encryption and HMAC-SHA1-96 made by scapy's security association: the
// payload and trailer types find the trailer that tshark finds (pad length, next header) and
// leave the 12-octet integrity check value as "Auth Data".
#include "transport/fieldtypes/ESPTypes.h"
#include "transport/net/ValueAccess.h"

#include "datatypes/encoding/WireCoding.h"

#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kMakePackets[] = R"(
import sys
from scapy.all import IP, UDP, TCP, Raw, Ether, wrpcap
from scapy.layers.ipsec import SecurityAssociation, ESP
sa = SecurityAssociation(ESP, spi=0x1234, crypt_algo='NULL', crypt_key=None,
                         auth_algo='HMAC-SHA1-96', auth_key=b'k' * 20)
frames = []
for n in (0, 1, 2, 3, 5, 13, 40):
    inner = UDP(sport=1000, dport=2000) if n % 2 == 0 else TCP(sport=1000, dport=2000)
    e = sa.encrypt(IP(src='10.0.0.1', dst='10.0.0.2') / inner / Raw(b'x' * n))
    frames.append(Ether() / e)
    print(bytes(e[ESP]).hex())
wrpcap(sys.argv[1], frames)
)";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

CZuBitString BitsOfHex(const std::string& hex)
{
    CZuBitString bits;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bits.AppendBits(std::stoul(hex.substr(i, 2), nullptr, 16), 8, 0);
    return bits;
}

class ESPScapy : public TempFolderTest
{
};

TEST_F(ESPScapy, TrailerFieldsEqualTshark)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    ZU_REQUIRE_TOOL("tshark");
    const std::string pcap = P("esp.pcap");
    std::string packets;
    ASSERT_EQ(ZuTestRunTool("timeout", {"60", "/usr/bin/python3", "-c", kMakePackets, pcap}, "", packets), 0);
    std::string fields;
    ASSERT_EQ(ZuTestRunTool("timeout",
                            {"60", "tshark", "-n", "-r", pcap, "-o", "esp.enable_null_encryption_decode_heuristic:TRUE",
                             "-T", "fields", "-e", "esp.pad_len", "-e", "esp.protocol"},
                            "", fields),
              0);
    const std::vector<std::string> esp = Lines(packets), shark = Lines(fields);
    ASSERT_EQ(esp.size(), 7u);
    ASSERT_EQ(shark.size(), esp.size());
    for (size_t i = 0; i < esp.size(); ++i) {
        SCOPED_TRACE(esp[i]);
        const CZuBitString bits = BitsOfHex(esp[i]);
        int32_t pos = 64; // SPI and sequence number
        std::unique_ptr<CZuDV> payload(CESPPayloadStr::GetShared()->CreateDV(0, nullptr, -1));
        ZuDecodeSpecific(payload.get(), bits, pos, 1);
        CESPTrailerStruct trailer;
        std::unique_ptr<CZuDV> tv(trailer.CreateDV(0, nullptr, -1));
        ZuDecodeSpecific(tv.get(), bits, pos, 1);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));

        const size_t tab = shark[i].find('\t');
        ASSERT_NE(tab, std::string::npos);
        const int padLength = std::stoi(shark[i].substr(0, tab));
        const int nextHeader = static_cast<int>(std::stoul(shark[i].substr(tab + 1), nullptr, 0));
        EXPECT_EQ(ZuIntOf(ZuMbr(tv.get(), "Pad Length")), padLength);
        EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Padding")).GetLength(), padLength);
        EXPECT_EQ(ZuIntOf(ZuMbr(tv.get(), "Next Header")), nextHeader);
        EXPECT_EQ(ZuTextOf(ZuMbr(tv.get(), "Auth Data")).GetLength(), 12);
        // The payload is the inner segment: what is left once SPI, sequence and trailer are off.
        EXPECT_EQ(static_cast<int64_t>(ZuTextOf(payload.get()).GetLength()),
                  static_cast<int64_t>(bits.GetLengthInBytes()) - 8 - padLength - 2 - 12);
    }
}

} // namespace
