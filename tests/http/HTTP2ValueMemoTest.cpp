// Header values of text types are copied from a memo of the string literals read before. A
// connection decoded with the memo must give exactly what it gives without it: every sub-value's
// text, flags, coding form and positions, the resolved and received texts, the record (dynamic
// table, current MIME headers), the errors and the octets written again; also when the same text
// stands under other header types, at other places, in other coding forms, after table updates,
// after rejected values and after the decoded values were changed.
#include "tests/http/HTTP2BlockFixture.h"

#include "datatypes/values/ViewText.h"
#include "fieldtypes/http2/HPACKValueMemo.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <random>

using namespace h2test;
using fieldtypes::CHPACKValueMemo;

namespace {

// A literal of a static name: pattern 0x40 (incremental indexing, prefix 6), 0x00 (without
// indexing, prefix 4) or 0x10 (never indexed, prefix 4); the value plain.
void Field(Bytes& out, uint8_t pattern, int index, const std::string& value)
{
    PrefixInt(out, pattern, pattern == 0x40 ? 6 : 4, static_cast<uint64_t>(index));
    PrefixInt(out, 0x00, 7, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

void Octets(Bytes& out, const char* hex)
{
    const Bytes b = Hex(hex);
    out.insert(out.end(), b.begin(), b.end());
}

constexpr int kAuthority = 1, kPath = 4, kAge = 21, kCacheControl = 24, kContentLength = 28, kContentType = 31,
              kMaxForwards = 47, kSetCookie = 55, kUserAgent = 58;

// A literal of a static name as Field writes it, the value Huffman-coded when asked.
void CodedField(Bytes& out, uint8_t pattern, int index, const std::string& value, bool huffman)
{
    if (!huffman) return Field(out, pattern, index, value);
    PrefixInt(out, pattern, pattern == 0x40 ? 6 : 4, static_cast<uint64_t>(index));
    Bytes literal(16 + 4 * value.size());
    const int64_t n =
        CHPACKCharStr::CodeOctets(7, reinterpret_cast<const uint8_t*>(value.data()), value.size(),
                                  ZU_HPACK_CODING_CHOSEN | ZU_HPACK_CODING_HUFFMAN, literal.data(), literal.size());
    ASSERT_GT(n, 0);
    out.insert(out.end(), literal.begin(), literal.begin() + n);
}

std::vector<Bytes> Blocks()
{
    std::vector<Bytes> blocks(6);
    Bytes* b = blocks.data();
    // The same texts under several header types.
    Field(b[0], 0x40, kAuthority, "www.example.com");
    Field(b[0], 0x00, kContentLength, "123");
    Field(b[0], 0x00, kAge, "123");
    Field(b[0], 0x00, kPath, "/a/b?c=1");
    Field(b[0], 0x00, kContentType, "text/html; charset=utf-8");
    Field(b[0], 0x00, kSetCookie, "a=1");
    Field(b[0], 0x00, kCacheControl, "a=1");
    Field(b[0], 0x00, kUserAgent, "a=1");
    // Again at other places, in other forms (never indexed; Huffman-coded), with a dynamic
    // reference.
    Field(b[1], 0x00, kUserAgent, "a=1");
    Field(b[1], 0x00, kPath, "/a/b?c=1");
    Field(b[1], 0x00, kContentLength, "123");
    Field(b[1], 0x10, kAuthority, "www.example.com");
    Octets(b[1], "018c f1e3 c2e5 f23a 6ba0 ab90 f4ff");
    Field(b[1], 0x00, kContentType, "text/html; charset=utf-8");
    Field(b[1], 0x00, kCacheControl, "a=1");
    Field(b[1], 0x00, kSetCookie, "a=1");
    Octets(b[1], "be");
    // Table updates between uses: emptied, the same literal enters again.
    Octets(b[2], "20 3fe1 1f");
    Field(b[2], 0x40, kAuthority, "www.example.com");
    Octets(b[2], "be");
    Field(b[2], 0x00, kContentLength, "123");
    // Rejected values, twice each, between accepted ones.
    Field(b[3], 0x40, kSetCookie, "a");
    Field(b[3], 0x40, kSetCookie, "a");
    Field(b[3], 0x40, kContentLength, "3");
    Field(b[3], 0x00, kContentLength, "abc");
    Field(b[3], 0x00, kContentLength, "abc");
    Octets(b[3], "be bf c0");
    // Far into a block: after a literal longer than one prefix octet can tell.
    Field(b[4], 0x00, kUserAgent, std::string(300, 'u'));
    Field(b[4], 0x00, kPath, "/a/b?c=1");
    Field(b[4], 0x00, kContentLength, "123");
    Field(b[4], 0x40, kContentType, "text/html; charset=utf-8");
    // Once more the first block, after everything above.
    b[5] = b[0];
    return blocks;
}

// What a connection's frames decode to, each frame's values then changed as a script might.
std::vector<std::string> DecodeConnection(size_t memoLimit, DWORD opts, const std::vector<Bytes>& blocks = Blocks())
{
    // Made before anything traces: the process then traces into a file of its own.
    CZuTraceTail trace;
    const size_t limit = CHPACKValueMemo::Limit();
    CHPACKValueMemo::SetLimit(memoLimit);
    auto ctx = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    std::vector<std::string> out;
    std::vector<std::unique_ptr<CZuDV>> frames;
    for (const Bytes& block : blocks) {
        int32_t code = -1;
        trace.Reset();
        frames.push_back(DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, &code, opts));
        // The lines traced while the block decoded, in their order.
        std::string traced;
        for (const std::string& line : trace.Messages())
            traced += line + "\n";
        const CZuDV* frame = frames.back().get();
        CZuBitString again;
        std::string octets;
        try {
            CDefinitions::Get().headers.Encode(frame, again, ZU_CODE_PRESERVE);
            octets = ToHex(OctetsOf(again));
        } catch (const CExceptionEx& e) {
            // A garbled block may leave values that do not encode.
            octets = "not encoded: " + Str(e.GetErrorText());
        }
        out.push_back("error " + std::to_string(code) + "\n" + Dump(frame, true) + "record\n" +
                      Dump(Record(ctx.get()), true) + "octets " + octets + "\ntraced\n" + traced);
        for (const CZuDVStructured* ie : WireOrder(frame))
            if (CZuDV* value = fieldtypes::FindSubVal(ie, "Value"))
                if (ZuGetHTTP2Services()->IsTextType(value->GetDTD())) {
                    try {
                        ZuGetHTTP2Services()->DecodeText(value, "999", 0);
                    } catch (const CExceptionEx&) {
                        // A text the value's grammar refuses changes it all the same.
                    }
                }
    }
    CHPACKValueMemo::SetLimit(limit);
    return out;
}

TEST(HTTP2ValueMemo, DecodingWithTheMemoEqualsDecodingWithout)
{
    for (DWORD opts : {DWORD{0}, ZU_CODE_PRESERVE | ZU_HPACK_KEEP_FORM, DWORD{0}}) {
        const std::vector<std::string> without = DecodeConnection(0, opts);
        const uint64_t before = CHPACKValueMemo::Recalled();
        const std::vector<std::string> with = DecodeConnection(CHPACKValueMemo::Limit(), opts);
        // The second connection finds every clean literal of the first one.
        EXPECT_GE(CHPACKValueMemo::Recalled() - before, 20u) << opts;
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            EXPECT_EQ(with[i], without[i]) << "block " << i << " opts " << opts;
    }
}

// A small memo lets literals go and takes new ones: the results stay those of a fresh reading.
TEST(HTTP2ValueMemo, AFullMemoKeepsDecodingAsWithout)
{
    const std::vector<std::string> without = DecodeConnection(0, 0);
    for (size_t limit : {1u, 2u, 3u}) {
        const std::vector<std::string> with = DecodeConnection(limit, 0);
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            EXPECT_EQ(with[i], without[i]) << "block " << i << " limit " << limit;
    }
}

// More distinct literals than all memos together keep: the memo lets its own go as new ones
// come, and decoding stays as without it.
TEST(HTTP2ValueMemo, BeyondTheRoomOfAllMemos)
{
    std::vector<Bytes> blocks;
    const int distinct = static_cast<int>(CHPACKValueMemo::kMaxTotalEntries) + 300;
    for (int n = 0; n < distinct; n += 100) {
        Bytes b;
        for (int k = n; k < n + 100 && k < distinct; ++k)
            Field(b, 0x00, kContentLength, std::to_string(10000 + k));
        blocks.push_back(b);
    }
    blocks.push_back(blocks.front());
    for (const Bytes& b : Blocks())
        blocks.push_back(b);
    const std::vector<std::string> without = DecodeConnection(0, 0, blocks);
    const std::vector<std::string> with = DecodeConnection(1u << 20, 0, blocks);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i)
        EXPECT_EQ(with[i], without[i]) << "block " << i;
}

// Numbers are copied from a reading of another number of their shape (digit count, literal form,
// header type): random blocks of numbers of every length, with leading zeros, signs, other
// characters, Huffman-coded or raw, under numeric and other headers, and garbled, decode as
// without the memo.
TEST(HTTP2ValueMemo, NumbersOfOneShapeDecodeAsWithout)
{
    std::mt19937 rng(7541);
    auto digits = [&rng](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    const int headers[] = {kContentLength, kContentLength, kAge, kMaxForwards, kPath, kUserAgent};
    const uint8_t patterns[] = {0x00, 0x10, 0x40};
    std::vector<Bytes> blocks;
    for (int b = 0; b < 200; ++b) {
        Bytes block;
        for (int f = 0, fields = 1 + static_cast<int>(rng() % 6); f < fields; ++f) {
            std::string value;
            switch (rng() % 8) {
            case 0: value = digits(1 + static_cast<int>(rng() % 20)); break;
            case 1: value = "0" + digits(static_cast<int>(rng() % 4)); break;
            case 2: value = (rng() % 2 ? "-" : "+") + digits(1 + static_cast<int>(rng() % 4)); break;
            case 3: value = digits(2) + (rng() % 2 ? " " : "x") + digits(1); break;
            default: value = std::to_string(1 + rng() % 9) + digits(static_cast<int>(rng() % 4));
            }
            CodedField(block, patterns[rng() % 3], headers[rng() % 6], value, rng() % 2 != 0);
        }
        if (rng() % 8 == 0) {
            // A garbled block: octets changed or cut.
            if (rng() % 2)
                block[rng() % block.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            else
                block.resize(block.size() - 1 - rng() % std::min<size_t>(block.size(), 3));
        }
        blocks.push_back(block);
    }
    for (DWORD opts : {DWORD{0}, ZU_CODE_PRESERVE | ZU_HPACK_KEEP_FORM}) {
        const std::vector<std::string> without = DecodeConnection(0, opts, blocks);
        const uint64_t before = CHPACKValueMemo::Recalled();
        const std::vector<std::string> with = DecodeConnection(1u << 20, opts, blocks);
        // Most numbers are new: they are copied by their shape.
        EXPECT_GE(CHPACKValueMemo::Recalled() - before, 40u) << opts;
        ASSERT_EQ(with.size(), without.size());
        for (size_t i = 0; i < with.size(); ++i)
            EXPECT_EQ(with[i], without[i]) << "block " << i << " opts " << opts;
    }
}

// ForgetAll empties every memo: a connection decoded after it recalls only what it read itself,
// as many literals as on memos never used, however often the same connection ran before; without
// it the same connection recalls more (the literals of the runs before). The results stay those
// of a fresh reading.
TEST(HTTP2ValueMemo, ForgetAllStartsEveryMemoAfresh)
{
    const std::vector<std::string> without = DecodeConnection(0, 0);
    auto recalls = [](bool forget, std::vector<std::string>& results) {
        if (forget) CHPACKValueMemo::ForgetAll();
        const uint64_t before = CHPACKValueMemo::Recalled();
        results = DecodeConnection(CHPACKValueMemo::Limit(), 0);
        return CHPACKValueMemo::Recalled() - before;
    };
    std::vector<std::string> first, again, kept;
    const uint64_t afterForget = recalls(true, first);
    const uint64_t afterForgetAgain = recalls(true, again);
    const uint64_t withoutForget = recalls(false, kept);
    EXPECT_EQ(afterForget, afterForgetAgain);
    EXPECT_GT(withoutForget, afterForget);
    for (const std::vector<std::string>* results : {&first, &again, &kept}) {
        ASSERT_EQ(results->size(), without.size());
        for (size_t i = 0; i < without.size(); ++i)
            EXPECT_EQ((*results)[i], without[i]) << "block " << i;
    }
}

} // namespace
