// CZuTree: an ordered tree of nodes, each holding a value and its children, linked both ways.
// A node owns its child nodes (and deletes them with itself); it holds its value as a member,
// so a pointer value is not deleted with the node. A child array has null slots only after an
// insertion past its end; such slots are skipped.
//
// A node deletes its subtree each node after its children, children in order, so values die in
// that order. Values without destructor let the subtree go in one walk without recursion, the
// node blocks linked into one chain that the thread's lists take in one step when the walk ends.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/BlockPool.h"
#include "foundation/containers/RawAlloc.h"
#include "platform/Exceptions.h"

#include <cstring>
#include <limits>
#include <type_traits>

// The child slots of a tree node. Most nodes of a decode tree have no child or one (a PDU and the
// PDU carried inside it), so the first slot lives in the node itself and only a second child
// takes a block; a block grows like a CArrayEx's (by count/8, clamped to 4..1024 slots).
template <typename P> class CZuTreeChildSlots
{
public:
    CZuTreeChildSlots() = default;
    CZuTreeChildSlots(const CZuTreeChildSlots&) = delete;
    CZuTreeChildSlots& operator=(const CZuTreeChildSlots&) = delete;
    CZuTreeChildSlots(CZuTreeChildSlots&& src) noexcept { Steal(src); }
    CZuTreeChildSlots& operator=(CZuTreeChildSlots&& src) noexcept
    {
        if (this != &src) {
            RemoveAll();
            Steal(src);
        }
        return *this;
    }
    ~CZuTreeChildSlots() { ZuRawFree<alignof(P)>(m_pBlock); }

    int64_t GetSize() const { return m_nSize; }
    P* begin() { return Data(); }
    P* end() { return Data() + m_nSize; }
    const P* begin() const { return Data(); }
    const P* end() const { return Data() + m_nSize; }
    // An index outside 0..size-1 is an invalid argument.
    P& operator[](int64_t i)
    {
        if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(m_nSize)) AfxThrowInvalidArgException();
        return Data()[i];
    }
    const P& operator[](int64_t i) const
    {
        if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(m_nSize)) AfxThrowInvalidArgException();
        return Data()[i];
    }

    // Appends p (the slot in the node while it is free).
    void Add(P p)
    {
        if (m_nSize < Capacity()) [[likely]] {
            Data()[m_nSize++] = p;
            return;
        }
        SetSize(m_nSize + 1);
        Data()[m_nSize - 1] = p;
    }
    // Stores p at i, growing to i+1 when i is at or past the end (null slots between).
    void SetAtGrow(int64_t i, P p)
    {
        if (i < 0) AfxThrowInvalidArgException();
        if (i >= m_nSize) SetSize(i + 1);
        Data()[i] = p;
    }
    // Inserts p at i (below the count): later slots move up one.
    void InsertAt(int64_t i, P p)
    {
        const int64_t old = m_nSize;
        SetSize(old + 1);
        P* d = Data();
        std::memmove(static_cast<void*>(d + i + 1), static_cast<const void*>(d + i),
                     static_cast<size_t>(old - i) * sizeof(P));
        d[i] = p;
    }
    // Takes the slot at i (below the count) out; later slots move down one, the capacity stays.
    void RemoveAt(int64_t i)
    {
        P* d = Data();
        std::memmove(static_cast<void*>(d + i), static_cast<const void*>(d + i + 1),
                     static_cast<size_t>(m_nSize - i - 1) * sizeof(P));
        --m_nSize;
    }
    // The child in the slot inside the node when it is the only slot and there is no block, else
    // null.
    P OnlyChild() const { return !m_pBlock && m_nSize == 1 ? m_one : nullptr; }
    // The pooled block under the slot block (its size in front, see BlockPool.h), or null.
    void* RawBlock() const
    {
        static_assert(alignof(P) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return m_pBlock ? reinterpret_cast<unsigned char*>(m_pBlock) - kZuSizedBlockHeader : nullptr;
    }
    // No slots, no block.
    void RemoveAll()
    {
        ZuRawFree<alignof(P)>(m_pBlock);
        m_pBlock = nullptr;
        m_nCapacity = 1;
        m_nSize = 0;
        m_one = nullptr;
    }
    // Sets the count; new slots are null.
    void SetSize(int64_t newSize)
    {
        if (newSize < 0) AfxThrowInvalidArgException();
        if (newSize <= m_nCapacity) {
            if (newSize > m_nSize)
                std::memset(static_cast<void*>(Data() + m_nSize), 0,
                            static_cast<size_t>(newSize - m_nSize) * sizeof(P));
            m_nSize = newSize;
            return;
        }
        int64_t step = m_nSize / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
        // Slots in use grow by the step (the slot in the node counting as a one-slot buffer);
        // from none, the block holds just the count asked for. So are a CArrayEx's buffers sized.
        int64_t newMax = m_nSize > 0 || m_pBlock ? m_nCapacity + step : newSize;
        if (newSize > newMax) newMax = newSize;
        if (static_cast<uint64_t>(newMax) > std::numeric_limits<size_t>::max() / sizeof(P))
            AfxThrowInvalidArgException();
        void* raw = ZuRawAlloc<alignof(P)>(static_cast<size_t>(newMax) * sizeof(P));
        if (!raw) AfxThrowMemoryException();
        P* block = static_cast<P*>(raw);
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(Data()),
                    static_cast<size_t>(m_nSize) * sizeof(P));
        std::memset(static_cast<void*>(block + m_nSize), 0, static_cast<size_t>(newMax - m_nSize) * sizeof(P));
        ZuRawFree<alignof(P)>(m_pBlock);
        m_pBlock = block;
        m_nCapacity = newMax;
        m_nSize = newSize;
    }

private:
    int64_t Capacity() const { return m_nCapacity; }
    P* Data() { return m_pBlock ? m_pBlock : &m_one; }
    const P* Data() const { return m_pBlock ? m_pBlock : &m_one; }
    void Steal(CZuTreeChildSlots& src) noexcept
    {
        m_pBlock = src.m_pBlock;
        m_nSize = src.m_nSize;
        m_nCapacity = src.m_nCapacity;
        m_one = src.m_one;
        src.m_pBlock = nullptr;
        src.m_nSize = 0;
        src.m_nCapacity = 1;
        src.m_one = nullptr;
    }

    P* m_pBlock = nullptr; // null: the one slot in the node
    int64_t m_nSize = 0;
    int64_t m_nCapacity = 1;
    P m_one = nullptr;
};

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
        if constexpr (std::is_trivially_destructible_v<T>) {
            if (m_children.GetSize()) DeleteBelowInOneWalk([](T&) {});
        } else {
            for (CZuTree* child : m_children)
                delete child;
        }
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
    // The same for values without destructor, in one walk that hands each dropped node's value
    // to release as it comes, in pre-order (a node before its children, children in order).
    template <typename F> void RemoveChildren(F&& release)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        if (!m_children.GetSize()) return;
        DeleteBelowInOneWalk(release);
        m_children.RemoveAll();
    }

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
        const CZuTreeChildSlots<CZuTree*>& siblings = m_pParent->m_children;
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
        // Most nodes of a decode tree are leaves.
        if (!m_children.GetSize()) return;
        DeleteBelow();
        m_children.RemoveAll();
    }
    // Deletes every node below this one; this node's slots still name them (the caller drops
    // them next).
    void DeleteBelow() noexcept
    {
        if constexpr (std::is_trivially_destructible_v<T>) {
            DeleteBelowInOneWalk([](T&) {});
        } else {
            // Each node after its children, children in order: the values die in that order.
            for (CZuTree* child : m_children)
                delete child;
        }
    }
    // Values without destructor: the nodes below go in one walk without recursion, in pre-order
    // (a node before its children, children in order), each value handed to release as its node
    // is reached; the node blocks go back to the thread's lists as one chain. A node's only child
    // is walked next directly; other children wait in a list that runs through their parent links
    // (a node's parent is not read again once the walk has reached it).
    template <typename F> void DeleteBelowInOneWalk(F&& release) noexcept
    {
        CZuTree* pending = nullptr;
        CZuTree* node = m_children.OnlyChild();
        if (!node) {
            PushChildren(this, pending);
            node = pending;
            if (!node) return;
            pending = node->m_pParent;
        }
        // The blocks go into a run kept in locals (the first node's block is its tail), which the
        // chain takes at the end. A block's link overlays the node's value, which comes first and
        // is released before; the child slots behind it stay readable.
        CZuPooledBlockChain chain(sizeof(CZuTree));
        constexpr size_t kClass = CZuBlockLists::ClassOf(sizeof(CZuTree));
        CZuBlockLists::CFreeBlock* const tail = reinterpret_cast<CZuBlockLists::CFreeBlock*>(node);
        CZuBlockLists::CFreeBlock* head = nullptr;
        uint32_t count = 0;
        auto add = [&](void* block) {
            auto* b = static_cast<CZuBlockLists::CFreeBlock*>(block);
            b->pNext = head;
            head = b;
            ++count;
        };
        do {
            release(node->m_value);
            add(node);
            CZuTree* next = node->m_children.OnlyChild();
            if (!next && node->m_children.GetSize()) {
                PushChildren(node, pending);
                // The value needs no destructor and the slot block goes here: nothing is left for
                // the node's destructor to do.
                if (void* block = node->m_children.RawBlock()) {
                    const size_t size = *static_cast<const size_t*>(block);
                    if (CZuBlockLists::ClassOf(size) == kClass)
                        add(block);
                    else
                        ZuFreePooledBlock(block, size);
                }
            }
            if (!next && (next = pending)) pending = next->m_pParent;
            node = next;
        } while (node);
        chain.AddRun(head, tail, count);
    }
    // Puts the children on the pending list so that the first child comes off first.
    static void PushChildren(CZuTree* node, CZuTree*& pending) noexcept
    {
        CZuTree* const* slots = node->m_children.begin();
        for (int64_t i = node->m_children.GetSize(); i-- > 0;)
            if (CZuTree* child = slots[i]) {
                child->m_pParent = pending;
                pending = child;
            }
    }

    T m_value;
    CZuTreeChildSlots<CZuTree*> m_children;
    CZuTree* m_pParent = nullptr;
};
