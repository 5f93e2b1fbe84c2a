// CZuIDispatchImplWoTI: the base of every script-visible object. A derived class answers two
// questions: which DISPID a member name has (GetDispID) and what a call of a DISPID does
// (Invoke). The base supplies the COM face (CDispImpl), made on first request and reference
// counted.
//
// Lifetime, decided by two flag bits:
// - 0x1 (owned by its face): the object is made for a script on demand, handed out with
//   ToVariant(.., true) and deleted by the last Release of its face.
// - otherwise the object lives by its owner's rules; a face count of 0 leaves the face in place.
// - When an object dies while its face is still referenced, the face is detached: its calls
//   answer DISP_E_MEMBERNOTFOUND (names DISP_E_UNKNOWNNAME) and its last Release frees it.
//   Without 0x2 (face may outlive the object) the trace gets a warning.
//
// Calls through the face: a detached face or an IID other than IID_NULL is refused; objects
// with 0x1 are called inside the "Disp" call mutex; the result VARIANT is initialised; a
// property get or put with more arguments than its plain form whose property is an object goes
// to that object's default member (list(3) reads element 3 of the list property); an OLE error
// raised inside becomes the call's status, any other exception fills EXCEPINFO and answers
// DISP_E_EXCEPTION.
#pragma once

#include "foundation/sync/AutoDelete.h"
#include "platform/Automation.h"
#include "platform/Exceptions.h"

class CZuIDispatchImplWoTI : public CAutoDeletable
{
public:
    class CDispImpl;

    static constexpr DWORD flagOwnedByFace = 0x1;
    static constexpr DWORD flagFaceOutlivesObject = 0x2;

    explicit CZuIDispatchImplWoTI(DWORD flags = 0) : m_dwFlags(flags) {}
    // Copies copy the two flag words, never the face: each object keeps its own.
    CZuIDispatchImplWoTI(const CZuIDispatchImplWoTI& src)
        : CAutoDeletable(), m_dwFlags(src.m_dwFlags), m_dwFlags2(src.m_dwFlags2)
    {
    }
    CZuIDispatchImplWoTI& operator=(const CZuIDispatchImplWoTI& src);
    // An object that never handed out its face (most values) has nothing to release.
    ~CZuIDispatchImplWoTI() override
    {
        if (m_pDispImpl) ReleaseFace();
    }

    // The DISPID of a member name, or DISPID_UNKNOWN (-1).
    virtual DISPID GetDispID(const char* name) = 0;
    // A call of a DISPID; arguments last-first as DISPPARAMS holds them. result may be null.
    // May raise (COleException with a DISP_E_ status, CExceptionEx, ...).
    virtual HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) = 0;
    // Whether the DISPID is a property that takes extra arguments through its value's default
    // member. The base answers true for every DISPID.
    virtual bool IsPropertyDispID(DISPID dispId);

    // The face, made on first use; its count is increased when asked.
    IDispatch* GetIDispatch(bool addRef);
    // out (initialised) becomes VT_DISPATCH holding the face; the count is increased when asked.
    void ToVariant(VARIANT& out, bool addRef);
    // The object behind a face of this system; null for null, a detached face or a foreign object.
    static CZuIDispatchImplWoTI* FromIDispatch(IDispatch* dispatch);
    // Hands this object's face to other (which has none yet): scripts holding the face reach
    // other from now on; this object has no face afterwards.
    void MoveIDispatchTo(CZuIDispatchImplWoTI* other);

    DWORD GetDispFlags() const { return m_dwFlags; }

private:
    // Deletes the face, or detaches it while scripts still hold it.
    void ReleaseFace() noexcept;

protected:
    CDispImpl* m_pDispImpl = nullptr;
    DWORD m_dwFlags;      // bits 0x1 and 0x2 are the base's, the others the derived class's
    DWORD m_dwFlags2 = 0; // the derived class's
};

class CZuIDispatchImplWoTI::CDispImpl final : public IDispatch
{
public:
    explicit CDispImpl(CZuIDispatchImplWoTI* owner) : m_pOwner(owner) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispIds) override;
    HRESULT Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    CZuIDispatchImplWoTI* GetOwner() const { return m_pOwner; }
    int32_t GetRefCount() const { return m_nRefCount; }

private:
    friend class CZuIDispatchImplWoTI;
    ~CDispImpl() override = default;
    HRESULT CallOwner(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr);

    CZuIDispatchImplWoTI* m_pOwner; // null once detached
    int32_t m_nRefCount = 0;
};

// Shared answers of faces that carry no type information.
HRESULT ZuNoTypeInfoCount(UINT* count);
HRESULT ZuNoTypeInfo(UINT index, ITypeInfo** info);
// Fills EXCEPINFO from an exception of the class library (code, description, source, help)
// and answers the status a call returns for it: the status of an OLE error (EXCEPINFO left
// alone), else DISP_E_EXCEPTION. A coded error (CExceptionEx) without a code of its own in
// m_wCode gives its error code as wCode. info may be null.
HRESULT ZuExceptionToExcepInfo(const CException& e, EXCEPINFO* info);
