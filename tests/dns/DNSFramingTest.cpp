// Cutting DNS and DSO messages out of a stream, and telling DNS Push messages apart.
#include "protocols/dns/dns.h"
#include "tests/dns/DNSTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace dnstest;

namespace {

using Finder = int32_t (*)(const CZuPCO::CTransformer*, const CZuBitString&, int32_t&);

TEST(DNSFraming, LengthPrefixEdgeCases)
{
    struct Case
    {
        std::vector<int> octets;
        int32_t start;
        int32_t answer;
        int32_t end;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{0x00}, 0, 0, 0},
        {{0x00, 0x00}, 0, 2, 16},
        {{0x00, 0x05, 1, 2, 3, 4}, 0, 0, 0},
        {{0x00, 0x05, 1, 2, 3, 4, 5}, 0, 2, 56},
        {{0x00, 0x05, 1, 2, 3, 4, 5, 6}, 0, 2, 56},
        {{0xAA, 0x00, 0x01, 0x07}, 8, 2, 32},
        {{0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0}, // length 12 and 11 octets
        {{0xFF, 0xFF, 0}, 0, 0, 0},
    };
    // The DNS and the DSO finders frame alike: DSO messages carry the length of DNS over a stream.
    for (Finder finder : {&CPr_DNS::TCP_GetMsgLen, &CPr_DNS::DSO_GetMsgLen}) {
        for (const Case& c : cases) {
            const CZuBitString bits = FromOctets(c.octets);
            int32_t pos = c.start;
            EXPECT_EQ(finder(nullptr, bits, pos), c.answer) << c.octets.size();
            EXPECT_EQ(pos, c.answer ? c.end : c.start);
        }
    }
}

// The DSO messages of RFC 8490 behind their length: a keepalive request with a padding TLV
// after it, and a response of the header alone.
TEST(DNSFraming, DSOMessagesWithAdditionalTLVs)
{
    const std::vector<int> keepalive = {0x00, 0x1E, 0x12, 0x34, 0x30, 0x00, 0,    0,    0, 0,    0,
                                        0,    0,    0,    0x00, 0x01, 0x00, 0x08, 0,    0, 0x3A, 0x98,
                                        0,    0,    0x27, 0x10, 0x00, 0x03, 0x00, 0x02, 0, 0};
    const std::vector<int> response = {0x00, 0x0C, 0x12, 0x34, 0xB0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<int> stream = keepalive;
    stream.insert(stream.end(), response.begin(), response.end());
    const CZuBitString bits = FromOctets(stream);
    int32_t pos = 0;
    EXPECT_EQ(CPr_DNS::DSO_GetMsgLen(nullptr, bits, pos), 2);
    EXPECT_EQ(pos, 32 * 8);
    EXPECT_EQ(CPr_DNS::DSO_GetMsgLen(nullptr, bits, pos), 2);
    EXPECT_EQ(pos, 46 * 8);
    EXPECT_EQ(CPr_DNS::DSO_GetMsgLen(nullptr, bits, pos), 0);
    EXPECT_EQ(pos, 46 * 8);
}

// A stream of messages delivered in random segments: every cut is a message boundary and every
// message is found once.
TEST(DNSFraming, RandomSegmentsGiveTheSameMessages)
{
    std::mt19937 rng(7);
    std::vector<int> stream;
    std::vector<int32_t> ends;
    for (int i = 0; i < 300; ++i) {
        const int len = static_cast<int>(rng() % 600);
        stream.push_back(len >> 8);
        stream.push_back(len & 0xFF);
        for (int k = 0; k < len; ++k)
            stream.push_back(static_cast<int>(rng() & 0xFF));
        ends.push_back(static_cast<int32_t>(stream.size() * 8));
    }
    CZuBitString received;
    int32_t pos = 0;
    std::vector<int32_t> found;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n = std::min(stream.size() - at, static_cast<size_t>(1 + rng() % 700));
        for (size_t k = 0; k < n; ++k)
            received.AppendBits(static_cast<uint64_t>(stream[at + k]), 8, 0);
        at += n;
        while (CPr_DNS::TCP_GetMsgLen(nullptr, received, pos) == 2)
            found.push_back(pos);
    }
    EXPECT_EQ(found, ends);
}

TEST(StatefulDNSTypeDiscr, TypeByHeaderAndDSOType)
{
    CStatefulDNSTypeDiscr discr;
    auto message = [](std::vector<int> body) {
        std::vector<int> out = {static_cast<int>(body.size() >> 8), static_cast<int>(body.size() & 0xFF)};
        out.insert(out.end(), body.begin(), body.end());
        return FromOctets(out);
    };
    std::vector<int> header(12, 0);
    EXPECT_EQ(discr.Get(message(header), nullptr), 1);
    std::vector<int> anyHeader(12, 0xFF);
    EXPECT_EQ(discr.Get(message(anyHeader), nullptr), 1);
    const std::pair<int, int32_t> cases[] = {{0x40, 0},  {0x41, 2}, {0x42, 3}, {0x43, 4}, {0x44, -1},
                                             {0x00, -1}, {0x01, 5}, {0x02, 6}, {0x03, 7}, {0x04, -1}};
    for (const auto& [type, index] : cases) {
        std::vector<int> body = header;
        body.insert(body.end(), {0x00, type, 0x00, 0x00});
        EXPECT_EQ(discr.Get(message(body), nullptr), index) << type;
        // Further TLVs after the primary one do not change the type.
        body.insert(body.end(), {0x00, 0x03, 0x00, 0x01, 0x00});
        EXPECT_EQ(discr.Get(message(body), nullptr), index) << type;
    }
    // 13 octets: DSO-TYPE cut short.
    std::vector<int> cut(13, 0);
    try {
        discr.Get(message(cut), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
    int64_t key = -7;
    discr.AddAlternative(nullptr, 3, &key);
    EXPECT_EQ(key, 3);
    discr.AddAlternative(nullptr, 4, nullptr);
    EXPECT_NE(dynamic_cast<CStatefulDNSTypeDiscr*>(discr.Clone().get()), nullptr);
    EXPECT_EQ(discr.GetOrdinalCount(), 0);
}

} // namespace
