#include "app/core/ProductInfo.h"

#include <gtest/gtest.h>

TEST(ProductInfo, VersionTextHasTwoDigitMinorAndRevision)
{
    const ZuVersionInfo v = ZuVersionInfo::Make(3, 4, 0, 7);
    EXPECT_STREQ(v.GetText(), "3.04.7");
    EXPECT_STREQ(v.GetShortText(), "3.04");
    EXPECT_EQ(v.platformFlag, 1);
}

TEST(ProductInfo, RecordsAreBuiltOnce)
{
    EXPECT_EQ(&ZuGetProductInfo(), &ZuGetProductInfo());
    EXPECT_STREQ(ZuGetMakerName(), "Tessvar");
    EXPECT_STREQ(ZuGetProductInfo().productName, "Marlowin");
}
