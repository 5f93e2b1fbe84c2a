// QPACK instruction prefixes and the segment-length callback of HTTP/3 unidirectional streams:
// the prefix check and its error text, the stream-type octet as the first segment, whole encoder
// instructions after it, a cut-off instruction that waits for more bytes, a malformed one that
// goes up with the rest of the data, and other streams taken whole.
#include "HTTP3TestTypes.h"

#include "stack/provider/DecodingContext.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

// Insert with Literal Name "ab" = "xyz": 01 0 00010 'a' 'b' 0 0000011 'x' 'y' 'z'.
const std::vector<int> kInsert = {0x42, 'a', 'b', 0x03, 'x', 'y', 'z'};
const std::vector<int> kCapacity = {0x3F};  // 001 11111
const std::vector<int> kDuplicate = {0x05}; // 000 00101

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HTTPPrefixedStruct, PrefixIsCheckedThenTheMembersDecode)
{
    CQPACKTypes t;
    auto v = NewDV(t.duplicate);
    int32_t pos = 0;
    v->DecodeSpecific(FromOctets(kDuplicate), pos, 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(GetInt(v.get(), "Index"), 5);
    EXPECT_EQ(Octets(Encode(v.get())), kDuplicate);

    // "Duplicate" where the bits begin with 001.
    pos = 0;
    try {
        v->DecodeSpecific(FromOctets(kCapacity), pos, 0);
        FAIL() << "no prefix error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_NE(e.GetErrorText().Find("prefix '000' expected, but '001' found"), -1) << e.GetErrorText().GetString();
    }
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(t.duplicate.IsIEAt(FromOctets(kCapacity), 0));
    EXPECT_TRUE(t.capacity.IsIEAt(FromOctets(kCapacity), 0));

    // Fewer bits than the prefix.
    CZuBitString two;
    two.AppendBits(0, 2, 0);
    pos = 0;
    try {
        v->DecodeSpecific(two, pos, 0);
        FAIL() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
    EXPECT_FALSE(t.duplicate.IsIEAt(two, 0));
}

TEST(HTTP3Segments, EncoderStreamTypeOctetThenWholeInstructions)
{
    CQPACKTypes t;
    t.atStart = TRUE;
    const auto stream = Join({{0x02}, kCapacity, kInsert, kDuplicate});
    int32_t pos = 0;
    ASSERT_EQ(t.Segment(stream, pos), 2);
    EXPECT_EQ(pos, 8);
    ASSERT_EQ(t.Segment(stream, pos), 2);
    EXPECT_EQ(pos, static_cast<int32_t>(stream.size() * 8));

    // The type known from an earlier segment: the first octet equal to it is the type octet.
    t.atStart = FALSE;
    t.known = TRUE;
    t.type = 2;
    pos = 0;
    ASSERT_EQ(t.Segment(stream, pos), 2);
    EXPECT_EQ(pos, 8);
    // Data that does not start at the stream's start: the recorded type decides.
    pos = 0;
    const auto more = Join({kDuplicate, kCapacity});
    ASSERT_EQ(t.Segment(more, pos), 2);
    EXPECT_EQ(pos, 16);
}

TEST(HTTP3Segments, CutOffInstructionWaitsMalformedOneGoesUp)
{
    CQPACKTypes t;
    t.known = TRUE;
    t.type = 2;
    // The last instruction is cut off: the segment ends before it.
    const std::vector<int> cut(kInsert.begin(), kInsert.end() - 2);
    const auto stream = Join({kCapacity, cut});
    int32_t pos = 0;
    ASSERT_EQ(t.Segment(stream, pos), 2);
    EXPECT_EQ(pos, 8);
    // Only the cut-off instruction: wait for more bytes.
    ASSERT_EQ(t.Segment(stream, pos), 0);
    EXPECT_EQ(pos, 8);
    // Fewer than 8 bits: wait too.
    pos = static_cast<int32_t>(stream.size() * 8) - 4;
    const int32_t before = pos;
    EXPECT_EQ(t.Segment(stream, pos), 0);
    EXPECT_EQ(pos, before);

    // A malformed first instruction: the rest goes up as one segment, so the stream goes on.
    const auto bad = Join({{0x80, 0x01}, kDuplicate});
    pos = 0;
    ASSERT_EQ(t.Segment(bad, pos), 2);
    EXPECT_EQ(pos, static_cast<int32_t>(bad.size() * 8));
    // A malformed instruction after good ones ends the segment before it.
    const auto later = Join({kDuplicate, {0x80}});
    pos = 0;
    ASSERT_EQ(t.Segment(later, pos), 2);
    EXPECT_EQ(pos, 8);
}

TEST(HTTP3Segments, OtherStreamsAndMissingRecordsTakeTheRest)
{
    CQPACKTypes t;
    const auto data = Join({{0x00}, {0x04, 0x00}});
    struct
    {
        int64_t type;
        BOOL known, atStart;
        bool recorded, context;
        int32_t startPos, endPos;
    } const cases[] = {
        {0, TRUE, FALSE, true, true, 8, 24},    // control stream, after its type octet
        {0, TRUE, TRUE, true, true, 0, 8},      // control stream start: the type octet alone
        {-1, FALSE, FALSE, false, true, 0, 24}, // no recorded type
        {2, TRUE, FALSE, true, false, 0, 24},   // no encoding context
    };
    for (const auto& c : cases) {
        t.type = c.type;
        t.known = c.known;
        t.atStart = c.atStart;
        t.recorded = c.recorded;
        int32_t pos = c.startPos;
        EXPECT_EQ(t.Segment(data, pos, c.context), 2) << c.type;
        EXPECT_EQ(pos, c.endPos) << c.type;
    }
}

} // namespace
