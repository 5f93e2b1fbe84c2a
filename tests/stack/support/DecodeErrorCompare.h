// Checks that one value decoded two ways (its error kept in the decoding's list, and thrown)
// came out the same: the same error (code, description, error text, value path, octet
// position), each naming its own value, and the same tree value for value.
#pragma once

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DV.h"
#include "tests/stack/support/TreeDump.h"

#include <gtest/gtest.h>

#include <string>

namespace stacktest {

inline void ExpectSameDecodeOutcome(const CExceptionEx* listedError, const CZuDV* listed,
                                    const CExceptionEx* thrownError, const CZuDV* thrown)
{
    const auto* a = dynamic_cast<const CZuExceptionDV*>(listedError);
    const auto* b = dynamic_cast<const CZuExceptionDV*>(thrownError);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetCode(), b->GetCode());
    EXPECT_EQ(a->GetDescription(), b->GetDescription());
    EXPECT_EQ(a->GetErrorText(), b->GetErrorText());
    EXPECT_EQ(ZuValPathText(a->GetPath()), ZuValPathText(b->GetPath()));
    EXPECT_EQ(a->GetOctetPos(), b->GetOctetPos());
    EXPECT_EQ(a->GetVal(), listed);
    EXPECT_EQ(b->GetVal(), thrown);
    std::string dumpA, dumpB;
    DumpValue(listed, dumpA, 0);
    DumpValue(thrown, dumpB, 0);
    EXPECT_EQ(dumpA, dumpB);
}

} // namespace stacktest
