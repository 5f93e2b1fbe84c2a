// The "HTTP/3" PCO's frames: registration order and discriminators, the SETTINGS names and
// GREASE range, the variable-length frame types, the field-line representations chosen by their
// prefix bits, the field sections of RFC 9204 Appendix B decoded against the encoder stream's
// table and written back byte for byte, the Required Insert Count beyond its wrap, and bad field
// sections that trace and decode on.
#include "tests/http/HTTP3FrameFixture.h"
#include "tests/support/TraceTail.h"

#include "datatypes/values/SubValuePlaces.h"
#include "protocols/http/HTTP3Streams.h"

#include <gtest/gtest.h>

namespace {

using namespace h3test;

// The name that an integer's descriptor gives its value (a named value, else a named range).
std::string ShownInt(const CZuDV* v)
{
    if (v == nullptr) return "<none>";
    const CZuDTD* dtd = v->GetDTD();
    if (const CZuDTD::CNamedVal* nv = dtd->FindNamedVal(v)) return Str(nv->ident.GetId());
    if (const auto* i = dynamic_cast<const CZuDTDInteger*>(dtd))
        if (const CZuIdentified* r = i->FindNamedRange(IntOf(v))) return Str(r->GetId());
    return "";
}

// The default value of a member.
int64_t DefaultOf(CZuDVStructured* v, const char* name)
{
    const int32_t idx = v->FindMbrIdx(name);
    return idx < 0 ? -2 : IntOf(ZuPlaceDefault(v, idx));
}

const CZuDVStructured* Line(const CZuDV* frame, int32_t i, std::string* kind = nullptr)
{
    const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(frame)), "Field Lines"));
    if (lines == nullptr || i >= lines->GetSize()) return nullptr;
    const auto* u = ZuAsUnionDV(lines->GetElement(i));
    if (kind) *kind = Str(u->GetSubValName(u->GetChosen(), FALSE));
    return ZuAsStructuredDV(u->GetChosenVal());
}

// Inserts "x-k = <digit>" with a literal name for each digit from..to-1.
void InsertDigits(CDirection& dir, int from, int to)
{
    for (int i = from; i < to; ++i) {
        Bytes ins = Hex("43 782d6b 01");
        ins.push_back(static_cast<uint8_t>('0' + i));
        ASSERT_EQ(dir.Instructions(ins).errors, 0);
    }
}

// Decodes the field section in the direction: no error, the field list, and the trace text (with
// none: no warning and no reference past the table).
void ExpectSection(CDirection& dir, CZuTraceTail& trace, const char* section, const Fields& fields, const char* traced)
{
    SCOPED_TRACE(section);
    trace.Reset();
    CDecodedPDU d = dir.Headers(Frame3(1, Hex(section)));
    EXPECT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(FieldList(d.value.get()), fields);
    if (!trace.IsAvailable()) return;
    if (traced) {
        EXPECT_FALSE(trace.MessagesWith(traced).empty());
    } else {
        EXPECT_TRUE(trace.MessagesWith("WARNING").empty() && trace.MessagesWith("index beyond").empty());
    }
}

std::string Reencoded(const char* type, const CZuDV* value)
{
    CZuBitString out;
    FrameType3(type)->Encode(value, out, kKeepForm);
    return ToHex(OctetsOf(out));
}

TEST(HTTP3Frames, RegisteredInOrderWithTheirDiscriminators)
{
    const CZuPCO* pco = Http().m_pcoHTTP3;
    const char* const names[] = {"SETTINGS", "MAX_PUSH_ID", "CANCEL_PUSH",  "GOAWAY",     "PRIORITY_UPDATE",
                                 "DATA",     "HEADERS",     "PUSH_PROMISE", "Content End"};
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        const CZuPCO::CRegisteredType* r = pco->GetRegisteredType(i);
        EXPECT_EQ(Str(r->GetIdentified()->GetId()), names[i]);
        EXPECT_EQ(r->GetRegFlags(), 0x30u);
        EXPECT_EQ(r->GetConstraintSelector(), i == 8 ? 1 : 0) << names[i];
    }
}

TEST(HTTP3Frames, DiscriminatorsChooseByTypeCodeAndTheClosingMarker)
{
    CZuPCO* pco = Http().m_pcoHTTP3;
    ASSERT_EQ(pco->GetTypeDiscrs().GetSize(), 2);
    CZuTypeDiscr* frames = pco->GetTypeDiscrs()[0];
    const struct
    {
        const char* hex;
        int32_t idx;
    } cases[] = {{"0400", 0}, {"0d0100", 1}, {"030100", 2}, {"070100", 3}, {"800f07000100", 4},
                 {"0000", 5}, {"0100", 6},   {"050100", 7}, {"2100", -1},  {"0200", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(frames->Get(Bits(Hex(c.hex)), nullptr), c.idx) << c.hex;
    EXPECT_EQ(pco->GetTypeDiscrs()[1]->Get(Bits(Bytes()), nullptr), 8);
    // The request-stream transformers try discriminator 0 for data and 1 for an empty FIN frame;
    // the control stream's transformer carries several frames.
    const auto& down = pco->GetTransformersDown();
    ASSERT_EQ(down.GetSize(), 3);
    for (int32_t t = 0; t < 3; ++t) {
        const CArrayEx<CZuDC*>& upper = down[t]->GetUpperTypeConstraints();
        ASSERT_EQ(upper.GetSize(), 2);
        EXPECT_EQ(upper[0]->Check(nullptr, 0), t == 1 ? FALSE : TRUE) << t;
        EXPECT_EQ(upper[1]->Check(nullptr, 0), t == 1 ? TRUE : FALSE) << t;
    }
    EXPECT_TRUE(down[2]->GetFlags() & CZuPCO::CTransformer::flagSharedHost);
    // Only the control stream's messages carry frames.
    for (const char* name : {"Control Stream", "Push Stream", "QPACK Encoder Stream"}) {
        std::unique_ptr<CZuDV> m = StreamType(name)->CreateDV(3, nullptr, -1);
        if (auto* st = ZuAsStructuredDV(m.get()); st && st->FindMbrIdx("Data") >= 0) st->CreateSubValByName("Data", 3);
        EXPECT_EQ(down[2]->AppliesTo(m.get(), nullptr), std::string(name) == "Control Stream") << name;
    }
    // An empty STREAM frame with FIN on a bidirectional stream matches the closing transformer
    // only; without FIN, or with data, or on a unidirectional stream, it does not.
    const CZuDTD* streamType = ZuGetQUICProvider()->m_QUICFrame->FindRegisteredType("STREAM")->GetType();
    const struct
    {
        int64_t id, fin;
        const char* data;
        bool data1, closing;
    } frames2[] = {{0, 1, "", false, true},
                   {0, 0, "", false, false},
                   {4, 1, "00", true, false},
                   {2, 1, "", false, false},
                   {3, 0, "00", false, false}};
    for (const auto& f : frames2) {
        std::unique_ptr<CZuDV> v = streamType->CreateDV(3, nullptr, -1);
        ZuSetMbrInt(v.get(), "Stream ID", f.id);
        ZuSetMbrInt(v.get(), "FIN", f.fin);
        const Bytes data = Hex(f.data);
        auto* octets = dynamic_cast<CZuDVOctetStr*>(ZuAsStructuredDV(v.get())->CreateSubValByName("Stream Data", 3));
        octets->SetSize(static_cast<int32_t>(data.size()));
        for (size_t i = 0; i < data.size(); ++i)
            octets->SetBits(static_cast<UINT>(8 * i), data[i], 8, 0);
        EXPECT_EQ(down[0]->AppliesTo(v.get(), nullptr), f.data1) << f.id << " " << f.fin << " " << f.data;
        EXPECT_EQ(down[1]->AppliesTo(v.get(), nullptr), f.closing) << f.id << " " << f.fin << " " << f.data;
    }
}

TEST(HTTP3Frames, SettingsDecodeWithTheirNamesAndTheGreaseRange)
{
    CDecodedPDU d = DecodeFrame3("SETTINGS", Hex("0406 0140 64 0740 64"));
    ASSERT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(d.end, 64);
    const auto* list = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Settings"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 2);
    const char* const expected[] = {"SETTINGS_HEADER_TABLE_SIZE", "BLOCKED_STREAMS"};
    for (int32_t i = 0; i < 2; ++i) {
        const auto* s = ZuAsStructuredDV(list->GetElement(i));
        EXPECT_NE(ShownInt(fieldtypes::FindSubVal(s, "Name")).find(expected[i]), std::string::npos);
        EXPECT_EQ(IntOf(fieldtypes::FindSubVal(s, "Value")), 100);
    }
    EXPECT_EQ(Reencoded("SETTINGS", d.value.get()), "0406014064074064");

    // 0x21 (a grease value of the RFC pattern) and 0xFFFE have no name; the closed range does.
    struct
    {
        const char* hex;
        bool grease;
    } const ids[] = {{"21", false}, {"8000 ffff", true}, {"c000 ffff ffff ffff", true}, {"8000 fffe", false}};
    for (const auto& c : ids) {
        SCOPED_TRACE(c.hex);
        Bytes payload = Hex(c.hex);
        payload.push_back(0x00);
        CDecodedPDU s = DecodeFrame3("SETTINGS", Frame3(4, payload));
        ASSERT_EQ(s.errors, 0) << s.firstText;
        const auto* e = ZuAsStructuredDV(
            ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(s.value.get()), "Settings"))->GetElement(0));
        const bool named = ShownInt(fieldtypes::FindSubVal(e, "Name")).find("GREASE") != std::string::npos;
        EXPECT_EQ(named, c.grease);
    }
}

TEST(HTTP3Frames, NewFramesDefaultToTheirTypeCodes)
{
    // PRIORITY_UPDATE's type takes the four-octet form.
    const CZuDTD* t = FrameType3("PRIORITY_UPDATE");
    std::unique_ptr<CZuDV> v = t->CreateDV(3, nullptr, -1);
    ZuSetMbrInt(v.get(), "Type", 0xF0700);
    ZuSetMbrInt(v.get(), "Prioritized Element ID", 4);
    auto* text = ZuAsCharStrDV(ZuAsStructuredDV(v.get())->CreateSubValByName("Priority Field Value", 3));
    text->SetChars(CZuCharString("u=1"));
    CZuBitString out;
    t->Encode(v.get(), out, 0);
    EXPECT_EQ(ToHex(OctetsOf(out)), "800f07000404753d31");
    CDecodedPDU d = DecodeFrame3("PRIORITY_UPDATE", OctetsOf(out));
    ASSERT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(TextOf(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Priority Field Value")), "u=1");

    const int64_t codes[] = {4, 13, 3, 7, 0xF0700, 0, 1, 5};
    for (int32_t i = 0; i < 8; ++i) {
        std::unique_ptr<CZuDV> f = Http().m_pcoHTTP3->GetRegisteredType(i)->GetType()->CreateDV(3, nullptr, -1);
        EXPECT_EQ(DefaultOf(ZuAsStructuredDV(f.get()), "Type"), codes[i]) << i;
    }
    // HEADERS: "S" 0; a new representation has "T" and "N" 1.
    std::unique_ptr<CZuDV> h = FrameType3("HEADERS")->CreateDV(3, nullptr, -1);
    auto* hs = ZuAsStructuredDV(h.get());
    EXPECT_EQ(DefaultOf(hs, "S"), 0);
    auto* lines = ZuAsArrayDV(hs->CreateSubValByName("Field Lines", 3));
    lines->SetSize(1);
    auto* u = ZuAsUnionDV(lines->GetElement(0));
    for (int32_t alt : {0, 2, 3, 4}) {
        auto* st = ZuAsStructuredDV(u->SelectAlt(alt, 3));
        if (alt < 3) {
            EXPECT_EQ(DefaultOf(st, "T"), 1) << alt;
        }
        if (alt >= 2) {
            EXPECT_EQ(DefaultOf(st, "N"), 1) << alt;
        }
    }
}

TEST(HTTP3Frames, OtherFramesKeepTheirPayloadAsOctets)
{
    for (const char* name : {"MAX_PUSH_ID", "CANCEL_PUSH", "GOAWAY", "DATA", "PUSH_PROMISE"}) {
        SCOPED_TRACE(name);
        const int64_t code = std::string(name) == "MAX_PUSH_ID"   ? 13
                             : std::string(name) == "CANCEL_PUSH" ? 3
                             : std::string(name) == "GOAWAY"      ? 7
                             : std::string(name) == "DATA"        ? 0
                                                                  : 5;
        const Bytes frame = Frame3(static_cast<uint8_t>(code), Hex("0102030405"));
        CDecodedPDU d = DecodeFrame3(name, frame);
        ASSERT_EQ(d.errors, 0) << d.firstText;
        EXPECT_EQ(d.end, static_cast<int32_t>(frame.size() * 8));
        EXPECT_EQ(Reencoded(name, d.value.get()), ToHex(frame));
    }
    // A length beyond the data fails.
    CDecodedPDU shortData = DecodeFrame3("DATA", Hex("0005 0102"));
    EXPECT_GT(shortData.errors, 0);
}

TEST(HTTP3Frames, FieldLinesAreChosenByTheirPrefixBits)
{
    // 01 03 00 00 D1: one static indexed line, ":method = GET".
    CDecodedPDU d = DecodeFrame3("HEADERS", Hex("01 03 00 00 d1"));
    ASSERT_EQ(d.errors, 0) << d.firstText;
    const auto* st = ZuAsStructuredDV(d.value.get());
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(st, "Required Insert Count")), 0);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(st, "S")), 0);
    EXPECT_NE(ShownInt(fieldtypes::FindSubVal(st, "S")).find("Base is greater than or equal to Required Insert Count"),
              std::string::npos);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(st, "Delta Base")), 0);
    std::string kind;
    const CZuDVStructured* line = Line(d.value.get(), 0, &kind);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(kind, "Indexed");
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(line, "T")), 1);
    EXPECT_EQ(fieldtypes::FindSubVal(line, "Dynamic Index"), nullptr);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(line, "Static Index")), 17);
    EXPECT_NE(ShownInt(fieldtypes::FindSubVal(line, "Static Index")).find(":method = GET"), std::string::npos);
    EXPECT_EQ(FieldList(d.value.get()), (Fields{{":method", "GET"}}));

    struct
    {
        const char* line;
        const char* kind;
        const char* member;
        int64_t index;
        int64_t n;
    } const cases[] = {
        {"51 01 61", "Literal with Name Reference", "Static Index", 1, 0},
        {"10", "Indexed with Post-Base Index", "Index", 0, -1},
        {"00 01 61", "Literal with Post-Base Name Reference", "Index", 0, 0},
        {"80", "Indexed", "Dynamic Index", 0, -1},
        {"bf 05", "Indexed", "Dynamic Index", 68, -1},
        {"5f 0a 01 61", "Literal with Name Reference", "Static Index", 25, 0},
        {"4f 00 00", "Literal with Name Reference", "Dynamic Index", 15, 0},
        {"22 61 62 00", "Literal with Literal Name", "Name", -1, 0},
        {"32 61 62 00", "Literal with Literal Name", "Name", -1, 1},
        {"07 03 01 61", "Literal with Post-Base Name Reference", "Index", 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Bytes payload = Hex("00 00");
        const Bytes l = Hex(c.line);
        payload.insert(payload.end(), l.begin(), l.end());
        const Bytes frame = Frame3(1, payload);
        CDecodedPDU f = DecodeFrame3("HEADERS", frame);
        ASSERT_EQ(f.errors, 0) << f.firstText;
        const CZuDVStructured* got = Line(f.value.get(), 0, &kind);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(kind, c.kind);
        if (c.index >= 0) {
            EXPECT_EQ(IntOf(fieldtypes::FindSubVal(got, c.member)), c.index);
        }
        if (c.n >= 0) {
            EXPECT_EQ(IntOf(fieldtypes::FindSubVal(got, "N")), c.n);
        }
        EXPECT_EQ(Reencoded("HEADERS", f.value.get()), ToHex(frame));
    }
    // ":path" names static index 1 of a name reference.
    CDecodedPDU p = DecodeFrame3("HEADERS", Hex("01 05 00 00 51 01 61"));
    EXPECT_NE(ShownInt(fieldtypes::FindSubVal(Line(p.value.get(), 0), "Static Index")).find(":path"),
              std::string::npos);
}

TEST(HTTP3Frames, PrefixIntegersContinuePastTheirFirstOctet)
{
    // Required Insert Count 300 (FF 2D: the 8-bit prefix full, then 45), S 1, Delta Base 200 (FF 49).
    std::unique_ptr<CZuDV> v = FrameType3("HEADERS")->CreateDV(3, nullptr, -1);
    ZuSetMbrInt(v.get(), "Type", 1);
    ZuSetMbrInt(v.get(), "Required Insert Count", 300);
    ZuSetMbrInt(v.get(), "S", 1);
    ZuSetMbrInt(v.get(), "Delta Base", 200);
    ZuAsArrayDV(ZuAsStructuredDV(v.get())->CreateSubValByName("Field Lines", 3))->SetSize(0);
    CZuBitString out;
    FrameType3("HEADERS")->Encode(v.get(), out, 0);
    EXPECT_EQ(ToHex(OctetsOf(out)), "0104ff2dff49");
    CDecodedPDU d = DecodeFrame3("HEADERS", OctetsOf(out));
    ASSERT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Required Insert Count")), 300);
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Delta Base")), 200);
}

// RFC 9204 Appendix B: the encoder stream's instructions fill the table; each request stream's
// field section resolves to its list and writes back byte for byte.
TEST(HTTP3Frames, AppendixBFieldSectionsResolveAndEncodeByteForByte)
{
    CDirection dir;
    struct
    {
        const char* encoder;
        const char* section;
        Fields fields;
    } const steps[] = {
        {nullptr, "0000 510b 2f69 6e64 6578 2e68 746d 6c", {{":path", "/index.html"}}},
        {"3fbd01 c00f 7777 772e 6578 616d 706c 652e 636f 6d c10c 2f73 616d 706c 652f 7061 7468",
         "0381 10 11",
         {{":authority", "www.example.com"}, {":path", "/sample/path"}}},
        {"4a63 7573 746f 6d2d 6b65 790c 6375 7374 6f6d 2d76 616c 7565", nullptr, {}},
        {"02", "0500 80 c1 81", {{":authority", "www.example.com"}, {":path", "/"}, {"custom-key", "custom-value"}}},
        {"810d 6375 7374 6f6d 2d76 616c 7565 32", nullptr, {}},
    };
    for (const auto& s : steps) {
        if (s.encoder) {
            CDecodedPDU e = dir.Instructions(Hex(s.encoder));
            ASSERT_EQ(e.errors, 0) << e.firstText;
        }
        if (s.section == nullptr) continue;
        SCOPED_TRACE(s.section);
        const Bytes frame = Frame3(1, Hex(s.section));
        CDecodedPDU d = dir.Headers(frame);
        ASSERT_EQ(d.errors, 0) << d.firstText;
        EXPECT_EQ(FieldList(d.value.get()), s.fields);
        EXPECT_EQ(Reencoded("HEADERS", d.value.get()), ToHex(frame));
    }
    // The last table of B.5: the first entry evicted, the duplicate and the new value kept.
    EXPECT_EQ(DynamicTableLines(dir.Record()),
              (std::vector<std::string>{":path = /sample/path", "custom-key = custom-value",
                                        ":authority = www.example.com", "custom-key = custom-value2"}));
}

TEST(HTTP3Frames, BaseCountsRelativeIndexesDownAndPostBaseIndexesUp)
{
    CZuTraceTail trace;
    CDirection dir;
    // Capacity 4096 and five entries "x-k = 0" to "x-k = 4".
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    InsertDigits(dir, 0, 5);
    const struct
    {
        const char* section;
        Fields fields;
        const char* traced;
    } cases[] = {
        // Insert count 5, Base 5: relative 0 is absolute 4.
        {"0600 80", {{"x-k", "4"}}, nullptr},
        // S 1, Delta Base 1: Base 3; post-base 1 is absolute 4, relative 2 absolute 0.
        {"0681 11 82", {{"x-k", "4"}, {"x-k", "0"}}, nullptr},
        // Absolute index 5 lies beyond the five entries.
        {"0681 12", {{"?", "?"}}, "index beyond dyn table size"},
        // A static entry without a value: its name and an empty value, no warning.
        {"0000 ff09", {{"accept-language", ""}}, nullptr},
    };
    for (const auto& c : cases)
        ExpectSection(dir, trace, c.section, c.fields, c.traced);
}

TEST(HTTP3Frames, RequiredInsertCountUndoesItsWrap)
{
    struct
    {
        uint64_t encoded;
        int64_t capacity, inserts;
        bool ok;
        int64_t ric;
    } const cases[] = {
        {0, 4096, 0, true, 0},       {0, -1, 0, true, 0},        {1, 4096, 0, false, 0},    {5, 220, 4, true, 4},
        {3, 220, 2, true, 2},        {3, 64, 10, true, 10},      {4, 64, 10, true, 11},     {2, 64, 10, true, 9},
        {5, 64, 10, false, 0},       {257, 4096, 700, false, 0}, {1, 4096, 700, true, 768}, {256, 4096, 700, true, 767},
        {129, 4096, 700, true, 640}, {3, 4096, 2, true, 2},      {9, 4096, 0, true, 8},     {1, 31, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.encoded) + " " + std::to_string(c.capacity) + " " + std::to_string(c.inserts));
        int64_t ric = -1;
        EXPECT_EQ(http3streams::DecodeRequiredInsertCount(c.encoded, c.capacity, c.inserts, ric), c.ok);
        if (c.ok) {
            EXPECT_EQ(ric, c.ric);
        }
    }
}

// A 100-octet table holds two entries of "x-k = N" (36 octets each) and wraps the encoded count
// after six inserts: ten inserts wrap it once and go on.
TEST(HTTP3Frames, DynamicReferencesResolveAfterManyWraps)
{
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3f45")).errors, 0); // capacity 100
    for (int i = 0; i < 10; ++i) {
        InsertDigits(dir, i, i + 1);
        // Required Insert Count i + 1 encoded modulo 6, Base equal: relative 0 is the newest.
        const uint8_t enc = static_cast<uint8_t>((i + 1) % 6 + 1);
        CDecodedPDU d = dir.Headers(Frame3(1, Bytes{enc, 0x00, 0x80}));
        ASSERT_EQ(d.errors, 0) << d.firstText;
        EXPECT_EQ(FieldList(d.value.get()), (Fields{{"x-k", std::string(1, static_cast<char>('0' + i))}})) << i;
    }
    // Post-base references from a Base below the count: S 1, Delta Base 0 gives Base 9.
    CDecodedPDU p = dir.Headers(Frame3(1, Hex("05 80 10 80")));
    ASSERT_EQ(p.errors, 0) << p.firstText;
    EXPECT_EQ(FieldList(p.value.get()), (Fields{{"x-k", "9"}, {"x-k", "8"}}));
}

TEST(HTTP3Frames, ContentTypeGoesToTheRequestStreamsRecord)
{
    CDirection dir;
    // The direction's record exists once its encoder stream was seen.
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    // "content-type: text/plain" as a literal with name reference (static 44 is "content-type").
    const Bytes frame = Frame3(1, Hex("00 00 5f 1d 0a 74 65 78 74 2f 70 6c 61 69 6e"));
    CDecodedPDU d = dir.Headers(frame, &dir.request4);
    ASSERT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(FieldList(d.value.get()), (Fields{{"content-type", "text/plain"}}));
    CZuDVStruct* stream =
        http3streams::FindStream("Request Streams", dynamic_cast<CZuDVStruct*>(dir.Record()), 4, FALSE, nullptr);
    ASSERT_NE(stream, nullptr);
    const auto* mime = ZuAsStructuredDV(fieldtypes::FindSubVal(stream, "Current MIME Headers"));
    ASSERT_NE(mime, nullptr);
    EXPECT_NE(TextOf(fieldtypes::FindSubVal(mime, "content-type")).find("text/plain"), std::string::npos);
    // The per-PCO context keeps nothing.
    CDirection other;
    ASSERT_EQ(other.Instructions(Hex("3fe11f")).errors, 0);
    CDecodedPDU q = DecodeFrame3("HEADERS", frame, other.ctx.get(), &other.request4, 1);
    EXPECT_EQ(q.errors, 0);
    EXPECT_EQ(
        http3streams::FindStream("Request Streams", dynamic_cast<CZuDVStruct*>(other.Record()), 4, FALSE, nullptr),
        nullptr);
}

// The body of a request stream ("Content" at "HTTP/3 Content") takes the content type its own
// stream's HEADERS gave: a multipart type with its boundary splits it into parts, while the same
// body on a stream without headers stays octets.
TEST(HTTP3Frames, ContentTakesItsRequestStreamsContentType)
{
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3fe11f")).errors, 0);
    const std::string type = "multipart/mixed; boundary=b1";
    Bytes frame = Hex("00 00 5f 1d");
    frame.push_back(static_cast<uint8_t>(type.size()));
    frame.insert(frame.end(), type.begin(), type.end());
    ASSERT_EQ(dir.Headers(Frame3(1, frame), &dir.request4).errors, 0);

    const CZuDTD* content = Http().m_pcoHTTP3Content->FindRegisteredType("Content")->GetType();
    const std::string text = "--b1\r\n\r\none\r\n--b1\r\n\r\ntwo\r\n--b1--\r\n";
    const Bytes body(text.begin(), text.end());
    const auto chosenOf = [](const CZuDV* v) -> CString {
        const auto* u = ZuAsUnionDV(
            const_cast<CZuDV*>(fieldtypes::FindSubVal(ZuAsStructuredDV(const_cast<CZuDV*>(fieldtypes::FindSubVal(
                                                          ZuAsStructuredDV(const_cast<CZuDV*>(v)), "Message-Body"))),
                                                      "data")));
        return u ? u->GetDTD()->AsMembered()->GetMbr(u->GetChosen()).GetId() : CString("<none>");
    };

    CDecodedPDU d = DecodeWith(content, body, dir.ctx.get(), &dir.request4);
    ASSERT_EQ(d.errors, 0) << d.firstText;
    EXPECT_EQ(Str(chosenOf(d.value.get())), "multipart");
    const CZuDV* data = fieldtypes::FindSubVal(
        ZuAsStructuredDV(const_cast<CZuDV*>(fieldtypes::FindSubVal(ZuAsStructuredDV(d.value.get()), "Message-Body"))),
        "data");
    const auto* parts = ZuAsArrayDV(
        fieldtypes::FindSubVal(ZuAsStructuredDV(ZuAsUnionDV(const_cast<CZuDV*>(data))->GetChosenVal()), "parts"));
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->GetSize(), 2);

    CStreamPDU request8{1, 4433, 2, 443, 8};
    CDecodedPDU other = DecodeWith(content, body, dir.ctx.get(), &request8);
    ASSERT_EQ(other.errors, 0) << other.firstText;
    EXPECT_NE(Str(chosenOf(other.value.get())), "multipart");
}

TEST(HTTP3Frames, BadFieldSectionsTraceOrFailClearly)
{
    CZuTraceTail trace;
    if (!trace.IsAvailable()) GTEST_SKIP() << "tracing is off";
    CDirection dir;
    ASSERT_EQ(dir.Instructions(Hex("3fe11f 43782d6b 0131")).errors, 0); // capacity 4096, one insert
    struct
    {
        const char* section;
        const char* traced;
        Fields fields;
    } const cases[] = {
        // A dynamic reference beyond the table, and one above the Required Insert Count.
        {"0200 81", "index beyond dyn table size", {{"?", "?"}}},
        {"0200 10", "index beyond dyn table size", {{"?", "?"}}},
        // Static index 99 is beyond the static table.
        {"0000 ff24", "WARNING: invalid static index", {{"", ""}}},
        // A Required Insert Count above the one insert seen.
        {"0400 80", "above the 1 inserts seen", {{"?", "?"}}},
        // An encoded count that no 4096-octet table gives.
        {"ff82 0100 80", "invalid Required Insert Count", {{"?", "?"}}},
    };
    for (const auto& c : cases)
        ExpectSection(dir, trace, c.section, c.fields, c.traced);
    // The display of an unresolved reference says so.
    CDecodedPDU u = dir.Headers(Frame3(1, Hex("0200 81")));
    const auto* lines = ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(u.value.get()), "Field Lines"));
    CString shown;
    lines->GetElement(0)->GetDTD()->FormatValDecorations(lines->GetElement(0), shown, 0);
    EXPECT_NE(Str(shown).find("dynamic value: unknown"), std::string::npos);
    // The newest entry resolves and shows.
    CDecodedPDU ok = dir.Headers(Frame3(1, Hex("0200 80")));
    EXPECT_EQ(FieldList(ok.value.get()), (Fields{{"x-k", "1"}}));

    // A field line running past the frame: the string's length, or a line cut in its integer.
    for (const char* bad : {"0000 5f1d 0a74 6578", "0000 ff", "0000 2a61"}) {
        SCOPED_TRACE(bad);
        CDecodedPDU d = dir.Headers(Frame3(1, Hex(bad)));
        EXPECT_GT(d.errors, 0);
    }
    // The direction goes on after them.
    CDecodedPDU after = dir.Headers(Frame3(1, Hex("0200 80")));
    EXPECT_EQ(after.errors, 0);
    EXPECT_EQ(FieldList(after.value.get()), (Fields{{"x-k", "1"}}));
}

} // namespace
