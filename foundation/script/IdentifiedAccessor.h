// Script accessors of identification records: "id" (also the default member), "alias",
// "description" and "docref" (a new document-reference accessor), and of document references:
// "docname" and "chapter". Both are made for one script access and owned by their face.
#pragma once

#include "foundation/script/DispatchImpl.h"
#include "foundation/script/Identified.h"

class CZuIdentifiedAccessor : public CZuIDispatchImplWoTI
{
public:
    static constexpr DISPID dispidId = 1;
    static constexpr DISPID dispidAlias = 2;
    static constexpr DISPID dispidDescription = 3;
    static constexpr DISPID dispidDocRef = 4;

    // Shows a copy of the record.
    explicit CZuIdentifiedAccessor(const CZuIdentified& record);
    // Shows the record itself, which must outlive the accessor.
    explicit CZuIdentifiedAccessor(CZuIdentified* record);

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    const CZuIdentified& Shown() const { return m_pShown ? *m_pShown : m_own; }

    CZuIdentified m_own;
    CZuIdentified* m_pShown = nullptr;
};

class CZuDocReferenceAccessor : public CZuIDispatchImplWoTI
{
public:
    static constexpr DISPID dispidDocName = 1;
    static constexpr DISPID dispidChapter = 2;

    explicit CZuDocReferenceAccessor(const CZuDocReference& ref);

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    CZuDocReference m_ref;
};
