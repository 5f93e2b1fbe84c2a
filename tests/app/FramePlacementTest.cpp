#include "app/core/FramePlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Case
{
    const char* text;
    int32_t appShow;
    bool apply;
    int32_t l, t, r, b;
    int32_t show;
};

TEST(FramePlacement, RestoreOnAFullHdScreen)
{
    const Case cases[] = {
        // First start: normal, shown and default starts maximise; a minimised start stays.
        {"", 1, false, 0, 0, 0, 0, 3},
        {"", 5, false, 0, 0, 0, 0, 3},
        {"", 10, false, 0, 0, 0, 0, 3},
        {"", 2, false, 0, 0, 0, 0, 2},
        // Too few numbers: nothing happens.
        {"10,20,30,40", 1, false, 0, 0, 0, 0, 1},
        {"junk", 1, false, 0, 0, 0, 0, 1},
        // Clamped into the screen.
        {"-50,-50,20000,20000,1", 1, true, 0, 0, 1920, 1080, 1},
        {"1900,1000,1910,1010,1", 1, true, 1728, 972, 1920, 1080, 1},
        {"100,100,800,600,1", 1, true, 100, 100, 800, 600, 1},
        // A right edge left of the left edge gets a tenth of the screen.
        {"500,400,100,100,1", 1, true, 500, 400, 692, 508, 1},
        // A maximised frame starts maximised unless the start asks otherwise.
        {"100,100,800,600,3", 1, true, 100, 100, 800, 600, 3},
        {"100,100,800,600,3", -1, true, 100, 100, 800, 600, 3},
        {"100,100,800,600,3", 2, true, 100, 100, 800, 600, 2},
    };
    for (const Case& c : cases) {
        const CZuPlacementRestore r = ZuRestoreFramePlacement(c.text, 1920, 1080, c.appShow);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.applyRect, c.apply);
        EXPECT_EQ(r.appShowCmd, c.show);
        if (c.apply) {
            EXPECT_EQ(r.rect.left, c.l);
            EXPECT_EQ(r.rect.top, c.t);
            EXPECT_EQ(r.rect.right, c.r);
            EXPECT_EQ(r.rect.bottom, c.b);
        }
    }
}

TEST(FramePlacement, FormatReadsBack)
{
    const CZuFramePlacement p{-8, 12, 1000, 700, 3};
    CZuFramePlacement q;
    ASSERT_TRUE(ZuParseFramePlacement(ZuFormatFramePlacement(p), q));
    EXPECT_EQ(ZuFormatFramePlacement(q), "-8,12,1000,700,3");
}

} // namespace

namespace {

TEST(FramePlacement, ParseHoldsHugeNumbersAtTheirLimits)
{
    CZuFramePlacement p;
    ASSERT_TRUE(ZuParseFramePlacement("-99999999999,5, 99999999999 ,7,3", p));
    EXPECT_EQ(p.left, INT32_MIN);
    EXPECT_EQ(p.right, INT32_MAX);
    EXPECT_EQ(p.showCmd, 3);
    EXPECT_FALSE(ZuParseFramePlacement("1,2,3,,5", p));
    const CZuPlacementRestore r = ZuRestoreFramePlacement("-99999999999,-1,99999999999,99999999999,1", 1920, 1080, 1);
    EXPECT_EQ(ZuFormatFramePlacement(r.rect), "0,0,1920,1080,1");
}

} // namespace
