// The PDU-tree accessor value and its type.
#include "engine/run/PDUTreeAccessor.h"

#include "datatypes/script/ScriptAccessors.h"
#include "foundation/script/ArrayAccessor.h"
#include "foundation/script/ScriptIds.h"

namespace {

// A read-only list of nodes of one tree; its elements are accessors made on demand.
class CNodeList : public CZuArrayAccessorBase
{
public:
    CNodeList(CZuPDUTreeAccessorType* type, std::vector<CZuPDUNode*> nodes) : m_pType(type), m_nodes(std::move(nodes))
    {
    }
    int32_t GetSize() override { return static_cast<int32_t>(m_nodes.size()); }
    void GetItem(VARIANT& result, int32_t index) override
    {
        if (index < 0 || index >= GetSize()) AfxThrowOleException(DISP_E_BADINDEX);
        CZuPDUTreeAccessor::MakeForScript(m_pType, m_nodes[static_cast<size_t>(index)])->ToVariant(result, true);
    }

private:
    CZuPDUTreeAccessorType* m_pType;
    std::vector<CZuPDUNode*> m_nodes;
};

void CollectPreOrder(CZuPDUNode* node, std::vector<CZuPDUNode*>& out)
{
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        if (CZuPDUNode* child = node->GetChild(i)) {
            out.push_back(child);
            CollectPreOrder(child, out);
        }
}

struct CMemberName
{
    const char* name;
    DISPID id;
};
constexpr CMemberName kMembers[] = {
    {"PDU", CZuPDUTreeAccessor::dispidPDU},
    {"BOTTOM", CZuPDUTreeAccessor::dispidBottom},
    {"LOWER", CZuPDUTreeAccessor::dispidLower},
    {"UPPERS", CZuPDUTreeAccessor::dispidUppers},
    {"ALL_BELOW", CZuPDUTreeAccessor::dispidAllBelow},
    {"ALL_ABOVE", CZuPDUTreeAccessor::dispidAllAbove},
};

void SetNull(VARIANT& result)
{
    VariantClear(&result);
    result.vt = VT_NULL;
}

} // namespace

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

CZuPDUTreeAccessor* CZuPDUTreeAccessor::MakeForScript(CZuPDUTreeAccessorType* type, CZuPDUNode* node)
{
    return new CZuPDUTreeAccessor(type, flagOwnedByFace, nullptr, -1, node);
}

bool CZuPDUTreeAccessor::IsAnchor(const CZuPDUNode* node)
{
    return !node->GetParent() && !node->GetValue();
}

CZuDV* CZuPDUTreeAccessor::GetPDU() const
{
    return m_pTree ? m_pTree->GetValue() : nullptr;
}

CZuPDUNode* CZuPDUTreeAccessor::GetBottom() const
{
    CZuPDUNode* node = m_pTree;
    if (node)
        while (node->GetParent() && !IsAnchor(node->GetParent()))
            node = node->GetParent();
    return node;
}

CZuPDUNode* CZuPDUTreeAccessor::GetLower() const
{
    CZuPDUNode* lower = m_pTree ? m_pTree->GetParent() : nullptr;
    return lower && !IsAnchor(lower) ? lower : nullptr;
}

std::vector<CZuPDUNode*> CZuPDUTreeAccessor::GetUppers() const
{
    std::vector<CZuPDUNode*> out;
    if (m_pTree)
        for (int64_t i = 0; i < m_pTree->GetChildCount(); ++i)
            if (CZuPDUNode* child = m_pTree->GetChild(i)) out.push_back(child);
    return out;
}

std::vector<CZuPDUNode*> CZuPDUTreeAccessor::GetAllBelow() const
{
    std::vector<CZuPDUNode*> out;
    for (CZuPDUNode* n = GetLower(); n && !IsAnchor(n); n = n->GetParent())
        out.push_back(n);
    return out;
}

std::vector<CZuPDUNode*> CZuPDUTreeAccessor::GetAllAbove() const
{
    std::vector<CZuPDUNode*> out;
    if (m_pTree) CollectPreOrder(m_pTree, out);
    return out;
}

DISPID CZuPDUTreeAccessor::GetDispID(const char* name)
{
    if (name)
        for (const CMemberName& m : kMembers)
            if (ZuVBizeIdEqual(name, m.name)) return m.id;
    return CZuDVStruct::GetDispID(name);
}

HRESULT CZuPDUTreeAccessor::Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    if (dispId < dispidPDU || dispId > dispidAllAbove)
        return CZuDVStruct::Invoke(dispId, flags, params, result, argErr);
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (!result) return S_OK;
    switch (dispId) {
    case dispidPDU: {
        CZuDV* pdu = GetPDU();
        while (pdu && pdu->HoldsRawData())
            pdu = pdu->GetRawData();
        if (!pdu) {
            SetNull(*result);
        } else if (pdu->GetDispFlags() & flagOwnedByFace) {
            // The decoder makes its PDUs as values that a script's last release deletes; the
            // tree still holds this one, so the script gets a copy of its own.
            ZuHandOutValue(pdu->Clone(flagOwnedByFace, ZU_COPY_EXACT), *result);
        } else {
            ZuValToDispVariant(pdu, *result);
        }
        break;
    }
    case dispidBottom:
    case dispidLower:
        if (CZuPDUNode* node = dispId == dispidBottom ? GetBottom() : GetLower())
            MakeForScript(m_pType, node)->ToVariant(*result, true);
        else
            SetNull(*result);
        break;
    default: {
        std::vector<CZuPDUNode*> nodes = dispId == dispidUppers     ? GetUppers()
                                         : dispId == dispidAllBelow ? GetAllBelow()
                                                                    : GetAllAbove();
        (new CNodeList(m_pType, std::move(nodes)))->ToVariant(*result, true);
        break;
    }
    }
    return S_OK;
}
