#include "stack/pdutree/PDUTree.h"

#include "stack/model/Transformer.h"
#include "stack/provider/ValueCopies.h"

#include <atomic>

IMPLEMENT_DYNCREATE(CZuObjectPDUTree, CObject)

namespace {

// Replaces every value pointer of the subtree by a copy made with the flags (pre-order).
void CloneValuesInPlace(CZuPDUNode& root, DWORD creationFlags)
{
    for (CZuPDUNode* pos = &root; pos;) {
        CZuPDUNode* node = CZuPDUNode::GetNext(pos, 0);
        if (node->GetValue()) node->SetValue(ZuCloneDV(node->GetValue(), creationFlags).release());
    }
}

std::atomic<ZuRegisterClipboardFormatFn> g_pClipboardHook{nullptr};
std::atomic<UINT> g_nClipboardFormat{0};

} // namespace

CZuObjectPDUTree::CZuObjectPDUTree(DWORD creationFlags) : m_dwCreationFlags(creationFlags) {}

CZuObjectPDUTree::CZuObjectPDUTree(const CZuDV* val) : m_dwCreationFlags(kDefaultCreationFlags)
{
    if (val) SetValue(ZuCloneDV(val, kDefaultCreationFlags).release());
}

CZuObjectPDUTree::CZuObjectPDUTree(BOOL adopt, CZuDV* val) : m_dwCreationFlags(kDefaultCreationFlags)
{
    if (adopt) {
        SetValue(val);
    } else {
        if (!val) AfxThrowInvalidArgException();
        SetValue(ZuCloneDV(val, kDefaultCreationFlags).release());
    }
}

CZuObjectPDUTree::CZuObjectPDUTree(const CZuObjectPDUTree& src)
    : CObject(), CZuPDUNode(), m_dwCreationFlags(src.m_dwCreationFlags)
{
    CopyFromNode(src, m_dwCreationFlags);
}

CZuObjectPDUTree::CZuObjectPDUTree(const CZuPDUNode& node, DWORD creationFlags) : m_dwCreationFlags(creationFlags)
{
    CopyFromNode(node, creationFlags);
}

CZuObjectPDUTree::~CZuObjectPDUTree()
{
    FreePDUTreeValues();
}

CZuObjectPDUTree& CZuObjectPDUTree::operator=(const CZuObjectPDUTree& src)
{
    return *this = static_cast<const CZuPDUNode&>(src);
}

CZuObjectPDUTree& CZuObjectPDUTree::operator=(const CZuPDUNode& src)
{
    if (&src == static_cast<const CZuPDUNode*>(this)) return *this;
    CopyFromNode(src, m_dwCreationFlags);
    return *this;
}

void CZuObjectPDUTree::CopyFromNode(const CZuPDUNode& src, DWORD creationFlags)
{
    // The copies are made before this tree's values go: the source may lie inside this tree.
    CZuPDUNode copy(src);
    try {
        CloneValuesInPlace(copy, creationFlags);
    } catch (...) {
        // Values already copied belong to nobody yet: delete them, leave this tree as it was.
        for (CZuPDUNode* pos = &copy; pos;) {
            CZuPDUNode* node = CZuPDUNode::GetNext(pos, 0);
            node->SetValue(nullptr);
        }
        throw;
    }
    FreePDUTreeValues();
    CZuPDUNode::operator=(copy);
}

void CZuObjectPDUTree::FreePDUTreeValues()
{
    for (CZuPDUNode* pos = this; pos;) {
        CZuPDUNode* node = CZuPDUNode::GetNext(pos, 0);
        delete node->GetValue();
        node->SetValue(nullptr);
    }
    RemoveChildren();
    SetValue(nullptr);
}

CZuObjectDVs::CZuObjectDVs(const CZuObjectDVs& src) : CArrayEx<CZuDV*>(), m_dwCreationFlags(16)
{
    SetSize(src.GetSize());
    for (int64_t i = 0; i < src.GetSize(); ++i)
        (*this)[i] = src[i] ? ZuCloneDV(src[i], 16).release() : nullptr;
}

CZuObjectDVs::~CZuObjectDVs()
{
    for (CZuDV* v : *this)
        delete v;
}

CZuPDUNode* ZuGetFirstLeaf(CZuPDUNode* node, int32_t mode)
{
    if (!node || mode != 1) return node;
    while (node->GetChildCount() > 0 && node->GetChild(0))
        node = node->GetChild(0);
    return node;
}

bool ZuSwapSiblingPDUNodes(CZuPDUNode* a, CZuPDUNode* b)
{
    if (!a || !b || a == b || !a->GetParent() || a->GetParent() != b->GetParent()) return false;
    CZuPDUNode* parent = a->GetParent();
    int64_t ia = -1, ib = -1;
    for (int64_t i = 0; i < parent->GetChildCount(); ++i) {
        if (parent->GetChild(i) == a) ia = i;
        if (parent->GetChild(i) == b) ib = i;
    }
    if (ia > ib) std::swap(ia, ib), std::swap(a, b);
    parent->RemoveChildAt(ib);
    parent->RemoveChildAt(ia);
    parent->InsertChild(b, ia);
    parent->InsertChild(a, ib);
    if (!parent->GetValue()) return true;
    CArrayEx<CZuPDUNode*> uppers;
    for (int64_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i)) uppers.Add(parent->GetChild(i));
    return ZuPrepareSDUs(uppers, parent->GetValue(), TRUE);
}

void ZuSetClipboardFormatHook(ZuRegisterClipboardFormatFn fn)
{
    g_pClipboardHook.store(fn);
    g_nClipboardFormat.store(fn ? fn(ZU_CLIPBOARD_FORMAT_PDU_TREE) : 0);
}

UINT ZuGetPDUTreeClipboardFormat()
{
    return g_nClipboardFormat.load();
}
