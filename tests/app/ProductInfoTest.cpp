#include "app/core/ProductInfo.h"

#include "flowchart/model/SDL.h"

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

TEST(ProductInfo, PlatformAndTheStampOfSavedFlowcharts)
{
    const ZuVersionInfo& v = ZuGetVersionInfo();
    EXPECT_STREQ(v.platform, "linux/x86_64");
    EXPECT_EQ(v.platformFlag, 1);
    EXPECT_EQ(v.fileMajor, v.major);
    EXPECT_EQ(v.fileMinor, v.minor);
    EXPECT_EQ(v.GetText(), ZuFormat("%d.%02d.%d", v.major, v.minor, v.revision));
    // Every record is built once; the company and product records after the version record.
    EXPECT_EQ(&ZuGetVersionInfo(), &v);
    EXPECT_EQ(&ZuGetCompanyInfo(), &ZuGetCompanyInfo());
    EXPECT_EQ(ZuGetCompanyInfo().noticeLine, ZuGetCompanyInfo().noticePrefix + " " + ZuGetMakerName());
    CZuSDL model;
    ZuInstallProgramVersionStamp();
    model.PrepareSave();
    EXPECT_EQ(model.m_Compiled.strText1, ZuGetProductInfo().productName);
    EXPECT_EQ(model.m_Compiled.strText2, v.GetText());
    ZuSetSDLProgramVersionHook(nullptr);
}

TEST(ProductInfo, ShortTextKeepsTwoMinorDigits)
{
    const struct
    {
        int32_t major, minor, revision;
        const char* text;
        const char* shortText;
    } cases[] = {{3, 4, 7, "3.04.7", "3.04"},
                 {1, 0, 0, "1.00.0", "1.00"},
                 {2, 10, 12, "2.10.12", "2.10"},
                 {10, 123, 1, "10.123.1", "10.123"}};
    for (const auto& c : cases) {
        const ZuVersionInfo v = ZuVersionInfo::Make(c.major, c.minor, 0, c.revision);
        EXPECT_STREQ(v.GetText(), c.text);
        EXPECT_STREQ(v.GetShortText(), c.shortText);
    }
}
