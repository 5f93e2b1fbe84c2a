// CZuTree: an ordered tree of nodes, each holding a value and its children, linked both ways.
// A node owns its child nodes (and deletes them with itself); it holds its value as a member,
// so a pointer value is not deleted with the node. A child array has null slots only after an
// insertion past its end; such slots are skipped.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/BlockPool.h"
#include "platform/Exceptions.h"

template <typename T> class CZuTree
{
public:
    CZuTree() : m_value() {}
    explicit CZuTree(const T& value) : m_value(value) {}
    // A deep copy of the subtree, without a parent.
    CZuTree(const CZuTree& src) : m_value(src.m_value) { CopyChildren(src); }
    // The child array itself goes with its member.
    ~CZuTree()
    {
        for (CZuTree* child : m_children)
            delete child;
    }
    // Nodes are made in blocks of their thread's free lists: decoding makes and deletes them
    // message after message.
    static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }
    // Replaces value and children by a deep copy of src's; the parent stays.
    CZuTree& operator=(const CZuTree& src)
    {
        if (this == &src) return *this;
        CZuTree copy(src); // src may lie inside this subtree
        DeleteChildren();
        m_value = std::move(copy.m_value);
        m_children = std::move(copy.m_children);
        for (CZuTree* child : m_children)
            if (child) child->m_pParent = this;
        return *this;
    }

    T& GetValue() { return m_value; }
    const T& GetValue() const { return m_value; }
    void SetValue(const T& value) { m_value = value; }
    CZuTree* GetParent() const { return m_pParent; }
    int64_t GetChildCount() const { return m_children.GetSize(); }
    CZuTree* GetChild(int64_t index) const { return m_children[index]; }

    // Sets the child's parent to this node and places it: -1 appends; at or past the end it
    // goes there (null slots between); below, later children shift up. Answers the index.
    int64_t InsertChild(CZuTree* child, int64_t index = -1)
    {
        if (index < -1 || !child) AfxThrowInvalidArgException();
        if (index == -1) {
            index = m_children.GetSize();
            m_children.Add(child);
        } else if (index >= m_children.GetSize()) {
            m_children.SetAtGrow(index, child);
        } else {
            m_children.InsertAt(index, child);
        }
        child->m_pParent = this;
        return index;
    }

    // Takes the child at the index out (later children shift down), clears its parent and
    // returns it, not deleted.
    CZuTree* RemoveChildAt(int64_t index)
    {
        if (index < 0 || index >= m_children.GetSize()) AfxThrowInvalidArgException();
        CZuTree* child = m_children[index];
        m_children.RemoveAt(index);
        if (child) child->m_pParent = nullptr;
        return child;
    }

    // Deletes every child node; the value stays.
    void RemoveChildren() { DeleteChildren(); }

    CZuTree* GetRoot()
    {
        CZuTree* node = this;
        while (node->m_pParent)
            node = node->m_pParent;
        return node;
    }

    int64_t GetNodeCount() const
    {
        int64_t count = 1;
        for (const CZuTree* child : m_children)
            if (child) count += child->GetNodeCount();
        return count;
    }

    // The leaves of this subtree, left to right (a node without children is its own leaf).
    void GetLeaves(CArrayEx<CZuTree*>& leaves)
    {
        leaves.RemoveAll();
        CollectLeaves(leaves);
    }

    // Iteration over the whole tree: answers the node at position and moves position on;
    // order 0 is pre-order, order 1 post-order (start it at the leftmost leaf); any other
    // order ends the walk.
    static CZuTree* GetNext(CZuTree*& position, int order)
    {
        CZuTree* node = position;
        if (!node) return nullptr;
        if (order == 0) {
            if (CZuTree* first = node->FirstChild()) {
                position = first;
                return node;
            }
            for (CZuTree* x = node; x; x = x->m_pParent) {
                if (CZuTree* sibling = x->NextSibling()) {
                    position = sibling;
                    return node;
                }
            }
            position = nullptr;
        } else if (order == 1) {
            if (CZuTree* sibling = node->NextSibling())
                position = sibling->LeftmostLeaf();
            else
                position = node->m_pParent;
        } else {
            position = nullptr;
        }
        return node;
    }

    // The leftmost leaf of this subtree (where a post-order walk starts).
    CZuTree* LeftmostLeaf()
    {
        CZuTree* node = this;
        while (CZuTree* first = node->FirstChild())
            node = first;
        return node;
    }

    // Makes this node's subtree the whole tree: the root node object stays (with this node's
    // value and children), every other node is deleted, this node too. The values of the nodes
    // that are dropped (pre-order from the root, the root's first) go to removedValues when given.
    void MakeRoot(CArrayEx<T>* removedValues)
    {
        if (!m_pParent) return;
        CZuTree* root = GetRoot();
        CZuTree* parent = m_pParent;
        parent->RemoveChildAt(parent->IndexOf(this));
        if (removedValues) root->CollectValues(*removedValues);
        root->DeleteChildren();
        root->m_value = std::move(m_value);
        for (CZuTree* child : m_children) {
            if (!child) continue;
            child->m_pParent = root;
            root->m_children.Add(child);
        }
        m_children.RemoveAll();
        delete this;
    }

    // A new node with the value takes all children of this node (in order) and becomes this
    // node's only child.
    CZuTree* InsertLevel(const T& value)
    {
        CZuTree* level = new CZuTree(value);
        level->m_children = std::move(m_children);
        m_children.RemoveAll();
        for (CZuTree* child : level->m_children)
            if (child) child->m_pParent = level;
        InsertChild(level);
        return level;
    }

private:
    CZuTree* FirstChild() const
    {
        for (CZuTree* child : m_children)
            if (child) return child;
        return nullptr;
    }
    // The position among the parent's children (scanning the parent's array).
    int64_t IndexOf(const CZuTree* child) const
    {
        for (int64_t i = 0; i < m_children.GetSize(); ++i)
            if (m_children[i] == child) return i;
        return -1;
    }
    CZuTree* NextSibling() const
    {
        if (!m_pParent) return nullptr;
        const CArrayEx<CZuTree*>& siblings = m_pParent->m_children;
        for (int64_t i = m_pParent->IndexOf(this) + 1; i < siblings.GetSize(); ++i)
            if (siblings[i]) return siblings[i];
        return nullptr;
    }
    void CollectLeaves(CArrayEx<CZuTree*>& leaves)
    {
        if (!FirstChild()) {
            leaves.Add(this);
            return;
        }
        for (CZuTree* child : m_children)
            if (child) child->CollectLeaves(leaves);
    }
    void CollectValues(CArrayEx<T>& values) const
    {
        values.Add(m_value);
        for (const CZuTree* child : m_children)
            if (child) child->CollectValues(values);
    }
    void CopyChildren(const CZuTree& src)
    {
        m_children.SetSize(src.m_children.GetSize());
        for (int64_t i = 0; i < src.m_children.GetSize(); ++i) {
            if (!src.m_children[i]) continue;
            m_children[i] = new CZuTree(*src.m_children[i]);
            m_children[i]->m_pParent = this;
        }
    }
    void DeleteChildren()
    {
        // Most nodes of a decode tree are leaves that never had children.
        if (!m_children.GetData()) return;
        for (CZuTree* child : m_children)
            delete child;
        m_children.RemoveAll();
    }

    T m_value;
    CArrayEx<CZuTree*> m_children;
    CZuTree* m_pParent = nullptr;
};
