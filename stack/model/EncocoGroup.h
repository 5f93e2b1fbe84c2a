// CZuPCO::CEncocoGroupDescr: one group of encoding-context values (the state kept per
// connection for a protocol, such as its keys), shared by the PCOs that name it. Its group type
// is a structure with one member per element; the registry adds it as a member of its send-side
// and receive-side context structures by the group's flags.
#pragma once

#include "stack/model/PCO.h"

class CZuPCO::CEncocoGroupDescr : public CAutoDeletable, public CZuIdentified
{
public:
    static constexpr DWORD flagSendSide = 0x1;
    static constexpr DWORD flagReceiveSide = 0x2;
    static constexpr DWORD flagOtherSide = 0x4;
    static constexpr DWORD flagCurrentWhileDecoding = 0x10;

    // One element: its own copy of the identification and the member type (not owned).
    struct CElem
    {
        CZuIdentified ident;
        const CZuDTD* pType = nullptr;
    };
    // Fills a new value of the group type from the group value, the values decoded so far and
    // the PDU-tree node.
    using CUpdateFn = void (*)(CZuDV* groupVal, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* node, CZuDV* newVal);
    // A non-zero answer makes the receive-side chooser answer none.
    using CRejectFn = int32_t (*)(CZuDV* groupVal, const CZuPCO* pco);

    CEncocoGroupDescr(const CZuIdentified& ident, DWORD flags, const CArrayEx<CElem>& elems, CUpdateFn update,
                      CRejectFn reject);
    CEncocoGroupDescr(const CEncocoGroupDescr&) = delete;
    CEncocoGroupDescr& operator=(const CEncocoGroupDescr&) = delete;

    DWORD GetFlags() const { return m_dwFlags; }
    const CArrayEx<CElem>& GetElems() const { return m_elems; }
    CZuDTDStruct* GetGroupType() const { return m_pGroupType.get(); }
    CUpdateFn GetUpdateFn() const { return m_pUpdate; }
    CRejectFn GetRejectFn() const { return m_pReject; }

private:
    DWORD m_dwFlags;
    CArrayEx<CElem> m_elems;
    std::unique_ptr<CZuDTDStruct> m_pGroupType;
    CUpdateFn m_pUpdate;
    CRejectFn m_pReject;
};
