// Loading a variable set: a stored count that the remaining bytes cannot hold is an archive
// error before anything is allocated, in every width of the count form.
#include "foundation/errors/ArchiveException.h"
#include "operations/records/VariableRecords.h"
#include "platform/Exceptions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VariableSetArchive, CountBeyondTheRemainingBytesIsAnArchiveError)
{
    const std::vector<std::string> counts = {
        "0500",                     // 5 variables, no bytes for them
        "FEFF",                     // 65534
        "FFFF00000001",             // 32-bit form
        "FFFFFFFFFFFFFFFFFFFFFF7F", // 64-bit form, near the top
    };
    for (const std::string& hex : counts) {
        CZuEngineRecords::CUDVars vars;
        EXPECT_THROW(zutest::LoadFromBytes(zutest::BytesOfHex(hex), [&](CArchive& ar) { ZuSerializeUDVars(ar, vars); }),
                     CArchiveException)
            << hex;
        EXPECT_EQ(vars.GetCount(), 0) << hex;
    }
}

TEST(VariableSetArchive, EmptySetRoundTrips)
{
    CZuEngineRecords::CUDVars vars;
    const auto bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeUDVars(ar, vars); });
    EXPECT_EQ(zutest::HexOf(bytes), "0000");
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVars(ar, vars); });
    EXPECT_EQ(vars.GetCount(), 0);
}

} // namespace
