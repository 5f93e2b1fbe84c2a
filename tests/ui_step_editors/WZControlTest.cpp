// The wizard-control interface: what each opener's implementation answers, and the wizard's
// type switch over a fake opener (a refused value leaves the wizard's value as it was).
#include "ui/step_editors/model/WZControl.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "flowchart/model/TID.h"

#include <gtest/gtest.h>

namespace {

TEST(WZControl, NamesOfEachImplementation)
{
    CZuTIDObject id;
    CString msg;
    CZuWZControlVar var;
    CZuWZControlLastUsed lastUsed;
    EXPECT_STREQ(var.SuggestName(id, "var", nullptr).GetString(), "x");
    EXPECT_STREQ(lastUsed.SuggestName(id, "var", nullptr).GetString(), "");
    for (const char* name : {"", "x", "1bad", "a b", "very_long_name_of_a_variable"}) {
        EXPECT_NE(var.CheckName(name, nullptr, msg), 0) << name;
        EXPECT_NE(lastUsed.CheckName(name, nullptr, msg), 0) << name;
    }
    EXPECT_TRUE(msg.IsEmpty());
}

TEST(WZControl, VariableEditorAnswersAFreshValueOfTheType)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuWZControlVar var;
    auto v = var.CreateValue(&u8, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &u8);
    EXPECT_FALSE(var.CreateValue(nullptr, nullptr));
}

// An opener that answers from a script and records what the wizard gave it.
class CFakeOpener : public IWZControl
{
public:
    bool refuse = false;
    const CZuDV* seenCurrent = nullptr;
    int calls = 0;
    CString SuggestName(const CZuTIDObject&, const char*, CZuProvider*) override { return CString("fake"); }
    int32_t CheckName(const char*, CZuProvider*, CString&) override { return 1; }
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD* type, const CZuDV* current) override
    {
        ++calls;
        seenCurrent = current;
        return refuse ? nullptr : type->CreateDV(16, nullptr, -1);
    }
};

TEST(WZControl, TypeSwitchKeepsTheValueWhenTheOpenerRefuses)
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    std::unique_ptr<CZuDV> value = u8.CreateDV(16, nullptr, -1);
    const CZuDV* before = value.get();
    CFakeOpener opener;
    opener.refuse = true;
    EXPECT_FALSE(ZuWZSwitchType(opener, &u16, value));
    EXPECT_EQ(value.get(), before);
    EXPECT_EQ(opener.seenCurrent, before);
    opener.refuse = false;
    EXPECT_TRUE(ZuWZSwitchType(opener, &u16, value));
    EXPECT_EQ(value->GetDTD(), &u16);
    EXPECT_EQ(opener.calls, 2);
}

} // namespace
