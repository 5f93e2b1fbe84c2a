#include "engine/run/EngineServices.h"

#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/settings/NativeDTReg.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/sync/OnceGuard.h"
#include "foundation/time/HighResClock.h"
#include "platform/Bstr.h"
#include "platform/Exceptions.h"
#include "stack/provider/Provider.h"
#include "stack/script/StackScript.h"

#include <cstring>
#include <mutex>

CZuEngine::CVirtTimeInt::CVirtTimeInt(const CZuEngine* engine)
    : CZuDVInteger(CZuDTDInteger::Default(), 0, nullptr, -1), m_pEngine(engine)
{
}

void CZuEngine::CVirtTimeInt::DoSetVal(int64_t)
{
    throw CZuExceptionDV(this, ZuErr::readOnly);
}

int64_t CZuEngine::CVirtTimeInt::DoGetVal() const
{
    if (m_pEngine->GetFlags() & flagVirtualTime) return static_cast<uint32_t>(m_pEngine->GetClock() / 1000);
    return m_pEngine->GetElapsedMs();
}

BOOL ZuAreHugeDVsAllowedHook()
{
    const CZuEngine* engine = CZuEngine::GetCurrent();
    if (!engine) return 0;
    const CZuDVBoolean* allowed = ZuAsBooleanDV(ZuSettingsMember(engine->GetSettings(), "Allow huge size data"));
    return allowed && allowed->GetVal() ? 1 : 0;
}

BOOL ZuIsStepInstanceHook()
{
    const CZuEngine* engine = CZuEngine::GetCurrent();
    return engine && engine->IsSteppingInstance() ? 1 : 0;
}

int64_t ZuGetAbsoluteTimeMs()
{
    const hres_time t = hrt::now();
    return static_cast<int64_t>(t.seconds) * 1000 + t.nanoseconds / 1000000;
}

CString ZuDescriptionUpTo(const CZuIdentified& ident, const char* set)
{
    const char* text = ident.GetDescriptionRaw();
    if (!text) return CString();
    return CString(text, static_cast<int>(std::strcspn(text, set ? set : "")));
}

bool ZuIsVerbosityAboveMinimal(int32_t level)
{
    return level > 0 && level != 7;
}

bool ZuIsVerbosityDetailed(int32_t level)
{
    return (level >= 2 && level <= 6) || level > 8;
}

void ZuCheckMaxArgCount(const DISPPARAMS* params, UINT maximum, UINT* argErr)
{
    if (params && params->cArgs > maximum) {
        if (argErr) *argErr = maximum + 1;
        AfxThrowOleException(DISP_E_BADPARAMCOUNT);
    }
}

const VARIANT& ZuGetArg(const DISPPARAMS* params, UINT position, UINT* argErr)
{
    const UINT count = params ? params->cArgs : 0;
    if (position >= count) {
        if (argErr) *argErr = position;
        AfxThrowOleException(DISP_E_PARAMNOTOPTIONAL);
    }
    const UINT stored = count - 1 - position;
    const VARIANT& v = params->rgvarg[stored];
    if ((v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) || v.vt == VT_NULL) {
        if (argErr) *argErr = stored;
        AfxThrowOleException(DISP_E_PARAMNOTOPTIONAL);
    }
    return v;
}

CString ZuGetStringArg(const DISPPARAMS* params, UINT position, UINT* argErr)
{
    const VARIANT& v = ZuGetArg(params, position, argErr);
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) {
        if (argErr) *argErr = params->cArgs - 1 - position;
        AfxThrowOleException(DISP_E_TYPEMISMATCH);
    }
    CString out = ZuBstrToNarrow(text.bstrVal);
    VariantClear(&text);
    return out;
}

int32_t ZuCheckUselessApiCall(const VARIANT* result, DWORD funFlags, const char* name, BOOL strict)
{
    if (result) return 1;
    if ((funFlags & 8) && strict)
        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding,
                             ZuFormat("'%s' API return value is not stored, and this API has no side "
                                      "effect, so the call is useless",
                                      name ? name : "")
                                 .GetString());
    return 0;
}

void ZuReturnBool(VARIANT* result, bool value, DWORD funFlags, const char* name)
{
    if (ZuCheckUselessApiCall(result, funFlags, name, ZuIsLowercaseTextStyle() ? TRUE : FALSE) != 1) return;
    VariantClear(result);
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Engine members.

CZuDV* CZuEngine::GetSettings() const
{
    return m_pNativeReg ? m_pNativeReg->GetSettings() : nullptr;
}

void CZuEngine::SetVerbosity(int32_t level)
{
    if (!m_pNativeReg) return;
    if (CZuDVInteger* v = ZuAsIntegerDV(m_pNativeReg->GetNode(CNativeDTReg::nodeVerbosity))) v->SetVal(level);
}

void CZuEngine::SetRunResult(const VARIANT& result)
{
    VariantClear(&m_runResult);
    VariantCopyInd(&m_runResult, &result);
    m_bHasRunResult = 1;
}

void CZuEngine::SetProvider(CZuProvider* provider)
{
    if (m_pProvider || !provider) return;
    m_pProvider = provider;
    // The Settings type is bound to the first provider's encoding contexts once per process;
    // other engines wait until that is done.
    static std::mutex bindLock;
    {
        std::lock_guard<std::mutex> lock(bindLock);
        GetNativeDTRegSample()->AttachEncodingContexts(provider->GetEncocoType(1), provider->GetEncocoType(0));
    }
    m_pNativeReg = std::make_unique<CNativeDTReg>(this);
    FindLoggingNodes();
}

void CZuEngine::BuildDispatchMultiplex(IDispatch* last)
{
    m_pNamespace = std::make_unique<CZuIDispatchImplMultiplex>(28);
    if (m_pNativeReg) m_pNamespace->Add(m_pNativeReg->GetIDispatch(false));
    if (m_pProvider) m_pNamespace->Add(m_pProvider->GetRegistry().GetIDispatch(false));
    if (last) m_pNamespace->Add(last);
}

bool CZuEngine::IsVerbosityAboveMinimal() const
{
    return ZuIsVerbosityAboveMinimal(GetVerbosity());
}

bool CZuEngine::IsVerbosityDetailed() const
{
    return ZuIsVerbosityDetailed(GetVerbosity());
}

int32_t ZuFindAccessorMember(CZuArrayMNOfIDispAccessor& accessor, const char* name)
{
    return static_cast<int32_t>(accessor.GetDispID(name));
}
