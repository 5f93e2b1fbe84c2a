// Country calling codes: the named values and their joined names.
#include "fieldtypes/telecom/CountryCallingCodes.h"
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace ftest;

namespace {

std::string NameOf(const CZuDTD& dtd, int64_t code)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVInteger*>(v.get())->SetVal(code);
    const CZuDTD::CNamedVal* nv = dtd.FindNamedVal(v.get());
    return nv ? std::string(nv->ident.GetIdText()) : std::string();
}

} // namespace

TEST(CountryCallingCodes, NamesJoinedInTableOrder)
{
    const C_CC& cc = *C_CC::GetShared();
    EXPECT_EQ(cc.GetNamedValCount(), 211);
    EXPECT_EQ(cc.GetBitWidth(), 64);
    EXPECT_FALSE(cc.IsUnsigned());
    const struct
    {
        int64_t code;
        const char* name;
    } cases[] = {{1, "Canada, USA, NANP"},
                 {7, "Russian Federation, Abkhazia, Kazakhstan"},
                 {49, "Germany"},
                 {44, "United Kingdom"},
                 {971, "United Arab Emirates"},
                 {214, "Algeria (unused)"},
                 {215, "Algeria (unused)"},
                 {242, "Congo, Republic"},
                 {243, "Congo, Dem. Republic"},
                 {991, "International Telecommunications Public Correspondence Service"},
                 {999, ""},
                 {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(cc, c.code), c.name) << c.code;
    auto v = NewDV(cc);
    static_cast<CZuDVInteger*>(v.get())->SetVal(49);
    EXPECT_NE(Text(v.get()).Find("Germany"), -1);
    static_cast<CZuDVInteger*>(v.get())->SetVal(999);
    EXPECT_EQ(Text(v.get()), "999");
    EXPECT_TRUE(cc.Check(v.get(), 0, nullptr));
    std::unique_ptr<CZuDTD> clone(cc.Clone(TRUE));
    ASSERT_NE(dynamic_cast<C_CC*>(clone.get()), nullptr);
    EXPECT_EQ(NameOf(*clone, 1), "Canada, USA, NANP");
}
