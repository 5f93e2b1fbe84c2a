// A padded HEADERS or PUSH_PROMISE whose header block goes on in CONTINUATION frames keeps its
// fragment octets undecoded; encoded again it gives the frame as received, the fragment before
// the padding, and the joined block still decodes.
#include "tests/http/HTTP2BlockFixture.h"

#include <gtest/gtest.h>

using namespace h2test;

namespace {

Bytes Encoded(const CZuDV* v, DWORD opts)
{
    CZuBitString out;
    v->Encode(out, opts);
    return OctetsOf(out);
}

TEST(HTTP2PaddedFragment, FragmentEncodesBeforeThePadding)
{
    const Bytes block = Block({{"x-first", "one"}, {"x-second", std::string(40, 's')}});
    const Fields expected = {{"x-first", "one"}, {"x-second", std::string(40, 's')}};
    struct Case
    {
        const char* type;
        int code;
        size_t cut;
        uint8_t padLength;
    };
    for (const Case& c : {Case{"HEADERS", 1, 5, 3}, Case{"HEADERS", 1, 14, 1}, Case{"HEADERS", 1, 30, 200},
                          Case{"PUSH_PROMISE", 5, 9, 6}}) {
        SCOPED_TRACE(std::string(c.type) + " cut " + std::to_string(c.cut) + " pad " + std::to_string(c.padLength));
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        Bytes payload{c.padLength};
        if (c.code == 5) payload.insert(payload.end(), {0, 0, 0, 2});
        payload.insert(payload.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.cut));
        payload.insert(payload.end(), c.padLength, 0);
        const Bytes first = H2Frame(c.code, kPadded, 1, payload);
        const CDecodedFrame d = DecodeRegistered(context.get(), &seg, c.type, first);
        EXPECT_EQ(d.errors, 0);
        EXPECT_TRUE(HeaderList(d.value.get()).empty());
        // As received and in member order alike.
        EXPECT_EQ(ToHex(Encoded(d.value.get(), ZU_CODE_PRESERVE)), ToHex(first));
        EXPECT_EQ(ToHex(Encoded(d.value.get(), 0)), ToHex(first));
        const Bytes rest(block.begin() + static_cast<std::ptrdiff_t>(c.cut), block.end());
        const CDecodedFrame last =
            DecodeRegistered(context.get(), &seg, "CONTINUATION", H2Frame(9, kEndHeaders, 1, rest));
        EXPECT_EQ(last.errors, 0);
        EXPECT_EQ(HeaderList(last.value.get()), expected);
    }
}

// A whole block in one padded frame, shorter or longer than its padding (texts that Huffman
// coding would not shorten, so that they encode back raw).
TEST(HTTP2PaddedFragment, WholeBlockWithPaddingOfAnySize)
{
    for (const auto& [fields, padLength] :
         {std::pair{Fields{{"a", "b"}}, 200}, std::pair{Fields{{"{x}", std::string(90, '{')}}, 2}}) {
        SCOPED_TRACE(padLength);
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        const Bytes block = Block(fields);
        Bytes payload{static_cast<uint8_t>(padLength)};
        payload.insert(payload.end(), block.begin(), block.end());
        payload.insert(payload.end(), static_cast<size_t>(padLength), 0);
        const Bytes frame = H2Frame(1, kPadded | kEndHeaders, 1, payload);
        const CDecodedFrame d = DecodeRegistered(context.get(), &seg, "HEADERS", frame);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(HeaderList(d.value.get()), fields);
        EXPECT_EQ(ToHex(Encoded(d.value.get(), ZU_CODE_PRESERVE)), ToHex(frame));
    }
}

} // namespace
