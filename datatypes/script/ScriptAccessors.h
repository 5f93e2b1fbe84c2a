// Script access to descriptors and values: the meta accessors reached as "zu_", the lists of a
// type's enumerable values and of a value's sub-value places, one sub-value place, the encoding
// position of a value and a stored range.
//
// Accessors are made afresh for each access and owned by their script references. Those over a
// value hold a counted reference to the value's script face and resolve the value through it on
// every call, so they never keep a value alive and never touch a destroyed one.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "foundation/script/ArrayAccessor.h"

// Member names of the meta accessors.
namespace ZuScriptDispIds {
constexpr DISPID zu = 1;
constexpr DISPID firstValueMember = 6;
constexpr DISPID firstTypeMember = 2;
} // namespace ZuScriptDispIds

// The meta accessor of a descriptor ("zu_").
class CZuDTD::C21 : public CZuIDispatchImplWoTI
{
public:
    explicit C21(CZuDTD* dtd) : CZuIDispatchImplWoTI(flagOwnedByFace), m_pDTD(dtd) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID dispId) override { return dispId != 6; }

private:
    CZuDTD* m_pDTD; // must outlive the accessor
};

// The values a script can enumerate for a type.
class CZuDTD::CSVsAccessor : public CZuArrayAccessorBase
{
public:
    explicit CSVsAccessor(CZuDTD* dtd) : m_pDTD(dtd) {}
    int32_t GetSize() override;
    void GetItem(VARIANT& result, int32_t index) override;

private:
    CZuDTD* m_pDTD;
};

// One enumerable value of a type: "id" and "value".
class CZuDTD::CSVAccessor : public CZuIDispatchImplWoTI
{
public:
    CSVAccessor(CZuDV* val, const CZuIdentified* ident)
        : CZuIDispatchImplWoTI(flagOwnedByFace), m_pVal(val), m_pIdent(ident)
    {
    }
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    CZuDV* m_pVal;                 // belongs to the descriptor
    const CZuIdentified* m_pIdent; // belongs to the descriptor, or null
};

// Base of the accessors that reach their value through a counted reference to its face.
class CZuDVFaceHolder
{
public:
    explicit CZuDVFaceHolder(CZuDV* val);
    CZuDVFaceHolder(const CZuDVFaceHolder&) = delete;
    CZuDVFaceHolder& operator=(const CZuDVFaceHolder&) = delete;
    virtual ~CZuDVFaceHolder();
    // The value, or null once it was destroyed.
    CZuDV* Resolve() const;
    // The value; DISP_E_TYPEMISMATCH once it was destroyed.
    CZuDV* ResolveOrThrow() const;
    IDispatch* GetFace() const { return m_pFace; }

private:
    IDispatch* m_pFace;
};

// The meta accessor of a value ("zu_").
class CZuDV::C21 : public CZuIDispatchImplWoTI, public CZuDVFaceHolder
{
public:
    class CSVsAccessor;
    class CSVAccessor;
    class CEncPosAccessor;

    explicit C21(CZuDV* val) : CZuIDispatchImplWoTI(flagOwnedByFace), CZuDVFaceHolder(val) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID dispId) override { return dispId < 4 || dispId > 10; }

private:
    HRESULT Recreate(CZuDV* val, DWORD creationFlags, DWORD copyFlags);
};

// The list of a value's sub-value places.
class CZuDV::C21::CSVsAccessor : public CZuArrayAccessorBase, public CZuDVFaceHolder
{
public:
    explicit CSVsAccessor(CZuDV* val) : CZuDVFaceHolder(val) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    int32_t GetSize() override;
    void GetItem(VARIANT& result, int32_t index) override;
};

// One sub-value place of a value.
class CZuDV::C21::CSVAccessor : public CZuIDispatchImplWoTI, public CZuDVFaceHolder
{
public:
    CSVAccessor(CZuDV* val, int32_t idx) : CZuIDispatchImplWoTI(flagOwnedByFace), CZuDVFaceHolder(val), m_nIdx(idx) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    int32_t m_nIdx;
};

// The encoding position of a value: "valpos".
class CZuDV::C21::CEncPosAccessor : public CZuIDispatchImplWoTI, public CZuDVFaceHolder
{
public:
    explicit CEncPosAccessor(CZuDV* val) : CZuIDispatchImplWoTI(flagOwnedByFace), CZuDVFaceHolder(val) {}
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
};

// A range of its own with "min" and "max".
class CZuRangeAccessorStoring : public CZuIDispatchImplWoTI
{
public:
    explicit CZuRangeAccessorStoring(const CZuRangeSize& range) : CZuIDispatchImplWoTI(flagOwnedByFace), m_range(range)
    {
    }
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    const CZuRangeSize& GetRange() const { return m_range; }

private:
    CZuRangeSize m_range;
};

// The values a script can enumerate for a type (the single values of its last constraint set,
// else its named values, else true and false for Booleans) and value number idx of them with its
// named-value identification (null when it has none).
int32_t ZuGetEnumValCount(const CZuDTD* dtd);
CZuDV* ZuGetEnumVal(const CZuDTD* dtd, int32_t idx, const CZuIdentified** ident);

// Hands a new script-owned accessor to a result VARIANT (one reference).
void ZuHandOut(CZuIDispatchImplWoTI* accessor, VARIANT& result);
// Hands a new value made for a script (owned by its face, creation flag 0x1) to a result VARIANT:
// the face's last release deletes it.
void ZuHandOutValue(std::unique_ptr<CZuDV> val, VARIANT& result);
// The dispatch VARIANT of a value, raw data followed to the value that replaced it; VT_NULL for none.
void ZuValToDispVariant(CZuDV* val, VARIANT& result);
