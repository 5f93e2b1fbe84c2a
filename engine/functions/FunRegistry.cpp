#include "engine/functions/FunRegistry.h"

#include "engine/run/DisplayTexts.h"

#include "datatypes/model/DTDKinds.h"
#include "datatypes/script/ScriptAccessors.h"
#include "foundation/script/ArrayAccessor.h"
#include "foundation/script/IdentifiedAccessor.h"
#include "foundation/script/ScriptIds.h"
#include "platform/Bstr.h"

#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <strings.h>

void ZuSetVariantBool(VARIANT* out, bool value)
{
    if (!out) return;
    VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void ZuSetVariantText(VARIANT* out, const CString& text)
{
    if (!out) return;
    VariantClear(out);
    out->vt = VT_BSTR;
    out->bstrVal = ZuSysAllocString(text);
}

void ZuSetVariantNull(VARIANT* out)
{
    if (!out) return;
    VariantClear(out);
    out->vt = VT_NULL;
}

HRESULT ZuCheckPropertyGet(WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if ((params && params->cArgs != 0) || !result) return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

DISPID ZuFixedMemberId(const char* name, const char* const* names, int count)
{
    if (!name) return DISPID_UNKNOWN;
    for (int i = 0; i < count; ++i)
        if (names[i] && ::strcasecmp(name, names[i]) == 0) return i + 1;
    return DISPID_UNKNOWN;
}

namespace {

std::string ScriptKey(const char* name)
{
    return ZuChangeCase(ZuVBizeId(name ? name : "").GetString(), FALSE).GetString();
}

// The argument array of a function as a script collection: elements by position or by name.
class CArgsAccessor : public CZuArrayAccessorBase
{
public:
    explicit CArgsAccessor(const CZuFunRegistry::CRegisteredFun* fun) : m_pFun(fun) {}
    int32_t GetSize() override { return m_pFun->GetArgCount(); }
    void GetItem(VARIANT& result, int32_t index) override
    {
        if (index < 0 || index >= m_pFun->GetArgCount()) AfxThrowOleException(DISP_E_BADINDEX);
        m_pFun->GetArg(index).ToVariant(result, true);
    }
    DISPID GetDispID(const char* name) override
    {
        const DISPID id = CZuArrayAccessorBase::GetDispID(name);
        if (id != DISPID_UNKNOWN) return id;
        const int32_t idx = m_pFun->FindArg(name);
        return idx < 0 ? DISPID_UNKNOWN : dispidFirstElement + idx;
    }

private:
    const CZuFunRegistry::CRegisteredFun* m_pFun;
};

CZuDTD* DefaultDTDOf(DWORD code)
{
    switch (code) {
    case CZuFunRegistry::typeInteger: return CZuDTDInteger::Default();
    case CZuFunRegistry::typeString: return CZuDTDCharStr::Default();
    case CZuFunRegistry::typeBoolean: return CZuDTDBoolean::Default();
    case CZuFunRegistry::typePDU:
    case CZuFunRegistry::typeAny: return CZuDTDAny::Default();
    case CZuFunRegistry::typeBitStr: return CZuDTDBitStr::Default();
    case CZuFunRegistry::typeOctetStr: return CZuDTDOctetStr::Default();
    default: return nullptr;
    }
}

CZuFunRegistry::CRegisteredFun::CFormatArgsHook& FormatArgsHook()
{
    static CZuFunRegistry::CRegisteredFun::CFormatArgsHook hook = nullptr;
    return hook;
}

} // namespace

// Argument descriptors.

CZuFunRegistry::CRegFunArg::CRegFunArg() : CZuIDispatchImplWoTI(flagFaceOutlivesObject) {}

CZuFunRegistry::CRegFunArg::CRegFunArg(const CZuIdentified& ident, DWORD typeWord, CZuDTD* specValues)
    : CZuIdentified(ident), CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_dwType(typeWord)
{
    if ((typeWord & argBitmask) && specValues) {
        const int32_t n = specValues->GetEnumValCount();
        for (int32_t i = 0; i < n; ++i)
            (void)specValues->GetEnumVal(i);
    }
    m_pDTD = specValues ? specValues : DefaultDTDOf(typeWord & 0xF0);
}

CZuFunRegistry::CRegFunArg::CRegFunArg(const CRegFunArg& src)
    : CZuIdentified(src), CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_dwType(src.m_dwType), m_pDTD(src.m_pDTD)
{
}

CString CZuFunRegistry::CRegFunArg::GetTypeName() const
{
    switch (m_dwType & 0xF0) {
    case typeInteger: return "integer";
    case typeString: return "string";
    case typeBoolean: return "boolean";
    case typePDU: return "PDU/field";
    case typePDUType: return "PDU/field type";
    case typePCO: return "PCO";
    case typeAny: return "any";
    case typeFloat: return "float";
    case typeBitStr: return "bit string";
    case typeOctetStr: return "octet string";
    default: return CString();
    }
}

CString CZuFunRegistry::CRegFunArg::GetFullDescription() const
{
    CString text = GetDescription();
    if (!text.IsEmpty() && text[text.GetLength() - 1] != '.') text += '.';
    if (!m_pDTD || m_pDTD->GetEnumValCount() <= 0 || m_pDTD->AsBoolean()) return text;
    if (!text.IsEmpty()) text += "\r\n";
    if (m_dwType & argBitmask) {
        text += text.IsEmpty() ? "Bit" : "Value is a bit";
        text += " combination (OR) of the following flags:\r\n";
    } else if (!text.IsEmpty()) {
        text += "Values:\r\n";
    }
    const int32_t n = m_pDTD->GetEnumValCount();
    for (int32_t i = 0; i < n; ++i) {
        const CZuIdentified* name = nullptr;
        CZuDV* val = m_pDTD->GetEnumVal(i, &name);
        text += "\r\n";
        if (val) {
            CString shown;
            val->ToStr(shown, 0xC0);
            text += shown;
        }
        if (name && *name->GetIdText()) {
            text += " - ";
            text += name->GetIdText();
            const CString descr = name->GetDescription();
            if (!descr.IsEmpty()) text += " (" + descr + ")";
        }
        text += ";";
    }
    return text;
}

DISPID CZuFunRegistry::CRegFunArg::GetDispID(const char* name)
{
    static const char* const names[] = {"id",         "optional",        "repeatable", "type",
                                        "specvalues", "fulldescription", "bitmask"};
    return ZuFixedMemberId(name, names, 7);
}

HRESULT CZuFunRegistry::CRegFunArg::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId < 1 || dispId > 7) return DISP_E_MEMBERNOTFOUND;
    if (HRESULT hr = ZuCheckPropertyGet(flags, params, result); hr != S_OK) return hr;
    switch (dispId) {
    case 1: (new CZuIdentifiedAccessor(static_cast<CZuIdentified*>(this)))->ToVariant(*result, true); break;
    case 2: ZuSetVariantBool(result, (m_dwType & argOptional) != 0); break;
    case 3: ZuSetVariantBool(result, (m_dwType & argRepeatable) != 0); break;
    case 4: ZuSetVariantText(result, GetTypeName()); break;
    case 5:
        if (m_pDTD && m_pDTD->GetEnumValCount() > 0)
            (new CZuDTD::CSVsAccessor(m_pDTD))->ToVariant(*result, true);
        else
            ZuSetVariantNull(result);
        break;
    case 6: ZuSetVariantText(result, GetFullDescription()); break;
    case 7: ZuSetVariantBool(result, (m_dwType & argBitmask) != 0); break;
    }
    return S_OK;
}

// Function records.

CZuFunRegistry::CRegisteredFun::CRegisteredFun(const CZuIdentified& ident, IDispatch* impl, CCallback callback,
                                               DWORD flags, const CRegFunArg& retVal)
    : CZuIdentified(ident), CZuIDispatchImplWoTI(flagFaceOutlivesObject), m_pImpl(impl), m_pCallback(callback),
      m_retVal(retVal), m_dwFunFlags(flags)
{
}

int32_t CZuFunRegistry::CRegisteredFun::FindArg(const char* name) const
{
    for (size_t i = 0; i < m_args.size(); ++i)
        if (ZuVBizeIdEqual(m_args[i]->GetIdText(), name)) return static_cast<int32_t>(i);
    return -1;
}

void CZuFunRegistry::CRegisteredFun::SetFormatArgsHook(CFormatArgsHook hook)
{
    FormatArgsHook() = hook;
}

CString CZuFunRegistry::CRegisteredFun::FormatArgs(DWORD options) const
{
    if (auto hook = FormatArgsHook()) return hook(*this, options);
    return ZuFormatFunctionArgs(*this, options);
}

DISPID CZuFunRegistry::CRegisteredFun::GetDispID(const char* name)
{
    static const char* const names[] = {"id",    "primary", "retval",      "args", "formatargs", "callable_from_qvl",
                                        nullptr, "hidden",  "nosideeffect"};
    return ZuFixedMemberId(name, names, 9);
}

HRESULT CZuFunRegistry::CRegisteredFun::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*)
{
    if (dispId == 5) {
        if (!(flags & DISPATCH_METHOD) || !result) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        ZuSetVariantText(result, FormatArgs(0));
        return S_OK;
    }
    if (dispId < 1 || dispId > 9 || dispId == 7) return DISP_E_MEMBERNOTFOUND;
    if (HRESULT hr = ZuCheckPropertyGet(flags, params, result); hr != S_OK) return hr;
    switch (dispId) {
    case 1: (new CZuIdentifiedAccessor(static_cast<CZuIdentified*>(this)))->ToVariant(*result, true); break;
    case 2: ZuSetVariantBool(result, (m_dwFunFlags & funPrimary) != 0); break;
    case 3:
        if (m_dwFunFlags & funHasRetVal)
            m_retVal.ToVariant(*result, true);
        else
            ZuSetVariantNull(result);
        break;
    case 4: (new CArgsAccessor(this))->ToVariant(*result, true); break;
    case 6: ZuSetVariantBool(result, (m_dwFunFlags & funCallableFromQDL) != 0); break;
    case 8: ZuSetVariantBool(result, (m_dwFunFlags & funHidden) != 0); break;
    case 9: ZuSetVariantBool(result, (m_dwFunFlags & funNoSideEffect) != 0); break;
    }
    return S_OK;
}

// The registry.

CZuFunRegistry::CZuFunRegistry() : CZuIDispatchImplWoTI(flagFaceOutlivesObject) {}
CZuFunRegistry::~CZuFunRegistry() = default;

int32_t CZuFunRegistry::RegisterFunction(const CZuIdentified& ident, IDispatch* impl, CCallback callback, DWORD flags,
                                         const CRegFunArg& retVal, const std::vector<const CRegFunArg*>& args)
{
    IDispatch* implementer = callback ? GetIDispatch(false) : impl;
    if (implementer && std::find(m_impls.begin(), m_impls.end(), implementer) == m_impls.end())
        m_impls.push_back(implementer);
    auto fun = std::make_unique<CRegisteredFun>(ident, implementer, callback, flags, retVal);
    for (size_t i = 0; i < args.size() && i < 10; ++i) {
        if (!args[i] || !*args[i]->GetIdText()) break;
        fun->AddArg(*args[i]);
    }
    const int32_t index = static_cast<int32_t>(m_funs.size());
    m_nameIndex[ScriptKey(ident.GetIdText())] = index; // a later registration takes the name
    m_funs.push_back(std::move(fun));
    return index;
}

int32_t CZuFunRegistry::FindIndex(const char* name) const
{
    const std::string key = ScriptKey(name);
    if (auto it = m_nameIndex.find(key); it != m_nameIndex.end()) return it->second;
    if (auto it = m_aliases.find(key); it != m_aliases.end()) return it->second;
    return -1;
}

CZuFunRegistry::CRegisteredFun* CZuFunRegistry::FindFun(const char* name) const
{
    const int32_t i = FindIndex(name);
    return i < 0 ? nullptr : m_funs[i].get();
}

DISPID CZuFunRegistry::GetDispID(const char* name)
{
    const int32_t i = FindIndex(name);
    return i < 0 ? DISPID_UNKNOWN : i + 1;
}

HRESULT CZuFunRegistry::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    if (dispId < 1 || dispId > GetFunCount() || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    CRegisteredFun* fun = m_funs[dispId - 1].get();
    if (!fun->GetCallback()) return DISP_E_MEMBERNOTFOUND;
    fun->GetCallback()(this, params, result, argErr);
    return S_OK;
}
