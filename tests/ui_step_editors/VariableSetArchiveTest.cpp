// Loading a variable set: a stored count that the remaining bytes cannot hold is an archive
// error before anything is allocated, in every width of the count form.
#include "datatypes/model/DTDKinds.h"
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

// Two variables of one name both load; the name answers the later one, as it does in a set
// built by adding, so a loaded flowchart resolves the name to the same variable.
TEST(VariableSetArchive, DuplicateNameAnswersTheLaterVariable)
{
    CZuEngineRecords::CUDVars vars;
    for (CZuDTD* type :
         {static_cast<CZuDTD*>(CZuDTDInteger::Default()), static_cast<CZuDTD*>(CZuDTDCharStr::Default())}) {
        CZuUDVar v;
        v.m_ident = CZuIdentified("dup");
        v.m_pDTD = type;
        vars.Add(v);
    }
    CZuUDVar other;
    other.m_ident = CZuIdentified("other");
    other.m_pDTD = CZuDTDInteger::Default();
    vars.Add(other);
    EXPECT_EQ(vars.Find("dup"), 1);
    EXPECT_EQ(vars.Find("DUP"), 1);
    EXPECT_EQ(vars.Find("other"), 2);
    EXPECT_EQ(vars.Find("none"), -1);
    EXPECT_EQ(vars.GetDTDByName("dup"), CZuDTDCharStr::Default());

    const auto bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeUDVars(ar, vars); });
    CZuEngineRecords::CUDVars loaded;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVars(ar, loaded); });
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.Find("dup"), 1);
    EXPECT_EQ(loaded.GetAt(1).GetDTD(), CZuDTDCharStr::Default());
}

} // namespace
