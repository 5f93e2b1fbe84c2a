// Executing operations against a run's variables with the real formula language: compile on
// first run, the operators, the value additions, indexed assignment into vectors, logical
// expressions, Remove, procedure calls, the log text and the error texts.
#include "operations/exec/ExecuteOperations.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/automation/UDVarVals.h"
#include "engine/core/Engine.h"
#include "operations/exec/OperationCompile.h"
#include "operations/print/PrintOperation.h"
#include "operations/records/OperationText.h"
#include "operations/records/OperationsInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CZuDTDStruct* OptType()
{
    static CZuDTDStruct* type = [] {
        auto* t = new CZuDTDStruct;
        t->AddMbr(CZuIdentified("a"), CZuDTDInteger::Default(), FALSE, nullptr);
        t->AddMbr(CZuIdentified("opt"), CZuDTDInteger::Default(), TRUE, nullptr);
        return t;
    }();
    return type;
}

CZuDTDArray* IntArrayType()
{
    static CZuDTDArray type(CZuDTDInteger::Default());
    return &type;
}

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd, DWORD flags = 0)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    v.m_dwFlags = flags;
    return v;
}

CZuEngine::CUDVarOp Op(int32_t kind, const char* x, const char* y)
{
    CZuEngine::CUDVarOp op;
    op.m_nKind = kind;
    op.m_strX = x;
    op.m_strY = y;
    return op;
}

class ExecuteOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        CZuEngine::CUDVars& vars = m_engine.GetRunVariables();
        vars.Add(Var("n", CZuDTDInteger::Default()));
        vars.Add(Var("m", CZuDTDInteger::Default()));
        vars.Add(Var("r", CZuDTDReal::Default()));
        vars.Add(Var("o", CZuDTDOctetStr::Default()));
        vars.Add(Var("c", CZuDTDCharStr::Default()));
        vars.Add(Var("bits", CZuDTDBitStr::Default()));
        vars.Add(Var("arr", IntArrayType()));
        vars.Add(Var("p", OptType()));
        vars.Add(Var("flag", CZuDTDBoolean::Default()));
        Int("n")->SetVal(5);
        Int("m")->SetVal(7);
        ZuAsRealDV(Value("r"))->SetVal(2.5);
        CZuDVOctetStr* o = ZuAsOctetStrDV(Value("o"));
        o->SetBitLength(16);
        o->SetBits(0, 0xFF, 8, 0);
        o->SetBits(8, 0x01, 8, 0);
        ZuAsCharStrDV(Value("c"))->SetChars(CZuCharString("abc"));
        CZuDVArray* arr = ZuAsArrayDV(Value("arr"));
        arr->SetSize(4);
        for (int i = 0; i < 4; ++i)
            ZuAsIntegerDV(arr->GetElement(i))->SetVal(10 * i);
    }

    CZuDV* Value(const char* name) { return m_engine.GetRunValues().GetValueByName(name); }
    CZuDVInteger* Int(const char* name) { return ZuAsIntegerDV(Value(name)); }
    std::string Octets(const char* name)
    {
        const CZuDVOctetStr* o = ZuAsOctetStrDV(Value(name));
        std::string s;
        for (UINT i = 0; i < o->GetLengthInBytes(); ++i)
            s += static_cast<char>(o->GetOctetAt(i));
        return s;
    }

    int32_t Run(CZuEngine::CUDVarOp& op, CZuFormatted* log = nullptr, int32_t* jumped = nullptr)
    {
        int64_t now = 0;
        return ExecuteOperations(&m_engine, nullptr, op, nullptr, now, log, jumped);
    }
    // The error of a failing run: the engine error's message, or the OLE status as text.
    std::string Error(CZuEngine::CUDVarOp& op)
    {
        try {
            Run(op);
        } catch (const CExceptionEx& e) {
            return e.GetCode() == 62023 ? std::string(e.GetPlainMessage().GetString())
                                        : "code " + std::to_string(e.GetCode());
        } catch (const COleException& e) {
            return "ole " + std::to_string(static_cast<uint32_t>(e.m_sc));
        }
        return "no error";
    }

    CZuEngine m_engine;
};

TEST_F(ExecuteOperationsTest, ArithmeticAndComparisons)
{
    struct Case
    {
        int32_t kind;
        const char* x;
        const char* y;
        int32_t result;
        int64_t n; // n afterwards
    } cases[] = {
        {1, "n", "1", 1, 6},
        {2, "n", "3", 1, 2},
        {0, "n", "m", 1, 7},
        {0, "n", "m + 1", 1, 8},
        {7, "n", "5", 1, 5},
        {8, "n", "5", 0, 5},
        {9, "n", "4", 1, 5},
        {10, "n", "5", 1, 5},
        {11, "n", "5", 0, 5},
        {12, "n", "5", 1, 5},
        {1, "n", "\"x\"", 0, 5},
        {0, "n", "flag ? m : n", 1, 7},
        {14, "", "n > 3 & m == 7", 1, 5},
        {14, "", "n > 30", 0, 5},
        {9, "r", "1", 0, 5}, // ordering of a real is false, not an error
    };
    for (const Case& c : cases) {
        Int("n")->SetVal(5);
        ZuAsBooleanDV(Value("flag"))->SetVal(1);
        CZuEngine::CUDVarOp op = Op(c.kind, c.x, c.y);
        int32_t result = -1;
        EXPECT_NO_THROW(result = Run(op)) << c.x << " " << c.kind << " " << c.y << ": " << Error(op);
        EXPECT_EQ(result, c.result) << c.x << " " << c.kind << " " << c.y;
        EXPECT_EQ(Int("n")->GetVal(), c.n) << c.x << " " << c.kind << " " << c.y;
        EXPECT_EQ(op.m_nValue1, 1);
    }
}

TEST_F(ExecuteOperationsTest, AssignFromAVariableAndFromAScratchValue)
{
    CZuEngine::CUDVarOp copy = Op(0, "r", "n");
    EXPECT_EQ(Run(copy), 1);
    EXPECT_EQ(ZuAsRealDV(Value("r"))->GetVal(), 5.0);
    CZuEngine::CUDVarOp half = Op(0, "r", "n / 2");
    EXPECT_EQ(Run(half), 1);
    EXPECT_EQ(ZuAsRealDV(Value("r"))->GetVal(), 2.5); // a real X takes the real scratch value
    CZuEngine::CUDVarOp text = Op(0, "c", "\"x\" + \"y\"");
    EXPECT_EQ(Run(text), 1);
    EXPECT_EQ(Value("c")->GetText(), CString("xy"));
    CZuEngine::CUDVarOp member = Op(0, "p.opt", "n + 1");
    EXPECT_EQ(Run(member), 1); // the optional member is created
    EXPECT_EQ(ZuAsIntegerDV(Value("p")->GetSubValAt(1))->GetVal(), 6);
}

TEST_F(ExecuteOperationsTest, AdditionsToVectors)
{
    CZuEngine::CUDVarOp add = Op(1, "o", "1");
    EXPECT_EQ(Run(add), 1);
    EXPECT_EQ(Octets("o"), std::string("\x00\x02", 2));
    CZuEngine::CUDVarOp sub = Op(2, "o", "3");
    EXPECT_EQ(Run(sub), 1);
    EXPECT_EQ(Octets("o"), std::string("\xfd\x01", 2));
}

TEST_F(ExecuteOperationsTest, IndexedAssignment)
{
    CZuEngine::CUDVarOp octet = Op(0, "o[1]", "65");
    EXPECT_EQ(Run(octet), 0);
    EXPECT_EQ(Octets("o"), std::string("\xff\x41", 2));
    CZuEngine::CUDVarOp grow = Op(0, "o[2]", "n");
    EXPECT_EQ(Run(grow), 0);
    EXPECT_EQ(Octets("o"), std::string("\xff\x41\x05", 3));
    CZuEngine::CUDVarOp computed = Op(0, "o[n - 5]", "1");
    EXPECT_EQ(Run(computed), 0);
    EXPECT_EQ(Octets("o"), std::string("\x01\x41\x05", 3));
    CZuEngine::CUDVarOp ch = Op(0, "c[1]", "\"X\"");
    Run(ch);
    EXPECT_EQ(Value("c")->GetText(), CString("aXc"));

    struct Case
    {
        int32_t kind;
        const char* x;
        const char* y;
        std::string error;
    } errors[] = {
        {0, "o[0]", "256", "ole " + std::to_string(static_cast<uint32_t>(DISP_E_OVERFLOW))},
        {0, "o[0]", "\"a\"", "ole " + std::to_string(static_cast<uint32_t>(DISP_E_TYPEMISMATCH))},
        {0, "c[0]", "\"ab\"", "ole " + std::to_string(static_cast<uint32_t>(DISP_E_TYPEMISMATCH))},
        {0, "bits[0]", "2", "ole " + std::to_string(static_cast<uint32_t>(DISP_E_OVERFLOW))},
        {1, "o[0]", "1",
         "only simple assignment is permitted for an indexed non-array vector type (charStr, octetStr, bitStr, objId)"},
        {0, "n[0]", "1", "Error in X-Formula: Identifier 'n' does not have fields or can not be used with field path"},
        {0, "p.a[0]", "1", "Error in X-Formula: Field 'a' is not indexable"},
        {0, "nosuch", "1", "Error in X-Formula: Unknown identifier: nosuch"},
        {0, "n", "", "Error in Y-Formula: No 'Y' specified"},
        {0, "p.nosuch", "1", "Error in X-Formula: Identifier 'p' does not have field 'nosuch'"},
        {7, "p.opt", "1", "unknown or missing 'p.opt'"},
    };
    for (const Case& c : errors) {
        CZuEngine::CUDVarOp op = Op(c.kind, c.x, c.y);
        EXPECT_EQ(Error(op), c.error) << c.x << " " << c.y;
    }
}

TEST_F(ExecuteOperationsTest, DisabledAndRecompiledOperations)
{
    CZuEngine::CUDVarOp broken = Op(0, "n", "((");
    broken.m_bOptions |= CZuEngine::CUDVarOp::optDisabled;
    EXPECT_EQ(Run(broken), 1);
    EXPECT_EQ(broken.m_nValue1, 0); // nothing compiled
    broken.m_bOptions = 0;
    EXPECT_NE(Error(broken).find("Error in Y-Formula: "), std::string::npos);
    EXPECT_EQ(broken.m_nValue1, 0);
    EXPECT_EQ(broken.m_argFormulas.GetSize(), 0);
    broken.m_strY = "m";
    EXPECT_EQ(Run(broken), 1); // compiled again after the failure
    EXPECT_EQ(Int("n")->GetVal(), 7);
}

TEST_F(ExecuteOperationsTest, RemoveElementsAndMembers)
{
    CZuEngine::CUDVarOp element = Op(15, "arr[2]", "");
    EXPECT_EQ(Error(element), "no error");
    CZuDVArray* arr = ZuAsArrayDV(Value("arr"));
    ASSERT_EQ(arr->GetSize(), 3);
    EXPECT_EQ(ZuAsIntegerDV(arr->GetElement(2))->GetVal(), 30);
    CZuEngine::CUDVarOp octet = Op(15, "o[0]", "");
    EXPECT_EQ(Run(octet), 1);
    EXPECT_EQ(Octets("o"), std::string("\x01", 1));
    CZuEngine::CUDVarOp set = Op(0, "p.opt", "1");
    Run(set);
    ASSERT_TRUE(Value("p")->GetSubValAt(1));
    CZuEngine::CUDVarOp member = Op(15, "p.opt", "");
    EXPECT_EQ(Run(member), 1);
    EXPECT_FALSE(Value("p")->GetSubValAt(1));
    CZuEngine::CUDVarOp whole = Op(15, "n", "");
    EXPECT_EQ(Error(whole), "'X' must be an optional field or an element inside a vector type (array, charStr, "
                            "octetStr, bitStr, objId)");
}

TEST_F(ExecuteOperationsTest, LogTexts)
{
    struct Case
    {
        int32_t kind;
        const char* x;
        const char* y;
        const char* text;
    } cases[] = {
        {1, "n", "1", "n := n + 1 (= 6)"}, {0, "n", "m", "n := m (= 7)"},
        {0, "n", "7", "n := 7"},         // the X text repeats Y
        {0, "c", "\"q\"", "c := \"q\""}, // a plain string constant
        {7, "n", "5", "n == 5 (= true)"},  {14, "", "n > 9", "n > 9 (= false)"},
    };
    for (const Case& c : cases) {
        Int("n")->SetVal(5);
        CZuEngine::CUDVarOp op = Op(c.kind, c.x, c.y);
        CZuFormatted log(ZuOpGetText(op, false, false, true));
        Run(op, &log);
        EXPECT_EQ(log.GetText(), CString(c.text));
    }
}

TEST_F(ExecuteOperationsTest, ProcedureCallAndInstalledKinds)
{
    CZuEngine::CUDVarOp call = Op(4, "proc", "");
    call.m_nValue3 = 3;
    CZuEngine::CSDLProcessState instance;
    instance.m_nState = 9;
    instance.m_nIndex = 2;
    int32_t jumped = 0;
    int64_t now = 0;
    EXPECT_EQ(ExecuteOperations(&m_engine, nullptr, call, &instance, now, nullptr, &jumped), 1);
    EXPECT_EQ(jumped, 1);
    EXPECT_EQ(instance.m_nNext, 3);
    EXPECT_EQ(instance.m_nNext2, 0);

    // Without its handler a kind fails loudly.
    ZuSetOperationKindHandler(3, nullptr);
    CZuEngine::CUDVarOp print = Op(3, "", "");
    EXPECT_EQ(Error(print), "operation 'Print' is not available");
    ZuInstallPrintOperation();
    static int calls = 0;
    ZuSetOperationKindHandler(13, [](ZuOperationCall& c) {
        ++calls;
        return c.y && ZuAsIntegerDV(c.y)->GetVal() == 6 ? 1 : 0;
    });
    CZuEngine::CUDVarOp stop = Op(13, "", "n + 1");
    EXPECT_EQ(Run(stop), 1);
    EXPECT_EQ(calls, 1);
    ZuSetOperationKindHandler(13, nullptr);
}

TEST(OperationCompile, FormulaArrays)
{
    ZuInstallOperations();
    CZuEngine::CUDVars vars;
    vars.Add(Var("x", CZuDTDInteger::Default()));
    CZuEngine::CUDVarOp stop = Op(13, "", "");
    EXPECT_EQ(ZuCompileY(stop, vars, 0), CString());
    EXPECT_EQ(stop.m_argFormulas.GetSize(), 0);
    stop.m_strY = "x";
    EXPECT_EQ(ZuCompileY(stop, vars, 0), CString());
    EXPECT_EQ(stop.m_argFormulas.GetSize(), 1);
    CZuEngine::CUDVarOp api = Op(6, "", "Fun");
    api.m_args.Add("");
    api.m_args.Add("x");
    EXPECT_EQ(ZuCompileY(api, vars, 0), CString());
    ASSERT_EQ(api.m_argFormulas.GetSize(), 2);
    EXPECT_FALSE(api.m_argFormulas[0].IsCompiled());
    EXPECT_TRUE(api.m_argFormulas[1].IsCompiled());
    CZuEngine::CUDVarOp print = Op(3, "", "");
    EXPECT_EQ(ZuCompileY(print, vars, 0), CString());
    EXPECT_EQ(ZuCompileX(print, vars, 0), CString());
    EXPECT_TRUE(print.m_formula.IsEmpty());
    CZuEngine::CUDVarOp bad = Op(0, "x", "y + 1");
    EXPECT_EQ(ZuCompileY(bad, vars, 0), CString("Unknown identifier: y"));
    EXPECT_EQ(bad.m_argFormulas.GetSize(), 0);

    EXPECT_EQ(ZuGetFormulaTypeClass(CZuDTDInteger::Default(), -1), 1u);
    EXPECT_EQ(ZuGetFormulaTypeClass(CZuDTDCharStr::Default(), -1), 6u);
    EXPECT_EQ(ZuGetFormulaTypeClass(CZuDTDCharStr::Default(), 0), 6u);
    EXPECT_EQ(ZuGetFormulaTypeClass(CZuDTDOctetStr::Default(), 0), 1u);
    EXPECT_EQ(ZuGetFormulaTypeClass(CZuDTDAny::Default(), -1), 7u);
    EXPECT_EQ(ZuGetFormulaTypeClass(OptType(), -1), 0u);
    EXPECT_TRUE(ZuHasPlainIntOrStrType(Var("x", CZuDTDInteger::Default())));
    EXPECT_FALSE(ZuHasPlainIntOrStrType(Var("x", CZuDTDReal::Default())));
}

} // namespace

#include "RecordTestSupport.h"

namespace {

// The formulas of field assignments know only Packet_field, the assigned field itself.
TEST(OperationCompile, PacketFieldFormulas)
{
    ZuInstallOperations();
    recordtest::CTestRegistry& r = recordtest::Registry();
    CZuEngine::CUDVarAss ass;
    ass.m_pduType = CZuGnrlzdPDUType(static_cast<const CZuDTD*>(r.msg));
    ass.m_path.AddStep("s");
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"Len(Packet_field) + 1", ""},
        {"packet_FIELD[0]", ""},
        {"Packet_field.x", "Identifier 'Demo.Msg.s' does not have field 'x'"},
        {"other + 1", "Unknown identifier: other"},
    };
    for (const Case& c : cases) {
        CFormulaNode node;
        const CString error = node.Parse(c.text, ZuResolvePacketFieldIdentifier, &ass, CFormulaNode::FormulaTypeCheck);
        EXPECT_EQ(error, CString(c.error)) << c.text;
    }
}

} // namespace

namespace {

// A comparison of a Receive block through a formula over the field.
TEST(RunTimeAssignments, ComparisonThroughAFormula)
{
    ZuInstallOperations();
    recordtest::CTestRegistry& r = recordtest::Registry();
    CZuEngine engine;
    engine.GetRunVariables().Add(Var("n", CZuDTDInteger::Default()));
    ZuAsIntegerDV(engine.GetRunValues().GetValueByName("n"))->SetVal(6);
    std::unique_ptr<CZuDV> msg = r.msg->CreateDV(16, nullptr, -1);
    ASSERT_TRUE(msg->GetSubValAt(0)->SetValueFromText("5", nullptr, TRUE));

    CZuEngine::CUDVarAss ass;
    ass.m_strVarName = "n";
    ass.m_pduType = CZuGnrlzdPDUType(static_cast<const CZuDTD*>(r.msg));
    ass.m_path.AddStep("a");
    ass.m_strFormula = "Packet_field + 1";
    CZuFormatted details;
    EXPECT_EQ(engine.ApplyVarAss(nullptr, ass, 2, nullptr, msg.get(), nullptr, &details), 1);
    ASSERT_EQ(details.GetSubItemCount(), 1);
    EXPECT_NE(details.GetSubItem(0).GetText().Find("(= 6)"), -1) << details.GetSubItem(0).GetText().str();

    CZuEngine::CUDVarAss broken = ass;
    broken.m_strFormula = "Packet_field +";
    broken.m_nValue1 = 0;
    broken.m_formula = CFormula();
    CString error;
    EXPECT_EQ(engine.ApplyVarAss(nullptr, broken, 2, nullptr, msg.get(), &error, nullptr), 0);
    EXPECT_NE(error.Find(": formula error: "), -1) << error.str();
}

} // namespace
