// Registered script functions: a registry of function records, each with a return-value
// descriptor and up to ten argument descriptors; all three are script-visible.
#pragma once

#include "foundation/script/DispatchImpl.h"
#include "foundation/script/Identified.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CZuDTD;

// Script helpers shared by the engine's faces.
void ZuSetVariantBool(VARIANT* out, bool value);
void ZuSetVariantText(VARIANT* out, const CString& text);
void ZuSetVariantNull(VARIANT* out);
// A read-only property get without arguments and with a result slot: S_OK, else the status.
HRESULT ZuCheckPropertyGet(WORD flags, DISPPARAMS* params, VARIANT* result);
// Case-insensitive index of a name in a list of fixed member names (1-based); -1 when absent.
DISPID ZuFixedMemberId(const char* name, const char* const* names, int count);

class CZuFunRegistry : public CZuIDispatchImplWoTI
{
public:
    class CRegFunArg;
    class CRegisteredFun;
    // A callback: (registry, arguments, result slot, argument-error index).
    using CCallback = void (*)(CZuFunRegistry* registry, DISPPARAMS* params, VARIANT* result, UINT* argErr);

    // Type word bits and codes.
    static constexpr DWORD argOptional = 0x01;
    static constexpr DWORD argRepeatable = 0x02;
    static constexpr DWORD argBitmask = 0x04;
    static constexpr DWORD typeInteger = 0x10;
    static constexpr DWORD typeString = 0x20;
    static constexpr DWORD typeBoolean = 0x30;
    static constexpr DWORD typePDU = 0x40;
    static constexpr DWORD typePDUType = 0x50;
    static constexpr DWORD typePCO = 0x60;
    static constexpr DWORD typeAny = 0x70;
    static constexpr DWORD typeNone = 0x80;
    static constexpr DWORD typeFloat = 0x90;
    static constexpr DWORD typeBitStr = 0xA0;
    static constexpr DWORD typeOctetStr = 0xB0;
    // Function flags.
    static constexpr DWORD funPrimary = 0x01;
    static constexpr DWORD funHasRetVal = 0x02;
    static constexpr DWORD funCallableFromQDL = 0x04;
    static constexpr DWORD funNoSideEffect = 0x08;
    static constexpr DWORD funHidden = 0x10;

    CZuFunRegistry();
    ~CZuFunRegistry() override;

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID) override { return false; }

    // Appends a record (the argument list ends at the first descriptor with an empty identifier,
    // at most ten). Answers its index.
    int32_t RegisterFunction(const CZuIdentified& ident, IDispatch* impl, CCallback callback, DWORD flags,
                             const CRegFunArg& retVal, const std::vector<const CRegFunArg*>& args);

    int32_t FindIndex(const char* name) const;
    CRegisteredFun* FindFun(const char* name) const;
    CRegisteredFun* GetFunAt(int32_t index) const { return m_funs[index].get(); }
    int32_t GetFunCount() const { return static_cast<int32_t>(m_funs.size()); }
    const std::vector<IDispatch*>& GetImplementingObjects() const { return m_impls; }

private:
    std::vector<std::unique_ptr<CRegisteredFun>> m_funs;
    std::unordered_map<std::string, int32_t> m_nameIndex; // script-identifier form of the name
    std::unordered_map<std::string, int32_t> m_aliases;
    std::vector<IDispatch*> m_impls;
};

class CZuFunRegistry::CRegFunArg : public CZuIdentified, public CZuIDispatchImplWoTI
{
public:
    CRegFunArg();
    CRegFunArg(const CZuIdentified& ident, DWORD typeWord, CZuDTD* specValues = nullptr);
    CRegFunArg(const CRegFunArg& src);

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID) override { return true; }

    DWORD GetTypeWord() const { return m_dwType; }
    CZuDTD* GetDTD() const { return m_pDTD; }
    CString GetTypeName() const;
    CString GetFullDescription() const;

private:
    DWORD m_dwType = 0;
    CZuDTD* m_pDTD = nullptr;
};

class CZuFunRegistry::CRegisteredFun : public CZuIdentified, public CZuIDispatchImplWoTI
{
public:
    CRegisteredFun(const CZuIdentified& ident, IDispatch* impl, CCallback callback, DWORD flags,
                   const CRegFunArg& retVal);

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID dispId) override { return dispId != 5; }

    DWORD GetFunFlags() const { return m_dwFunFlags; }
    IDispatch* GetImpl() const { return m_pImpl; }
    CCallback GetCallback() const { return m_pCallback; }
    const CRegFunArg& GetRetVal() const { return m_retVal; }
    int32_t GetArgCount() const { return static_cast<int32_t>(m_args.size()); }
    CRegFunArg& GetArg(int32_t i) const { return *m_args[i]; }
    int32_t FindArg(const char* name) const;
    void AddArg(const CRegFunArg& arg) { m_args.push_back(std::make_unique<CRegFunArg>(arg)); }
    // The argument-list text (ZuFormatFunctionArgs, unless another formatter is installed).
    CString FormatArgs(DWORD options) const;
    using CFormatArgsHook = CString (*)(const CRegisteredFun& fun, DWORD options);
    static void SetFormatArgsHook(CFormatArgsHook hook);

private:
    IDispatch* m_pImpl;
    CCallback m_pCallback;
    CRegFunArg m_retVal;
    std::vector<std::unique_ptr<CRegFunArg>> m_args;
    DWORD m_dwFunFlags;
};
