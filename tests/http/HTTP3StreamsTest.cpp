// The "HTTP/3 Stream" PCO's types and state: the QPACK static table's named indexes, the encoder
// and decoder instructions (RFC 9204 Appendix B encoder streams byte for byte), the dynamic table
// that the encoder stream fills with its eviction and insert count, the stream records with their
// index and cap, and the stream type discriminator in the live and the per-PCO context.
#include "tests/http/HTTP3StreamFixture.h"

#include "fieldtypes/http3/HTTP3StreamMessages.h"
#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "protocols/http/HTTP3Streams.h"
#include "protocols/http/HTTP3StreamsTypeDiscr.h"
#include "protocols/http/QPACKStaticTable.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "stack/reassembly/SegCallbackState.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace h2test;
using namespace h3test;
using fieldtypes::FindSubVal;

namespace {

std::string Kind(const CZuDV* instructions, int32_t k)
{
    const auto* u = ZuAsUnionDV(ZuAsArrayDV(const_cast<CZuDV*>(instructions))->GetElement(k));
    return Str(u->GetSubValName(u->GetChosen(), FALSE));
}

const CZuDVStructured* Instr(const CZuDV* instructions, int32_t k)
{
    const auto* u = ZuAsUnionDV(ZuAsArrayDV(const_cast<CZuDV*>(instructions))->GetElement(k));
    return ZuAsStructuredDV(u->GetChosenVal());
}

int64_t IntAt(const CZuDVStructured* v, const char* name)
{
    const auto* i = ZuAsIntegerDV(FindSubVal(v, name));
    return i && !i->IsUndefined() ? i->GetVal() : -1;
}

std::vector<std::string> Table(const CZuDVStructured* record)
{
    return DynamicTableLines(record);
}

CZuDVStruct* Record(CZuDV* ctx, const CStreamPDU& at)
{
    return CPr_HTTP::HTTP2_GetConnection(ctx, FALSE, at.seg.tcpNode, FALSE);
}

TEST(QPACKStaticTable, BothDescriptorsNameTheNinetyNineEntries)
{
    CDefinitions::Get();
    CZuDTDInteger* entries = ZuGetQPACKStaticEntryType();
    CZuDTDInteger* names = ZuGetQPACKStaticNameType();
    ASSERT_NE(entries, nullptr);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(entries->GetNamedValCount(), 99);
    ASSERT_EQ(names->GetNamedValCount(), 99);
    const struct
    {
        int64_t index;
        const char* entry;
        const char* name;
    } cases[] = {{0, ":authority = ", ":authority"},
                 {1, ":path = /", ":path"},
                 {2, "age = 0", "age"},
                 {3, "content-disposition = ", "content-disposition"},
                 {15, ":method = CONNECT", ":method"},
                 {17, ":method = GET", ":method"},
                 {21, ":method = PUT", ":method"},
                 {25, ":status = 200", ":status"},
                 {31, "accept-encoding = gzip, deflate, br", "accept-encoding"},
                 {63, ":status = 100", ":status"},
                 {72, "accept-language = ", "accept-language"},
                 {85, "content-security-policy = script-src 'none'; object-src 'none'; base-uri 'none'",
                  "content-security-policy"},
                 {97, "x-frame-options = deny", "x-frame-options"},
                 {98, "x-frame-options = sameorigin", "x-frame-options"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CZuDVInteger v(c.index, nullptr);
        const auto* e = entries->FindNamedVal(&v);
        const auto* n = names->FindNamedVal(&v);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(std::string(e->ident.GetIdText()), c.entry);
        EXPECT_EQ(std::string(n->ident.GetIdText()), c.name);
    }
    CZuDVInteger beyond(99, nullptr);
    EXPECT_EQ(entries->FindNamedVal(&beyond), nullptr);
    EXPECT_EQ(std::string(QPACKStaticEntryText(99)), "");
}

TEST(HTTP3StreamTypes, FiveTypesInOrderBoundToTheirStreamTypeCodes)
{
    const char* const names[] = {"Start", "Control Stream", "Push Stream", "QPACK Encoder Stream",
                                 "QPACK Decoder Stream"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const CZuPCO::CRegisteredType* r = Http().m_pcoHTTP3Stream->FindRegisteredType(names[i]);
        ASSERT_NE(r, nullptr);
        const auto* m = dynamic_cast<const CHTTP3StreamMessage*>(r->GetType());
        if (i == 0) {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->GetStreamType(), i - 1);
        }
    }
    CHTTP3StreamsTypeDiscr discr;
    for (int i = 0; i < 5; ++i) {
        int64_t code = -1;
        discr.AddAlternative(const_cast<CZuDTD*>(StreamType(names[i])), i, &code);
        EXPECT_EQ(code, i);
    }
    std::unique_ptr<CZuTypeDiscr> copy = discr.Clone();
    auto* c = dynamic_cast<CHTTP3StreamsTypeDiscr*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetBoundCount(), 4u);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(c->IndexOf(t), t + 1);
    EXPECT_EQ(c->IndexOf(4), -1);
    EXPECT_EQ(c->IndexOf(-1), -1);
    EXPECT_EQ(c->IndexOf(256), -1);
}

// RFC 9204 Appendix B: the encoder stream of each step, decoded and written again.
TEST(QPACKEncoderStream, AppendixBInstructionsDecodeAndEncodeByteForByte)
{
    const struct
    {
        const char* hex;
        std::vector<std::string> kinds;
    } cases[] = {
        {"3fbd01c00f7777772e6578616d706c652e636f6dc10c2f73616d706c652f70617468",
         {"Set Dynamic Table Capacity", "Insert with Name Reference", "Insert with Name Reference"}},
        {"4a637573746f6d2d6b65790c637573746f6d2d76616c7565", {"Insert with Literal Name"}},
        {"02", {"Duplicate"}},
        {"810d637573746f6d2d76616c756532", {"Insert with Name Reference"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes data = Hex(c.hex);
        CDecodedPDU d = DecodeAs("QPACK Encoder Stream", data);
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(d.end, static_cast<int32_t>(data.size() * 8));
        ASSERT_EQ(ZuAsArrayDV(d.value.get())->GetSize(), static_cast<int32_t>(c.kinds.size()));
        for (size_t k = 0; k < c.kinds.size(); ++k)
            EXPECT_EQ(Kind(d.value.get(), static_cast<int32_t>(k)), c.kinds[k]);
        CZuBitString out;
        StreamType("QPACK Encoder Stream")->Encode(d.value.get(), out, kKeepForm);
        EXPECT_EQ(ToHex(OctetsOf(out)), c.hex);
    }
    CDecodedPDU first = DecodeAs("QPACK Encoder Stream", Hex(cases[0].hex));
    EXPECT_EQ(IntAt(Instr(first.value.get(), 0), "Capacity"), 220);
    EXPECT_EQ(IntAt(Instr(first.value.get(), 1), "T"), 1);
    EXPECT_EQ(IntAt(Instr(first.value.get(), 1), "Static Index"), 0);
    EXPECT_EQ(FindSubVal(Instr(first.value.get(), 1), "Dynamic Index"), nullptr);
    EXPECT_EQ(TextOf(FindSubVal(Instr(first.value.get(), 2), "Value")), "/sample/path");
    CDecodedPDU dyn = DecodeAs("QPACK Encoder Stream", Hex(cases[3].hex));
    EXPECT_EQ(IntAt(Instr(dyn.value.get(), 0), "T"), 0);
    EXPECT_EQ(IntAt(Instr(dyn.value.get(), 0), "Dynamic Index"), 1);
    EXPECT_EQ(FindSubVal(Instr(dyn.value.get(), 0), "Static Index"), nullptr);
}

TEST(QPACKEncoderStream, CapacityEncodesWithTheFivebitPrefix)
{
    const struct
    {
        const char* hex;
        int64_t capacity;
    } cases[] = {{"3e", 30}, {"3fbd01", 220}, {"3f00", 31}, {"20", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        CDecodedPDU d = DecodeAs("QPACK Encoder Stream", Hex(c.hex));
        EXPECT_EQ(IntAt(Instr(d.value.get(), 0), "Capacity"), c.capacity);
        CZuBitString out;
        StreamType("QPACK Encoder Stream")->Encode(d.value.get(), out, kKeepForm);
        EXPECT_EQ(ToHex(OctetsOf(out)), c.hex);
    }
}

TEST(QPACKDecoderStream, ThreeInstructionsByTheirPatterns)
{
    // Section Acknowledgment of stream 4, Stream Cancellation of 8, Insert Count Increment 3,
    // Section Acknowledgment of stream 200 (7-bit prefix full).
    const Bytes data = Hex("844803ff49");
    CDecodedPDU d = DecodeAs("QPACK Decoder Stream", data);
    EXPECT_EQ(d.errors, 0);
    ASSERT_EQ(ZuAsArrayDV(d.value.get())->GetSize(), 4);
    EXPECT_EQ(Kind(d.value.get(), 0), "Section Acknowledgment");
    EXPECT_EQ(IntAt(Instr(d.value.get(), 0), "Stream ID"), 4);
    EXPECT_EQ(Kind(d.value.get(), 1), "Stream Cancellation");
    EXPECT_EQ(IntAt(Instr(d.value.get(), 1), "Stream ID"), 8);
    EXPECT_EQ(Kind(d.value.get(), 2), "Insert Count Increment");
    EXPECT_EQ(IntAt(Instr(d.value.get(), 2), "Increment"), 3);
    EXPECT_EQ(IntAt(Instr(d.value.get(), 3), "Stream ID"), 127 + 73);
}

// The Appendix B encoder streams in order against one direction: the table after each step, with
// the eviction of the oldest entry in the last one (220 octets of capacity).
TEST(QPACKDynamicTable, AppendixBStepsFillAndEvict)
{
    auto ctx = NewContext();
    CStreamPDU at(1, 50000, 2, 443, 2);
    const struct
    {
        const char* hex;
        std::vector<std::string> table;
        int64_t inserts;
    } steps[] = {
        {"3fbd01c00f7777772e6578616d706c652e636f6dc10c2f73616d706c652f70617468",
         {":authority = www.example.com", ":path = /sample/path"},
         2},
        {"4a637573746f6d2d6b65790c637573746f6d2d76616c7565",
         {":authority = www.example.com", ":path = /sample/path", "custom-key = custom-value"},
         3},
        {"02",
         {":authority = www.example.com", ":path = /sample/path", "custom-key = custom-value",
          ":authority = www.example.com"},
         4},
        {"810d637573746f6d2d76616c756532",
         {":path = /sample/path", "custom-key = custom-value", ":authority = www.example.com",
          "custom-key = custom-value2"},
         5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.hex);
        CDecodedPDU d = DecodeAs("QPACK Encoder Stream", Hex(s.hex), ctx.get(), &at);
        EXPECT_EQ(d.errors, 0) << d.firstText;
        CZuDVStruct* r = Record(ctx.get(), at);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Table(r), s.table);
        EXPECT_EQ(IntAt(r, "Insert Count"), s.inserts);
        EXPECT_EQ(http3streams::FirstAbsoluteIndex(r), s.inserts - static_cast<int64_t>(s.table.size()));
        EXPECT_EQ(IntAt(r, "Dynamic Table Capacity"), 220);
    }
    // The per-PCO context and no context leave the table alone.
    CDecodedPDU again = DecodeAs("QPACK Encoder Stream", Hex("02"), ctx.get(), &at, 1);
    EXPECT_EQ(Table(Record(ctx.get(), at)).size(), 4u);
    DecodeAs("QPACK Encoder Stream", Hex("02"));
    EXPECT_EQ(IntAt(Record(ctx.get(), at), "Insert Count"), 5);
}

// A direction's record counts its inserts from the start: "Insert Count" is there, 0, before
// the first insert, as it is in the record a message's own context copies.
TEST(QPACKDynamicTable, InsertCountIsThereFromTheStart)
{
    auto ctx = NewContext();
    CStreamPDU at(1, 50010, 2, 443, 2);
    CZuDVStruct* fresh = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, at.seg.tcpNode, TRUE);
    ASSERT_NE(fresh, nullptr);
    const CZuDV* inserts = fieldtypes::FindSubVal(fresh, "Insert Count");
    ASSERT_NE(inserts, nullptr);
    EXPECT_EQ(IntAt(fresh, "Insert Count"), 0);
    auto copy = NewContext();
    CPr_HTTP::HTTP2_ExtractConnection(ctx.get(), CArrayEx<CZuDV*>(), at.seg.tcpNode, copy.get());
    CZuDVStruct* copied = CPr_HTTP::HTTP2_GetConnection(copy.get(), TRUE, nullptr, FALSE);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(fieldtypes::FindSubVal(copied, "Insert Count"), nullptr);
    EXPECT_EQ(IntAt(copied, "Insert Count"), 0);
    DecodeAs("QPACK Encoder Stream", Hex("3fbd01c00f7777772e6578616d706c652e636f6d"), ctx.get(), &at);
    EXPECT_EQ(IntAt(Record(ctx.get(), at), "Insert Count"), 1);
}

TEST(QPACKDynamicTable, BadReferencesAddOneEntryEach)
{
    // Capacity 4096 first: "3fe11f".
    const struct
    {
        const char* what;
        const char* hex;
        std::vector<std::string> table;
    } cases[] = {
        {"literal then duplicate 0",
         "3fe11f"
         "4161"
         "0162"
         "00",
         {"a = b", "a = b"}},
        {"dynamic name reference on an empty table",
         "3fe11f"
         "80"
         "0178",
         {" = x"}},
        {"duplicate of the entry count",
         "3fe11f"
         "4161"
         "0162"
         "01",
         {"a = b", " = "}},
        {"dynamic index 2 after three inserts",
         "3fe11f"
         "41610131"
         "41620132"
         "41630133"
         "82"
         "0134",
         {"a = 1", "b = 2", "c = 3", "a = 4"}},
        {"static name reference",
         "3fe11f"
         "d1"
         "0450415443",
         {":method = PATC"}},
        // Lowering the capacity evicts the oldest entries that no longer fit (a = 1 is 34).
        {"capacity lowered",
         "3fe11f"
         "41610131"
         "41620132"
         "3f24",
         {"b = 2"}},
        {"capacity 0",
         "3fe11f"
         "41610131"
         "41620132"
         "20",
         {}},
        // An entry larger than the capacity empties the table and is not kept.
        {"entry beyond the capacity",
         "3e"
         "41610131"
         "4162"
         "0a30313233343536373839",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        CDecodedPDU d = DecodeAs("QPACK Encoder Stream", Hex(c.hex), ctx.get(), &at);
        EXPECT_EQ(d.errors, 0) << d.firstText;
        CZuDVStruct* r = Record(ctx.get(), at);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Table(r), c.table);
    }
}

// The hex of a Set Dynamic Table Capacity instruction.
std::string CapacityHex(uint64_t v)
{
    static const char* const digits = "0123456789abcdef";
    std::vector<uint8_t> out;
    if (v < 31) {
        out.push_back(static_cast<uint8_t>(0x20 | v));
    } else {
        out.push_back(0x3F);
        v -= 31;
        for (; v >= 128; v >>= 7)
            out.push_back(static_cast<uint8_t>(v | 0x80));
        out.push_back(static_cast<uint8_t>(v));
    }
    std::string hex;
    for (uint8_t o : out)
        hex += std::string{digits[o >> 4], digits[o & 15]};
    return hex;
}

// A Set Dynamic Table Capacity may not exceed the maximum the peer's decoder announced in its
// SETTINGS (SETTINGS_QPACK_MAX_TABLE_CAPACITY, 0 when absent); before the SETTINGS, not the largest
// value a decoder can announce (2^62 - 1). A capacity beyond is an encoder stream error that leaves
// the capacity as it was; one beyond 2^63 - 1 does not even decode. The announced maximum is the
// table's maximum capacity (for the Required Insert Count) whatever the encoder set.
TEST(QPACKDynamicTable, CapacityIsBoundByWhatTheDecoderAnnounced)
{
    const uint64_t varintMax = (uint64_t(1) << 62) - 1;
    const struct
    {
        const char* what;
        const char* settings; // the peer's SETTINGS frame (hex), or null
        std::vector<std::string> capacities;
        int64_t capacity; // after them (-1: none)
        int64_t maximum;
        bool decodeError;
    } cases[] = {
        {"none announced, the largest a decoder can announce",
         nullptr,
         {CapacityHex(varintMax)},
         static_cast<int64_t>(varintMax),
         static_cast<int64_t>(varintMax),
         false},
        {"none announced, one more", nullptr, {CapacityHex(varintMax + 1)}, -1, -1, false},
        {"none announced, 2^63", nullptr, {CapacityHex(uint64_t(1) << 63)}, -1, -1, true},
        {"none announced, 2^64 - 1", nullptr, {CapacityHex(UINT64_MAX)}, -1, -1, true},
        {"100 announced, 100 set", "04060140640740 64", {CapacityHex(100)}, 100, 100, false},
        {"100 announced, 50 then 101 set", "04060140640740 64", {CapacityHex(50), CapacityHex(101)}, 50, 100, false},
        {"100 announced, 2^62 set", "04060140640740 64", {CapacityHex(uint64_t(1) << 62)}, -1, 100, false},
        {"nothing announced but blocked streams, 0 set", "0403074064", {CapacityHex(0)}, 0, 0, false},
        {"nothing announced but blocked streams, 1 set", "0403074064", {CapacityHex(1)}, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        if (c.settings) {
            std::string hex = c.settings;
            hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
            CStreamPDU control(2, 443, 1, 50000, 3);
            CDecodedPDU s =
                DecodeWith(Http().m_pcoHTTP3->FindRegisteredType("SETTINGS")->GetType(), Hex(hex), ctx.get(), &control);
            EXPECT_EQ(s.errors, 0) << s.firstText;
        }
        bool decodeError = false;
        for (const std::string& hex : c.capacities) {
            CDecodedPDU d = DecodeAs("QPACK Encoder Stream", Hex(hex + "41610131"), ctx.get(), &at);
            decodeError = decodeError || d.errors > 0;
        }
        EXPECT_EQ(decodeError, c.decodeError);
        CZuDVStruct* r = Record(ctx.get(), at);
        if (r == nullptr) {
            // Nothing was applied to a direction whose decoder announced nothing.
            EXPECT_EQ(c.capacity, -1);
            EXPECT_EQ(c.maximum, -1);
            continue;
        }
        EXPECT_EQ(IntAt(r, "Dynamic Table Capacity"), c.capacity);
        EXPECT_EQ(IntAt(r, "Max Dynamic Table Capacity"), c.maximum);
        // The table never holds more than its capacity.
        const int64_t held = static_cast<int64_t>(Table(r).size()) * 34;
        if (c.capacity >= 0) {
            EXPECT_LE(held, c.capacity);
        }
    }
}

TEST(QPACKDynamicTable, MalformedRunChangesNothing)
{
    auto ctx = NewContext();
    CStreamPDU at(1, 50000, 2, 443, 2);
    // An insert whose value runs past the data.
    CDecodedPDU d = DecodeAs("QPACK Encoder Stream",
                             Hex("3fe11f4161"
                                 "05"),
                             ctx.get(), &at);
    EXPECT_GT(d.errors, 0);
    CZuDVStruct* r = Record(ctx.get(), at);
    EXPECT_TRUE(r == nullptr || Table(r).empty());
}

const CZuDVStruct* StreamRecord(CZuDV* ctx, const CStreamPDU& at, int64_t id)
{
    return http3streams::FindStream("Non-Request Streams", Record(ctx, at), id, FALSE, nullptr);
}

TEST(HTTP3StreamsTypeDiscr, LiveContextRecordsTheTypeOfTheFirstOctet)
{
    CDiscrRun run;
    const struct
    {
        int first;
        int32_t later; // answer for the PDUs after the type octet
    } cases[] = {{0x00, 1}, {0x01, 2}, {0x02, 3}, {0x03, 4}, {0x21, -1}, {0x04, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        EXPECT_EQ(run.Get(ctx.get(), at, {static_cast<uint8_t>(c.first)}), 0);
        const CZuDVStruct* s = StreamRecord(ctx.get(), at, 2);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(IntAt(s, "Stream Id"), 2);
        EXPECT_EQ(IntAt(s, "Stream Type"), c.first);
        EXPECT_TRUE(ZuAsBooleanDV(FindSubVal(s, "Stream Start"))->GetVal());
        EXPECT_EQ(run.Get(ctx.get(), at, Hex("04000000")), c.later);
        EXPECT_EQ(run.Get(ctx.get(), at, Hex("00")), c.later);
        if (c.later >= 0) {
            EXPECT_FALSE(ZuAsBooleanDV(FindSubVal(s, "Stream Start"))->GetVal());
        }
    }
}

TEST(HTTP3StreamsTypeDiscr, PeerStreamGivesTheTypeOfAStreamSeenMidway)
{
    CDiscrRun run;
    auto ctx = NewContext();
    CStreamPDU client(1, 50000, 2, 443, 2);
    ASSERT_EQ(run.Get(ctx.get(), client, Hex("00")), 0);
    // The server's stream 3, first seen with more than one octet: a control stream at once.
    CStreamPDU server(2, 443, 1, 50000, 3);
    EXPECT_EQ(run.Get(ctx.get(), server, Hex("0004")), 1);
    const CZuDVStruct* s = StreamRecord(ctx.get(), server, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(IntAt(s, "Stream Type"), 0);
    EXPECT_FALSE(ZuAsBooleanDV(FindSubVal(s, "Stream Start"))->GetVal());
    // Stream 7, first seen as one octet: a stream start (the peer of 6 is unknown, 7 XOR 1 = 6).
    CStreamPDU client6(1, 50000, 2, 443, 6);
    ASSERT_EQ(run.Get(ctx.get(), client6, Hex("02")), 0);
    CStreamPDU server7(2, 443, 1, 50000, 7);
    EXPECT_EQ(run.Get(ctx.get(), server7, Hex("02")), 0);
}

TEST(HTTP3StreamsTypeDiscr, PerPCOContextCreatesNothingAndLiveAgreesOnKnownStreams)
{
    CDiscrRun run;
    auto ctx = NewContext();
    CStreamPDU at(1, 50000, 2, 443, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.Get(ctx.get(), at, Hex("00"), 1), 0);
    EXPECT_EQ(Record(ctx.get(), at), nullptr);
    // A copy of the live record answers as the live one did: start while "Stream Start" holds.
    ASSERT_EQ(run.Get(ctx.get(), at, Hex("00"), 0), 0);
    auto copy = NewContext();
    copy->CopyFrom(ctx.get(), ZU_COPY_EXACT);
    EXPECT_EQ(run.Get(copy.get(), at, Hex("00"), 1), 0);
    EXPECT_EQ(run.Get(ctx.get(), at, Hex("0400"), 0), 1);
    copy->CopyFrom(ctx.get(), ZU_COPY_EXACT);
    EXPECT_EQ(run.Get(copy.get(), at, Hex("0400"), 1), 1);
    EXPECT_FALSE(ZuAsBooleanDV(FindSubVal(StreamRecord(copy.get(), at, 2), "Stream Start"))->GetVal());
    // No context or no node: -1.
    CZuCurrentEncocoScope none(nullptr, 0);
    CZuCurrentPDUNodeScope node(at.node);
    EXPECT_EQ(run.discr.Get(Bits(Hex("00")), nullptr), -1);
}

TEST(HTTP3StreamRecords, IndexFindsEveryStreamAndTheCapDropsTheOldest)
{
    auto ctx = NewContext();
    CStreamPDU at(1, 50000, 2, 443, 2);
    CZuDVStruct* conn = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, at.seg.tcpNode, TRUE);
    ASSERT_NE(conn, nullptr);
    constexpr int kStreams = 5000; // past the 4,096 elements an unconstrained list may hold
    for (int64_t i = 0; i < kStreams; ++i) {
        BOOL created = FALSE;
        ASSERT_NE(http3streams::FindStream("Request Streams", conn, i * 4, TRUE, &created), nullptr);
        ASSERT_TRUE(created);
    }
    for (int64_t i = kStreams - 1; i >= 0; --i) {
        BOOL created = FALSE;
        const CZuDVStruct* s = http3streams::FindStream("Request Streams", conn, i * 4, TRUE, &created);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(created);
        EXPECT_EQ(IntAt(s, "Stream Id"), i * 4);
    }
    EXPECT_EQ(http3streams::FindStream("Request Streams", conn, 1, FALSE, nullptr), nullptr);
    // After a script-like change of the list the index is made again.
    auto* list = ZuAsArrayDV(FindSubVal(conn, "Request Streams"));
    list->RemoveAt(0, 1);
    list->MarkChanged(FALSE);
    EXPECT_EQ(http3streams::FindStream("Request Streams", conn, 0, FALSE, nullptr), nullptr);
    EXPECT_NE(http3streams::FindStream("Request Streams", conn, 4, FALSE, nullptr), nullptr);

    const int32_t old = http3streams::SetStreamCap(100);
    for (int64_t i = 0; i < 150; ++i)
        http3streams::FindStream("Non-Request Streams", conn, i * 4 + 2, TRUE, nullptr);
    const auto* nr = ZuAsArrayDV(FindSubVal(conn, "Non-Request Streams"));
    EXPECT_LE(nr->GetSize(), 100);
    EXPECT_EQ(http3streams::FindStream("Non-Request Streams", conn, 2, FALSE, nullptr), nullptr);
    EXPECT_NE(http3streams::FindStream("Non-Request Streams", conn, 149 * 4 + 2, FALSE, nullptr), nullptr);
    http3streams::SetStreamCap(old);
}

} // namespace

namespace {

// The encoder stream of Appendix B with its type octet, in STREAM frames of each size: the
// segment-length callback cuts the type octet alone and then whole instructions, the
// discriminator answers "Start" and then "QPACK Encoder Stream", and the table ends as in B.5.
TEST(HTTP3UniStream, EncoderStreamSplitAcrossFramesFillsTheTable)
{
    const Bytes stream = Hex("02"
                             "3fbd01c00f7777772e6578616d706c652e636f6dc10c2f73616d706c652f70617468"
                             "4a637573746f6d2d6b65790c637573746f6d2d76616c7565"
                             "02"
                             "810d637573746f6d2d76616c756532");
    CDiscrRun run;
    for (size_t frame : {stream.size(), size_t{1}, size_t{2}, size_t{7}}) {
        SCOPED_TRACE(frame);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        std::vector<int32_t> answers;
        Bytes pending;
        for (size_t off = 0; off < stream.size(); off += frame) {
            pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(off),
                           stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), off + frame)));
            while (!pending.empty()) {
                int32_t pos = 0, r = 0;
                {
                    CZuCurrentEncocoScope scope(ctx.get(), 0);
                    CZuCurrentPDUNodeScope node(at.node);
                    r = ZuHTTP3UniStreamSegmentLength(nullptr, Bits(pending), pos);
                }
                if (r == 0) break;
                const Bytes seg(pending.begin(), pending.begin() + pos / 8);
                pending.erase(pending.begin(), pending.begin() + pos / 8);
                const int32_t idx = run.Get(ctx.get(), at, seg);
                answers.push_back(idx);
                if (idx == 3) {
                    CDecodedPDU d = DecodeAs("QPACK Encoder Stream", seg, ctx.get(), &at);
                    EXPECT_EQ(d.errors, 0) << ToHex(seg) << " " << d.firstText;
                }
            }
        }
        EXPECT_TRUE(pending.empty());
        ASSERT_GE(answers.size(), 2u);
        EXPECT_EQ(answers[0], 0);
        for (size_t i = 1; i < answers.size(); ++i)
            EXPECT_EQ(answers[i], 3);
        const CZuDVStruct* r = Record(ctx.get(), at);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Table(r), (std::vector<std::string>{":path = /sample/path", "custom-key = custom-value",
                                                      ":authority = www.example.com", "custom-key = custom-value2"}));
        EXPECT_EQ(IntAt(r, "Insert Count"), 5);
    }
}

// The lengths in octets the segment-length callback cuts a piece's stream into (what it leaves
// waiting for more data is not one), with the context made current as given and the notes.
std::vector<size_t> Cuts(CZuDV* ctx, int32_t perPCO, const CStreamPDU& at, const Bytes& data,
                         CZuSegCallbackNotes* notes)
{
    CZuCurrentEncocoScope scope(ctx, perPCO);
    CZuCurrentPDUNodeScope node(at.node);
    const CZuSegCallbackNotesScope noted(notes);
    std::vector<size_t> cuts;
    const CZuBitString bits = Bits(data);
    for (int32_t pos = 0; pos < static_cast<int32_t>(data.size() * 8);) {
        const int32_t from = pos;
        if (ZuHTTP3UniStreamSegmentLength(nullptr, bits, pos) != 2) break;
        cuts.push_back(static_cast<size_t>(pos - from) / 8);
    }
    return cuts;
}

// Each piece of a stream decoded again from its records, with the copy of its connection record
// that its message keeps (taken after the message: the stream's type octet read, its start
// passed), is cut as the live decoding cut it: the type octet alone where the stream begins,
// whole encoder instructions (an instruction cut off by the piece's end left out) on the encoder
// stream. What the live cut noted goes with the piece; a piece whose cut the stream's state does
// not decide notes nothing.
TEST(HTTP3UniStream, PiecesDecodedFromTheirRecordsAreCutAsLive)
{
    const struct
    {
        const char* name;
        std::vector<Bytes> pieces; // in stream order
        std::vector<std::vector<size_t>> cuts;
        std::vector<bool> noted;
    } cases[] = {
        {"control stream", {Hex("0004060100070040640f"), Hex("0d0102")}, {{1, 9}, {3}}, {true, false}},
        {"encoder stream",
         {Hex("023fbd01c00f7777772e6578616d706c652e636f6d"), Hex("c10c2f73616d706c652f70617468"),
          Hex("4a637573746f6d2d6b65790c637573746f6d")},
         {{1, 20}, {14}, {}},
         {true, true, true}},
        {"decoder stream", {Hex("03"), Hex("8101")}, {{1}, {2}}, {true, false}},
        // A type without a stream message: the record keeps its start.
        {"unknown stream type", {Hex("21aabb"), Hex("ccdd")}, {{1, 2}, {2}}, {true, false}},
    };
    CDiscrRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        std::vector<std::string> notes;
        std::vector<std::unique_ptr<CZuDV>> kept;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            std::string recorded;
            CZuSegCallbackNotes recording{&recorded, nullptr};
            const std::vector<size_t> cuts = Cuts(ctx.get(), 0, at, c.pieces[i], &recording);
            EXPECT_EQ(cuts, c.cuts[i]);
            EXPECT_EQ(!recorded.empty(), c.noted[i]);
            size_t off = 0;
            for (const size_t n : cuts) {
                const Bytes seg(c.pieces[i].begin() + static_cast<std::ptrdiff_t>(off),
                                c.pieces[i].begin() + static_cast<std::ptrdiff_t>(off + n));
                const int32_t idx = run.Get(ctx.get(), at, seg);
                if (idx == 3) DecodeAs("QPACK Encoder Stream", seg, ctx.get(), &at);
                off += n;
            }
            notes.push_back(recorded);
            kept.push_back(NewContext());
            kept.back()->CopyFrom(ctx.get(), ZU_COPY_EXACT);
        }
        // Decoded again from the records, each with its kept copy, last piece first.
        for (size_t i = c.pieces.size(); i-- > 0;) {
            SCOPED_TRACE("again " + std::to_string(i));
            CZuSegCallbackNotes records{nullptr, &notes[i]};
            EXPECT_EQ(Cuts(kept[i].get(), 1, at, c.pieces[i], &records), c.cuts[i]);
        }
    }
}

} // namespace

namespace {

// HTTP/3 frames of every type are cut by their variable-length type and length, so a reserved
// or unknown frame (GREASE 0x21, PRIORITY_UPDATE 0xF0700) leaves the HEADERS after it whole.
TEST(HTTP3FrameLength, EveryTypeIsCutByItsVarintTypeAndLength)
{
    const struct
    {
        const char* what;
        const char* hex;
        int32_t result;
        int32_t end; // bits
    } cases[] = {
        {"HEADERS of five octets",
         "0105"
         "0102030405",
         2, 56},
        {"two-octet length, payload short",
         "014010"
         "00112233445566778899",
         0, 0},
        {"two-octet length, whole",
         "014004"
         "00112233",
         2, 56},
        {"GREASE type 0x21",
         "2103"
         "aabbcc",
         2, 40},
        {"reserved type 0x1f*9+0x21 as two-octet varint",
         "4138"
         "00",
         2, 24},
        {"PRIORITY_UPDATE 0xF0700, four-octet type",
         "800f0700"
         "04"
         "00753d33",
         2, 72},
        {"eight-octet type",
         "c000000000000021"
         "00",
         2, 72},
        {"type cut", "80", 0, 0},
        {"length cut", "0040", 0, 0},
        {"empty", "", 0, 0},
        {"length past any data",
         "00bfffffffffffffff"
         "00",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = Hex(c.hex);
        int32_t pos = 0;
        EXPECT_EQ(CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(data), pos), c.result);
        EXPECT_EQ(pos, c.end);
    }
    // A GREASE frame, a PRIORITY_UPDATE and a HEADERS frame in one stream: three frames.
    const Bytes stream = Hex("2103aabbcc"
                             "800f070004"
                             "00753d33"
                             "0103"
                             "000051");
    std::vector<int32_t> ends;
    int32_t pos = 0;
    while (CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(stream), pos) == 2)
        ends.push_back(pos);
    EXPECT_EQ(ends, (std::vector<int32_t>{40, 112, 152}));
    // From a later position.
    pos = 40;
    EXPECT_EQ(CPr_HTTP::HTTP3_FrameLength(nullptr, Bits(stream), pos), 2);
    EXPECT_EQ(pos, 112);
}

} // namespace
