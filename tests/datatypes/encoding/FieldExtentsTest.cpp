// Encoded sizes of field types, bit ranges of fields and the extents of fielded strings.
#include "datatypes/encoding/FieldExtents.h"

#include "datatypes/model/DVKinds.h"

#include <gtest/gtest.h>

namespace {

// A type that offers an encoding method of its own.
class CTextLikeInteger : public CZuDTDInteger
{
public:
    CTextLikeInteger() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    void GetEncMethods(std::vector<CEncMethodDescr>& methods) const override
    {
        CZuDTDInteger::GetEncMethods(methods);
        methods.push_back({"text", 2});
    }
};

} // namespace

TEST(FieldExtents, BitRangesOfFieldsAtAPosition)
{
    struct Case
    {
        const CZuDTD* type;
        uint32_t at;
        uint32_t minLast;
        bool bounded;
        uint32_t maxLast;
    };
    CZuDTDInteger i12(FALSE, 12, TRUE, 0);
    CZuDTDOctetStr os;
    os.GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(2, 4));
    CTextLikeInteger text;
    CZuDTDArray arr(CZuDTDInteger::Default());
    const Case cases[] = {
        {CZuDTDBoolean::Default(), 5, 5, true, 5},
        {&i12, 4, 15, true, 15},
        {&os, 0, 15, true, 31},
        {&text, 8, 7, false, 0},
        {&arr, 0, UINT32_MAX, false, 0},
    };
    for (const Case& c : cases) {
        CZuRangeSize lo;
        CZuRangeSize hi;
        ZuGetFieldBitRanges(c.type, c.at, lo, hi);
        EXPECT_EQ(lo.min, c.at);
        EXPECT_EQ(lo.max, c.minLast) << c.type->GetKindName().str();
        EXPECT_EQ(hi.HasMax(), c.bounded) << c.type->GetKindName().str();
        EXPECT_EQ(hi.min, c.at);
        if (c.bounded) {
            EXPECT_EQ(hi.max, c.maxLast);
        }
    }
}

TEST(FieldExtents, ExtentsIgnoreUnboundedFields)
{
    CZuDTDOctetStr host;
    CZuDTDInteger i4(FALSE, 4, TRUE, 0);
    CZuDTDInteger i12(FALSE, 12, TRUE, 0);
    host.AddField(CZuIdentified("a"), &i4);
    host.AddField(CZuIdentified("b"), &i12);
    uint32_t minEnd = 0;
    uint32_t maxEnd = 0;
    EXPECT_TRUE(ZuGetFieldExtents(&host, minEnd, maxEnd));
    EXPECT_EQ(minEnd, 16u);
    EXPECT_EQ(maxEnd, 16u);
    CZuDTDArray arr(CZuDTDInteger::Default());
    host.AddField(CZuIdentified("rest"), &arr);
    EXPECT_FALSE(ZuGetFieldExtents(&host, minEnd, maxEnd));
    EXPECT_EQ(maxEnd, 16u);
}
