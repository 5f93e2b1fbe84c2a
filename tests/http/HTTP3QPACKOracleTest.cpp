// The QPACK encoder stream against libnghttp3: the library's encoder, given seeded random header
// lists and a table capacity, writes an encoder stream; its decoder fed that stream and the
// connection record fed the same stream hold the same dynamic table, entry by entry, with the
// same insert count after every header list, also when a small capacity evicts most entries.
#include "tests/http/QPACKOracleRun.h"

#include "protocols/http/HTTP3Streams.h"
#include "protocols/http/QPACKStaticTable.h"
#include "tests/support/ExternalTool.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace h2test;
using namespace h3test;
using fieldtypes::FindSubVal;

namespace {

// An absent member gives the fallback (the record holds no "Insert Count" before the first insert).
int64_t IntAt(const CZuDVStructured* v, const char* name, int64_t absent)
{
    const auto* i = ZuAsIntegerDV(FindSubVal(v, name));
    return i && !i->IsUndefined() ? i->GetVal() : absent;
}

// The record's dynamic table as "name = value" lines, newest first.
std::vector<std::string> NewestFirst(const CZuDVStructured* record)
{
    std::vector<std::string> out = DynamicTableLines(record);
    std::reverse(out.begin(), out.end());
    return out;
}

// One header list's share of the library's run: the encoder stream that it added and the
// library decoder's insert count and table after the stream so far.
struct COracleStep
{
    std::string encoderStream;
    int64_t inserts = -1;
    std::vector<std::string> table;
};

std::vector<COracleStep> RunOracle(unsigned seed, int capacity, int lists)
{
    std::vector<COracleStep> steps;
    std::string output;
    if (!RunQPACKOracle({std::to_string(seed), std::to_string(capacity), std::to_string(lists)}, "", output)) return {};
    std::istringstream lines(output);
    std::string word;
    while (lines >> word) {
        if (word == "enc") {
            steps.emplace_back();
            lines >> steps.back().encoderStream;
            if (steps.back().encoderStream == "-") steps.back().encoderStream.clear();
        } else if (word == "icnt" && !steps.empty()) {
            lines >> steps.back().inserts;
        } else if (word == "entry" && !steps.empty()) {
            std::string name, value;
            lines >> name >> value;
            steps.back().table.push_back(TextOfHex(name) + " = " + TextOfHex(value));
        } else {
            return {};
        }
    }
    return steps;
}

TEST(QPACKEncoderStreamOracle, LibraryStreamGivesTheLibraryTableAfterEveryList)
{
#ifndef ZU_QPACK_ORACLE
    GTEST_SKIP() << "libnghttp3 is not installed";
#else
    // Small capacities evict most entries; the large one keeps every insert.
    const struct
    {
        unsigned seed;
        int capacity;
        int lists;
        bool evicts;
    } cases[] = {
        {1, 220, 60, true}, {2, 220, 120, true}, {3, 100, 80, true}, {4, 512, 120, true}, {5, 4096, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " capacity " + std::to_string(c.capacity));
        const std::vector<COracleStep> steps = RunOracle(c.seed, c.capacity, c.lists);
        ASSERT_EQ(steps.size(), static_cast<size_t>(c.lists));
        ASSERT_GT(steps.back().inserts, 0);
        EXPECT_EQ(steps.back().inserts > static_cast<int64_t>(steps.back().table.size()), c.evicts);
        auto ctx = NewContext();
        CStreamPDU at(1, 50000, 2, 443, 2);
        for (size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE("list " + std::to_string(k));
            const COracleStep& s = steps[k];
            if (!s.encoderStream.empty()) {
                CDecodedPDU d = DecodeAs("QPACK Encoder Stream", Hex(s.encoderStream), ctx.get(), &at);
                EXPECT_EQ(d.errors, 0) << d.firstText;
                EXPECT_EQ(d.end, static_cast<int32_t>(s.encoderStream.size() / 2 * 8));
            }
            CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, at.seg.tcpNode, FALSE);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(IntAt(r, "Insert Count", 0), s.inserts);
            EXPECT_EQ(IntAt(r, "Dynamic Table Capacity", -1), c.capacity);
            EXPECT_EQ(NewestFirst(r), s.table);
            EXPECT_EQ(http3streams::FirstAbsoluteIndex(r), s.inserts - static_cast<int64_t>(s.table.size()));
        }
    }
#endif
}

} // namespace
