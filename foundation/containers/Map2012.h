// CMap2012: the chained hash map behind every keyed look-up, and CMapEx, which sizes its table
// for an expected number of entries.
//
// Nodes come from blocks of node-block-size nodes (default 10) and are recycled through a free
// list; a key's bucket is its stored hash modulo the bucket count (default 17). Maps are never
// rehashed on their own. Iteration walks the buckets in ascending index and each chain from its
// head, the newest node of the bucket, to the oldest; the archive form follows that order:
// the entry count as an archive count, then each entry's key and value in their archive form.
// A map whose keys or values have no archive form (pointers among them) cannot be archived:
// calling Serialize on it does not compile.
#pragma once

#include "foundation/containers/ElementArchive.h"
#include "foundation/containers/MapHash.h"
#include "foundation/containers/RawAlloc.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/Position.h"

#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace zu_detail {

template <typename KEY, typename ARG> bool MapKeysEqual(const KEY& a, const ARG& b)
{
    if constexpr ((std::is_same_v<KEY, const char*> ||
                   std::is_same_v<KEY, char*>)&&(std::is_same_v<std::remove_cvref_t<ARG>, const char*> ||
                                                 std::is_same_v<std::remove_cvref_t<ARG>, char*>))
        return a == b || (a && b && std::strcmp(a, b) == 0);
    else
        return a == b;
}

template <typename T>
inline constexpr bool kHasArchiveForm = !std::is_pointer_v<T> && !std::is_member_pointer_v<T> &&
                                        (HasTransfer<T> || std::is_same_v<T, CString> || kArchiveScalar<T> ||
                                         HasSerialize<T> || std::is_trivially_copyable_v<T>);

} // namespace zu_detail

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE> class CMap2012Core : public CObject
{
public:
    // A node: the key, the value, the next node of the same bucket and the stored hash.
    struct CAssoc
    {
        KEY key;
        VALUE value;
        CAssoc* pNext;
        UINT nHashValue;
    };
    using CPair = CAssoc;

    explicit CMap2012Core(int64_t blockSize = 10) : m_nBlockSize(blockSize > 0 ? blockSize : 1) {}
    ~CMap2012Core() override { RemoveAll(); }
    CMap2012Core(const CMap2012Core&) = delete;
    CMap2012Core& operator=(const CMap2012Core&) = delete;

    int64_t GetCount() const { return m_nCount; }
    int64_t GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    int64_t GetBlockSize() const { return m_nBlockSize; }

    // The value slot of the key, inserting a node with a default value when the key is absent.
    VALUE& operator[](ARG_KEY key)
    {
        const UINT hash = ZuHashKey(key);
        if (CAssoc* a = Find(key, hash)) return a->value;
        if (!m_pHashTable) AllocateTable(m_nHashTableSize);
        CAssoc* a = NewAssoc(key, hash);
        CAssoc*& head = m_pHashTable[hash % m_nHashTableSize];
        a->pNext = head;
        head = a;
        ++m_nCount;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    // True and the value when the key is present; never inserts.
    bool Lookup(ARG_KEY key, VALUE& value) const
    {
        const CAssoc* a = Find(key, ZuHashKey(key));
        if (!a) return false;
        value = a->value;
        return true;
    }

    // True when a node was removed; removing the last entry frees all memory.
    bool RemoveKey(ARG_KEY key)
    {
        if (!m_pHashTable) return false;
        const UINT hash = ZuHashKey(key);
        for (CAssoc** link = &m_pHashTable[hash % m_nHashTableSize]; *link; link = &(*link)->pNext) {
            CAssoc* a = *link;
            if (a->nHashValue != hash || !zu_detail::MapKeysEqual(a->key, key)) continue;
            *link = a->pNext;
            FreeAssoc(a);
            if (--m_nCount == 0) RemoveAll();
            return true;
        }
        return false;
    }

    // Empties the map and frees all memory; the bucket count and node-block size stay.
    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT b = 0; b < m_nHashTableSize; ++b)
                for (CAssoc* a = m_pHashTable[b]; a; a = a->pNext)
                    DestroyAssoc(a);
            ::operator delete(static_cast<void*>(m_pHashTable));
            m_pHashTable = nullptr;
        }
        m_nCount = 0;
        m_pFreeList = nullptr;
        while (m_pBlocks) {
            Block* prev = m_pBlocks->pPrev;
            ZuRawFree<kBlockAlign>(static_cast<void*>(m_pBlocks));
            m_pBlocks = prev;
        }
    }

    // Iteration in table order: the first position (null when empty), then each step answers an
    // entry and moves the position on (null after the last).
    POSITION GetStartPosition() const
    {
        if (m_nCount == 0 || !m_pHashTable) return nullptr;
        return ToPosition(FirstFrom(0));
    }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        const CAssoc* a = reinterpret_cast<const CAssoc*>(pos);
        if (!a) AfxThrowInvalidArgException();
        key = a->key;
        value = a->value;
        pos = ToPosition(Next(a));
    }
    // The node at a position and the position moved on (nodes stay where they are).
    const CAssoc* PGetNextAssoc(POSITION& pos) const
    {
        const CAssoc* a = reinterpret_cast<const CAssoc*>(pos);
        if (a) pos = ToPosition(Next(a));
        return a;
    }

    // Resizes the table of a filled map for about n entries, keeping all entries: the bucket
    // count becomes ZuGetHashTableSize(n*6/5 + 1).
    void InitHashTable(int64_t n)
    {
        const UINT size = BucketCountFor(n);
        CAssoc** table = NewTable(size);
        if (m_pHashTable) {
            for (UINT b = 0; b < m_nHashTableSize; ++b) {
                for (CAssoc* a = m_pHashTable[b]; a;) {
                    CAssoc* next = a->pNext;
                    CAssoc*& head = table[a->nHashValue % size];
                    a->pNext = head;
                    head = a;
                    a = next;
                }
            }
            ::operator delete(static_cast<void*>(m_pHashTable));
        }
        m_pHashTable = table;
        m_nHashTableSize = size;
    }

    // The bucket count for about n entries.
    static UINT BucketCountFor(int64_t n)
    {
        int64_t wanted = n * 6 / 5 + 1;
        if (wanted > INT32_MAX) wanted = INT32_MAX;
        return ZuGetHashTableSize(wanted);
    }

protected:
    struct Block
    {
        Block* pPrev;
    };
    static constexpr size_t kBlockAlign = alignof(CAssoc) > alignof(Block) ? alignof(CAssoc) : alignof(Block);
    static constexpr size_t kBlockHeader = (sizeof(Block) + alignof(CAssoc) - 1) / alignof(CAssoc) * alignof(CAssoc);

    static POSITION ToPosition(const CAssoc* a) { return reinterpret_cast<POSITION>(const_cast<CAssoc*>(a)); }

    CAssoc* Find(ARG_KEY key, UINT hash) const
    {
        if (!m_pHashTable) return nullptr;
        for (CAssoc* a = m_pHashTable[hash % m_nHashTableSize]; a; a = a->pNext)
            if (a->nHashValue == hash && zu_detail::MapKeysEqual(a->key, key)) return a;
        return nullptr;
    }
    const CAssoc* FirstFrom(UINT bucket) const
    {
        for (UINT b = bucket; b < m_nHashTableSize; ++b)
            if (m_pHashTable[b]) return m_pHashTable[b];
        return nullptr;
    }
    const CAssoc* Next(const CAssoc* a) const
    {
        if (a->pNext) return a->pNext;
        return FirstFrom(a->nHashValue % m_nHashTableSize + 1);
    }

    static CAssoc** NewTable(UINT size)
    {
        void* p = ::operator new(sizeof(CAssoc*) * static_cast<size_t>(size), std::nothrow);
        if (!p) AfxThrowMemoryException();
        std::memset(p, 0, sizeof(CAssoc*) * static_cast<size_t>(size));
        return static_cast<CAssoc**>(p);
    }
    void AllocateTable(UINT size) { m_pHashTable = NewTable(size); }

    // A node from the free list (a new block first when the list is empty), cleared, with the
    // key copied in and the value default-constructed.
    CAssoc* NewAssoc(ARG_KEY key, UINT hash)
    {
        if (!m_pFreeList) {
            if (static_cast<uint64_t>(m_nBlockSize) >
                (std::numeric_limits<size_t>::max() - kBlockHeader) / sizeof(CAssoc))
                AfxThrowMemoryException();
            const size_t bytes = kBlockHeader + static_cast<size_t>(m_nBlockSize) * sizeof(CAssoc);
            void* p = ZuRawAlloc<kBlockAlign>(bytes);
            if (!p) AfxThrowMemoryException();
            Block* block = static_cast<Block*>(p);
            block->pPrev = m_pBlocks;
            m_pBlocks = block;
            CAssoc* nodes = reinterpret_cast<CAssoc*>(static_cast<BYTE*>(p) + kBlockHeader);
            // Pushed last to first, so that the block's first node is handed out first.
            for (int64_t i = m_nBlockSize - 1; i >= 0; --i) {
                CAssoc* a = nodes + i;
                std::memset(static_cast<void*>(a), 0, sizeof(CAssoc));
                a->pNext = m_pFreeList;
                m_pFreeList = a;
            }
        }
        CAssoc* a = m_pFreeList;
        CAssoc* next = a->pNext;
        std::memset(static_cast<void*>(a), 0, sizeof(CAssoc));
        ::new (static_cast<void*>(&a->key)) KEY(key);
        try {
            ::new (static_cast<void*>(&a->value)) VALUE();
        } catch (...) {
            a->key.~KEY();
            a->pNext = next;
            throw;
        }
        m_pFreeList = next;
        a->nHashValue = hash;
        a->pNext = nullptr;
        return a;
    }
    static void DestroyAssoc(CAssoc* a)
    {
        a->key.~KEY();
        a->value.~VALUE();
    }
    void FreeAssoc(CAssoc* a)
    {
        DestroyAssoc(a);
        a->pNext = m_pFreeList;
        m_pFreeList = a;
    }

    // The archive transfer (see the class comment).
    void SerializeEntries(CArchive& ar)
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<ULONGLONG>(m_nCount));
            if (m_nCount == 0 || !m_pHashTable) return;
            for (const CAssoc* a = FirstFrom(0); a; a = Next(a)) {
                ZuStoreElements(ar, &a->key, 1);
                ZuStoreElements(ar, &a->value, 1);
            }
            return;
        }
        const ULONGLONG n = ar.ReadCount();
        for (ULONGLONG i = 0; i < n; ++i) {
            KEY key{};
            VALUE value{};
            ZuLoadElements(ar, &key, 1);
            ZuLoadElements(ar, &value, 1);
            (*this)[key] = std::move(value);
        }
    }

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    int64_t m_nCount = 0;
    CAssoc* m_pFreeList = nullptr;
    Block* m_pBlocks = nullptr;
    int64_t m_nBlockSize;
};

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE,
          bool = zu_detail::kHasArchiveForm<KEY>&& zu_detail::kHasArchiveForm<VALUE>>
class CMap2012 : public CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>
{
public:
    using CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>::CMap2012Core;

    // Storing: the entry count, then each entry's key and value in iteration order. Loading
    // adds the entries as SetAt does; entries already in the map stay unless replaced.
    void Serialize(CArchive& ar) override { this->SerializeEntries(ar); }
};

// Keys or values without an archive form (pointers among them): the map cannot be archived.
template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap2012<KEY, ARG_KEY, VALUE, ARG_VALUE, false> : public CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>
{
public:
    using CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>::CMap2012Core;

    template <typename A = CArchive> void Serialize(A&)
    {
        static_assert(zu_detail::kDependentFalse<A>,
                      "maps of pointers (or of types without archive form) cannot be archived");
    }
};

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMapEx : public CMap2012<KEY, ARG_KEY, VALUE, ARG_VALUE>
{
public:
    using CAssoc = typename CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc;

    // 17 buckets and node blocks of 10; sized for the expected count when it is positive.
    explicit CMapEx(int64_t expectedCount = 0)
    {
        if (expectedCount > 0) InitHashTable(expectedCount);
    }

    // The node of a key, or null; never inserts.
    CAssoc* GetAssocAt(ARG_KEY key) const { return this->Find(key, ZuHashKey(key)); }

    // Sizes the table for n entries: bucket count ZuGetHashTableSize(n*6/5 + 1) and node blocks
    // of n. Entries already in the map are kept in the new table.
    void InitHashTable(int64_t n)
    {
        const UINT size = this->BucketCountFor(n);
        if (this->m_nCount > 0) {
            CMap2012Core<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(n);
        } else {
            auto** table = this->NewTable(size);
            ::operator delete(static_cast<void*>(this->m_pHashTable));
            this->m_pHashTable = table;
            this->m_nHashTableSize = size;
        }
        this->m_nBlockSize = n > 0 ? n : 1;
    }

    // Maps of member names to values: each present member of a structure value becomes, in
    // member order, a new value under the member's name; a value the entry held before is
    // deleted. The data-type library supplies ZuUpdateMapFromStruct for its value types.
    template <class STRUCT_VALUE> void UpdateFromStruct(const STRUCT_VALUE* structValue)
    {
        ZuUpdateMapFromStruct(*this, structValue);
    }
};
