// The transformer constraints of the HTTP definitions: the HTTP/1 start-line test that sends TCP
// data to "HTTP" or (negated) to HTTP/2, and the end-of-stream condition of HTTP/3 messages.
#include "protocols/http/HTTPConstraints.h"

#include "datatypes/datatypes.h"
#include "stack/provider/ValueCopies.h"
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::unique_ptr<CZuDV> Octets(const std::string& s)
{
    std::unique_ptr<CZuDV> v = ZuNewDV(CZuDTDBitStr::Default(), 0);
    CZuDVRef(v.get(), 0).SetBits(CZuBitString(s.data(), static_cast<int>(s.size())));
    return v;
}

std::string Text(const CZuDC& c)
{
    CZuFormattedList out;
    c.Describe(out);
    std::string all;
    for (int32_t i = 0; i < out.GetSize(); ++i)
        all += static_cast<const char*>(out[i].GetText());
    return all;
}

TEST(IsHTTP1SDU, FirstLines)
{
    const struct
    {
        std::string sdu;
        bool http1;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\n\r\n", true},
        {"GET / HTTP/1.1   \r\n", true},
        {"HTTP/1.1 404 Not Found   \n", true},
        {"GET / HTTP/1.0", true},
        {std::string("M / HTTP/1.1\0rest", 17), true},
        {"GET / HTTP/2\r\n", false},
        {"GET / HTTP/1.2\r\n", false},
        {"HTTP/1.1200 OK\r\n", false},
        {"HTTP/1.", false},
        {"GET /" + std::string(1990, 'a') + " HTTP/1.1\r\n", false},
        {"GET /" + std::string(1980, 'a') + " HTTP/1.1\r\n", true},
        {"\r\nGET / HTTP/1.1\r\n", false},
        {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", false},
        {std::string("\0\0\x04\x08\0\0\0\0\0", 9), false},
        {"", false},
        {"         ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIsHTTP1_SDU::Default()->Check(Octets(c.sdu).get(), 0), c.http1 ? TRUE : FALSE) << c.sdu;
        // The negation the HTTP/2 transformers use.
        CZuDCNot h2(CIsHTTP1_SDU::Default());
        EXPECT_EQ(h2.Check(Octets(c.sdu).get(), 0), c.http1 ? FALSE : TRUE) << c.sdu;
    }
    EXPECT_FALSE(CIsHTTP1_SDU::Default()->Check(nullptr, 0));
    std::unique_ptr<CZuDV> notOctets = ZuNewDV(CZuDTDInteger::Default(), 0);
    EXPECT_FALSE(CIsHTTP1_SDU::Default()->Check(notOctets.get(), 0));
    std::unique_ptr<CZuDV> sdu = Octets("x");
    EXPECT_TRUE(CIsHTTP1_SDU::Default()->Conform(sdu.get()));
    EXPECT_EQ(Text(*CIsHTTP1_SDU::Default()), "contains 'HTTP/1' string");
    EXPECT_EQ(CIsHTTP1_SDU::Default(), CIsHTTP1_SDU::Default());
}

TEST(QuicStreamFIN, WithoutAStreamFrameBelow)
{
    CZuCurrentPDUNodeScope none(nullptr);
    std::unique_ptr<CZuDV> v = Octets("x");
    EXPECT_FALSE(CQuicStreamFIN::Default()->Check(v.get(), 0));
    EXPECT_FALSE(CQuicStreamFIN::Default()->Conform(v.get()));
    EXPECT_EQ(Text(*CQuicStreamFIN::Default()), "QUIC stream is closed in this frame");
}

} // namespace
