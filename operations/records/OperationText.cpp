#include "operations/records/OperationText.h"

#include "datatypes/paths/ValPath.h"
#include "operations/formula/FormulaText.h"

namespace {

const char* Template(int32_t kind)
{
    const ZuUDVarOpKind* row = kind >= 0 ? ZuGetUDVarOpKind(kind) : nullptr;
    return row ? row->templ : nullptr;
}

bool InTable(int32_t kind)
{
    return Template(kind) != nullptr;
}

CString Checked(const CString& text, bool checkBrackets)
{
    if (!checkBrackets) return text;
    CString t = text;
    ZuCheckFormulaBrackets(t, false);
    return t;
}

} // namespace

bool ZuOpIsExecuteProcedure(const CZuUDVarOp& op)
{
    return op.m_nKind == 4;
}

bool ZuOpHasXOrProcedure(const CZuUDVarOp& op)
{
    return ZuOpTemplateHas(op.m_nKind, "X") || op.m_nKind == 4;
}

bool ZuOpHasXOperand(const CZuUDVarOp& op)
{
    return ZuOpTemplateHas(op.m_nKind, "X");
}

bool ZuOpHasYOperand(const CZuUDVarOp& op)
{
    const int32_t k = op.m_nKind;
    return ZuOpTemplateHas(k, "Y") || k == 5 || k == 6 || k == 13 || k == 14;
}

bool ZuOpNeedsYFormula(const CZuUDVarOp& op)
{
    const int32_t k = op.m_nKind;
    return ZuOpTemplateHas(k, "Y") || k == 13 || k == 14;
}

// The engine's queries answer these under their own names: HasTarget is UsesX, HasExprOrCall
// UsesY, HasExpr HasValueY, IsAction the kinds that may store to X.
bool ZuOpUsesX(const CZuUDVarOp& op)
{
    return op.HasTarget();
}

bool ZuOpUsesY(const CZuUDVarOp& op)
{
    return op.HasExprOrCall();
}

bool ZuOpHasValueY(const CZuUDVarOp& op)
{
    return op.HasExpr();
}

bool ZuOpStoresToX(const CZuUDVarOp& op)
{
    const int32_t k = op.m_nKind;
    if (!CZuUDVarOp::IsAction(k)) return false;
    return ZuOpTemplateHas(k, "X :=") || (ZuOpUsesX(op) && k != 15);
}

CString ZuOpGetText(const CZuUDVarOp& op, bool withArgs, bool spaceBeforeArgs, bool checkBrackets)
{
    const int32_t k = op.m_nKind;
    if (!InTable(k)) return CString(); // only a damaged file holds such a kind
    CString t = Template(k);
    if (k == 13 && !op.m_strY.IsEmpty()) t += ", return Y";
    if (k == 4 || k == 5 || k == 6) {
        t.Replace(" [optionally store result to X]", "");
        t.Replace("Execute ", "");
        if (ZuOpTemplateHas(k, "X") && !op.m_strX.IsEmpty()) t = "X := " + t;
    }
    t.Replace("Logical expression", "Y");
    t.Replace("X", "<X>");
    t.Replace("Y", "<Y>");
    t.Replace("<X>", op.m_strX);
    t.Replace("<Y>", Checked(op.m_strY, checkBrackets));
    t.Replace("<Procedure>", op.m_strX);
    t.Replace("<Script>", op.m_strY);
    t.Replace("<API Call>", op.m_strY);
    if (k == 3 || k == 5 || k == 6) {
        if (spaceBeforeArgs && !op.m_args.IsEmpty()) t.Replace("(<Args>)", " (<Args>)");
        if (withArgs) {
            if (k == 5 && op.m_args.IsEmpty()) {
                t.Replace("(<Args>)", "");
            } else {
                CString args;
                for (int64_t i = 0; i < op.m_args.GetSize(); ++i) {
                    if (i > 0) args += ", ";
                    args += Checked(op.m_args[i], checkBrackets);
                }
                t.Replace("<Args>", args);
            }
        }
    }
    if (op.IsDisabled()) t = "//" + t;
    return t;
}

CString ZuOpGetKindLabel(int32_t kind)
{
    const ZuUDVarOpKind* row = kind >= 0 ? ZuGetUDVarOpKind(kind) : nullptr;
    if (!row) return CString();
    const CString t = row->templ;
    return t.Find('X') >= 0 && t.Find('Y') >= 0 ? t : CString(row->name);
}

void ZuAddReceiveSideCheckConstraints(CZuEngineRecords::CUDVarOps& ops)
{
    const CString sendSide = CZuValPath("Settings", "SendSide", "Check constraints").ToScriptIds().ToStr();
    const CString receiveSide = CZuValPath("Settings", "ReceiveSide", "Check constraints").ToScriptIds().ToStr();
    int64_t first = -1;
    for (int64_t i = 0; i < ops.GetSize(); ++i) {
        const CZuUDVarOp& op = ops[i];
        if (op.m_nKind != 0) continue;
        if (op.m_strX.CompareNoCase(receiveSide) == 0) return;
        if (first < 0 && op.m_strX.CompareNoCase(sendSide) == 0) first = i;
    }
    if (first < 0) return;
    CZuUDVarOp copy = ops[first];
    copy.m_strX = receiveSide;
    ops.InsertAt(first + 1, copy);
}

bool ZuOpTemplateHas(int32_t kind, const char* part)
{
    const char* t = Template(kind);
    return t && std::strstr(t, part) != nullptr;
}
