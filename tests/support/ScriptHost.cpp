#include "tests/support/ScriptHost.h"

#include "platform/Exceptions.h"

#include <cstring>
#include <utility>

// ---- ScriptVariant ----

ScriptVariant::ScriptVariant(int32_t value)
{
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
}

ScriptVariant::ScriptVariant(int64_t value)
{
    VariantInit(this);
    vt = VT_I8;
    llVal = value;
}

ScriptVariant::ScriptVariant(uint32_t value)
{
    VariantInit(this);
    vt = VT_UI4;
    ulVal = value;
}

ScriptVariant::ScriptVariant(double value)
{
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}

ScriptVariant::ScriptVariant(bool value)
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

ScriptVariant::ScriptVariant(const char* text)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = ZuSysAllocString(text);
}

ScriptVariant::ScriptVariant(std::u16string_view text)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = ZuSysAllocString(text);
}

ScriptVariant::ScriptVariant(IDispatch* object, bool addRef)
{
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object && addRef) object->AddRef();
}

ScriptVariant::ScriptVariant(const VARIANT& v)
{
    VariantInit(this);
    const HRESULT hr = VariantCopy(this, &v);
    if (FAILED(hr)) AfxThrowOleException(hr);
}

ScriptVariant::ScriptVariant(ScriptVariant&& v) noexcept
{
    std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&v), sizeof(VARIANT));
    VariantInit(&v);
}

ScriptVariant& ScriptVariant::operator=(const ScriptVariant& v)
{
    const HRESULT hr = VariantCopy(this, &v);
    if (FAILED(hr)) AfxThrowOleException(hr);
    return *this;
}

ScriptVariant& ScriptVariant::operator=(ScriptVariant&& v) noexcept
{
    if (this != &v) {
        VariantClear(this);
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&v), sizeof(VARIANT));
        VariantInit(&v);
    }
    return *this;
}

ScriptVariant ScriptVariant::Null()
{
    ScriptVariant v;
    v.vt = VT_NULL;
    return v;
}

ScriptVariant ScriptVariant::Error(SCODE code)
{
    ScriptVariant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

ScriptVariant ScriptVariant::Ref(VARIANT& target)
{
    ScriptVariant v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = &target;
    return v;
}

ScriptVariant ScriptVariant::Array(const std::vector<ScriptVariant>& items, LONG lowerBound)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(items.size()));
    if (!psa) AfxThrowMemoryException();
    for (size_t i = 0; i < items.size(); ++i) {
        const LONG index = lowerBound + static_cast<LONG>(i);
        SafeArrayPutElement(psa, &index, static_cast<const VARIANT*>(&items[i]));
    }
    ScriptVariant v;
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = psa;
    return v;
}

CString ScriptVariant::Text() const
{
    if (vt == VT_BSTR) return ZuBstrToNarrow(bstrVal);
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, this, VARIANT_ALPHABOOL, VT_BSTR))) return "<no text>";
    CString narrow = ZuBstrToNarrow(text.bstrVal);
    VariantClear(&text);
    return narrow;
}

int64_t ScriptVariant::Int() const
{
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, this, 0, VT_I8))) return INT64_MIN;
    return number.llVal;
}

// ---- ScriptHost ----

ScriptHost::ScriptHost(IDispatch* object) : m_object(object)
{
    if (m_object) m_object->AddRef();
}

ScriptHost::~ScriptHost()
{
    if (m_object) m_object->Release();
}

DISPID ScriptHost::Id(const char* name) const
{
    if (!name || !*name) return DISPID_VALUE;
    std::vector<DISPID> ids;
    Ids({ZuNarrowToWide(name)}, ids);
    return ids[0];
}

HRESULT ScriptHost::Ids(const std::vector<std::u16string>& names, std::vector<DISPID>& ids) const
{
    std::vector<std::u16string> copies(names);
    std::vector<LPOLESTR> pointers;
    for (std::u16string& n : copies)
        pointers.push_back(n.data());
    ids.assign(names.size(), DISPID_UNKNOWN);
    return m_object->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()), LOCALE_USER_DEFAULT,
                                   ids.data());
}

ScriptCall ScriptHost::Invoke(DISPID id, WORD flags, const std::vector<ScriptVariant>& args, bool wantResult,
                              const ScriptVariant* putValue) const
{
    // DISPPARAMS holds the arguments last-first; a put's value comes first of all.
    // The call gets its own copies, so a callee that changes an argument in place changes ours.
    static_assert(sizeof(ScriptVariant) == sizeof(VARIANT));
    std::vector<ScriptVariant> reversed;
    reversed.reserve(args.size() + 1);
    if (putValue) reversed.push_back(*putValue);
    for (size_t i = args.size(); i-- > 0;)
        reversed.push_back(args[i]);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), putValue ? &named : nullptr,
                      static_cast<UINT>(reversed.size()), putValue ? 1u : 0u};
    ScriptCall call;
    EXCEPINFO info{};
    call.hr = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, wantResult ? &call.result : nullptr,
                               &info, &call.argErr);
    if (call.hr == DISP_E_EXCEPTION) {
        call.code = info.wCode;
        call.scode = info.scode;
        call.description = ZuBstrToNarrow(info.bstrDescription);
        call.source = ZuBstrToNarrow(info.bstrSource);
    }
    ZuClearExcepInfo(&info);
    return call;
}

ScriptCall ScriptHost::ByName(const char* name, WORD flags, std::initializer_list<ScriptVariant> args, bool wantResult,
                              const ScriptVariant* putValue) const
{
    const DISPID id = Id(name);
    if (id == DISPID_UNKNOWN) {
        ScriptCall call;
        call.hr = DISP_E_UNKNOWNNAME;
        return call;
    }
    return Invoke(id, flags, std::vector<ScriptVariant>(args), wantResult, putValue);
}

ScriptCall ScriptHost::Get(const char* name, std::initializer_list<ScriptVariant> args) const
{
    return ByName(name, DISPATCH_PROPERTYGET, args, true, nullptr);
}

ScriptCall ScriptHost::Put(const char* name, const ScriptVariant& value,
                           std::initializer_list<ScriptVariant> args) const
{
    return ByName(name, DISPATCH_PROPERTYPUT, args, false, &value);
}

ScriptCall ScriptHost::Call(const char* name, std::initializer_list<ScriptVariant> args) const
{
    return ByName(name, DISPATCH_METHOD, args, true, nullptr);
}

ScriptCall ScriptHost::CallVoid(const char* name, std::initializer_list<ScriptVariant> args) const
{
    return ByName(name, DISPATCH_METHOD, args, false, nullptr);
}

HRESULT ScriptHost::Enumerate(std::vector<ScriptVariant>& items) const
{
    items.clear();
    ScriptCall call = Invoke(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true);
    if (FAILED(call.hr)) return call.hr;
    if (call.result.vt != VT_UNKNOWN || !call.result.punkVal) return DISP_E_TYPEMISMATCH;
    void* p = nullptr;
    HRESULT hr = call.result.punkVal->QueryInterface(IID_IEnumVARIANT, &p);
    if (FAILED(hr)) return hr;
    IEnumVARIANT* enumerator = static_cast<IEnumVARIANT*>(p);
    call.result = ScriptVariant(); // the script keeps only the enumerator, as For Each does
    for (;;) {
        ScriptVariant item;
        ULONG fetched = 0;
        hr = enumerator->Next(1, &item, &fetched);
        if (FAILED(hr) || fetched == 0) break;
        items.push_back(std::move(item));
    }
    enumerator->Release();
    return FAILED(hr) ? hr : S_OK;
}
