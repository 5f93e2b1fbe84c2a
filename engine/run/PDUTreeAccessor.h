// The script value that gives access to a PDU tree: a structure value of its own structure type
// that also points at one node of a tree (none when the type made it). Scripts reach the tree
// through its late-binding members:
//
//   PDU        the node's PDU value (Null when the node holds none); a value that its script face
//              would delete at its last release (as the decoder makes them) is handed out as a
//              copy, so that a script never frees what the tree holds
//   BOTTOM     an accessor of the tree's root, the PDU that came off the wire
//   LOWER      an accessor of the PDU that carries this one (Null at the bottom)
//   UPPERS     the accessors of the PDUs carried in this one, in their order in it
//   ALL_BELOW  the accessors of every PDU below, the nearest first (LOWER ... BOTTOM)
//   ALL_ABOVE  the accessors of every PDU above, in pre-order (the decoder's numbering)
//
// A root without a value (the decoder's record of a captured frame holds the frame's PDUs under
// such a root) is an anchor, not a PDU: it is nobody's LOWER and not among ALL_BELOW, and the
// BOTTOM is the PDU on it. The members are read-only. Every accessor handed out points into the same tree, which must
// outlive them all: whoever makes an accessor over a tree keeps the tree until its accessors
// are gone. Any other name is the structure's own.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "stack/model/PCO.h"

#include <vector>

class CZuPDUTreeAccessorType : public CZuDTDStruct
{
public:
    CZuPDUTreeAccessorType() = default;
    CZuPDUTreeAccessorType(const CZuPDUTreeAccessorType& src) = default;
    // A new accessor of this type, without a tree.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // A copy; a deep one also carries fresh clones of the member descriptors.
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // Values of this type take members outside the definition (the late-binding ones), so a
    // path search stops here instead of failing.
    void* GetKindExtra() const override { return const_cast<CZuPDUTreeAccessorType*>(this); }
    // The one program-wide type, made on first use.
    static CZuPDUTreeAccessorType* GetShared();
};

class CZuPDUTreeAccessor : public CZuDVStruct
{
public:
    // Identifiers of the late-binding members, clear of the structure's own member numbers.
    static constexpr DISPID dispidPDU = 0x7A00;
    static constexpr DISPID dispidBottom = 0x7A01;
    static constexpr DISPID dispidLower = 0x7A02;
    static constexpr DISPID dispidUppers = 0x7A03;
    static constexpr DISPID dispidAllBelow = 0x7A04;
    static constexpr DISPID dispidAllAbove = 0x7A05;

    CZuPDUTreeAccessor(CZuPDUTreeAccessorType* type, DWORD creationFlags, CZuDV* parent, int32_t idx,
                       CZuPDUNode* tree = nullptr);
    CZuPDUNode* GetTree() const { return m_pTree; }
    CZuPDUTreeAccessorType* GetAccessorType() const { return m_pType; }

    // The members as C++ callers see them (null or empty without a tree).
    CZuDV* GetPDU() const;
    CZuPDUNode* GetBottom() const;
    CZuPDUNode* GetLower() const;
    std::vector<CZuPDUNode*> GetUppers() const;
    std::vector<CZuPDUNode*> GetAllBelow() const;
    std::vector<CZuPDUNode*> GetAllAbove() const;

    // Whether the node is a root without a value.
    static bool IsAnchor(const CZuPDUNode* node);
    // A new accessor over a node of a tree, owned by its script face (the tree is not owned).
    static CZuPDUTreeAccessor* MakeForScript(CZuPDUTreeAccessorType* type, CZuPDUNode* node);

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

private:
    CZuPDUNode* m_pTree;
    CZuPDUTreeAccessorType* m_pType;
};
