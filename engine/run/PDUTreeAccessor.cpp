// The PDU-tree accessor value and its type.
#include "engine/run/PDUTreeAccessor.h"

std::unique_ptr<CZuDV> CZuPDUTreeAccessorType::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuPDUTreeAccessor>(const_cast<CZuPDUTreeAccessorType*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CZuPDUTreeAccessorType::Clone(BOOL deep) const
{
    auto copy = std::make_unique<CZuPDUTreeAccessorType>(*this);
    if (deep) {
        // A reference back to this type among the members points at the copy.
        CZuDTD::CCloneScope scope(this, copy.get());
        CZuDTD::CloneSubDTDs(copy.get());
    }
    return copy;
}

CZuPDUTreeAccessorType* CZuPDUTreeAccessorType::GetShared()
{
    static CZuPDUTreeAccessorType shared;
    return &shared;
}

CZuPDUTreeAccessor::CZuPDUTreeAccessor(CZuPDUTreeAccessorType* type, DWORD creationFlags, CZuDV* parent, int32_t idx,
                                       CZuPDUNode* tree)
    : CZuDVStruct(type, creationFlags, parent, idx), m_pTree(tree), m_pType(type)
{
}
