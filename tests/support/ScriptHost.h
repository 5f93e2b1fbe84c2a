// A small script host for tests: it calls the program's script-visible objects the way the
// script engine does (names through GetIDsOfNames, arguments last-first in DISPPARAMS, property
// puts with the value named DISPID_PROPERTYPUT, omitted arguments as VT_ERROR carrying
// DISP_E_PARAMNOTFOUND, a result asked for or not).
//
//   ScriptHost host(object);                      // holds a reference, like a script variable
//   ScriptCall r = host.Get("size");              // r.hr, r.result
//   host.Put("name", ScriptVariant("x"));         // name = "x"
//   host.Call("insert", {2, 3});                  // insert 2, 3
//   host.Get("", {7});                            // object(7): default member with an argument
//   host.Call("f", {ScriptVariant::Missing(), 1}) // f , 1
//   std::vector<ScriptVariant> items;
//   host.Enumerate(items);                        // For Each
#pragma once

#include "platform/Automation.h"
#include "platform/String.h"

#include <initializer_list>
#include <string>
#include <vector>

// A VARIANT that owns its content: copies are deep, destruction clears it.
class ScriptVariant : public VARIANT
{
public:
    ScriptVariant() { VariantInit(this); }
    ScriptVariant(int32_t value);
    ScriptVariant(int64_t value); // VT_I8
    ScriptVariant(uint32_t value);
    ScriptVariant(double value);
    ScriptVariant(bool value);
    ScriptVariant(const char* text);
    ScriptVariant(const CString& text) : ScriptVariant(text.GetString()) {}
    ScriptVariant(std::u16string_view text);
    ScriptVariant(const char16_t* text) : ScriptVariant(std::u16string_view(text)) {}
    // VT_DISPATCH holding the object; a reference is added when asked.
    ScriptVariant(IDispatch* object, bool addRef = true);
    ScriptVariant(const VARIANT& v); // deep copy
    ScriptVariant(const ScriptVariant& v) : ScriptVariant(static_cast<const VARIANT&>(v)) {}
    ScriptVariant(ScriptVariant&& v) noexcept;
    ScriptVariant& operator=(const ScriptVariant& v);
    ScriptVariant& operator=(ScriptVariant&& v) noexcept;
    ~ScriptVariant() { VariantClear(this); }

    // An omitted optional argument.
    static ScriptVariant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
    static ScriptVariant Null();
    static ScriptVariant Error(SCODE code);
    // VT_BYREF | VT_VARIANT referring to target (which must outlive this).
    static ScriptVariant Ref(VARIANT& target);
    // A script array: a one-dimensional SAFEARRAY of VARIANTs from lowerBound on.
    static ScriptVariant Array(const std::vector<ScriptVariant>& items, LONG lowerBound = 0);

    VARTYPE Type() const { return vt; }
    // The text of a VT_BSTR (empty for null); other types: their display text.
    CString Text() const;
    // The number of an integer, Boolean or double VARIANT (converted as scripts convert).
    int64_t Int() const;
    IDispatch* Dispatch() const { return vt == VT_DISPATCH ? pdispVal : nullptr; }
};

// The outcome of one call.
struct ScriptCall
{
    HRESULT hr = S_OK;
    ScriptVariant result; // VT_EMPTY when none was asked for
    // Filled from EXCEPINFO when the call answered DISP_E_EXCEPTION.
    WORD code = 0;
    SCODE scode = 0;
    CString description;
    CString source;
    UINT argErr = 0;

    bool Ok() const { return SUCCEEDED(hr); }
};

class ScriptHost
{
public:
    // Holds a reference to the object for its own life.
    explicit ScriptHost(IDispatch* object);
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;
    ~ScriptHost();

    IDispatch* Object() const { return m_object; }

    // The DISPID of a name (DISPID_UNKNOWN when unknown); an empty name is the default member.
    DISPID Id(const char* name) const;
    // Several names in one GetIDsOfNames call; ids gets one entry per name.
    HRESULT Ids(const std::vector<std::u16string>& names, std::vector<DISPID>& ids) const;

    // Property get with a result: object.name(args...).
    ScriptCall Get(const char* name, std::initializer_list<ScriptVariant> args = {}) const;
    // Property put: object.name(args...) = value.
    ScriptCall Put(const char* name, const ScriptVariant& value, std::initializer_list<ScriptVariant> args = {}) const;
    // Method call with a result: x = object.name(args...).
    ScriptCall Call(const char* name, std::initializer_list<ScriptVariant> args = {}) const;
    // Method call without a result: object.name args...
    ScriptCall CallVoid(const char* name, std::initializer_list<ScriptVariant> args = {}) const;

    // Any call: args in script order (first argument first); with putValue the call is a put
    // whose value goes last, named DISPID_PROPERTYPUT.
    ScriptCall Invoke(DISPID id, WORD flags, const std::vector<ScriptVariant>& args, bool wantResult,
                      const ScriptVariant* putValue = nullptr) const;

    // For Each over the object: DISPID_NEWENUM, then Next one by one until S_FALSE. Answers the
    // first failure, else S_OK.
    HRESULT Enumerate(std::vector<ScriptVariant>& items) const;

private:
    ScriptCall ByName(const char* name, WORD flags, std::initializer_list<ScriptVariant> args, bool wantResult,
                      const ScriptVariant* putValue) const;

    IDispatch* m_object;
};
