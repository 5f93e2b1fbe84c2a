// The direct decoding of header blocks against the general one: two connections take the same
// frames, one decoded each way, and after every frame the decoded values (with positions, flags,
// resolved and received texts), the first error, the re-encoded octets and the whole encoding
// context (records, dynamic tables, MIME headers, streams) must be the same. Corpora: RFC 7541
// Appendix C, header lists shaped like an h2load run and random lists (both coded by libnghttp2's
// deflater through the oracle program), frame variants (padding, END_STREAM, a block left
// without END_HEADERS, another stream, the per-PCO context), cut and garbled blocks.
//
// The indexed fields held compactly (their members made on first access) against the direct
// decoding that makes them: more connections take the same frames with compact fields on, each
// value first reached by one reader (the dump, a copy, the comparison with the direct decoding's
// value, the hash, the encoding), then described as the others are.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/http2/HPACKIndexedField.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/SettingSwitch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <sstream>

using namespace h2test;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

// Turns the compact indexed fields of the process on or off for a scope.
using CCompactSwitch = CSettingSwitch<fieldtypes::ZuAreHPACKCompactFieldsOn, fieldtypes::ZuSetHPACKCompactFields>;

// The header IEs of a decoded value still held compactly, counted without reaching into them.
int32_t CountCompact(const CZuDV* v)
{
    if (v->IsStructuredKind() && static_cast<const CZuDVStructured*>(v)->HasDeferredMbrs()) return 1;
    if (!v->GetDTD()->AsMembered() && !v->GetDTD()->AsArray()) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) n += CountCompact(s);
    return n;
}

std::string Encoded(const CZuDV* v)
{
    try {
        CZuBitString bits;
        D().headers.Encode(v, bits, ZU_CODE_PRESERVE | 0xFF000000u);
        return "encoded " + ToHex(OctetsOf(bits)) + "\n";
    } catch (const CExceptionEx& e) {
        return "encoding error " + std::to_string(e.GetCode()) + "\n";
    }
}

// The first reader of a decoded value and what it tells of it; like: the direct decoding's value
// of the same frame.
enum class FirstReader
{
    dump,
    copy,
    equality,
    hash,
    encoding,
};
constexpr FirstReader kFirstReaders[] = {FirstReader::dump, FirstReader::copy, FirstReader::equality, FirstReader::hash,
                                         FirstReader::encoding};
std::string ReadFirst(FirstReader reader, const CZuDV* v, const CZuDV* like)
{
    switch (reader) {
    case FirstReader::dump: return "";
    case FirstReader::copy: return "copy\n" + Dump(v->Clone(0, ZU_COPY_EXACT).get(), true);
    case FirstReader::equality: return ZuIsEqual(v, like, 0) ? "equal\n" : "not equal\n";
    case FirstReader::hash: return "hash " + std::to_string(v->GetHash()) + "\n";
    case FirstReader::encoding: return Encoded(v);
    }
    return "";
}

// What one decoding gives, as text; into gives the value to decode into (a fresh one without);
// first, when given, reads the value before anything else and gives the text's beginning; keep
// receives the fresh value.
std::string Outcome(CZuDV* context, const CSegment& seg, const Bytes& frame, int32_t perPCO, bool direct,
                    CZuDV* into = nullptr, bool compact = false,
                    const std::function<std::string(CZuDV*)>& first = nullptr, std::unique_ptr<CZuDV>* keep = nullptr,
                    bool withContext = true)
{
    CHTTP2HeadersPDU::SetDirectDecode(direct);
    std::optional<CCompactSwitch> compactFields(std::in_place, compact);
    int32_t code = -1;
    std::unique_ptr<CZuDV> fresh;
    CZuDV* v = into;
    if (v == nullptr) {
        fresh = DecodeFrame(context, &seg, frame, perPCO, &code, ZU_CODE_PRESERVE);
        v = fresh.get();
    } else {
        CZuCurrentEncocoScope scope(context, perPCO);
        CZuCurrentPDUNodeScope node(seg.tcpNode);
        CZuExceptions errors;
        int32_t pos = 0;
        code = 0;
        try {
            D().headers.Decode(v, Bits(frame), pos, &errors, ZU_CODE_PRESERVE);
        } catch (const CExceptionEx& e) {
            code = e.GetCode();
        }
        if (errors.GetSize()) code = errors[0]->GetCode();
    }
    CHTTP2HeadersPDU::SetDirectDecode(true);
    compactFields.reset();
    std::string out = first ? first(v) : std::string();
    out += "error " + std::to_string(code) + "\n" + Dump(v, true) + Encoded(v);
    if (withContext) out += "context\n" + Dump(context, true);
    if (keep) *keep = std::move(fresh);
    return out;
}

struct CFrameCase
{
    Bytes frame;
    int32_t perPCO = 0;
};

// How many header fields the compact ways decoded compactly, those of them that the way whose
// first reader is the dump decoded, and how many of these were still held so when the decoding
// (resolution included) had ended.
struct CCompactCounts
{
    uint64_t taken = 0;
    uint64_t takenBeforeDump = 0;
    int64_t heldAfterDecoding = 0;
};

// Decodes the frames in order on fresh contexts, one each way (and for each first reader one with
// compact fields and one without), comparing after each frame; with reuse, each way decodes every
// frame into one value that the frame before left filled. onlyDump: the dump is the only first
// reader (long corpora).
CCompactCounts ExpectSameDecoding(const std::vector<CFrameCase>& frames, const std::string& corpus, bool reuse = false,
                                  bool onlyDump = false)
{
    CCompactCounts counts;
    auto direct = D().NewContext();
    auto general = D().NewContext();
    const size_t kReaders = onlyDump ? 1 : std::size(kFirstReaders);
    // For each first reader a connection with compact fields and one without.
    std::vector<std::unique_ptr<CZuDV>> compact(2 * kReaders), intoCompact(2 * kReaders);
    for (auto& c : compact)
        c = D().NewContext();
    CSegment seg(1, 40000, 2, 80);
    std::unique_ptr<CZuDV> intoDirect, intoGeneral;
    if (reuse) {
        intoDirect = D().headers.CreateDV(0, nullptr, -1);
        intoGeneral = D().headers.CreateDV(0, nullptr, -1);
        for (auto& v : intoCompact)
            v = D().headers.CreateDV(0, nullptr, -1);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        std::unique_ptr<CZuDV> kept;
        const std::string a = Outcome(direct.get(), seg, frames[i].frame, frames[i].perPCO, true, intoDirect.get(),
                                      false, nullptr, &kept);
        const std::string b = Outcome(general.get(), seg, frames[i].frame, frames[i].perPCO, false, intoGeneral.get());
        EXPECT_EQ(a, b) << corpus << ", frame " << i << ": " << ToHex(frames[i].frame);
        const CZuDV* like = intoDirect ? intoDirect.get() : kept.get();
        for (size_t r = 0; r < kReaders; ++r) {
            const FirstReader reader = kFirstReaders[r];
            std::string texts[2];
            for (int on = 0; on < 2; ++on) {
                const uint64_t before = fieldtypes::ZuHPACKCompactFieldsTaken();
                const size_t k = 2 * r + static_cast<size_t>(on);
                texts[on] = Outcome(
                    compact[k].get(), seg, frames[i].frame, frames[i].perPCO, true, intoCompact[k].get(), on != 0,
                    [&](CZuDV* v) {
                        const uint64_t taken = fieldtypes::ZuHPACKCompactFieldsTaken() - before;
                        if (on && reader == FirstReader::dump) {
                            counts.takenBeforeDump += taken;
                            counts.heldAfterDecoding += CountCompact(v);
                        }
                        return ReadFirst(reader, v, like);
                    },
                    nullptr, reader == FirstReader::dump);
                if (on) counts.taken += fieldtypes::ZuHPACKCompactFieldsTaken() - before;
            }
            EXPECT_EQ(texts[1], texts[0])
                << corpus << ", frame " << i << ", first reader " << r << ": " << ToHex(frames[i].frame);
        }
        if (::testing::Test::HasFailure()) break;
    }
    return counts;
}

std::vector<Bytes> AppendixBlocks()
{
    std::vector<Bytes> out;
    for (const char* hex :
         {// C.3 and C.4: requests, raw and Huffman.
          "8286 8441 0f77 7777 2e65 7861 6d70 6c65 2e63 6f6d", "8286 84be 5808 6e6f 2d63 6163 6865",
          "8287 85bf 400a 6375 7374 6f6d 2d6b 6579 0c63 7573 746f 6d2d 7661 6c75 65",
          "8286 8441 8cf1 e3c2 e5f2 3a6b a0ab 90f4 ff", "8286 84be 5886 a8eb 1064 9cbf",
          "8287 85bf 4088 25a8 49e9 5ba9 7d7f 8925 a849 e95b b8e8 b4bf",
          // C.6: responses with Huffman (dates, locations, a set-cookie).
          "4882 6402 5885 aec3 771a 4b61 96d0 7abe 9410 54d4 44a8 2005 9504 0b81 66e0 82a6 2d1b ff6e 919d 29ad 1718 "
          "63c7 8f0b 97c8 e9ae 82ae 43d3",
          "4883 640e ffc1 c0bf",
          "88c1 6196 d07a be94 1054 d444 a820 0595 040b 8166 e084 a62d 1bff c05a 839b d9ab 77ad 94e7 821d d7f2 e6c7 "
          "b335 dfdf cd5b 3960 d5af 2708 7f36 72c1 ab27 0fb5 291f 9587 3160 65c0 03ed 4ee5 b106 3d50 07"})
        out.push_back(Hex(hex));
    return out;
}

std::string HexOf(const std::string& s)
{
    return s.empty() ? "-" : ToHex(Bytes(s.begin(), s.end()));
}

// The blocks that the library's deflater makes of the lists (one deflater: one direction);
// "n" marks a never-indexed field, "size 0" before a list empties the table first.
std::vector<Bytes> LibraryBlocks(const std::vector<std::pair<bool, Fields>>& lists, std::mt19937* neverIndexed)
{
    std::string commands;
    for (const auto& [emptyFirst, fields] : lists) {
        if (emptyFirst) commands += "hd-size 0\nhd-size 4096\n";
        commands += "hd-deflate";
        for (const auto& [n, v] : fields)
            commands +=
                std::string(neverIndexed && (*neverIndexed)() % 6 == 0 ? " n " : " i ") + HexOf(n) + " " + HexOf(v);
        commands += "\n";
    }
    std::string output;
    EXPECT_EQ(ZuTestRunTool(ZU_HPACK_ORACLE, {}, commands, output), 0);
    std::vector<Bytes> blocks;
    std::istringstream answers(output);
    for (const auto& [emptyFirst, fields] : lists) {
        std::string line;
        if (emptyFirst) {
            std::getline(answers, line);
            std::getline(answers, line);
        }
        if (!std::getline(answers, line) || line.rfind("error", 0) == 0) break;
        blocks.push_back(Hex(line));
    }
    EXPECT_EQ(blocks.size(), lists.size());
    return blocks;
}

// Requests and responses of a load generator against one server: recurring fields, paths and
// lengths that vary, dates that move on.
std::vector<std::pair<bool, Fields>> LoadRunLists(int count)
{
    std::vector<std::pair<bool, Fields>> out;
    std::mt19937 rng(4242);
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            out.push_back({false,
                           {{":method", i % 10 ? "GET" : "POST"},
                            {":path", "/r/" + std::to_string(rng() % 300)},
                            {":scheme", "http"},
                            {":authority", "127.0.0.1:8080"},
                            {"user-agent", "h2load nghttp2/1.52.0"}}});
        } else {
            char date[64];
            std::snprintf(date, sizeof date, "Sat, 19 Dec 2026 10:%02d:%02d GMT", (i / 120) % 60, (i / 2) % 60);
            Fields f = {{":status", rng() % 10 ? "200" : "404"},
                        {"server", "nghttpd nghttp2/1.52.0"},
                        {"date", date},
                        {"content-length", std::to_string(rng() % 9000)}};
            if (rng() % 3 == 0) f.push_back({"content-type", rng() % 2 ? "text/html" : "application/json"});
            if (rng() % 4 == 0) f.push_back({"content-encoding", "gzip"});
            if (rng() % 5 == 0) f.push_back({"set-cookie", "s=" + std::to_string(rng() % 50) + "; Path=/"});
            out.push_back({false, f});
        }
    }
    return out;
}

// Lists of recurring, static-named, new-named and binary fields; now and then the table empties.
std::vector<std::pair<bool, Fields>> MixedLists(std::mt19937& rng, int count)
{
    const std::vector<std::pair<std::string, std::string>> recurring = {
        {":path", "/"}, {"cookie", "a=b"}, {"content-type", "text/plain; charset=utf-8"}, {"x-id", "7"}};
    const std::vector<std::string> staticNames = {"accept", "cookie", "date", "etag", "link", "via", "content-length"};
    auto word = [&rng](size_t max) {
        std::string s(rng() % max, 'a');
        for (char& c : s)
            c = static_cast<char>('a' + rng() % 26);
        return s;
    };
    std::vector<std::pair<bool, Fields>> out;
    for (int i = 0; i < count; ++i) {
        Fields f;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 7); k < n; ++k) {
            switch (rng() % 4) {
            case 0: f.push_back(recurring[rng() % recurring.size()]); break;
            case 1: f.push_back({staticNames[rng() % staticNames.size()], word(14)}); break;
            case 2: f.push_back({"x-" + word(8), word(40)}); break;
            default: {
                std::string bin(rng() % 5, '\0');
                for (char& c : bin)
                    c = static_cast<char>(rng() % 256);
                f.push_back({"x-raw", bin});
            }
            }
        }
        out.push_back({i % 41 == 17, f});
    }
    return out;
}

std::vector<CFrameCase> Plain(const std::vector<Bytes>& blocks)
{
    std::vector<CFrameCase> out;
    for (const Bytes& b : blocks)
        out.push_back({Frame(kEndHeaders, b)});
    return out;
}

TEST(HTTP2DirectDecode, AppendixBlocksAndFrameVariantsDecodeAsTheGeneralWay)
{
    const std::vector<Bytes> blocks = AppendixBlocks();
    const CCompactCounts counts = ExpectSameDecoding(Plain(blocks), "Appendix C");
    // The indexed fields of the blocks were held compactly by every compact way, and the
    // resolution read them so.
    EXPECT_GE(counts.taken, std::size(kFirstReaders) * 10);
    EXPECT_GE(counts.takenBeforeDump, 10u);
    EXPECT_EQ(static_cast<uint64_t>(counts.heldAfterDecoding), counts.takenBeforeDump);
    // Each block in each frame form, the connection going on across them.
    std::vector<CFrameCase> variants;
    for (const Bytes& b : blocks) {
        variants.push_back({Frame(kEndHeaders | kPadded, b, 3)});
        variants.push_back({Frame(kEndHeaders | kEndStream, b, 0, 3)});
        variants.push_back({Frame(kEndHeaders | kPadded | kEndStream, b, 7, 5)});
        variants.push_back({Frame(0, b)}); // its block goes on elsewhere: the next HEADERS drops it
        variants.push_back({Frame(kEndHeaders, b, 0, 9)});
        variants.push_back({Frame(kEndHeaders, b), 1});
        // A pad length beyond the frame.
        Bytes beyond = Frame(kEndHeaders | kPadded, b);
        beyond[5] = 0xF0;
        variants.push_back({beyond});
    }
    ExpectSameDecoding(variants, "Appendix C frame variants");
    // Each frame decoded into the value that the frame before filled: what that one held must
    // neither stay nor be resolved again.
    ExpectSameDecoding(variants, "Appendix C frame variants into one value", true);
}

TEST(HTTP2DirectDecode, LibraryBlocksDecodeAsTheGeneralWay)
{
#ifndef ZU_HPACK_ORACLE
    GTEST_SKIP() << "libnghttp2 is not installed";
#else
    const CCompactCounts counts = ExpectSameDecoding(Plain(LibraryBlocks(LoadRunLists(500), nullptr)), "load run");
    EXPECT_GT(counts.taken, std::size(kFirstReaders) * 1000);
    // Only a MIME header that the connection's record has already may reach its field.
    EXPECT_GT(static_cast<uint64_t>(counts.heldAfterDecoding), counts.takenBeforeDump * 3 / 4);
    std::mt19937 rng(9113);
    const std::vector<Bytes> mixed = LibraryBlocks(MixedLists(rng, 200), &rng);
    ExpectSameDecoding(Plain(mixed), "mixed lists");
    ExpectSameDecoding(Plain(mixed), "mixed lists into one value", true);
#endif
}

TEST(HTTP2DirectDecode, CutAndGarbledBlocksDecodeAsTheGeneralWay)
{
    std::vector<Bytes> blocks = AppendixBlocks();
#ifdef ZU_HPACK_ORACLE
    const std::vector<Bytes> run = LibraryBlocks(LoadRunLists(40), nullptr);
    blocks.insert(blocks.end(), run.begin(), run.end());
#endif
    std::vector<CFrameCase> cut;
    for (const Bytes& b : blocks) {
        cut.push_back({Frame(kEndHeaders, b)});
        for (size_t n = 0; n < b.size(); ++n)
            cut.push_back({Frame(kEndHeaders, Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)))});
    }
    // Frames cut inside their own fields.
    const Bytes first = Frame(kEndHeaders, blocks[0]);
    for (size_t n = 0; n < 6; ++n)
        cut.push_back({Bytes(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n))});
    ExpectSameDecoding(cut, "cut blocks", false, true);

    std::mt19937 rng(1357);
    std::vector<CFrameCase> garbled;
    for (int k = 0; k < 600; ++k) {
        Bytes b = blocks[rng() % blocks.size()];
        for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0 && !b.empty(); --flips)
            b[rng() % b.size()] = static_cast<uint8_t>(rng() % 256);
        garbled.push_back({Frame(rng() % 4 ? kEndHeaders : kEndHeaders | kPadded, b, static_cast<int>(rng() % 3))});
    }
    ExpectSameDecoding(garbled, "garbled blocks");
    ExpectSameDecoding(garbled, "garbled blocks into one value", true);
}

// One header IE decoded straight into a value of its entry that already holds members (chosen at
// random, conditional ones whose controlling member is absent among them), once with the direct
// decoding's answers for the conditional members and once with the general update: the values,
// the end position and the error must be the same. Each entry takes random first octets of each
// representation form, then random continuation octets.
std::string DecodedIE(const CZuDTD* type, const std::vector<std::pair<int32_t, int64_t>>& filled, const Bytes& octets,
                      bool direct)
{
    std::unique_ptr<CZuDV> v = type->CreateDV(0, nullptr, -1);
    auto* sv = ZuAsStructuredDV(v.get());
    for (const auto& [idx, number] : filled) {
        CZuDV* m = sv->GetOrCreateSubVal(idx, 0);
        if (auto* iv = ZuAsIntegerDV(m)) iv->SetVal(number);
    }
    struct CWay
    {
        explicit CWay(bool direct) { CHTTP2HeadersPDU::SetDirectDecode(direct); }
        ~CWay() { CHTTP2HeadersPDU::SetDirectDecode(true); }
    } way(direct);
    CZuExceptions errors;
    int32_t pos = 0;
    int32_t code = 0;
    try {
        type->Decode(v.get(), Bits(octets), pos, &errors, 0);
    } catch (const CExceptionEx& e) {
        code = e.GetCode();
    }
    if (errors.GetSize()) code = errors[0]->GetCode();
    return "error " + std::to_string(code) + " at " + std::to_string(pos) + "\n" + Dump(v.get(), true);
}

TEST(HTTP2DirectDecode, HeaderIEsIntoFilledValuesDecodeAsTheGeneralWay)
{
    std::mt19937 rng(2468);
    int32_t withAbsentController = 0;
    for (const CHeaderFieldDef& d : D().http->GetHTTP2HeaderIEs()) {
        const auto* type = dynamic_cast<const CZuDTDMembered*>(d.GetType());
        ASSERT_NE(type, nullptr) << d.GetIdText();
        for (int k = 0; k < 40; ++k) {
            std::vector<std::pair<int32_t, int64_t>> filled;
            std::vector<bool> present(static_cast<size_t>(type->GetMbrCount()), false);
            for (int32_t i = 0; i < type->GetMbrCount(); ++i)
                if (rng() % 2) {
                    filled.push_back({i, static_cast<int64_t>(rng() % 4)});
                    present[static_cast<size_t>(i)] = true;
                }
            for (int32_t i = 0; i < type->GetMbrCount(); ++i) {
                const int32_t ctrl = type->GetMbr(i).GetAttrs().nCtrlMbr;
                if (type->GetMbr(i).nKind == ZU_MBR_CONDITIONAL && present[static_cast<size_t>(i)] && ctrl >= 0 &&
                    !present[static_cast<size_t>(ctrl)])
                    ++withAbsentController;
            }
            static const uint8_t forms[] = {0x80, 0x40, 0x00, 0x10, 0x20};
            Bytes octets{static_cast<uint8_t>(forms[k % 5] | (rng() % (k % 5 == 0 ? 128 : 16)))};
            for (int n = static_cast<int>(rng() % 12); n > 0; --n)
                octets.push_back(static_cast<uint8_t>(k % 3 ? rng() % 256 : 0x61 + rng() % 26));
            ASSERT_EQ(DecodedIE(type, filled, octets, true), DecodedIE(type, filled, octets, false))
                << d.GetIdText() << ": " << ToHex(octets);
        }
    }
    // The conditional members of absent controlling members were met.
    EXPECT_GT(withAbsentController, 20);
}

} // namespace
