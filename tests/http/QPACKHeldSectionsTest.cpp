// Field sections that refer to inserts the encoder stream has not brought yet (RFC 9204 section
// 2.1.2): the live decoding holds them in the direction's record and shows them blocked; the
// encoder stream's inserts resolve them, in the order they came, against the table as it then
// stands (their body-describing headers then reach their streams' records); a message's own copy
// of the record, made when the message was decoded, shows the section resolved once it was, and
// blocked with the inserts received so far while it is not.
#include "tests/http/HTTP3FrameFixture.h"
#include "tests/support/TraceTail.h"

#include "fieldtypes/http3/HTTP3HeadersPDU.h"
#include "protocols/http/HTTP3Streams.h"
#include "protocols/http/QPACKHeldSections.h"

#include <gtest/gtest.h>

using namespace h3test;

namespace {

std::string BlockedText(const CDecodedPDU& d)
{
    const auto* v = dynamic_cast<const CHTTP3HeadersVal*>(d.value.get());
    return v ? Str(v->GetBlockedText()) : "<no headers value>";
}

int32_t HeldCount(CDirection& dir)
{
    const auto* list = ZuAsArrayDV(fieldtypes::FindSubVal(dir.Record(), "Blocked Sections"));
    return list ? list->GetSize() : 0;
}

// A message's own context: a copy of the live one as it stands, as the capture import keeps
// with each message.
std::unique_ptr<CZuDV> MessageContext(CDirection& dir)
{
    std::unique_ptr<CZuDV> copy = NewContext();
    copy->CopyFrom(dir.ctx.get(), ZU_COPY_EXACT);
    return copy;
}

// "Insert with Literal Name" of a short name and value (raw strings).
Bytes Insert(const std::string& name, const std::string& value)
{
    Bytes out{static_cast<uint8_t>(0x40 | name.size())};
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

TEST(QPACKHeldSections, ABlockedSectionIsResolvedWhenItsInsertComes)
{
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0); // capacity 4096, no insert
    // Required Insert Count 1, Base 1, the entry of absolute index 0.
    const Bytes frame = Frame3(1, Hex("0200 80"));
    CDecodedPDU live = dir.Headers(frame, &dir.request4);
    ASSERT_EQ(live.errors, 0) << live.firstText;
    EXPECT_EQ(BlockedText(live), "blocked: Required Insert Count 1 above 0 inserts received");
    EXPECT_EQ(FieldList(live.value.get()), (Fields{{"?", "?"}}));
    CString shown;
    live.value->GetDTD()->FormatValDecorations(live.value.get(), shown, 0);
    EXPECT_NE(Str(shown).find("blocked: Required Insert Count 1 above 0 inserts received"), std::string::npos)
        << Str(shown);
    EXPECT_EQ(HeldCount(dir), 1);
    std::unique_ptr<CZuDV> kept = MessageContext(dir);
    CDecodedPDU again = DecodeFrame3("HEADERS", frame, kept.get(), &dir.request4, 1);
    EXPECT_EQ(BlockedText(again), "blocked: Required Insert Count 1 above 0 inserts received");
    // Nothing of it is kept before it is resolved.
    EXPECT_EQ(http3streams::FindStream("Request Streams", dynamic_cast<CZuDVStruct*>(dir.Record()), 4, FALSE, nullptr),
              nullptr);

    ASSERT_EQ(dir.Instructions(Insert("content-type", "text/plain")).errors, 0);
    EXPECT_EQ(HeldCount(dir), 0);
    CZuDVStruct* stream =
        http3streams::FindStream("Request Streams", dynamic_cast<CZuDVStruct*>(dir.Record()), 4, FALSE, nullptr);
    ASSERT_NE(stream, nullptr);
    const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(stream, "Current MIME Headers"));
    ASSERT_NE(mime, nullptr);
    EXPECT_NE(TextOf(fieldtypes::FindSubVal(mime, "content-type")).find("text/plain"), std::string::npos);
    // The message decoded again from its own context shows the section resolved.
    again = DecodeFrame3("HEADERS", frame, kept.get(), &dir.request4, 1);
    ASSERT_EQ(again.errors, 0) << again.firstText;
    EXPECT_EQ(BlockedText(again), "");
    EXPECT_EQ(FieldList(again.value.get()), (Fields{{"content-type", "text/plain"}}));
    // A section decoded now is not blocked.
    CDecodedPDU now = dir.Headers(frame, &dir.request4);
    EXPECT_EQ(BlockedText(now), "");
    EXPECT_EQ(FieldList(now.value.get()), (Fields{{"content-type", "text/plain"}}));
}

// Sections of four streams wait for one, two and three inserts; two batches of the encoder stream
// bring two inserts. After each batch every message's own context shows its section as far as it
// got: resolved against the entries it refers to (relative and post-base indexes alike, static
// lines beside them), or blocked with the inserts received so far.
TEST(QPACKHeldSections, SectionsResolveInTurnAsTheInsertsCome)
{
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    struct CSection
    {
        int64_t stream;
        const char* hex;
        Fields afterFirst, afterSecond; // empty: still blocked
        int64_t ric;
    } const sections[] = {
        // Required Insert Count 1, Base 1: absolute 0.
        {0, "0200 80", {{"x-a", "1"}}, {{"x-a", "1"}}, 1},
        // Required Insert Count 2, Base 2: absolute 1 and 0.
        {4, "0300 80 81", {}, {{"x-b", "2"}, {"x-a", "1"}}, 2},
        // Required Insert Count 2, Base 1 (S set, Delta Base 0): post-base 0 is absolute 1; a
        // static ":method: GET" beside it.
        {8, "0380 10 d1", {}, {{"x-b", "2"}, {":method", "GET"}}, 2},
        // Required Insert Count 3: never reached.
        {12, "0400 80", {}, {}, 3},
    };
    std::vector<std::unique_ptr<CStreamPDU>> at;
    std::vector<std::unique_ptr<CZuDV>> kept;
    for (const CSection& s : sections) {
        at.push_back(std::make_unique<CStreamPDU>(1, 4433, 2, 443, s.stream));
        CDecodedPDU d = dir.Headers(Frame3(1, Hex(s.hex)), at.back().get());
        ASSERT_EQ(d.errors, 0) << s.hex << ": " << d.firstText;
        EXPECT_NE(BlockedText(d), "") << s.hex;
        kept.push_back(MessageContext(dir));
    }
    EXPECT_EQ(HeldCount(dir), 4);
    const auto check = [&](int batch, int64_t inserts) {
        for (size_t k = 0; k < std::size(sections); ++k) {
            const CSection& s = sections[k];
            SCOPED_TRACE(std::string(s.hex) + " after batch " + std::to_string(batch));
            CDecodedPDU d = DecodeFrame3("HEADERS", Frame3(1, Hex(s.hex)), kept[k].get(), at[k].get(), 1);
            const Fields& expected = batch == 1 ? s.afterFirst : s.afterSecond;
            if (expected.empty()) {
                EXPECT_EQ(BlockedText(d), "blocked: Required Insert Count " + std::to_string(s.ric) + " above " +
                                              std::to_string(inserts) + " inserts received");
            } else {
                EXPECT_EQ(BlockedText(d), "");
                EXPECT_EQ(FieldList(d.value.get()), expected);
            }
        }
    };
    ASSERT_EQ(dir.Instructions(Insert("x-a", "1")).errors, 0);
    EXPECT_EQ(HeldCount(dir), 3);
    check(1, 1);
    ASSERT_EQ(dir.Instructions(Insert("x-b", "2")).errors, 0);
    EXPECT_EQ(HeldCount(dir), 1);
    check(2, 2);
}

// A direction holds a bounded number of sections: past it the oldest is given up (traced) and
// stays blocked when its inserts come, while the others resolve.
TEST(QPACKHeldSections, TheOldestBeyondTheCapStaysBlocked)
{
    CZuTraceTail trace;
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    const Bytes frame = Frame3(1, Hex("0200 80"));
    ASSERT_EQ(dir.Headers(frame).errors, 0);
    std::unique_ptr<CZuDV> first = MessageContext(dir);
    for (int32_t i = 0; i < http3streams::kMaxHeldSections; ++i)
        ASSERT_EQ(dir.Headers(frame, &dir.request4).errors, 0);
    EXPECT_EQ(HeldCount(dir), http3streams::kMaxHeldSections);
    if (trace.IsAvailable()) {
        EXPECT_FALSE(trace.MessagesWith("the oldest stays blocked").empty());
    }
    std::unique_ptr<CZuDV> last = MessageContext(dir);
    ASSERT_EQ(dir.Instructions(Insert("x-a", "1")).errors, 0);
    EXPECT_EQ(HeldCount(dir), 0);
    CDecodedPDU oldest = DecodeFrame3("HEADERS", frame, first.get(), &dir.request, 1);
    EXPECT_EQ(BlockedText(oldest), "blocked: Required Insert Count 1 above 0 inserts received");
    CDecodedPDU newest = DecodeFrame3("HEADERS", frame, last.get(), &dir.request4, 1);
    EXPECT_EQ(BlockedText(newest), "");
    EXPECT_EQ(FieldList(newest.value.get()), (Fields{{"x-a", "1"}}));
}

// A section that needs inserts before anything of its direction was seen (no record yet) is held
// in a record made for it, and the inserts that come later resolve it.
TEST(QPACKHeldSections, HeldBeforeTheDirectionHasARecord)
{
    CDirection dir;
    ASSERT_EQ(h2test::RecordCount(dir.ctx.get()), 0);
    // Without a capacity the encoded count is taken as it stands: 2 is a count of 1.
    const Bytes frame = Frame3(1, Hex("0200 80"));
    CDecodedPDU live = dir.Headers(frame);
    EXPECT_EQ(BlockedText(live), "blocked: Required Insert Count 1 above 0 inserts received");
    EXPECT_EQ(h2test::RecordCount(dir.ctx.get()), 1);
    std::unique_ptr<CZuDV> kept = MessageContext(dir);
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    ASSERT_EQ(dir.Instructions(Insert("x-a", "1")).errors, 0);
    CDecodedPDU again = DecodeFrame3("HEADERS", frame, kept.get(), &dir.request, 1);
    EXPECT_EQ(BlockedText(again), "");
    EXPECT_EQ(FieldList(again.value.get()), (Fields{{"x-a", "1"}}));
}

} // namespace
