#include "ui/panes/model/LogDetails.h"

#include "datatypes/model/DV.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <cctype>
#include <cstring>

CZuPDUNodeCaptions PDUNodeCaptions(const CZuPDUNode& node, CZuDataTypeRegistry* registry)
{
    CZuPDUNodeCaptions out;
    const CZuDV* value = node.GetValue();
    if (!value) return out;
    if (!registry) registry = ZuGetCurrentRegistry();
    const CZuPCO::CRegisteredType* type = registry ? registry->FindRegisteredType(value->GetDTD()) : nullptr;
    if (!type) return out;
    out.caption = type->GetQualifiedName();
    out.withIndex = out.caption + FormatSameTypeSuffix(GetSameTypePDUIndex(&node));
    return out;
}

bool ZuIsPDUChain(const CZuPDUNode& root)
{
    for (const CZuPDUNode* n = &root; n; n = n->GetChildCount() > 0 ? n->GetChild(0) : nullptr)
        if (n->GetChildCount() >= 2) return false;
    return true;
}

namespace {

const CZuPDUNode* DeepestFirstChild(const CZuPDUNode* node)
{
    while (node->GetChildCount() > 0 && node->GetChild(0))
        node = node->GetChild(0);
    return node;
}

// The subtree of node from its deepest first child outwards, ending at node.
void WalkUp(const CZuPDUNode* node, const CZuPDUNode* top, std::vector<const CZuPDUNode*>& out)
{
    const CZuPDUNode* n = DeepestFirstChild(node);
    for (;;) {
        out.push_back(n);
        if (n == top) return;
        const CZuPDUNode* parent = n->GetParent();
        // The later siblings' subtrees come before the parent.
        bool after = false;
        for (int64_t i = 0; i < parent->GetChildCount(); ++i) {
            const CZuPDUNode* sibling = parent->GetChild(i);
            if (sibling == n) {
                after = true;
                continue;
            }
            if (after && sibling) WalkUp(sibling, sibling, out);
        }
        n = parent;
    }
}

// The path of child indexes from the root down to node.
std::vector<int64_t> PathOf(const CZuPDUNode& node)
{
    std::vector<int64_t> path;
    for (const CZuPDUNode* n = &node; n->GetParent(); n = n->GetParent()) {
        const CZuPDUNode* parent = n->GetParent();
        for (int64_t i = 0; i < parent->GetChildCount(); ++i)
            if (parent->GetChild(i) == n) path.insert(path.begin(), i);
    }
    return path;
}

} // namespace

std::vector<const CZuPDUNode*> ZuLayerWalk(const CZuPDUNode& root)
{
    std::vector<const CZuPDUNode*> out;
    WalkUp(&root, &root, out);
    return out;
}

template <typename Tree> const Tree* ZuSameShapeNode(const CZuPDUNode& node, const Tree* otherRoot)
{
    const Tree* n = otherRoot;
    for (int64_t i : PathOf(node)) {
        if (!n || i >= n->GetChildCount()) return nullptr;
        n = n->GetChild(i);
    }
    return n;
}
template const CZuTree<CZuFormatted>* ZuSameShapeNode(const CZuPDUNode&, const CZuTree<CZuFormatted>*);

UINT ZuTextPieceIcon(const CString& text)
{
    std::string t = text.GetString();
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (t.rfind("Error:", 0) == 0) return kZuIconError;
    if (t.rfind("Packet analysis", 0) == 0) return kZuIconFirst;
    return kZuIconText;
}

namespace {

void WalkHeadings(const CZuPDUNode& node, const CZuTree<CZuFormatted>* notes, CZuDataTypeRegistry* registry,
                  IZuEventDetailVisitor& visitor, int depth)
{
    if (!node.GetValue()) return;
    const CZuPDUNodeCaptions captions = PDUNodeCaptions(node, registry);
    visitor.Heading(node, captions.withIndex, depth);
    visitor.Layer(node, captions.caption, depth + 1);
    if (notes && !notes->GetValue().IsLeaf()) visitor.Notes(notes->GetValue(), depth + 2);
    for (int64_t i = 0; i < node.GetChildCount(); ++i) {
        const CZuTree<CZuFormatted>* childNotes = notes && i < notes->GetChildCount() ? notes->GetChild(i) : nullptr;
        if (node.GetChild(i)) WalkHeadings(*node.GetChild(i), childNotes, registry, visitor, depth + 1);
    }
}

} // namespace

void ZuWalkEventDetails(const CZuLogItemDataEvent& event, CZuDataTypeRegistry* registry, IZuEventDetailVisitor& visitor)
{
    const CZuPDUNode& root = event.m_PDUTree;
    if (!event.m_PDUTree.IsEmptyTree()) {
        if (ZuIsPDUChain(root)) {
            for (const CZuPDUNode* layer : ZuLayerWalk(root)) {
                if (!layer->GetValue()) continue;
                visitor.Layer(*layer, PDUNodeCaptions(*layer, registry).withIndex, 0);
                const CZuTree<CZuFormatted>* notes = ZuSameShapeNode(*layer, &event.m_errors);
                if (notes && !notes->GetValue().IsLeaf()) visitor.Notes(notes->GetValue(), 1);
            }
        } else {
            WalkHeadings(root, &event.m_errors, registry, visitor, 0);
        }
    }
    const bool packet = event.m_nKind == kZuEventSent || event.m_nKind == kZuEventReceived;
    for (int32_t i = 0; i < event.m_text.GetSubItemCount(); ++i) {
        const CZuFormatted& piece = event.m_text.GetSubItem(i);
        visitor.TextPiece(piece, ZuTextPieceIcon(piece.GetText()), packet ? kZuIconFirst : kZuIconText);
    }
}
