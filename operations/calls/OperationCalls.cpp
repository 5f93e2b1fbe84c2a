#include "operations/calls/OperationCalls.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/values/SizedValues.h"
#include "engine/automation/UDVarVals.h"
#include "engine/extender/ScrAPIExtender.h"
#include "engine/functions/FunRegistry.h"
#include "engine/nested/NestedRun.h"
#include "engine/resolve/Resolve.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/DispatchMultiplex.h"
#include "foundation/script/VariantConv.h"
#include "operations/exec/OperationCompile.h"
#include "operations/formula/FormulaNode.h"
#include "operations/formula/FormulaValue.h"

#include <cmath>

namespace {

[[noreturn]] void Fail(const CString& text)
{
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

CString FormulaText(const CFormula::Value& v)
{
    CFormulaValue text;
    ZuFromEngineValue(text, CFormula::Value(v));
    return text.GetText();
}

bool IsPlainConstant(const CFormula& formula)
{
    const CFormulaNode* node = ZuGetFormulaNode(formula);
    return node && node->IsPlainConstant();
}

// X := the VARIANT; with an index the element of the vector X.
void SetX(ZuOperationCall& call, const VARIANT& value)
{
    CZuDV* x = call.x;
    if (!x) return;
    if (call.index < 0) {
        if (x->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(x, ZuErr::readOnly);
        x->SetFromVariant(value);
        return;
    }
    if (!ZuGetVectorElementDTD(x->GetDTD())) AfxThrowOleException(DISP_E_BADINDEX);
    CFormula::Value element;
    VARIANT copy;
    VariantInit(&copy);
    VariantCopyInd(&copy, &value);
    if (copy.vt == VT_BSTR) {
        element.SetString(ZuVariantToStr(copy));
    } else {
        int64_t n = 0;
        if (!ZuVariantTryInt64(copy, n)) {
            VariantClear(&copy);
            AfxThrowOleException(DISP_E_TYPEMISMATCH);
        }
        element.SetNumber(n);
    }
    VariantClear(&copy);
    // The element setters of the vector kinds.
    if (CZuDVOctetStr* o = ZuAsOctetStrDV(x)) {
        if (!element.IsNumber()) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        if (static_cast<uint64_t>(element.whole) > 255) AfxThrowOleException(DISP_E_OVERFLOW);
        ZuOctetStrSetOctetAt(o, call.index, static_cast<BYTE>(element.whole));
        o->MarkChanged(FALSE);
    } else if (CZuDVBitStr* b = ZuAsBitStrDV(x)) {
        if (!element.IsNumber()) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        if (static_cast<uint64_t>(element.whole) > 1) AfxThrowOleException(DISP_E_OVERFLOW);
        ZuBitStrSetBitAt(b, call.index, element.whole ? TRUE : FALSE);
        b->MarkChanged(FALSE);
    } else if (CZuDVObjId* oid = ZuAsObjIdDV(x)) {
        if (!element.IsNumber() || element.whole < 0) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        CZuDVObjId::CComponent arc;
        arc.nArc = static_cast<uint64_t>(element.whole);
        ZuObjIdSetArcAt(oid, call.index, arc);
    } else if (CZuDVCharStr* s = ZuAsCharStrDV(x)) {
        if (!element.IsString() || element.text.GetLength() != 1) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        ZuCharStrSetCharAt(s, call.index, static_cast<BYTE>(element.text[0]));
    } else {
        AfxThrowOleException(DISP_E_BADINDEX);
    }
}

// The instance's current time moves by the real time a call took (pauses left out).
void AdvanceInstanceTime(ZuOperationCall& call, DWORD startTick, DWORD runStartBefore)
{
    CZuEngine* engine = call.engine;
    if (engine->GetFlags() & CZuEngine::flagVirtualTime) return;
    const DWORD passed = CZuEngine::Tick() - startTick;
    const DWORD paused = engine->GetStartTick() - runStartBefore;
    const int64_t ms = static_cast<int64_t>(passed) - static_cast<int64_t>(paused);
    if (call.now) *call.now += ms * 1000;
}

// Raises the failure of a late-binding call.
[[noreturn]] void ThrowCallFailure(HRESULT hr, EXCEPINFO& info)
{
    if (hr != DISP_E_EXCEPTION) AfxThrowOleException(hr);
    COleDispatchException e(nullptr, info.dwHelpContext, info.wCode);
    if (info.bstrDescription) e.m_strDescription = ZuWideToNarrow(info.bstrDescription);
    if (info.bstrSource) e.m_strSource = ZuWideToNarrow(info.bstrSource);
    if (info.bstrHelpFile) e.m_strHelpFile = ZuWideToNarrow(info.bstrHelpFile);
    e.m_scError = info.scode;
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    throw e;
}

} // namespace

ZuCallArguments::~ZuCallArguments()
{
    for (VARIANT& v : values)
        VariantClear(&v);
}

void ZuBuildCallArguments(ZuOperationCall& call, ZuCallArguments& args)
{
    CZuUDVarOp& op = *call.op;
    const int32_t kind = op.m_nKind;
    const int32_t count = static_cast<int32_t>(op.m_argFormulas.GetSize());
    args.values.resize(count);
    for (VARIANT& v : args.values)
        VariantInit(&v);
    ZuEvalContext ctx(call.engine, call.defs, call.instance);
    CString joined;
    bool anyText = false;
    for (int32_t j = 0; j < count; ++j) {
        VARIANT& slot = args.values[kind == 6 ? count - 1 - j : j];
        const CFormula& formula = op.m_argFormulas[j];
        CString text;
        bool hasText = true;
        CString error;
        CZuDV* value = formula.IsCompiled() ? ZuResolveFormulaValue(formula, ZuResolveVariableOperand, &ctx, call.defs,
                                                                    call.instance, error)
                                            : nullptr;
        if (value) {
            if (kind == 13) {
                if (value->IsPrimitive())
                    value->ToVariant(slot);
                else
                    ZuHandOutValue(value->Clone(0, 0), slot);
            } else {
                ZuValToDispVariant(value, slot);
            }
            if (kind == 13 && IsPlainConstant(formula)) {
                hasText = false;
            } else {
                CZuFormatted line;
                value->ToFormattedLine(line, 64, nullptr);
                text = line.GetText();
            }
        } else if (!error.IsEmpty()) {
            Fail(error);
        } else {
            const CFormula::Value v =
                formula.IsCompiled() ? formula.Evaluate(ZuResolveVariableOperand, &ctx) : CFormula::Value();
            if (v.IsNumber()) {
                if (v.fraction == 0)
                    ZuSetVariantInt(v.whole, slot);
                else
                    ZuSetVariantDouble(static_cast<double>(v.whole) + v.fraction, slot);
                text = FormulaText(v);
            } else if (v.IsString()) {
                ZuSetVariantStr(v.text, slot);
                text = "\"" + v.text + "\"";
            } else if (kind == 6) {
                slot.vt = VT_ERROR;
                slot.scode = DISP_E_PARAMNOTFOUND;
                text = FormulaText(v);
            } else {
                text = FormulaText(v);
            }
            if (kind == 13 && IsPlainConstant(formula)) hasText = false;
        }
        if (!hasText) continue;
        anyText = true;
        if (kind == 13) {
            joined = text;
        } else {
            if (j > 0) joined += ", ";
            joined += text;
        }
    }
    args.text = anyText ? joined : CString();
}

void ZuPutArgumentsInLogText(CZuFormatted& logText, const CString& joined, int32_t kind)
{
    CString text = logText.GetText();
    if (!joined.IsEmpty() || kind == 6)
        text.Replace("<Args>", joined);
    else
        text.Replace("(<Args>)", "");
    logText.SetText(text);
}

int32_t ZuCheckUselessApiCall(const VARIANT* result, DWORD funFlags, const char* name, bool strict)
{
    if (result) return 1;
    if ((funFlags & CZuFunRegistry::funNoSideEffect) && strict) {
        CString text;
        text.Format("'%s' API return value is not stored, and this API has no side effect, so the call is useless",
                    name ? name : "");
        Fail(text);
    }
    return 0;
}

int32_t ZuExecuteScriptOperation(ZuOperationCall& call)
{
    CZuEngine* engine = call.engine;
    CZuUDVarOp& op = *call.op;
    ZuCallArguments args;
    ZuBuildCallArguments(call, args);
    if (call.logText) ZuPutArgumentsInLogText(*call.logText, args.text, 5);

    const DWORD startTick = CZuEngine::Tick();
    const DWORD runStart = engine->GetStartTick();
    // The called script sees the global values, then the instance's own.
    CZuIDispatchImplMultiplex variables(28);
    variables.Add(engine->GetGlobalValues().GetIDispatch(false));
    if (CZuEngine::CUDVarVals* own = ZuGetInstanceValues(engine, call.instance))
        if (own != &engine->GetGlobalValues()) variables.Add(own->GetIDispatch(false));
    VARIANT result;
    VariantInit(&result);
    const int32_t instanceNumber = call.instance ? call.instance->m_nNumber : -1;
    ZuRunNestedScript(engine, op.m_strY, nullptr, 2, args.values, &variables, instanceNumber, &result);
    AdvanceInstanceTime(call, startTick, runStart);
    try {
        SetX(call, result);
    } catch (...) {
        VariantClear(&result);
        throw;
    }
    VariantClear(&result);
    return 1;
}

int32_t ZuExecuteApiCallOperation(ZuOperationCall& call)
{
    CZuEngine* engine = call.engine;
    CZuUDVarOp& op = *call.op;
    const CString& name = op.m_strY;

    // The function and the object that implements it: the extender first, then the natives.
    CZuFunRegistry::CRegisteredFun* fun = nullptr;
    IDispatch* impl = nullptr;
    if (CScrAPIExtender* extender = CScrAPIExtender::Find(engine->GetProvider())) {
        fun = extender->FindFun(name);
        if (fun) impl = fun->GetImpl();
    }
    if (!fun) {
        fun = GetNativeDTRegSample()->FindFun(name);
        if (fun && engine->GetNativeDTReg()) impl = engine->GetNativeDTReg()->GetIDispatch(false);
    }
    DISPID dispId = DISPID_UNKNOWN;
    if (fun && impl) {
        std::u16string wide = ZuNarrowToWide(name.view());
        LPOLESTR names[1] = {wide.data()};
        if (impl->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispId) != S_OK) dispId = DISPID_UNKNOWN;
    }
    if (dispId == DISPID_UNKNOWN) {
        // No registry knows it: reported at the operation, the run goes on.
        CString text;
        text.Format("Unknown API '%s'", name.GetString());
        engine->LogErrors(CZuFormatted(text), &call.pos, 62023, 0);
        return 0;
    }

    ZuCallArguments args;
    ZuBuildCallArguments(call, args);
    const DWORD funFlags = fun->GetFunFlags();
    const bool logged = call.logText != nullptr;
    if (logged) ZuPutArgumentsInLogText(*call.logText, args.text, 6);
    const bool wantsResult = call.x || ((funFlags & CZuFunRegistry::funHasRetVal) && logged &&
                                        (!(funFlags & CZuFunRegistry::funNoSideEffect) || !ZuIsLowercaseTextStyle()));

    DISPPARAMS params{};
    params.rgvarg = args.values.empty() ? nullptr : args.values.data();
    params.cArgs = static_cast<UINT>(args.values.size());
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argErr = 0;
    // Log events of the called function carry this operation's position.
    engine->GetPosition() = call.pos;
    HRESULT hr;
    try {
        hr = impl->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                          wantsResult ? &result : nullptr, &info, &argErr);
    } catch (...) {
        engine->ResetPosition();
        VariantClear(&result);
        throw;
    }
    engine->ResetPosition();
    if (FAILED(hr)) {
        VariantClear(&result);
        ThrowCallFailure(hr, info);
    }

    try {
        if (call.x && call.index < 0 && name.Find("dir") >= 0 && ZuAsCharStrDV(call.x) && result.vt == VT_BSTR &&
            fun->GetRetVal().GetDTD() == CZuDTDCharStr::Default()) {
            if (call.x->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(call.x, ZuErr::readOnly);
            ZuAsCharStrDV(call.x)->SetChars(CZuCharString(ZuVariantToStr(result).GetString()));
        } else if (call.x) {
            SetX(call, result);
        } else if ((funFlags & CZuFunRegistry::funHasRetVal) && logged && wantsResult) {
            CString text;
            text.Format("%s (= %s)", call.logText->GetText().GetString(), ZuVariantToDisplayStr(result).GetString());
            call.logText->SetText(text);
        }
    } catch (...) {
        VariantClear(&result);
        throw;
    }
    VariantClear(&result);
    return 1;
}

int32_t ZuExecuteStopOperation(ZuOperationCall& call)
{
    CZuEngine* engine = call.engine;
    ZuCallArguments args;
    ZuBuildCallArguments(call, args);
    if (call.logText) {
        ZuPutArgumentsInLogText(*call.logText, CString(), 13);
        if (!args.text.IsEmpty()) {
            CString text;
            text.Format("%s (= %s)", call.logText->GetText().GetString(), args.text.GetString());
            call.logText->SetText(text);
        }
    }
    if (!args.values.empty() && args.values[0].vt != VT_EMPTY) engine->SetRunResult(args.values[0]);
    engine->StopExecution(0);
}

void ZuInstallCallOperations()
{
    ZuSetOperationKindHandler(5, ZuExecuteScriptOperation);
    ZuSetOperationKindHandler(6, ZuExecuteApiCallOperation);
    ZuSetOperationKindHandler(13, ZuExecuteStopOperation);
}
