// Formulas evaluated through the engine's identifier callback over a value (a received PDU):
// the engine's operands feed the formula language. The root name stands for the value; the
// path below it names the field.
#include "RecordTestSupport.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "engine/resolve/Resolve.h"
#include "operations/formula/FormulaNode.h"
#include "operations/records/OperationsInstall.h"

#include <gtest/gtest.h>

using namespace recordtest;

namespace {

TEST(FormulaEngine, FieldFormulasOverAValue)
{
    CTestRegistry& r = Registry();
    ZuInstallOperations();
    std::unique_ptr<CZuDV> msg = r.msg->CreateDV(16, nullptr, -1);
    ASSERT_TRUE(msg->GetSubValAt(0)->SetValueFromText("5", nullptr, TRUE));
    ASSERT_TRUE(msg->GetSubValAt(1)->SetValueFromText("hello", nullptr, TRUE));
    auto* arr = dynamic_cast<CZuDVArray*>(msg->GetSubValAt(2));
    ASSERT_TRUE(arr);
    arr->SetSize(3);
    for (int i = 0; i < 3; ++i)
        arr->GetElement(i)->SetValueFromText(CString(std::to_string(10 * (i + 1))), nullptr, TRUE);

    struct Case
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"m.a + 1", "6"},
        {"m.a / 2", "2.5"},
        {"Len(m.s)", "5"},
        {"m.s[1]", "e"},
        {"Mid(m.s, 1, 3) == \"ell\"", "1"},
        {"Count(m.arr)", "3"},
        {"m.arr[1] * 2", "40"},
        {"m.arr[m.a - 4] + m.arr[0]", "30"},
        {"UCase(m.s) + \"!\"", "HELLO!"},
        {"Matches(m.s, \"^h.*o$\")", "1"},
        {"Present(m.arr[2]) + Present(m.nosuch)", "1"},
        {"m.nosuch + 1", "#formula error"},
    };
    for (const Case& c : cases) {
        CFormula f;
        CString err;
        ASSERT_TRUE(f.Parse(c.text, &err)) << c.text << ": " << err.str();
        CFormula::Value v = f.Evaluate(&ZuResolveFieldOperand, msg.get());
        CFormulaValue value;
        ZuFromEngineValue(value, std::move(v));
        EXPECT_EQ(value.GetText(-1), c.result) << c.text;
    }
}

} // namespace
