// The PDU-tree edits of Send steps: deleting a PDU, replacing a layer, putting a value into a
// node, and which descriptors may stand where.
#include "flowchart/model/Actions.h"

#include "stack/model/Transformer.h"
#include "stack/provider/ValueCopies.h"
#include "stack/send/SendPDUTree.h"

#include <algorithm>

namespace {

const CZuPCO* PCOOf(const CZuDTD* dtd)
{
    return dtd ? CZuGnrlzdPDUType(dtd).GetPCO() : nullptr;
}

const CZuDTD* DTDOf(const CZuPDUNode& node)
{
    const CZuDV* v = node.GetValue();
    return v ? v->GetDTD() : nullptr;
}

void CollectValues(const CZuPDUNode& node, std::vector<const CZuDV*>& out)
{
    if (node.GetValue()) out.push_back(node.GetValue());
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* c = node.GetChild(i)) CollectValues(*c, out);
}

bool AnyUnder(const CZuPDUNode& node, const CZuDTD* dtd)
{
    if (CZuMSActionSend::MayStandUnder(node, dtd)) return true;
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* c = node.GetChild(i); c && AnyUnder(*c, dtd)) return true;
    return false;
}

CZuPDUNode* FirstUnder(CZuPDUNode& node, const CZuDTD* dtd)
{
    if (CZuMSActionSend::MayStandUnder(node, dtd)) return &node;
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (CZuPDUNode* c = node.GetChild(i))
            if (CZuPDUNode* found = FirstUnder(*c, dtd)) return found;
    return nullptr;
}

// Deletes the values of a detached subtree and its nodes.
void DestroySubtree(CZuPDUNode* node)
{
    if (!node) return;
    ZuClearPDUTree(node);
    delete node;
}

// Drops the texts of values that are no longer in the tree.
void PruneValueMap(CZuMSActionSend& send)
{
    std::vector<const CZuDV*> kept;
    CollectValues(send.m_PDUTree, kept);
    std::erase_if(send.m_ValueMap,
                  [&](const auto& entry) { return std::find(kept.begin(), kept.end(), entry.first) == kept.end(); });
}

} // namespace

bool CZuMSActionSend::MayStandUnder(const CZuPDUNode& node, const CZuDTD* dtd)
{
    const CZuPCO* lower = PCOOf(DTDOf(node));
    const CZuPCO* upper = PCOOf(dtd);
    if (!lower || !upper) return false;
    for (const CZuPCO::CTransformer* t : lower->GetTransformersUp())
        if (t && t->GetUpper() == upper) return true;
    return false;
}

bool CZuMSActionSend::MayStandInTree(const CZuDTD* dtd) const
{
    return AnyUnder(m_PDUTree, dtd);
}

bool CZuMSActionSend::IsRemovable(const CZuPDUNode& node) const
{
    const CZuPDUNode* root = &node;
    while (root->GetParent())
        root = root->GetParent();
    return root == &m_PDUTree && m_PDUTree.GetNodeCount() > 1;
}

void CZuMSActionSend::DeletePDU(CZuPDUNode* node, int32_t index)
{
    if (!node) return;
    CZuObjectPDUTree::DeleteNode(&m_PDUTree, node, TRUE, FALSE, index);
    PruneValueMap(*this);
}

void CZuMSActionSend::PutPDU(CZuPDUNode* node, CZuPDUNode* parent, const CZuDV* value)
{
    if (!value) return;
    std::unique_ptr<CZuDV> copy = ZuCloneDV(value, m_PDUTree.GetCreationFlags());
    if (node) {
        const CZuDV* old = node->GetValue();
        std::erase_if(m_ValueMap, [&](const auto& entry) { return entry.first == old; });
        delete old;
        node->SetValue(copy.release());
        return;
    }
    if (!parent) parent = &m_PDUTree;
    parent->InsertChild(new CZuPDUNode(copy.release()));
}

void CZuMSActionSend::SetPDU(CZuPDUNode* node, const CZuDV* value, const CString& text, CZuPDUDefaults*,
                             CZuMSActionList* splitOff)
{
    if (!value) return;
    if (!node) {
        if (m_PDUTree.IsEmptyTree()) {
            node = &m_PDUTree;
        } else {
            CZuPDUNode* carrier = FirstUnder(m_PDUTree, value->GetDTD());
            if (!carrier) return;
            PutPDU(nullptr, carrier, value);
            node = carrier->GetChild(carrier->GetChildCount() - 1);
            if (!text.IsEmpty()) m_ValueMap.emplace_back(node->GetValue(), text);
            return;
        }
    }
    PutPDU(node, nullptr, value);
    // The PDUs above that cannot stand on the new layer leave the tree.
    for (int64_t i = node->GetChildCount() - 1; i >= 0; --i) {
        CZuPDUNode* child = node->GetChild(i);
        if (child && MayStandUnder(*node, DTDOf(*child))) continue;
        CZuPDUNode* detached = node->RemoveChildAt(i);
        if (splitOff && detached && detached->GetValue())
            splitOff->push_back(
                std::make_unique<CZuMSActionSend>(*detached, std::vector<std::pair<const CZuDV*, CString>>()));
        DestroySubtree(detached);
    }
    PruneValueMap(*this);
    if (!text.IsEmpty()) m_ValueMap.emplace_back(node->GetValue(), text);
}
