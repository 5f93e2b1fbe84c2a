#include "operations/exec/ExecuteOperations.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SizedItems.h"
#include "datatypes/values/SizedValues.h"
#include "engine/resolve/Resolve.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/text/StringHelpers.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaText.h"
#include "operations/records/OperationText.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

ZuOperationKindHandler g_handlers[16] = {};

void DefaultProcedureCall(CZuEngine*, CZuEngine::CSDLProcessState* instance, uint16_t, int32_t, const CString&,
                          uint16_t procedureCell)
{
    if (!instance) return;
    instance->m_nNext = procedureCell;
    instance->m_nNext2 = 0;
}
ZuProcedureCallFn g_procedureCall = DefaultProcedureCall;

[[noreturn]] void Fail(const CString& text)
{
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

CString Fmt(const char* format, const char* a, const char* b = "")
{
    CString s;
    s.Format(format, a, b);
    return s;
}

int32_t DecimalStep(const CString& step)
{
    if (step.IsEmpty() || step.GetLength() > 10 || !ZuIsDigits(step.GetString())) return -1;
    const int64_t n = std::strtoll(step.GetString(), nullptr, 10);
    return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

CZuDV* Unwrapped(CZuDV* v)
{
    while (CZuDVAny* any = ZuAsAnyDV(v)) {
        if (!any->GetContained()) break;
        v = any->GetContained();
    }
    return v;
}

bool IsRealDV(const CZuDV* v)
{
    return v && v->GetDTD() && v->GetDTD()->Kind() == ZuDTDKind::real;
}

CString PathText(const CArrayEx<CString>& path)
{
    CZuValPath valPath;
    for (int64_t i = 0; i < path.GetSize(); ++i)
        valPath.Add(path[i]);
    CString text;
    valPath.ToStr(text, TRUE);
    return text;
}

// Sets one element of a non-array vector from a formula value.
void AssignElement(CZuDV* x, int32_t index, const CFormula::Value& y)
{
    if (CZuDVOctetStr* o = ZuAsOctetStrDV(x)) {
        if (!y.IsNumber()) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        if (static_cast<uint64_t>(y.whole) > 255) AfxThrowOleException(DISP_E_OVERFLOW);
        ZuOctetStrSetOctetAt(o, index, static_cast<BYTE>(y.whole));
        o->MarkChanged(FALSE);
        return;
    }
    if (CZuDVBitStr* b = ZuAsBitStrDV(x)) {
        if (!y.IsNumber()) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        if (static_cast<uint64_t>(y.whole) > 1) AfxThrowOleException(DISP_E_OVERFLOW);
        ZuBitStrSetBitAt(b, index, y.whole ? TRUE : FALSE);
        b->MarkChanged(FALSE);
        return;
    }
    if (CZuDVObjId* oid = ZuAsObjIdDV(x)) {
        if (!y.IsNumber()) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        if (y.whole < 0) AfxThrowOleException(DISP_E_OVERFLOW);
        CZuDVObjId::CComponent arc;
        arc.nArc = static_cast<uint64_t>(y.whole);
        ZuObjIdSetArcAt(oid, index, arc);
        return;
    }
    if (CZuDVCharStr* s = ZuAsCharStrDV(x)) {
        if (!y.IsString() || y.text.GetLength() != 1) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        ZuCharStrSetCharAt(s, index, static_cast<BYTE>(y.text[0]));
        return;
    }
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
}

const char* kNotRemovable =
    "'X' must be an optional field or an element inside a vector type (array, charStr, octetStr, bitStr, objId)";

int32_t Remove(CZuDV* x, int32_t index, const CArrayEx<CString>& path)
{
    CZuDV* container = nullptr;
    int32_t position = -1;
    bool element = true;
    if (index >= 0) {
        container = x;
        position = index;
    } else {
        const int32_t n = path.GetSize() ? DecimalStep(path[path.GetSize() - 1]) : -1;
        container = x ? x->GetParent(&position) : nullptr;
        if (n >= 0)
            position = n;
        else
            element = false;
    }
    if (!container) Fail(kNotRemovable);
    if (container->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(container, ZuErr::readOnly);
    if (!element) {
        if (!container->IsMemberedKind() || position < 0) Fail(kNotRemovable);
        container->_21_SetSubValPresence(position, FALSE);
        return 1;
    }
    CZuDV* sized = Unwrapped(container);
    if (!sized->IsSizedKind()) Fail(kNotRemovable);
    ZuSizedRemoveAt(sized, position, 1);
    return 1;
}

// Whether the X text merely repeats the Y text (then the log line keeps its plain form).
bool RepeatsY(const CString& xText, const CZuUDVarOp& op)
{
    const CFormulaNode* y = op.m_argFormulas.GetSize() ? ZuGetFormulaNode(op.m_argFormulas[0]) : nullptr;
    if (y && y->IsPlainStringConstant()) return true;
    if (xText.Find('\n') >= 0) return false;
    if (xText.CompareNoCase(op.m_strY.GetString()) == 0) return true;
    if (op.m_strY.Find("//") >= 0) {
        CString checked = op.m_strY;
        ZuCheckFormulaBrackets(checked, false);
        return xText.CompareNoCase(checked.GetString()) == 0;
    }
    return false;
}

// The operand rules of an operation depend only on its kind and on whether X and Y are empty:
// they are worked out once per combination.
struct COperandRules
{
    bool usesX, usesY, hasValueY, storesToX;
};
const COperandRules& RulesOf(const CZuUDVarOp& op)
{
    static const auto table = [] {
        std::array<COperandRules, ZU_UDVAROP_KIND_COUNT * 4> t{};
        for (int32_t kind = 0; kind < ZU_UDVAROP_KIND_COUNT; ++kind)
            for (int32_t form = 0; form < 4; ++form) {
                CZuUDVarOp probe;
                probe.m_nKind = kind;
                probe.m_strX = (form & 1) ? "" : "x";
                probe.m_strY = (form & 2) ? "" : "y";
                t[kind * 4 + form] = {ZuOpUsesX(probe), ZuOpUsesY(probe), ZuOpHasValueY(probe), ZuOpStoresToX(probe)};
            }
        return t;
    }();
    const int32_t form = (op.m_strX.IsEmpty() ? 1 : 0) | (op.m_strY.IsEmpty() ? 2 : 0);
    return table[op.m_nKind * 4 + form];
}

} // namespace

void ZuSetOperationKindHandler(int32_t kind, ZuOperationKindHandler handler)
{
    if (kind >= 0 && kind < 16) g_handlers[kind] = handler;
}

void ZuSetProcedureCallHook(ZuProcedureCallFn fn)
{
    g_procedureCall = fn ? fn : DefaultProcedureCall;
}

int32_t ExecuteOperations(CZuEngine* engine, const CZuSDLCompiledDefs* defs, CZuUDVarOp& op,
                          CZuEngine::CSDLProcessState* instance, int64_t& now, CZuFormatted* logText, int32_t* jumped)
{
    if (op.IsDisabled()) return 1;
    const int32_t kind = op.m_nKind;
    const ZuUDVarOpKind* row = ZuGetUDVarOpKind(kind);
    if (!row) Fail(Fmt("unknown operation kind %s", std::to_string(kind).c_str()));

    // Compile on the first run (and again after a failed compile).
    if (!op.m_nValue1) {
        const CZuEngine::CUDVars& vars = defs ? defs->vars : engine->GetRunVariables();
        if (std::strchr(row->templ, 'X')) {
            const CString error = ZuCompileX(op, vars, 0);
            if (!error.IsEmpty()) Fail("Error in X-Formula: " + error);
        }
        if (ZuOpNeedsYFormula(op) || op.HasArgs()) {
            const CString error = ZuCompileY(op, vars, 0);
            if (!error.IsEmpty()) Fail("Error in Y-Formula: " + error);
        }
        op.m_nValue1 = 1;
    }

    ZuOperationCall call;
    call.engine = engine;
    call.defs = defs;
    call.op = &op;
    call.instance = instance;
    call.now = &now;
    call.logText = logText;
    if (instance && defs && instance->m_nState < defs->cells.GetSize()) {
        const CZuSDLCompiledCell& cell = defs->cells[instance->m_nState];
        call.pos = CZuScriptPos(cell.coords, instance->m_nNumber, cell.defSrc);
    }

    if (kind == 3) {
        if (!g_handlers[3]) Fail(Fmt("operation '%s' is not available", row->name));
        return g_handlers[3](call);
    }
    if (kind == 4) {
        const uint16_t procedure = static_cast<uint16_t>(op.m_nValue3);
        const CString name =
            defs && procedure < defs->cells.GetSize() ? defs->cells[procedure].strText : CString(op.m_strX);
        g_procedureCall(engine, instance, instance ? ZuCurrentCell(*instance) : 0xFFFF,
                        instance ? instance->m_nIndex : 0, name, procedure);
        if (jumped) *jumped = 1;
        return 1;
    }

    ZuEvalContext ctx(engine, defs, instance);
    CZuEngine::CUDVarVals* values = ZuGetInstanceValues(engine, instance);
    const COperandRules& rules = RulesOf(op);
    const bool stores = rules.storesToX;

    // X: only a plain reference names a stored value.
    CZuDV* x = nullptr;
    int32_t index = -1;
    CArrayEx<CString> path;
    CString xName;
    if (rules.usesX && op.m_formula.GetFieldRef(&xName, nullptr, nullptr)) {
        const CFormulaNode* node = ZuGetFormulaNode(op.m_formula);
        node->ResolveIndexes(ZuResolveVariableOperand, &ctx, path, index);
        CString error;
        CZuDV* root = engine->ResolveIdentifier(defs, values, xName.GetString(), &op.m_nValue2, &path, &error);
        if (!root) Fail(error);
        x = CZuEngine::ResolveValueFieldPath(root, path, index < 0 ? &index : nullptr, stores);
        if (!x)
            Fail(Fmt(stores ? "unknown '%s%s'" : "unknown or missing '%s%s'", xName.GetString(),
                     PathText(path).GetString()));
        if (stores && (x->GetFlags() & ZU_DV_READONLY)) throw CZuExceptionDV(x, ZuErr::readOnly);
        if (index >= 0) {
            x = Unwrapped(x);
            if (!ZuGetVectorElementDTD(x->GetDTD())) Fail(Fmt("'%s' is not L-value", op.m_strX.GetString()));
        }
    }

    // Y.
    CZuDV* y = nullptr;
    if (rules.usesY) {
        if (op.m_strY.IsEmpty()) Fail("no 'Y' expression");
        if (rules.hasValueY && kind != 14) {
            if (op.m_argFormulas.GetSize() == 0 || !op.m_argFormulas[0].IsCompiled())
                Fail(Fmt("invalid operand Y='%s'", op.m_strY.GetString()));
            CString error;
            y = ZuResolveFormulaValue(op.m_argFormulas[0], ZuResolveVariableOperand, &ctx, defs, instance, error);
            if (!error.IsEmpty()) Fail(error);
            if (!y) {
                const CFormula::Value v = op.m_argFormulas[0].Evaluate(ZuResolveVariableOperand, &ctx);
                y = engine->MakeScratchValue(v, IsRealDV(x));
                if (!y) Fail(Fmt("failed to calculate '%s'", op.m_strY.GetString()));
            }
        }
    }
    call.x = x;
    call.index = index;
    call.y = y;

    int32_t result = 0;
    bool stored = false;
    CFormula::Value converted;
    if (kind == 5 || kind == 6 || kind == 13) {
        if (!g_handlers[kind]) Fail(Fmt("operation '%s' is not available", row->name));
        return g_handlers[kind](call);
    } else if (kind == 14) {
        if (op.m_strY.IsEmpty()) Fail("no logical expression");
        if (op.m_argFormulas.GetSize() == 0 || !op.m_argFormulas[0].IsCompiled())
            Fail(Fmt("invalid expression '%s'", op.m_strY.GetString()));
        const CFormula::Value v = op.m_argFormulas[0].Evaluate(ZuResolveVariableOperand, &ctx);
        result = v.IsNumber() && (v.whole != 0 || v.fraction != 0) ? 1 : 0;
    } else if (kind == 15) {
        result = Remove(x, index, path);
    } else if (index >= 0) {
        if (kind != 0)
            Fail("only simple assignment is permitted for an indexed non-array vector type (charStr, octetStr, bitStr, "
                 "objId)");
        ZuDVToFormulaValue(y, converted, ZU_INDEX_VALUE, true);
        AssignElement(x, index, converted);
        result = 0;
        stored = true;
    } else {
        if (!x) Fail(Fmt("'%s' is not L-value", op.m_strX.GetString()));
        result = row->fn(x, y);
        stored = stores;
    }

    if (logText) {
        if (stored && x) {
            CZuFormatted xLine;
            bool empty = false;
            if (index < 0) {
                x->ToFormattedLine(xLine, 128, nullptr);
            } else if (!converted.IsEmpty()) {
                if (CZuDV* scratch = engine->MakeScratchValue(converted, false))
                    scratch->ToFormattedLine(xLine, 64, nullptr);
            } else {
                empty = true;
            }
            const bool plainY = (kind == 0 && index < 0 && op.m_argFormulas.GetSize() == 1) || (index >= 0 && empty);
            if (!(plainY && RepeatsY(xLine.GetText(), op))) {
                CString text;
                text.Format("%s (= %s)", logText->GetText().GetString(), xLine.GetText().GetString());
                logText->SetText(text);
                for (int32_t i = 0; i < xLine.GetSubItemCount(); ++i)
                    logText->Add(xLine.GetSubItem(i));
            }
        } else if ((kind >= 7 && kind <= 12) || kind == 14) {
            CString text;
            const CZuDVBoolean boolean(result ? TRUE : FALSE);
            text.Format("%s (= %s)", logText->GetText().GetString(), boolean.GetText().GetString());
            logText->SetText(text);
        }
    }
    return result;
}
