// The check of one operation of an Operations or Decision block, shared by the editors and the
// compile step: it answers 1 when the entry is acceptable, else 0 with the message (a message
// that starts with "warning: " is a soft finding the editor may let the user override).
#include "engine/exec/Conversions.h"
#include "engine/functions/FunRegistry.h"
#include "engine/settings/NativeDTReg.h"
#include "engine/words/ClassifyIdentifier.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "operations/records/OperationText.h"
#include "stack/provider/Provider.h"

namespace {

using CUDVarsRef = CZuEngineRecords::CUDVars;

const CZuFunRegistry::CRegisteredFun* FindApi(const char* name)
{
    if (const CZuProvider* provider = CZuProvider::GetCurrent()) {
        if (const CZuFunRegistry* extender = ZuGetScriptAPIExtender(provider)) {
            if (const CZuFunRegistry::CRegisteredFun* fun = extender->FindFun(name)) return fun;
        }
    }
    return GetNativeDTRegSample()->FindFun(name);
}

// Whether the value of a compiled operand can go into a target of the type: a field reference by
// the convertibility of the two types, a number or a text by that of the default integer or
// character string; other forms are decided at run time.
bool OperandFits(const CFormula& formula, const CUDVarsRef& vars, const CZuDTD* target)
{
    CString error;
    int32_t index = -1;
    if (const CZuDTD* type = formula.GetLValueDTD(vars, &error, &index)) return ZuIsConvertibleWith(target, type);
    const auto* node = dynamic_cast<const CFormulaNode*>(formula.GetCompiled());
    CFormulaNode::Value::Type type;
    if (!node || !node->GetStaticType(type)) return true;
    if (type == CFormulaNode::Value::Number) return ZuIsConvertibleWith(target, CZuDTDInteger::Default());
    if (type == CFormulaNode::Value::String) return ZuIsLooselyConvertibleWith(target, CZuDTDCharStr::Default());
    return true;
}

// Stores the message when one is wanted; answers 0.
int32_t Fail(CString* out, const CString& message)
{
    if (out) *out = message;
    return 0;
}

CString Formatted(const char* format, const CString& arg)
{
    CString s;
    s.Format(format, arg.GetString());
    return s;
}

} // namespace

bool CZuEngineRecords::CUDVarOp::HasPlainXOperand() const
{
    return ZuOpTemplateHas(m_nKind, "X") && m_nKind != 5 && m_nKind != 6;
}

bool CZuEngineRecords::CUDVarOp::HasPlainXOrProcedure() const
{
    return HasPlainXOperand() || m_nKind == 4;
}

bool CZuEngineRecords::CUDVarOp::HasYOrExpression() const
{
    return ZuOpTemplateHas(m_nKind, "Y") || m_nKind == 14;
}

int32_t CZuEngineRecords::CUDVarOp::Check(const CUDVars& variables, CString* outMessage, DWORD flags)
{
    // Step 1.
    if ((m_bOptions & optDisabled) && !outMessage) return 1;
    // Step 2.
    m_strX.Trim();
    m_strY.Trim();
    if (m_nKind > 15) m_nKind = 0;
    const uint32_t options = (flags & 1) ? CFormulaNode::FormulaTypeCheck : 0;
    CZuDTD* xType = nullptr;
    if (m_nKind == 4) {
        // Step 3.
        if (m_strX.IsEmpty()) return Fail(outMessage, "No Procedure specified");
    } else if (ZuOpUsesX(*this)) {
        // Step 4.
        const CString error = ZuCompileX(*this, variables, options);
        if (!error.IsEmpty()) return Fail(outMessage, "Error in X-Formula: " + error);
        const auto* node = dynamic_cast<const CFormulaNode*>(m_formula.GetCompiled());
        if (!node || !node->IsFieldRef())
            return Fail(outMessage,
                        Formatted("X should be L-value (reference to variable or its element), '%s' is not", m_strX));
        CString resolveError;
        int32_t index = -1;
        xType = m_formula.GetLValueDTD(variables, &resolveError, &index);
        if (!xType)
            return Fail(outMessage, resolveError.IsEmpty() ? Formatted("Invalid L-value '%s'", m_strX) : resolveError);
        const bool valueOperation = m_nKind == 1 || m_nKind == 2 || (m_nKind >= 7 && m_nKind <= 12);
        if (index >= 0 && valueOperation)
            return Fail(outMessage, Formatted("X can't be indexed non-array vector type (charStr, octetStr, bitStr, "
                                              "objId), whereas '%s' is. Use simple 'X := Y' or 'Generic logical "
                                              "expression' instead.",
                                              m_strX));
        const bool integerKind = m_nKind == 1 || m_nKind == 2 || (m_nKind >= 9 && m_nKind <= 12);
        if (integerKind && !xType->IsCompatibleWith(CZuDTDInteger::Default()))
            return Fail(outMessage, Formatted("Variable '%s' should be of integer type", m_strX));
    } else {
        m_strX.Empty();
    }
    // Step 5.
    if (m_strY.IsEmpty() && m_nKind == 5) return Fail(outMessage, "No Script specified");
    if (m_strY.IsEmpty() && m_nKind == 6) return Fail(outMessage, "No API Call specified");
    // Step 6.
    const bool takesArgs = m_nKind == 3 || m_nKind == 5 || m_nKind == 6;
    if (ZuOpNeedsYFormula(*this) || takesArgs) {
        const CString error = ZuCompileY(*this, variables, options);
        if (!error.IsEmpty()) return Fail(outMessage, "Error in Y-Formula: " + error);
        if (xType && ZuOpHasValueY(*this) && m_argFormulas.GetSize() > 0) {
            if (!OperandFits(m_argFormulas[0], variables, xType) && outMessage)
                return Fail(outMessage, "warning: Type mismatch in Y-Formula");
        }
    }
    // Step 7.
    if (!ZuOpHasYOperand(*this)) m_strY.Empty();
    if (!takesArgs) m_args.RemoveAll();
    if (m_nKind != 6) return 1;
    // Step 8: the API call.
    const CZuFunRegistry::CRegisteredFun* fun = FindApi(m_strY.GetString());
    if (!outMessage) return 1;
    const bool usesX = !m_strX.IsEmpty();
    if (!fun) return Fail(outMessage, Formatted("Unknown API '%s'", m_strY));
    const DWORD funFlags = fun->GetFunFlags();
    if (!(funFlags & CZuFunRegistry::funCallableFromQDL))
        return Fail(outMessage, Formatted("'%s' API is not directly callable from QDL", fun->GetId()));
    if ((funFlags & CZuFunRegistry::funNoSideEffect) && !usesX)
        return Fail(outMessage, Formatted("'%s' API return value is not stored, and this API has no side effect, so "
                                          "the call is useless",
                                          fun->GetId()));
    if ((funFlags & CZuFunRegistry::funHasRetVal) && usesX) {
        const CZuDTD* result = fun->GetRetVal().GetDTD();
        if (!result)
            return Fail(outMessage, Formatted("'%s' API return value type incompatible with QDL", fun->GetId()));
        if (xType && !ZuIsConvertibleWith(xType, result))
            return Fail(outMessage,
                        Formatted("warning: Type mismatch:\ntype of '%s' is incompatible with the type of API return "
                                  "value",
                                  m_strX));
    }
    const int32_t n = std::min<int32_t>(fun->GetArgCount(), m_args.GetSize());
    for (int32_t i = 0; i < n; ++i) {
        const CZuFunRegistry::CRegFunArg& arg = fun->GetArg(i);
        if (!arg.GetDTD())
            return Fail(outMessage, Formatted("Type of argument '%s is incompatible with QDL", arg.GetId()));
        if (m_args[i].IsEmpty()) {
            if (!(arg.GetTypeWord() & 1))
                return Fail(outMessage, Formatted("Mandatory argument '%s' is absent", arg.GetId()));
            continue;
        }
        if (i < m_argFormulas.GetSize() && !OperandFits(m_argFormulas[i], variables, arg.GetDTD()))
            return Fail(outMessage, Formatted("warning: Type mismatch in argument '%s'", arg.GetId()));
    }
    return 1;
}
