// A header block split over HEADERS or PUSH_PROMISE and CONTINUATION frames decodes as one block
// once END_HEADERS arrives: representations that straddle frames decode, the dynamic table stays
// in step, the frame with END_HEADERS carries the joined block's fields and the earlier frames
// keep their fragment octets.
#include "tests/http/HTTP2BlockFixture.h"

#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

using namespace h2test;

namespace {

constexpr int kHeaders = 1;
constexpr int kPushPromise = 5;
constexpr int kContinuation = 9;

// ":method GET" (indexed), "x-long" with incremental indexing, "x-short" without indexing.
Bytes TestBlock()
{
    const std::string longValue(120, 'v');
    Bytes b{0x82, 0x40, 6};
    for (char c : std::string("x-long"))
        b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(longValue.size()));
    b.insert(b.end(), longValue.begin(), longValue.end());
    const Bytes tail = Block({{"x-short", "s"}});
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

const Fields kExpected = {{":method", "GET"}, {"x-long", std::string(120, 'v')}, {"x-short", "s"}};

Bytes Slice(const Bytes& b, size_t from, size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Encoded(const CZuDV* v)
{
    CZuBitString out;
    v->Encode(out, ZU_CODE_PRESERVE);
    return OctetsOf(out);
}

TEST(HTTP2Continuation, SplitBlockDecodesAsOne)
{
    const Bytes block = TestBlock();
    struct Case
    {
        int first;                // HEADERS or PUSH_PROMISE
        std::vector<size_t> cuts; // where the fragments end
    };
    std::vector<Case> cases;
    // Every cut of two fragments (one inside the 6-octet name length prefix, one inside the
    // long value, one on a representation boundary), and three fragments, for both first frames.
    for (size_t cut = 1; cut < block.size(); cut += 7)
        cases.push_back({kHeaders, {cut}});
    cases.push_back({kHeaders, {1, 2, 3}});
    cases.push_back({kHeaders, {10, 60}});
    cases.push_back({kPushPromise, {5, 90}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuts.front());
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        std::vector<size_t> bounds{0};
        bounds.insert(bounds.end(), c.cuts.begin(), c.cuts.end());
        bounds.push_back(block.size());
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            const bool last = i + 2 == bounds.size();
            Bytes payload = Slice(block, bounds[i], bounds[i + 1]);
            int type = kContinuation;
            if (i == 0) {
                type = c.first;
                if (type == kPushPromise) payload.insert(payload.begin(), {0, 0, 0, 2});
            }
            const Bytes frame = H2Frame(type, last ? 4 : 0, 1, payload);
            const char* name = type == kHeaders ? "HEADERS" : type == kPushPromise ? "PUSH_PROMISE" : "CONTINUATION";
            const CDecodedFrame d = DecodeRegistered(context.get(), &seg, name, frame);
            EXPECT_EQ(d.errors, 0) << i;
            if (last) {
                EXPECT_EQ(HeaderList(d.value.get()), kExpected);
            } else {
                EXPECT_TRUE(HeaderList(d.value.get()).empty()) << i;
                // The fragment stays as octets: the frame encodes back as received.
                EXPECT_EQ(ToHex(Encoded(d.value.get())), ToHex(frame)) << i;
            }
        }
        // The table took "x-long" once: a later block refers to it as dynamic index 62.
        const Fields table = DynamicTable(Record(context.get()));
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].first, "x-long");
        const CDecodedFrame next = DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 4, 3, {0xbe}));
        EXPECT_EQ(HeaderList(next.value.get()), (Fields{{"x-long", std::string(120, 'v')}}));
    }
}

// Each frame of a split block writes back its own fragment: the CONTINUATION that ends the block
// encodes as it was received (not the whole joined block), whether its first field began in an
// earlier frame or on the frame's first octet, through two frames or three.
TEST(HTTP2Continuation, TheFrameThatEndsABlockWritesBackItsOwnFragment)
{
    const Bytes block = TestBlock();
    const std::vector<std::vector<size_t>> cutsList = {{1}, {2}, {3}, {12}, {60}, {block.size() - 1}, {5, 90}};
    for (const auto& cuts : cutsList) {
        SCOPED_TRACE(cuts.front());
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        std::vector<size_t> bounds{0};
        bounds.insert(bounds.end(), cuts.begin(), cuts.end());
        bounds.push_back(block.size());
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            const bool last = i + 2 == bounds.size();
            const Bytes frame =
                H2Frame(i == 0 ? kHeaders : kContinuation, last ? 4 : 0, 1, Slice(block, bounds[i], bounds[i + 1]));
            // The string literals keep the coding they came in.
            const CDecodedFrame d =
                DecodeRegistered(context.get(), &seg, i == 0 ? "HEADERS" : "CONTINUATION", frame, ZU_CODE_PRESERVE);
            ASSERT_EQ(d.errors, 0);
            if (!last) continue;
            ASSERT_EQ(HeaderList(d.value.get()), kExpected);
            EXPECT_EQ(ToHex(Encoded(d.value.get())), ToHex(frame));
        }
    }
}

// A new HEADERS, or a CONTINUATION of another stream, while a block waits for its END_HEADERS
// drops the waiting fragments with a trace line; the new frame's block decodes on its own.
TEST(HTTP2Continuation, BrokenSequencesDropTheFragments)
{
    const Bytes block = TestBlock();
    struct Case
    {
        const char* name;
        int type;
        uint32_t stream;
    };
    for (const Case& c : {Case{"HEADERS", kHeaders, 3}, Case{"CONTINUATION", kContinuation, 3}}) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 0, 1, Slice(block, 0, 20)));
        const CDecodedFrame d =
            DecodeRegistered(context.get(), &seg, c.name, H2Frame(c.type, 4, c.stream, Block({{"a", "b"}})));
        EXPECT_EQ(HeaderList(d.value.get()), (Fields{{"a", "b"}}));
        EXPECT_EQ(ZuMbr(Record(context.get()), "Pending Header Block"), nullptr);
        EXPECT_TRUE(DynamicTable(Record(context.get())).empty());
    }
}

// END_STREAM on the HEADERS that begins a split block takes effect when the block ends: the
// stream's body headers are dropped then, not before its fields are taken.
TEST(HTTP2Continuation, EndStreamAppliesToTheJoinedBlock)
{
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    const Bytes block = Block({{"content-type", "text/plain"}});
    DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 1, 1, Slice(block, 0, 4)));
    EXPECT_EQ(IntOf(ZuMbr(Record(context.get()), "EndOfStream")), 0);
    const CDecodedFrame last =
        DecodeRegistered(context.get(), &seg, "CONTINUATION", H2Frame(9, 4, 1, Slice(block, 4, block.size())));
    EXPECT_EQ(HeaderList(last.value.get()), (Fields{{"content-type", "text/plain"}}));
    EXPECT_EQ(IntOf(ZuMbr(Record(context.get()), "EndOfStream")), 1);
    EXPECT_EQ(ZuHTTP2StreamMIMEHeaders(Record(context.get()), 1), nullptr);
}

} // namespace

namespace {

// The fields of a block joined from HEADERS and CONTINUATION frames stand where they are in the
// frames: a field of the last frame's fragment has its offsets in that frame (its octets there
// are its encoding), a field that begins in an earlier frame has no place in the last one.
TEST(HTTP2Continuation, JoinedFieldsHaveTheirPlacesInTheFrames)
{
    const Bytes block = Block({{"x-one", "1111"}, {"x-two", "22"}, {"x-three", "333"}, {"x-four", "4"}});
    for (size_t cut = 1; cut < block.size(); cut += 3) {
        SCOPED_TRACE(cut);
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(kHeaders, 0, 1, Slice(block, 0, cut)));
        const Bytes last = H2Frame(kContinuation, 4, 1, Slice(block, cut, block.size()));
        const CDecodedFrame d = DecodeRegistered(context.get(), &seg, "CONTINUATION", last);
        ASSERT_EQ(d.errors, 0);
        const CZuBitString frame = Bits(last);
        int placed = 0, before = 0;
        for (const CZuDVStructured* ie : WireOrder(d.value.get())) {
            if (!ie->HasEncPos()) {
                ++before;
                continue;
            }
            const CZuDV::EncPos ep = ie->GetEncPos();
            ASSERT_GE(ep.valuePos.first, 72);
            ASSERT_LT(ep.valuePos.last, static_cast<int32_t>(frame.GetLengthInBits()));
            // The octets there are the field's representation.
            CZuBitString there;
            frame.ExtractBits(static_cast<UINT>(ep.valuePos.first), there,
                              static_cast<UINT>(ep.valuePos.last - ep.valuePos.first + 1));
            const Bytes own =
                Block({{TextOf(fieldtypes::FindSubVal(ie, "Name")), TextOf(fieldtypes::FindSubVal(ie, "Value"))}});
            EXPECT_EQ(ToHex(OctetsOf(there)), ToHex(own));
            ++placed;
        }
        // Each field of 9 to 13 octets: those wholly in the last fragment are placed.
        EXPECT_EQ(placed + before, 4);
        EXPECT_GE(static_cast<size_t>(placed), (block.size() - cut) / 13);
        EXPECT_EQ(HeaderList(d.value.get()).size(), 4u);
    }
}

} // namespace
