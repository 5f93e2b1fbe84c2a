#include "foundation/time/ClockFilters.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hrt::internal;

TEST(ClockFilters, IirWeighsOldValueAgainstInput)
{
    iir_filter f(0.6);
    EXPECT_DOUBLE_EQ(f.process(10.0), 4.0); // the filter does not keep its output itself
    EXPECT_DOUBLE_EQ(f.process(10.0), 4.0);
    f.set_value(4.0);
    EXPECT_DOUBLE_EQ(f.process(10.0), 6.4);
}

TEST(ClockFilters, MedianOfTheLastInputs)
{
    median_filter f(3);
    EXPECT_DOUBLE_EQ(f.process(5.0), 0.0);
    EXPECT_DOUBLE_EQ(f.process(7.0), 5.0);
    EXPECT_DOUBLE_EQ(f.process(-1.0), 5.0);
    EXPECT_DOUBLE_EQ(f.process(9.0), 7.0);
    f.reset();
    EXPECT_DOUBLE_EQ(f.process(9.0), 0.0);
}

TEST(ClockFilters, ChainStoresEachOutputAndResets)
{
    multi_filter chain(new median_filter(3));
    chain.add_filter(new iir_filter(0.6));
    EXPECT_DOUBLE_EQ(chain.process(1.0), 0.0);
    EXPECT_DOUBLE_EQ(chain.process(1.0), 0.4);  // median 1, 0.6 x 0 + 0.4 x 1
    EXPECT_DOUBLE_EQ(chain.process(1.0), 0.64); // 0.6 x 0.4 + 0.4 x 1
    chain.reset();
    EXPECT_DOUBLE_EQ(chain.process(1.0), 0.0);
}

TEST(ClockFilters, ConstructionErrors)
{
    EXPECT_THROW(iir_filter(1.5), std::logic_error);
    try {
        multi_filter m(nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid pointer passed to multi_filter::multi_filter");
    }
    multi_filter m(new iir_filter(0.5));
    try {
        m.add_filter(nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid pointer passed to multi_filter::add_filter");
    }
}
