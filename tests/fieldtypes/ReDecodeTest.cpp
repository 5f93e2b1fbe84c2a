// Decoding into a value that was decoded before gives what decoding into a fresh value gives:
// kinds, values, encoded places, raw and stray data, absent members, the end and the errors,
// whatever the earlier data was (whole, cut or garbled) and whatever the new data is.
#include "DecodeDump.h"
#include "TLVTestTypes.h"
#include "foundation/bits/TextStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ftest;

namespace {

using LenStruct = CWrapInLen<CZuDTDStruct>;

// The types under test, each with a whole input that its decoding reads cleanly.
struct CReDecodeTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CRestOctets rest;
    // A length-wrapped value whose leading member's error is kept: the members after it become
    // raw data.
    LenStruct leading{ZU_LEN_KEEP_LEADING_ERROR};
    // A length-wrapped value whose length may cover less than its data (stray data).
    LenStruct inner;
    // A plain structure: a number, an optional number, the wrapped value, a closing number.
    CZuDTDStruct plain;
    // A TLV PDU whose IEs come in any order (mandatory, optional, repeated, a mandatory list;
    // unrecognized IEs kept).
    CMixedPDU mixed;

    CReDecodeTypes()
    {
        leading.AddMbr(CZuIdentified("A"), &u16, FALSE, nullptr);
        leading.AddMbr(CZuIdentified("Opt"), &u8, TRUE, nullptr);
        leading.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        leading.AddMbr(CZuIdentified("Data"), &rest, FALSE, nullptr);
        inner.AddLenMember(CZuIdentified("Length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
        inner.AddMbr(CZuIdentified("X"), &u8, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("Head"), &u8, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("Maybe"), &u8, TRUE, nullptr);
        plain.AddMbr(CZuIdentified("Inner"), &inner, FALSE, nullptr);
        plain.AddMbr(CZuIdentified("Tail"), &u16, FALSE, nullptr);
    }
};

struct CTypeCase
{
    const char* name;
    const CZuDTD* dtd;
    std::vector<int> whole;
    std::vector<std::vector<int>> extra; // further inputs of their own shape
};

// The inputs of one type: the whole data, each cut of it, each octet of it garbled, and the
// case's own.
std::vector<std::vector<int>> InputsOf(const CTypeCase& c)
{
    std::vector<std::vector<int>> inputs = {c.whole, {}};
    for (size_t cut = 1; cut < c.whole.size(); ++cut)
        inputs.emplace_back(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(cut));
    for (size_t k = 0; k < c.whole.size(); ++k) {
        std::vector<int> g = c.whole;
        g[k] = (g[k] + 0x41) & 0xFF;
        inputs.push_back(g);
    }
    inputs.insert(inputs.end(), c.extra.begin(), c.extra.end());
    return inputs;
}

} // namespace

// The part of a dump before the values: the end and the errors.
std::string Head(const std::string& dump)
{
    return dump.substr(0, dump.find("\n14 "));
}

// The lines of a dump that show members standing as raw data, with their places, in order.
std::vector<std::string> RawDataLines(const std::string& dump)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end = 0; at < dump.size(); at = end + 1) {
        end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        std::string line = dump.substr(at, end - at);
        if (line.find("[raw data]") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// Every ordered pair of inputs (garbled before whole, whole before garbled, cut before cut...):
// the value decoded with the first and then with the second dumps as a fresh value decoded with
// the second where the second decodes cleanly; where it has errors, the end, the errors and the
// members made raw data (with no place in the data) agree.
TEST(ReDecode, ValuesDecodedAgainEqualFreshValues)
{
    testsupport::CTextStyleScope style(1);
    CReDecodeTypes t;
    const CTypeCase cases[] = {
        {"length-wrapped, leading error kept", &t.leading, {0, 7, 3, 1, 2, 3}, {{0, 7, 0}, {1}, {0, 7, 9, 1}}},
        {"plain structure", &t.plain, {1, 1, 2, 0, 4}, {{1, 2, 5, 6, 0, 4}, {1, 0}, {1, 9, 2}}},
        {"TLV PDU",
         &t.mixed.pdu,
         Cat({IE8(4, {9}), IE8(2, {7, 7}), IE8(3, {1}), IE8(3, {2}), IE8(5, {}), IE8(1, {}), IE8(5, {3}),
              IE8(43, {4})}),
         {IE8(2, {}), Cat({IE8(1, {}), IE8(4, {})}), IE8(43, {1, 2}), Cat({IE8(4, {}), IE8(1, {1}), IE8(5, {1, 2})})}},
    };
    for (const CTypeCase& c : cases) {
        const std::vector<std::vector<int>> inputs = InputsOf(c);
        int cleanAfterErrors = 0;
        for (const std::vector<int>& before : inputs) {
            for (const std::vector<int>& in : inputs) {
                SCOPED_TRACE(testing::Message() << c.name << ": " << testing::PrintToString(before) << ", then "
                                                << testing::PrintToString(in));
                auto reused = NewDV(*c.dtd);
                const std::string first = DecodeDumpInto(reused.get(), FromOctets(before));
                const std::string again = DecodeDumpInto(reused.get(), FromOctets(in));
                const std::string fresh = DecodeDump(c.dtd, FromOctets(in));
                if (fresh.find("\nerror ") == std::string::npos) {
                    EXPECT_EQ(again, fresh);
                    if (first.find("\nerror ") != std::string::npos) ++cleanAfterErrors;
                } else {
                    EXPECT_EQ(Head(again), Head(fresh));
                    EXPECT_EQ(RawDataLines(again), RawDataLines(fresh));
                }
            }
        }
        // The earlier data reach the paths that leave raw data behind.
        EXPECT_GT(cleanAfterErrors, 20) << c.name;
    }
}
