// The engine's late-binding object of the natives and the Settings value.
#include "engine/settings/NativeDTReg.h"

#include "datatypes/model/DVKinds.h"
#include "engine/folders/Folders.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/script/VariantConv.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/TickCount.h"
#include "foundation/time/HighResClock.h"
#include "platform/Rand.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ValueCopies.h"

#include <strings.h>

namespace {

const char* const kNodePaths[][5] = {
    {"SendSide", "Check constraints", nullptr},
    {"SendSide", "Sender options", "Text-based", "Compact form", nullptr},
    {"SendSide", "Sender options", "Text-based", "Single-line headers", nullptr},
    {"SendSide", "Sender options", "Text-based", "Hex case", nullptr},
    {"SendSide", "Sender options", "Preserve", nullptr},
    {"SendSide", "Encoding Context", nullptr},
    {"ReceiveSide", "Check constraints", nullptr},
    {"ReceiveSide", "Reject packets with errors", nullptr},
    {"ReceiveSide", "Encoding Context", nullptr},
    {"Logging", "Verbosity", nullptr},
};

// The argument as script order counts it (arguments arrive last first).
const VARIANT& Arg(DISPPARAMS* params, UINT scriptIndex)
{
    return params->rgvarg[params->cArgs - 1 - scriptIndex];
}

const VARIANT& Deref(const VARIANT& v)
{
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
    return v;
}

bool IsMissing(const VARIANT& v)
{
    return (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) || v.vt == VT_NULL;
}

// The value object behind a dispatch argument (other dispatch objects do not count).
CZuDV* ValueOf(const VARIANT& v)
{
    const VARIANT& d = Deref(v);
    if (d.vt != VT_DISPATCH || !d.pdispVal) return nullptr;
    return dynamic_cast<CZuDV*>(CZuIDispatchImplWoTI::FromIDispatch(d.pdispVal));
}

} // namespace

CZuEngine::CNativeDTReg::CNativeDTReg(CZuEngine* engine)
    : CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_pEngine(engine), m_pSample(GetNativeDTRegSample())
{
    m_nZuId = m_pSample->GetNamedValueCount() + 2 + m_pSample->GetFunCount();
    m_pSettings = ZuCloneDV(m_pSample->GetSettingsDefault(), 0);
    for (int i = 0; i < nodeCount; ++i) {
        CZuDV* v = m_pSettings.get();
        for (int s = 0; v && kNodePaths[i][s]; ++s)
            v = ZuSettingsMember(v, kNodePaths[i][s]);
        m_nodes[i] = v;
    }
}

CZuEngine::CNativeDTReg::~CNativeDTReg() = default;

DISPID CZuEngine::CNativeDTReg::GetDispID(const char* name)
{
    if (!name) return DISPID_UNKNOWN;
    CString lookup(name);
    const int32_t kind = m_pEngine ? m_pEngine->GetLanguageKind() : 0;
    if (kind == 1 && ::strcasecmp(name, "stop_") == 0) lookup = "stop";
    if (kind == 5 && ::strcasecmp(name, "print_") == 0) lookup = "print";
    const int32_t n = m_pSample->GetFunCount();
    const int32_t v = m_pSample->GetNamedValueCount();
    const int32_t fun = m_pSample->FindIndex(lookup.GetString());
    if (fun >= 0) return fun + 1;
    const int32_t item = m_pSample->FindNamedValueIndex(lookup.GetString());
    if (item >= 0) return n + item + 1;
    if (::strcasecmp(lookup.GetString(), "present") == 0) return n + v + 1;
    if (::strcasecmp(lookup.GetString(), "zu_") == 0) return n + v + 2;
    const DISPID d = m_pSample->CZuDataTypeRegistry::GetDispID(lookup.GetString());
    return d == DISPID_UNKNOWN ? DISPID_UNKNOWN : d + n + v + 2;
}

bool CZuEngine::CNativeDTReg::IsPropertyDispID(DISPID dispId)
{
    return dispId <= 0 || dispId > m_pSample->GetFunCount();
}

HRESULT CZuEngine::CNativeDTReg::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    if (m_pEngine && m_pEngine->GetGeneralInterrupter().CheckInterrupt()) return E_FAIL;
    const int32_t n = m_pSample->GetFunCount();
    const int32_t v = m_pSample->GetNamedValueCount();
    const UINT argc = params ? params->cArgs : 0;
    if (dispId > m_nZuId)
        return m_pSample->CZuDataTypeRegistry::Invoke(dispId - m_nZuId, flags, params, result, argErr);
    if (dispId == n + v + 1 || dispId == n + v + 2) {
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (argc != 0 || !result) return DISP_E_BADPARAMCOUNT;
        if (dispId == n + v + 1)
            CZuDVMembered::CPresenceIndicator::Get()->ToVariant(*result, true);
        else
            (new C21(this))->ToVariant(*result, true);
        return S_OK;
    }
    if (dispId > n && dispId <= n + v) {
        if ((flags & DISPATCH_PROPERTYGET) && result) {
            if (argc != 0) return DISP_E_BADPARAMCOUNT;
            m_pSettings->ToVariant(*result, true);
            return S_OK;
        }
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (argc != 1) return DISP_E_BADPARAMCOUNT;
            m_pSettings->SetFromVariant(params->rgvarg[0]);
            return S_OK;
        }
        if (flags & DISPATCH_PROPERTYGET) return DISP_E_BADPARAMCOUNT;
        return DISP_E_MEMBERNOTFOUND;
    }
    if (dispId >= 1 && dispId <= n) {
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        const CZuFunRegistry::CRegisteredFun* fun = m_pSample->GetFunAt(dispId - 1);
        if (!result && (fun->GetFunFlags() & CZuFunRegistry::funNoSideEffect)) {
            const CString text =
                CString("'") + fun->GetIdText() +
                "' API return value is not stored, and this API has no side effect, so the call is useless";
            throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
        }
        for (int32_t native = 0; native < CNativeDTRegSample::natCount; ++native)
            if (m_pSample->GetNativeIndex(native) == dispId - 1) return InvokeNative(native, params, result, argErr);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CZuEngine::CNativeDTReg::InvokeNative(int32_t native, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    const UINT argc = params ? params->cArgs : 0;
    switch (native) {
    case CNativeDTRegSample::natGetAbsoluteTime: {
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        const hres_time t = hrt::now();
        if (result) ZuSetVariantInt(static_cast<int64_t>(t.seconds) * 1000 + t.nanoseconds / 1000000, *result);
        return S_OK;
    }
    case CNativeDTRegSample::natRandomFill: {
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        CZuDV* target = ValueOf(Arg(params, 0));
        if (!target) return DISP_E_TYPEMISMATCH;
        if (target->GetFlags() & ZU_DV_READONLY) throw CZuExceptionDV(target, ZuErr::readOnly);
        std::unique_ptr<CZuDV> sample = ZuNewDV(target->GetDTD(), ZU_DV_SAMPLE | ZU_DV_RANDOM);
        target->CopyFrom(sample.get(), ZU_COPY_EXACT);
        return S_OK;
    }
    case CNativeDTRegSample::natSeedRandom: {
        if (argc > 1) return DISP_E_BADPARAMCOUNT;
        if (argc == 0 || IsMissing(Deref(Arg(params, 0)))) {
            ZuSRand(ZuGetTickCount());
            return S_OK;
        }
        const VARIANT& a = Deref(Arg(params, 0));
        if (a.vt == VT_UI4) {
            ZuSRand(a.ulVal);
            return S_OK;
        }
        if (a.vt == VT_BSTR) {
            const CString text = ZuVariantToDisplayStr(a);
            for (int i = 0; i < text.GetLength(); ++i)
                if (!std::strchr("0123456789+", text[i])) return DISP_E_TYPEMISMATCH;
        }
        VARIANT conv;
        VariantInit(&conv);
        const HRESULT hr = VariantChangeType(&conv, &a, 0, VT_UI4);
        if (FAILED(hr)) return hr;
        ZuSRand(conv.ulVal);
        return S_OK;
    }
    case CNativeDTRegSample::natSPrint: {
        if (argc == 0) return DISP_E_PARAMNOTOPTIONAL;
        std::vector<CZuFormatted> pieces;
        for (UINT i = 0; i < argc; ++i) {
            const VARIANT& a = Deref(Arg(params, i));
            CZuFormatted piece;
            CZuIDispatchImplWoTI* obj =
                a.vt == VT_DISPATCH && a.pdispVal ? CZuIDispatchImplWoTI::FromIDispatch(a.pdispVal) : nullptr;
            if (auto* val = dynamic_cast<CZuDV*>(obj)) {
                val->ToFormattedLine(piece, (m_pEngine && (m_pEngine->GetFlags() & flagFormatDetailed)) ? 0x800 : 0,
                                     "");
            } else if (auto* dtd = dynamic_cast<CZuDTD*>(obj)) {
                CZuProvider* provider = m_pEngine ? m_pEngine->GetProvider() : nullptr;
                CZuPCO::CRegisteredType* rt = provider ? provider->GetRegistry().FindRegisteredType(dtd) : nullptr;
                if (!rt) {
                    if (argErr) *argErr = argc - 1 - i;
                    return DISP_E_TYPEMISMATCH;
                }
                piece.SetText(rt->GetQualifiedName());
            } else if (auto* pco = dynamic_cast<CZuPCO*>(obj)) {
                piece.SetText(pco->GetId());
            } else {
                piece.SetText(ZuVariantToDisplayStr(a));
            }
            pieces.push_back(std::move(piece));
        }
        CZuFormatted joined;
        int withSubs = 0;
        for (const CZuFormatted& p : pieces) {
            joined.GetText() += p.GetText();
            if (!p.IsLeaf()) ++withSubs;
        }
        for (const CZuFormatted& p : pieces) {
            if (p.IsLeaf()) continue;
            if (withSubs == 1) {
                for (int32_t s = 0; s < p.GetSubItemCount(); ++s)
                    joined.Add(p.GetSubItem(s));
            } else {
                joined.Add(p);
            }
        }
        if (result) ZuSetVariantText(result, joined.ToText(0));
        return S_OK;
    }
    case CNativeDTRegSample::natGetDir:
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        if (result) ZuSetVariantText(result, ZuGetFileDir(m_pEngine ? m_pEngine->GetDocumentPath().GetString() : ""));
        return S_OK;
    case CNativeDTRegSample::natGetExamplesDir:
        if (argc != 0) return DISP_E_BADPARAMCOUNT;
        if (result) ZuSetVariantText(result, ZuGetExamplesDir());
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}
