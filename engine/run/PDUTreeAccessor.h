// The script value that gives access to a PDU tree: a structure value of its own structure type
// that also points at the tree (none when the type made it).
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "stack/model/PCO.h"

class CZuPDUTreeAccessorType : public CZuDTDStruct
{
public:
    CZuPDUTreeAccessorType() = default;
    CZuPDUTreeAccessorType(const CZuPDUTreeAccessorType& src) = default;
    // A new accessor of this type, without a tree.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // A copy; a deep one also carries fresh clones of the member descriptors.
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The one program-wide type, made on first use.
    static CZuPDUTreeAccessorType* GetShared();
};

class CZuPDUTreeAccessor : public CZuDVStruct
{
public:
    CZuPDUTreeAccessor(CZuPDUTreeAccessorType* type, DWORD creationFlags, CZuDV* parent, int32_t idx,
                       CZuPDUNode* tree = nullptr);
    CZuPDUNode* GetTree() const { return m_pTree; }
    CZuPDUTreeAccessorType* GetAccessorType() const { return m_pType; }

private:
    CZuPDUNode* m_pTree;
    CZuPDUTreeAccessorType* m_pType;
};
