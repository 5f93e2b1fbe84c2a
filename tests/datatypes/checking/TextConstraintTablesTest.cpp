// Alphabets of code ranges checked over and over while their ranges change (a range added, one
// moved in place, one removed, all removed), with more alternatives than the check keeps tables
// for and alternatives made anew where others were: every check of short and long, narrow and wide
// strings answers as the character-by-character test of the ranges at that moment.
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/TextConstraints.h"
#include "datatypes/model/DVCharStr.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

TEST(TextConstraintTables, RepeatedChecksFollowTheRangesOfTheMoment)
{
    using Range = CZuDCAlphabetAlt::CCodeRange;
    std::mt19937 rng(31);
    auto pick = [&](uint32_t n) { return static_cast<DWORD>(rng() % n); };
    const DWORD kinds[] = {ZU_RANGE_CLOSED, ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL, ZU_RANGE_CLOSED | ZU_RANGE_MAX_EXCL,
                           ZU_RANGE_MIN, ZU_RANGE_MAX};
    const DWORD codes[] = {'0', '9', '-', 'a', 'f', 'z', 'A', 'Z', ' ', 0x7F, 0x80, 0xFF, 0x100};
    auto randomRange = [&] {
        const DWORD a = codes[pick(std::size(codes))];
        const DWORD b = codes[pick(std::size(codes))];
        return Range{kinds[pick(std::size(kinds))], a < b ? a : b, a < b ? b : a};
    };
    // Alphabets of one alternative each, held apart so that some are made anew in place of others.
    std::vector<std::unique_ptr<CZuDCAlphabet>> alphabets;
    for (int i = 0; i < 7; ++i) {
        alphabets.push_back(std::make_unique<CZuDCAlphabet>());
        alphabets.back()->m_alphabets.emplace_back();
        alphabets.back()->m_alphabets.back().m_codeRanges.push_back(randomRange());
    }
    int checks = 0, passed = 0;
    for (int step = 0; step < 4000; ++step) {
        CZuDCAlphabet& alphabet = *alphabets[pick(alphabets.size())];
        std::vector<Range>& ranges = alphabet.m_alphabets.front().m_codeRanges;
        switch (pick(8)) {
        case 0: ranges.push_back(randomRange()); break;
        case 1:
            if (!ranges.empty()) ranges[pick(ranges.size())] = randomRange();
            break;
        case 2:
            if (!ranges.empty()) ranges.erase(ranges.begin() + pick(ranges.size()));
            break;
        case 3:
            if (pick(4) == 0) ranges.clear();
            break;
        case 4: {
            auto& slot = alphabets[pick(alphabets.size())];
            slot = std::make_unique<CZuDCAlphabet>();
            slot->m_alphabets.emplace_back();
            slot->m_alphabets.back().m_codeRanges.push_back(randomRange());
            continue;
        }
        default: break;
        }
        CZuCharString chars;
        for (DWORD i = 0, n = pick(9); i < n; ++i)
            chars.AppendChar(static_cast<int32_t>(pick(5) == 0 ? codes[pick(std::size(codes))] : 'a' + pick(26)));
        const CZuDVCharStr val(chars, CZuDTDCharStr::Default());
        bool expected = chars.GetLength() == 0;
        if (!expected) {
            bool all = true;
            for (int32_t i = 0; i < chars.GetLength(); ++i)
                all = all && ZuIsCharPermitted(alphabet.m_alphabets.front(), static_cast<DWORD>(chars.GetAt(i)));
            expected = all;
        }
        ASSERT_EQ(ZuCheckAlphabet(alphabet, &val) != FALSE, expected)
            << "step " << step << ", " << chars.GetLength() << " codes, " << ranges.size() << " ranges";
        ++checks;
        passed += expected;
    }
    EXPECT_GT(passed, checks / 10);
    EXPECT_LT(passed, checks - checks / 10);
}

} // namespace
