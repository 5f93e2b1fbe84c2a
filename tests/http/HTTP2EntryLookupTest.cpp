// The headers PDU's look-up of the entry of a header field representation against the long way:
// the members in order, the first whose entry's "Presentation" and "Index" name the pattern bits
// and the index. Random and garbled octets at every bit position, in root strings and in views
// that start inside an octet, with random sets of entries already seen in the block. Then the
// prefix integers of decoded blocks against the octets that carry them.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/http2/HPACKPrefixInt.h"

#include <gtest/gtest.h>

#include <random>

using namespace h2test;

namespace {

bool NamesValue(const CZuDTDInteger* type, int64_t number, bool firstOnly)
{
    const int32_t n = firstOnly ? std::min<int32_t>(type->GetNamedValCount(), 1) : type->GetNamedValCount();
    for (int32_t i = 0; i < n; ++i)
        if (IntOf(type->GetNamedVal(i).GetVal()) == number) return true;
    return false;
}

// The entry of the representation at the position, found by walking the members.
int32_t EntryTheLongWay(const CHTTP2HeadersPDU& type, const CZuBitString& bits, int32_t pos, int64_t& iei,
                        const std::vector<int32_t>& seen)
{
    iei = -1;
    if (pos < 0 || static_cast<uint64_t>(pos) + 8 > bits.GetLengthInBits()) return -1;
    const uint64_t first = bits.GetBits(static_cast<UINT>(pos), 8, 0);
    int32_t prefix = 4;
    const bool indexed = (first & 0x80) != 0;
    if (indexed)
        prefix = 7;
    else if (first & 0x40)
        prefix = 6;
    else if (first & 0x20)
        return type.GetTableUpdateIdx();
    uint64_t index = 0;
    if (!fieldtypes::PeekHPACKPrefixInt(prefix, bits, pos, index)) return type.GetArbitraryHeaderIdx();
    iei = static_cast<int64_t>(index);
    if (index == 0 || index >= 62) return type.GetArbitraryHeaderIdx();
    for (int32_t m = 0; m < type.GetMbrCount(); ++m) {
        const CZuDTD* t = type.GetMbr(m).pDTD;
        if (const auto* arr = const_cast<CZuDTD*>(t)->AsArray()) t = arr->GetElementDTD();
        const auto* header = dynamic_cast<const CHTTP2Header*>(t);
        if (header == nullptr || dynamic_cast<const CHTTP2ArbitraryHeader*>(t) ||
            dynamic_cast<const CHTTP2TableUpdateHeader*>(t))
            continue;
        const int32_t p = header->GetMbrIdxByName("Presentation");
        const int32_t k = header->GetMbrIdxByName("Index");
        if (p < 0 || k < 0) continue;
        const auto* presentation = const_cast<CZuDTD*>(header->GetMbr(p).pDTD)->AsInteger();
        const auto* indexType = const_cast<CZuDTD*>(header->GetMbr(k).pDTD)->AsInteger();
        if (presentation == nullptr || indexType == nullptr) continue;
        if (!NamesValue(presentation, indexed ? 1 : 0, true) || !NamesValue(indexType, iei, false)) continue;
        if (std::find(seen.begin(), seen.end(), m) != seen.end()) return type.GetArbitraryHeaderIdx();
        return m;
    }
    return type.GetArbitraryHeaderIdx();
}

// Octets that start representations of every form: indexed, literal with and without indexing,
// size updates, full prefixes with continuations (some running out or too long), and noise.
Bytes GarbledOctets(std::mt19937& rng)
{
    Bytes out;
    const size_t n = 1 + rng() % 24;
    while (out.size() < n) {
        switch (rng() % 8) {
        case 0: out.push_back(static_cast<uint8_t>(0x80 | rng() % 128)); break;
        case 1: out.push_back(static_cast<uint8_t>(0x40 | rng() % 64)); break;
        case 2: out.push_back(static_cast<uint8_t>(rng() % 32)); break;
        case 3: out.push_back(static_cast<uint8_t>(0x20 | rng() % 32)); break;
        case 4:
            out.push_back(static_cast<uint8_t>(std::array<int, 3>{0xFF, 0x7F, 0x0F}[rng() % 3]));
            for (uint32_t k = rng() % 12; k > 0; --k)
                out.push_back(static_cast<uint8_t>(0x80 | rng() % 128));
            break;
        case 5: out.push_back(static_cast<uint8_t>(rng() % 3 ? rng() % 62 : 0)); break;
        default: out.push_back(static_cast<uint8_t>(rng())); break;
        }
    }
    return out;
}

TEST(HTTP2EntryLookup, EveryPositionFindsTheEntryTheMemberWalkFinds)
{
    const CHTTP2HeadersPDU& type = CDefinitions::Get().headers;
    ASSERT_GE(type.GetArbitraryHeaderIdx(), 0);
    ASSERT_GE(type.GetTableUpdateIdx(), 0);
    std::mt19937 rng(61);
    int32_t statics = 0;
    for (int round = 0; round < 1000; ++round) {
        CZuBitString root = Bits(GarbledOctets(rng));
        // A view that starts inside an octet (or at the root's start) sees the same octets shifted.
        const int32_t offset = round % 3 == 0 ? static_cast<int32_t>(rng() % 16) : 0;
        if (static_cast<UINT>(offset) >= root.GetLengthInBits()) continue;
        CZuBitString view(&root, offset);
        view.SetBitLength(root.GetLengthInBits() - static_cast<UINT>(offset));
        const CZuBitString& bits = offset ? view : root;
        std::vector<int32_t> seen;
        for (uint32_t k = rng() % 4; k > 0; --k)
            seen.push_back(type.GetFirstIEIdx() + static_cast<int32_t>(rng() % 70));
        // Beside a genuine entry or two from the look-up itself, so that seen sets hit.
        for (int32_t pos = -1; pos <= static_cast<int32_t>(bits.GetLengthInBits()); ++pos) {
            int64_t expectedIei = -2, iei = -2;
            const int32_t expected = EntryTheLongWay(type, bits, pos, expectedIei, seen);
            const int32_t found = type.FindIEMbr(&type, bits, pos, iei, &seen);
            ASSERT_EQ(found, expected) << "round " << round << " offset " << offset << " pos " << pos;
            ASSERT_EQ(iei, expectedIei) << "round " << round << " offset " << offset << " pos " << pos;
            int64_t unseenIei = -2;
            ASSERT_EQ(type.FindIEMbr(&type, bits, pos, unseenIei, nullptr),
                      EntryTheLongWay(type, bits, pos, expectedIei, {}))
                << "round " << round << " pos " << pos;
            if (found >= 0 && found != type.GetArbitraryHeaderIdx() && found != type.GetTableUpdateIdx()) {
                ++statics;
                if (rng() % 4 == 0) seen.push_back(found);
            }
        }
    }
    // The octets reach the static entries often.
    EXPECT_GT(statics, 300);
}

// The in-place read of a one-octet prefix integer against the general readers: where it reads,
// they read the same value and end at the same position; where they read a value below the
// prefix's maximum, it reads too.
TEST(HTTP2EntryLookup, ShortPrefixIntegersReadAsTheGeneralReadersReadThem)
{
    std::mt19937 rng(7541);
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().u8.CreateDV(0, nullptr, -1);
    int32_t shortReads = 0;
    for (int round = 0; round < 1000; ++round) {
        CZuBitString root = Bits(GarbledOctets(rng));
        const int32_t offset = round % 2 ? static_cast<int32_t>(rng() % 16) : 0;
        if (static_cast<UINT>(offset) >= root.GetLengthInBits()) continue;
        CZuBitString view(&root, offset);
        view.SetBitLength(root.GetLengthInBits() - static_cast<UINT>(offset));
        const CZuBitString& bits = offset ? view : root;
        for (int32_t prefix = 1; prefix <= 8; ++prefix) {
            for (int32_t pos = -1; pos <= static_cast<int32_t>(bits.GetLengthInBits()); ++pos) {
                uint64_t value = 12345;
                int32_t at = pos;
                const bool read = fieldtypes::ReadHPACKShortPrefixInt(prefix, bits, at, value);
                uint64_t general = 0;
                int32_t end = -7;
                const bool peeked = fieldtypes::PeekHPACKPrefixInt(prefix, bits, pos, general, &end);
                int32_t readPos = pos;
                bool thrown = false;
                uint64_t readValue = 0;
                try {
                    readValue = fieldtypes::ReadHPACKPrefixInt(context.get(), prefix, bits, readPos);
                } catch (const CExceptionEx&) {
                    thrown = true;
                }
                const uint64_t max = (uint64_t{1} << prefix) - 1;
                ASSERT_EQ(read, peeked && general < max) << "round " << round << " prefix " << prefix << " pos " << pos;
                ASSERT_EQ(peeked, !thrown) << "round " << round << " prefix " << prefix << " pos " << pos;
                if (read) {
                    ++shortReads;
                    ASSERT_EQ(value, general);
                    ASSERT_EQ(at, end);
                    ASSERT_EQ(value, readValue);
                    ASSERT_EQ(at, readPos);
                } else {
                    ASSERT_EQ(value, 12345u);
                    ASSERT_EQ(at, pos);
                }
            }
        }
    }
    EXPECT_GT(shortReads, 10000);
}

// Representations of every form with indexes of one and of several octets, literals raw, and
// now and then a garbled octet.
Bytes RandomBlock(std::mt19937& rng)
{
    Bytes out;
    auto index = [&rng]() -> uint64_t {
        switch (rng() % 4) {
        case 0: return 1 + rng() % 61;
        case 1: return 62 + rng() % 8;
        case 2: return rng() % 400;
        default: return rng() % 3 ? 1 + rng() % 61 : rng() % 70000;
        }
    };
    auto literal = [&rng, &out]() {
        const uint64_t n = rng() % 6;
        PrefixInt(out, 0x00, 7, n);
        for (uint64_t i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>('a' + rng() % 26));
    };
    for (uint32_t k = 1 + rng() % 6; k > 0; --k) {
        switch (rng() % 6) {
        case 0:
        case 1: PrefixInt(out, 0x80, 7, index()); break;
        case 2:
        case 3: {
            const uint8_t first = std::array<uint8_t, 3>{0x40, 0x00, 0x10}[rng() % 3];
            const uint64_t i = rng() % 4 ? index() : 0;
            PrefixInt(out, first, first == 0x40 ? 6 : 4, i);
            if (i == 0) literal();
            literal();
            break;
        }
        case 4: PrefixInt(out, 0x20, 5, rng() % 5000); break;
        default: out.push_back(static_cast<uint8_t>(rng())); break;
        }
    }
    return out;
}

// The prefix integer of each decoded representation ("Index", or "Value" of a size update)
// holds the number that the octets after its pattern bits carry and the position from the
// first bit after them to its last octet.
TEST(HTTP2EntryLookup, PrefixIntegersHoldTheirNumberAndPosition)
{
    std::mt19937 rng(1234);
    int32_t checked = 0, long_ = 0, inside = 0;
    for (int round = 0; round < 300; ++round) {
        auto ctx = CDefinitions::Get().NewContext();
        CSegment seg(1, 40000, 2, 80);
        for (int b = 0; b < 4; ++b) {
            const Bytes frame = Frame(kEndHeaders, RandomBlock(rng));
            const CZuBitString bits = Bits(frame);
            const auto decoded = DecodeFrame(ctx.get(), &seg, frame);
            for (const CZuDVStructured* ie : WireOrder(decoded.get())) {
                const bool update = fieldtypes::FindSubVal(ie, "Table Update Prefix") != nullptr;
                const CZuDV* number = fieldtypes::FindSubVal(ie, update ? "Value" : "Index");
                if (number == nullptr || !ie->HasEncPos() || IntOf(number) < 0) continue;
                // A representation starts on an octet (after a value in error the block may go on
                // inside one; those are left out).
                const int32_t start = ie->GetEncPos().valuePos.first;
                ASSERT_GE(start, 0);
                if (start % 8 != 0) {
                    ++inside;
                    continue;
                }
                const uint64_t first = bits.GetBits(static_cast<UINT>(start), 8, 0);
                const int32_t patternBits = update ? 3 : (first & 0x80) ? 1 : (first & 0x40) ? 2 : 4;
                uint64_t expected = 0;
                int32_t end = -1;
                ASSERT_TRUE(fieldtypes::PeekHPACKPrefixInt(8 - patternBits, bits, start, expected, &end))
                    << ToHex(frame) << " at " << start;
                EXPECT_EQ(static_cast<uint64_t>(IntOf(number)), expected) << ToHex(frame) << " at " << start;
                const CZuDV::EncPos p = number->GetEncPos();
                EXPECT_EQ(p.valuePos.first, start + patternBits) << ToHex(frame) << " at " << start;
                EXPECT_EQ(p.valuePos.last, end - 1) << ToHex(frame) << " at " << start;
                ++checked;
                long_ += end - start > 8 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(long_, 200);
    EXPECT_LT(inside, checked / 10);
}

} // namespace
