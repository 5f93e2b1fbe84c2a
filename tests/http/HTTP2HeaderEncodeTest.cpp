// Encoding of header representations on the real HTTP/2 header IEs, checked against the octet
// coder of the primitives: string literals of every length and coding (short, at the length
// prefix's limits, longer than the encoder's stack room, Huffman longer than the text), prefix
// integers past their prefix, and the state a block's encoding leaves in its values (field
// positions, kept encodings once the count reaches the threshold) wherever the block starts.
#include "tests/http/HTTP2BlockFixture.h"

#include "protocols/http/HPACKPrimitives.h"
#include "tests/http/HPACKCodedInt.h"

#include <gtest/gtest.h>

using namespace h2test;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

// A string literal as the primitives code it (N = 7); huffman: 1 Huffman, 0 raw.
Bytes Literal(const std::string& text, int32_t huffman)
{
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    Bytes out(16 + 4 * text.size(), 0);
    uint64_t written = 0;
    EXPECT_EQ(hpack_encode_str(in, text.size(), nullptr, out.data(), out.size(), &written, &huffman, 7), HPACK_OK);
    out.resize(written);
    return out;
}

// A prefix integer behind its pattern bits, as the primitives code it.
Bytes PrefixInt(uint8_t pattern, uint64_t value, int32_t prefix)
{
    return hpacktest::CodedInt(value, prefix, pattern);
}

std::unique_ptr<CZuDV> Literal(const char* id, std::initializer_list<std::pair<const char*, int64_t>> ints,
                               const std::string* name, const std::string* value, DWORD coding)
{
    std::unique_ptr<CZuDV> v = D().Def(id)->GetType()->CreateDV(0, nullptr, -1);
    for (const auto& [m, n] : ints)
        CZuDVRef(v.get(), 0).GetSubValByName(m).SetVal(n);
    auto set = [&](const char* m, const std::string& text) {
        CZuDVRef(v.get(), 0).GetSubValByName(m).FromStr("");
        CZuDV* sub = fieldtypes::FindSubVal(ZuAsStructuredDV(v.get()), m);
        ASSERT_NE(ZuAsCharStrDV(sub), nullptr);
        ZuAsCharStrDV(sub)->SetChars(CZuCharString(CString(text.data(), static_cast<int>(text.size()))));
        sub->SetOptFlags(coding);
    };
    if (name) set("Name", *name);
    if (value) set("Value", *value);
    return v;
}

Bytes Encoded(const CZuDV* v, DWORD opts = ZU_HPACK_KEEP_FORM)
{
    CZuBitString bits;
    v->GetDTD()->Encode(v, bits, opts);
    return OctetsOf(bits);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HTTP2HeaderEncode, StringLiteralsOfEveryLengthAsThePrimitivesCodeThem)
{
    // Texts of plain letters (Huffman shorter) and of high octets (Huffman longer than the
    // text), at the lengths around the 7-bit length prefix and past the encoder's stack room.
    for (const bool high : {false, true}) {
        for (size_t length : {0u, 1u, 2u, 3u, 30u, 126u, 127u, 128u, 255u, 300u, 700u}) {
            std::string value(length, 'a');
            for (size_t i = 0; i < length; ++i)
                value[i] = high ? static_cast<char>(0xC0 + i % 50) : static_cast<char>('a' + i % 26);
            const std::string name = "x-long-" + std::to_string(length);
            for (const auto& [coding, huffman] : {std::pair<DWORD, int32_t>{0x200, 0}, {0x600, 1}}) {
                SCOPED_TRACE(std::string(high ? "high octets" : "letters") + ", length " + std::to_string(length) +
                             (huffman ? ", Huffman" : ", raw"));
                auto ie = Literal("other", {{"Presentation", 0}, {"Indexing", 1}, {"Index", 0}}, &name, &value, coding);
                const Bytes expected = Join({Bytes{0x40}, Literal(name, huffman), Literal(value, huffman)});
                EXPECT_EQ(ToHex(Encoded(ie.get())), ToHex(expected));
                // The same with a static name, never indexed (prefix 4, name index 16).
                auto named = Literal(
                    "other", {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 1}, {"Index", 16}},
                    nullptr, &value, coding);
                EXPECT_EQ(ToHex(Encoded(named.get())), ToHex(Join({PrefixInt(0x10, 16, 4), Literal(value, huffman)})));
            }
        }
    }
}

TEST(HTTP2HeaderEncode, IndexesPastTheirPrefix)
{
    // Dynamic indexes and name indexes around each prefix's limit (7, 6, 4 bits) and the size
    // update's value (5 bits).
    for (int64_t index : {62, 126, 127, 128, 300, 16383, 70000}) {
        SCOPED_TRACE(index);
        const std::string v = "v";
        auto indexed = Literal("other", {{"Presentation", 1}, {"Index", index}}, nullptr, nullptr, 0x200);
        EXPECT_EQ(ToHex(Encoded(indexed.get())), ToHex(PrefixInt(0x80, static_cast<uint64_t>(index), 7)));
        auto incremental =
            Literal("other", {{"Presentation", 0}, {"Indexing", 1}, {"Index", index}}, nullptr, &v, 0x200);
        EXPECT_EQ(ToHex(Encoded(incremental.get())),
                  ToHex(Join({PrefixInt(0x40, static_cast<uint64_t>(index), 6), Literal("v", 0)})));
        auto never = Literal(
            "other", {{"Presentation", 0}, {"Indexing", 0}, {"Further indexing permission", 1}, {"Index", index}},
            nullptr, &v, 0x200);
        EXPECT_EQ(ToHex(Encoded(never.get())),
                  ToHex(Join({PrefixInt(0x10, static_cast<uint64_t>(index), 4), Literal("v", 0)})));
    }
    for (int64_t size : {0, 30, 31, 4096, 1000000}) {
        SCOPED_TRACE(size);
        std::unique_ptr<CZuDV> u = D().Def("dynamic table size update")->GetType()->CreateDV(0, nullptr, -1);
        CZuDVRef(u.get(), 0).GetSubValByName("Table Update Prefix").SetVal(1);
        CZuDVRef(u.get(), 0).GetSubValByName("Value").SetVal(size);
        EXPECT_EQ(ToHex(Encoded(u.get())), ToHex(PrefixInt(0x20, static_cast<uint64_t>(size), 5)));
    }
}

// The field position of a value as (first bit, last bit).
std::pair<int32_t, int32_t> Place(const CZuDV* v)
{
    const CZuDV::EncPos p = v->GetEncPos();
    return {p.valuePos.first, p.valuePos.last};
}

TEST(HTTP2HeaderEncode, ValuesKeepTheirPlacesAndKeptEncodingsAfterTheThreshold)
{
    // RFC 7541 C.3.3 after C.3.1 and C.3.2: indexed fields, a literal with incremental indexing
    // and a new name, and a dynamic reference.
    auto ctx = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    const std::vector<Bytes> blocks = {Hex("8286 8441 0f77 7777 2e65 7861 6d70 6c65 2e63 6f6d"),
                                       Hex("8286 84be 5808 6e6f 2d63 6163 6865"),
                                       Hex("8287 85bf 400a 6375 7374 6f6d 2d6b 6579 0c63 7573 746f 6d2d 7661 6c75 65")};
    std::unique_ptr<CZuDV> frame;
    for (const Bytes& b : blocks)
        frame = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, b), 0, nullptr, ZU_CODE_PRESERVE);
    const Bytes whole = Frame(kEndHeaders, blocks.back());
    // Encoded after a lead of 3 octets, 150 times with the default threshold (100): the kept
    // encodings come into use from the 100th on; then once after another lead, where they do not
    // fit.
    for (int round = 0; round <= 150; ++round) {
        const int lead = round == 150 ? 5 : 3;
        SCOPED_TRACE("round " + std::to_string(round));
        CZuBitString bits;
        bits.AppendBits(0xABCDEF, 24, 0);
        if (lead == 5) bits.AppendBits(0x1234, 16, 0);
        D().headers.Encode(frame.get(), bits, ZU_CODE_PRESERVE);
        const Bytes out = OctetsOf(bits);
        ASSERT_EQ(ToHex(Bytes(out.begin() + lead, out.end())), ToHex(whole));
        // Every representation's pattern bits and the first of its members after them sit at
        // the representation's start, one bit apart, in this encoding's places.
        for (const CZuDVStructured* ie : WireOrder(frame.get())) {
            const int32_t start = Place(ie).first;
            ASSERT_GE(start, 8 * lead);
            const CZuDV* presentation = fieldtypes::FindSubVal(ie, "Presentation");
            ASSERT_NE(presentation, nullptr);
            EXPECT_EQ(Place(presentation), std::make_pair(start, start));
            if (const CZuDV* indexing = fieldtypes::FindSubVal(ie, "Indexing")) {
                EXPECT_EQ(Place(indexing), std::make_pair(start + 1, start + 1));
            }
            if (round == 120) {
                // Past the threshold the pattern bits keep their encoding, as any field does.
                ASSERT_NE(presentation->GetEncCache(), nullptr);
                const CZuBitString* kept = presentation->GetEncCache()->GetBits();
                ASSERT_NE(kept, nullptr);
                ASSERT_EQ(kept->GetLengthInBits(), 1u);
                EXPECT_EQ(kept->GetBits(0, 1, 0), static_cast<ULONGLONG>(IntOf(presentation)));
            }
        }
    }
}

} // namespace
