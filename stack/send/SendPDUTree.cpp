// PDU-tree operations around the send encoder: the dry run, node deletion and clearing.
#include "stack/send/SendPDUTree.h"

#include "stack/provider/Provider.h"

#include <vector>

int32_t ZuCheckSendable(const CZuPDUNode* tree, const CArrayEx<int32_t>& indexPath, CZuDV* candidate, BOOL complete)
{
    if (!tree) return 0;
    CZuObjectPDUTree copy(*tree, 16);
    CZuPDUNode* slot = nullptr;
    CZuDV* own = nullptr;
    if (candidate) {
        CZuPDUNode* at = &copy;
        for (int32_t i : indexPath) {
            if (i < 0 || i >= at->GetChildCount() || !at->GetChild(i)) {
                at = nullptr;
                break;
            }
            at = at->GetChild(i);
        }
        if (at) {
            slot = at;
            own = at->GetValue();
            at->SetValue(candidate);
        }
    }
    int32_t result = 0;
    if (copy.GetValue()) {
        try {
            CZuProvider::EncodeForSend(&copy, CZuProvider::sendNoEncode | (complete ? CZuProvider::sendComplete : 0),
                                       nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
            result = 1;
        } catch (const CException&) {
            result = 0;
        }
    }
    if (slot) slot->SetValue(own);
    return result;
}

int32_t ZuIsSendable(const CZuObjectPDUTree* tree, BOOL complete)
{
    return ZuCheckSendable(tree, CArrayEx<int32_t>(), nullptr, complete);
}

void ZuClearPDUTree(CZuPDUNode* node)
{
    if (!node) return;
    CArrayEx<CZuDV*> values;
    // Pre-order over the node's subtree only.
    std::vector<CZuPDUNode*> stack{node};
    while (!stack.empty()) {
        CZuPDUNode* x = stack.back();
        stack.pop_back();
        if (x->GetValue()) values.Add(x->GetValue());
        for (int64_t i = x->GetChildCount(); i-- > 0;)
            if (x->GetChild(i)) stack.push_back(x->GetChild(i));
    }
    node->SetValue(nullptr);
    node->RemoveChildren();
    for (CZuDV* v : values)
        delete v;
}

void CZuObjectPDUTree::DeleteNode(CZuObjectPDUTree*, CZuPDUNode* node, BOOL keepEncoding, BOOL complete, int32_t index)
{
    if (!node) return;
    if (node->GetChildCount() > 0) {
        if (index < 0 || index >= node->GetChildCount() || !node->GetChild(index)) return;
        CArrayEx<CZuDV*> removed;
        node->GetChild(index)->MakeRoot(&removed);
        for (CZuDV* v : removed)
            delete v;
        return;
    }
    CZuPDUNode* parent = node->GetParent();
    if (!parent) {
        delete node->GetValue();
        node->SetValue(nullptr);
        return;
    }
    if (keepEncoding) {
        try {
            CZuProvider::EncodeForSend(parent, complete ? CZuProvider::sendComplete : 0, nullptr, 0, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
        } catch (const CException&) {
        }
    }
    int64_t at = -1;
    for (int64_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node) at = i;
    if (at < 0) return;
    delete node->GetValue();
    node->SetValue(nullptr);
    delete parent->RemoveChildAt(at);
    if (!keepEncoding && parent->GetValue()) {
        CArrayEx<CZuPDUNode*> rest;
        for (int64_t i = 0; i < parent->GetChildCount(); ++i)
            if (parent->GetChild(i)) rest.Add(parent->GetChild(i));
        if (!rest.IsEmpty()) ZuPrepareSDUs(rest, parent->GetValue(), TRUE);
    }
}
