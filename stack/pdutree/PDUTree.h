// PDU tree objects: one packet as a tree of PDU values (a node per PDU, a node's children the
// PDUs carried inside it), and value arrays. Both own their values and copy values in with
// their creation flags. Also the node operations the stack model uses on its trees.
#pragma once

#include "platform/Object.h"
#include "stack/model/PCO.h"

class CZuObjectPDUTree : public CObject, public CZuPDUNode
{
public:
    DECLARE_DYNCREATE(CZuObjectPDUTree)

    static constexpr DWORD kDefaultCreationFlags = 16;

    // An empty tree with creation flags 16.
    CZuObjectPDUTree() : CZuObjectPDUTree(kDefaultCreationFlags) {}
    // An empty tree with the creation flags.
    explicit CZuObjectPDUTree(DWORD creationFlags);
    // A one-node tree holding a copy of the value (none: a root without value).
    explicit CZuObjectPDUTree(const CZuDV* val);
    // A one-node tree: with adopt the root takes the value itself (the tree owns it; none gives
    // a root without value), else a copy (the value must be given).
    CZuObjectPDUTree(BOOL adopt, CZuDV* val);
    // A deep copy: same shape, each value copied with the source's creation flags, which the
    // copy takes over.
    CZuObjectPDUTree(const CZuObjectPDUTree& src);
    // A deep copy of the subtree below a node of another tree (the node becomes the root).
    CZuObjectPDUTree(const CZuPDUNode& node, DWORD creationFlags);
    ~CZuObjectPDUTree() override;

    // Gives the tree the shape of the source node for node, with copies of its values made with
    // this tree's creation flags (which stay). Assigning a tree to itself changes nothing.
    CZuObjectPDUTree& operator=(const CZuObjectPDUTree& src);
    CZuObjectPDUTree& operator=(const CZuPDUNode& src);

    // Deletes every value and every child node: the root stays, without value and children.
    void FreePDUTreeValues();

    // Deletes a node of a PDU tree (stack/send). A node with children gives way to its child at
    // the index, whose subtree becomes the whole tree. A leaf goes from its parent; with
    // keepEncoding the parent's SDU parts keep the leaf's encoding (the parent is encoded first),
    // else they are prepared for the remaining children. Never throws a framework error.
    static void DeleteNode(CZuObjectPDUTree* tree, CZuPDUNode* node, BOOL keepEncoding, BOOL complete, int32_t index);

    DWORD GetCreationFlags() const { return m_dwCreationFlags; }
    void SetCreationFlags(DWORD flags) { m_dwCreationFlags = flags; }
    // Whether the tree is empty (a root without value and without children).
    bool IsEmptyTree() const { return !GetValue() && GetChildCount() == 0; }

    // Stored form: this overload does nothing (see the value-record persistence for the stored
    // form of PDU trees).
    void Serialize(CArchive&) override {}

private:
    // Replaces the values of this tree by the copies of the source's and takes its shape.
    void CopyFromNode(const CZuPDUNode& src, DWORD creationFlags);

    DWORD m_dwCreationFlags;
};

// An ordered list of values (places may be empty) that owns its values.
class CZuObjectDVs : public CArrayEx<CZuDV*>
{
public:
    explicit CZuObjectDVs(DWORD creationFlags = 16) : m_dwCreationFlags(creationFlags) {}
    // Copies of the source's values (empty places stay empty); creation flags 16 whatever the
    // source's are.
    CZuObjectDVs(const CZuObjectDVs& src);
    CZuObjectDVs& operator=(const CZuObjectDVs&) = delete;
    ~CZuObjectDVs() override;

    DWORD GetCreationFlags() const { return m_dwCreationFlags; }

private:
    DWORD m_dwCreationFlags;
};

// The first leaf below a node through first children (mode 1), or the node itself (any other
// mode).
CZuPDUNode* ZuGetFirstLeaf(CZuPDUNode* node, int32_t mode);

// Swaps two sibling nodes under their common parent, then prepares the parent PDU's SDUs for its
// upper nodes in the new order; answers whether all fit. False when the nodes are no siblings.
bool ZuSwapSiblingPDUNodes(CZuPDUNode* a, CZuPDUNode* b);

// The clipboard format name of PDU trees; its number is registered by the user interface.
inline constexpr char ZU_CLIPBOARD_FORMAT_PDU_TREE[] = "CZuObjectPDUTree";
using ZuRegisterClipboardFormatFn = UINT (*)(const char* name);
// Registers the PDU-tree clipboard format through the user interface's hook (installed at
// start-up); answers the format number, 0 while no hook is installed.
void ZuSetClipboardFormatHook(ZuRegisterClipboardFormatFn fn);
UINT ZuGetPDUTreeClipboardFormat();
