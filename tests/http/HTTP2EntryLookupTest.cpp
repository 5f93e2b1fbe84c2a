// The headers PDU's look-up of the entry of a header field representation against the long way:
// the members in order, the first whose entry's "Presentation" and "Index" name the pattern bits
// and the index. Random and garbled octets at every bit position, in root strings and in views
// that start inside an octet, with random sets of entries already seen in the block.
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

} // namespace
