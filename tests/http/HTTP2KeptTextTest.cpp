// Grammar-typed header values keep the text of their last rendering for the next encodings of
// the unchanged value. Encoding the same blocks again and again gives the received octets every
// time, whatever the caching threshold; a value changed after decoding (its text set as a script
// sets it, or one of its members edited) renders anew; a value whose kept text was dropped renders
// exactly as before; other text flags and another literal coding never reuse a text kept for
// others. The reference is a second decoding of the same blocks, changed alike and encoded with
// the threshold that asks for a fresh encoding (nothing kept is read, nothing is kept).
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/http2/HPACKRenderedText.h"

#include <functional>
#include <gtest/gtest.h>

using namespace h2test;
using fieldtypes::HasKeptHPACKText;

namespace {

// Thresholds in the top octet of the options: never keep wire bits; drop what was kept first.
constexpr DWORD kNoWireCache = 0xFF000000u;
constexpr DWORD kFresh = 0xFE000000u;

// RFC 7541 C.6: three responses, Huffman-coded, with dates, a location and a cookie.
const std::vector<Bytes>& Responses()
{
    static const std::vector<Bytes> blocks = {
        Hex("4882 6402 5885 aec3 771a 4b61 96d0 7abe 9410 54d4 44a8 2005 9504 0b81 66e0 82a6 2d1b ff6e 919d 29ad "
            "1718 63c7 8f0b 97c8 e9ae 82ae 43d3"),
        Hex("4883 640e ffc1 c0bf"),
        Hex("88c1 6196 d07a be94 1054 d444 a820 0595 040b 8166 e084 a62d 1bff c05a 839b d9ab 77ad 94e7 821d d7f2 "
            "e6c7 b335 dfdf cd5b 3960 d5af 2708 7f36 72c1 ab27 0fb5 291f 9587 3160 65c0 03ed 4ee5 b106 3d50 07")};
    return blocks;
}

struct CDecoded
{
    std::unique_ptr<CZuDV> ctx;
    std::vector<std::unique_ptr<CZuDV>> frames;
};

CDecoded Decode(DWORD opts = ZU_CODE_PRESERVE)
{
    CDecoded d;
    d.ctx = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    for (const Bytes& b : Responses())
        d.frames.push_back(DecodeFrame(d.ctx.get(), &seg, Frame(kEndHeaders, b), 0, nullptr, opts));
    return d;
}

Bytes Encoded(const CZuDV* frame, DWORD opts)
{
    CZuBitString bits;
    CDefinitions::Get().headers.Encode(frame, bits, opts);
    return OctetsOf(bits);
}

// The grammar-typed "Value" of every header IE of the frames, in wire order, with its header
// name ("date", "location", ...).
using CTextValues = std::vector<std::pair<std::string, CZuDV*>>;

void CollectTextValues(const CDecoded& d, CTextValues& out)
{
    for (const auto& frame : d.frames) {
        const Fields names = HeaderList(frame.get());
        size_t k = 0;
        for (const CZuDVStructured* ie : WireOrder(frame.get())) {
            if (fieldtypes::FindSubVal(ie, "Table Update Prefix")) continue;
            ASSERT_LT(k, names.size());
            if (CZuDV* v = fieldtypes::FindSubVal(const_cast<CZuDVStructured*>(ie), "Value"))
                if (ZuGetHTTP2Services()->IsTextType(v->GetDTD())) out.emplace_back(names[k].first, v);
            ++k;
        }
    }
}

CTextValues TextValues(const CDecoded& d)
{
    CTextValues out;
    CollectTextValues(d, out);
    return out;
}

CZuDV* FirstValueOf(const CDecoded& d, const std::string& name)
{
    for (const auto& [n, v] : TextValues(d))
        if (n == name) return v;
    ADD_FAILURE() << "no grammar-typed " << name;
    return nullptr;
}

// The last integer inside the value (depth first), or null.
CZuDVInteger* LastInteger(CZuDV* v)
{
    CZuDVInteger* found = ZuAsIntegerDV(v);
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* sub = v->GetSubValAt(i))
            if (CZuDVInteger* in = LastInteger(sub)) found = in;
    return found;
}

std::vector<Bytes> EncodedAll(const CDecoded& d, DWORD opts)
{
    std::vector<Bytes> out;
    for (const auto& f : d.frames)
        out.push_back(Encoded(f.get(), opts));
    return out;
}

std::vector<Bytes> ReceivedFrames()
{
    std::vector<Bytes> out;
    for (const Bytes& b : Responses())
        out.push_back(Frame(kEndHeaders, b));
    return out;
}

TEST(HTTP2KeptText, RepeatedEncodingsGiveTheReceivedOctetsAtEveryThreshold)
{
    for (const DWORD threshold : {kNoWireCache, 0u, 0x01000000u, kFresh}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold >> 24));
        const CDecoded d = Decode();
        const auto values = TextValues(d);
        ASSERT_GE(values.size(), 8u);
        for (int round = 0; round < 120; ++round) {
            ASSERT_EQ(EncodedAll(d, ZU_CODE_PRESERVE | threshold), ReceivedFrames()) << "round " << round;
            // Every grammar-typed value keeps its text once written twice; not when a fresh
            // encoding was asked for, nor when the header IEs keep their wire encodings from the
            // first encoding on (threshold 1: the values are not written again).
            const bool keeps = round >= 1 && (threshold == kNoWireCache || threshold == 0);
            for (const auto& [name, v] : values)
                ASSERT_EQ(HasKeptHPACKText(v), keeps) << name << " round " << round;
        }
    }
}

TEST(HTTP2KeptText, AValueChangedAfterDecodingRendersAnew)
{
    struct CCase
    {
        const char* what;
        const char* header;
        std::function<void(CZuDV*)> change;
    };
    auto setText = [](const char* text) {
        return [text](CZuDV* v) { ASSERT_TRUE(ZuGetHTTP2Services()->DecodeText(v, text, 0)); };
    };
    const CCase cases[] = {
        {"date set as text", "date", setText("Tue, 22 Oct 2013 20:13:25 GMT")},
        {"location set as text", "location", setText("https://www.example.org/a")},
        {"cookie set as text", "set-cookie", setText("foo=bar; max-age=60")},
        {"a member of the date edited", "date",
         [](CZuDV* v) {
             CZuDVInteger* member = LastInteger(v);
             ASSERT_NE(member, nullptr);
             ASSERT_NE(member, ZuAsIntegerDV(v));
             member->SetVal(member->GetVal() > 0 ? member->GetVal() - 1 : 1);
         }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CDecoded kept = Decode();
        const CDecoded twin = Decode();
        for (int round = 0; round < 2; ++round)
            ASSERT_EQ(EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache), ReceivedFrames());
        CZuDV* v = FirstValueOf(kept, c.header);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(HasKeptHPACKText(v));
        c.change(v);
        // The change dropped the kept text.
        EXPECT_FALSE(HasKeptHPACKText(v));
        c.change(FirstValueOf(twin, c.header));
        const auto changed = EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache);
        EXPECT_EQ(changed, EncodedAll(twin, ZU_CODE_PRESERVE | kFresh));
        EXPECT_NE(changed, ReceivedFrames());
        // And the new text is kept in turn, once written twice.
        EXPECT_FALSE(HasKeptHPACKText(v));
        EXPECT_EQ(EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache), changed);
        EXPECT_TRUE(HasKeptHPACKText(v));
        EXPECT_EQ(EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache), changed);
    }
}

TEST(HTTP2KeptText, AValueWhoseKeptTextWasDroppedRendersAsBefore)
{
    const CDecoded d = Decode();
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(EncodedAll(d, ZU_CODE_PRESERVE | kNoWireCache), ReceivedFrames());
    for (const auto& [name, v] : TextValues(d)) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(HasKeptHPACKText(v));
        v->DropEncCachesToRoot();
        ASSERT_FALSE(HasKeptHPACKText(v));
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(EncodedAll(d, ZU_CODE_PRESERVE | kNoWireCache), ReceivedFrames());
        EXPECT_TRUE(HasKeptHPACKText(v));
    }
}

TEST(HTTP2KeptText, OtherFlagsOrAnotherCodingNeverReuseAKeptText)
{
    // Decoded without and with the received form, each encoded with and without it: every
    // encoding equals the fresh one of the same options, in every order.
    for (const DWORD decodeOpts : {DWORD{0}, DWORD{ZU_CODE_PRESERVE}}) {
        SCOPED_TRACE("decoded with " + std::to_string(decodeOpts));
        const CDecoded kept = Decode(decodeOpts);
        const CDecoded twin = Decode(decodeOpts);
        for (const DWORD opts : {DWORD{ZU_CODE_PRESERVE}, DWORD{0}, DWORD{ZU_CODE_PRESERVE}, DWORD{0}})
            EXPECT_EQ(EncodedAll(kept, opts | kNoWireCache), EncodedAll(twin, opts | kFresh)) << opts;
    }
    // The kept coding of a value changed to raw octets (sender options, no change marking): its
    // literal is written raw at once, from a text rendered for the new options.
    const CDecoded kept = Decode();
    const CDecoded twin = Decode();
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache), ReceivedFrames());
    ASSERT_TRUE(HasKeptHPACKText(FirstValueOf(kept, "location")));
    for (const CDecoded* d : {&kept, &twin}) {
        CZuDV* v = FirstValueOf(*d, "location");
        ASSERT_NE(v, nullptr);
        v->SetOptFlags((v->GetSenderFlags() << 4) & ~DWORD{ZU_HPACK_CODING_HUFFMAN});
    }
    const auto raw = EncodedAll(kept, ZU_CODE_PRESERVE | kNoWireCache);
    EXPECT_EQ(raw, EncodedAll(twin, ZU_CODE_PRESERVE | kFresh));
    ASSERT_NE(raw, ReceivedFrames());
    const std::string location = "https://www.example.com";
    EXPECT_NE(ToHex(raw[0]).find(ToHex(Bytes(location.begin(), location.end()))), std::string::npos);
}

} // namespace
