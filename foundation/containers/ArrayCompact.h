// CArrayCompact: an array that costs one pointer while empty. Its count and capacity live at
// the head of its single heap block, followed by the element slots (the first count of them
// constructed). Used inside records that exist in large numbers (value paths, range sets).
//
// Growth: a block that is too small is replaced by one of max(count, old capacity + 5) slots, or
// of max(count, asked capacity) when a capacity is asked. Trivially copyable elements move bit
// for bit, other element types by move construction. The two integer parameters carry no
// behaviour of their own.
#pragma once

#include "foundation/containers/RawAlloc.h"
#include "platform/Exceptions.h"
#include "platform/Types.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, int N = 1, int M = 1> class CArrayCompact
{
public:
    CArrayCompact() = default;
    CArrayCompact(const CArrayCompact& src) { *this = src; }
    CArrayCompact(CArrayCompact&& src) noexcept : m_pBlock(src.m_pBlock) { src.m_pBlock = nullptr; }
    ~CArrayCompact() { Release(); }

    // Resizes to the source's count, then assigns element by element in index order.
    CArrayCompact& operator=(const CArrayCompact& src)
    {
        if (this == &src) return *this;
        const int32_t n = src.GetSize();
        SetSize(n);
        for (int32_t i = 0; i < n; ++i)
            Data()[i] = src.Data()[i];
        return *this;
    }
    CArrayCompact& operator=(CArrayCompact&& src) noexcept
    {
        if (this != &src) {
            Release();
            m_pBlock = src.m_pBlock;
            src.m_pBlock = nullptr;
        }
        return *this;
    }

    int32_t GetSize() const { return m_pBlock ? m_pBlock->count : 0; }
    // The reserved slots (0 without a block).
    int32_t GetCapacity() const { return m_pBlock ? m_pBlock->capacity : 0; }
    bool IsEmpty() const { return GetSize() == 0; }

    // Element access; an index outside 0..count-1 is an invalid argument.
    [[gnu::always_inline]] T& operator[](int32_t i) { return Data()[Checked(i)]; }
    [[gnu::always_inline]] const T& operator[](int32_t i) const { return Data()[Checked(i)]; }
    T& ElementAt(int32_t i) { return Data()[Checked(i)]; }
    const T& GetAt(int32_t i) const { return Data()[Checked(i)]; }
    T* GetData() { return m_pBlock ? Data() : nullptr; }
    const T* GetData() const { return m_pBlock ? Data() : nullptr; }
    T* begin() { return GetData(); }
    T* end() { return GetData() + GetSize(); }
    const T* begin() const { return GetData(); }
    const T* end() const { return GetData() + GetSize(); }

    // Sets the count; capacity -1 asks for no particular capacity. A count of 0 with no
    // capacity frees the block; with a capacity it reserves that many slots when there is no
    // block and frees the block when there is one.
    void SetSize(int32_t count, int32_t capacity = -1);
    // Frees the block of an array whose every slot the caller has emptied (a slot that holds zero
    // bytes needs no destruction), without walking the slots again; the array is empty.
    void FreeEmptied() noexcept
    {
        static_assert(kZuZeroIsValueInit<T>, "an emptied slot must hold zero bytes");
        Deallocate(m_pBlock);
        m_pBlock = nullptr;
    }

private:
    struct Block
    {
        int32_t count;
        int32_t capacity;
    };
    static constexpr size_t kHeader = alignof(T) > sizeof(Block) ? alignof(T) : sizeof(Block);
    static constexpr size_t kAlign = alignof(T) > alignof(Block) ? alignof(T) : alignof(Block);

    T* Data() const { return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(m_pBlock) + kHeader); }
    // Inlined at every access (one unsigned compare); the throw stays out of line.
    [[gnu::always_inline]] int32_t Checked(int32_t i) const
    {
        if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(GetSize())) [[unlikely]]
            AfxThrowInvalidArgException();
        return i;
    }
    static Block* Allocate(int32_t capacity)
    {
        const size_t bytes = kHeader + static_cast<size_t>(capacity) * sizeof(T);
        void* p = ZuRawAlloc<kAlign>(bytes);
        if (!p) AfxThrowMemoryException();
        std::memset(p, 0, bytes);
        Block* b = static_cast<Block*>(p);
        b->count = 0;
        b->capacity = capacity;
        return b;
    }
    static void Deallocate(Block* b)
    {
        if (b) ZuRawFree<kAlign>(static_cast<void*>(b));
    }
    static void Destroy(T* p, int32_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int32_t i = 0; i < n; ++i)
                p[i].~T();
    }
    // Constructs slots [from, to), which hold zero bytes.
    static void Construct(T* p, int32_t from, int32_t to)
    {
        if constexpr (kZuZeroIsValueInit<T>) return;
        int32_t i = from;
        try {
            for (; i < to; ++i)
                ::new (static_cast<void*>(p + i)) T();
        } catch (...) {
            Destroy(p + from, i - from);
            throw;
        }
    }
    void Release()
    {
        if (!m_pBlock) return;
        Destroy(Data(), m_pBlock->count);
        Deallocate(m_pBlock);
        m_pBlock = nullptr;
    }

    Block* m_pBlock = nullptr;
};

template <typename T, int N, int M> void CArrayCompact<T, N, M>::SetSize(int32_t count, int32_t capacity)
{
    if (count < 0) AfxThrowInvalidArgException();
    const bool asked = capacity >= 0;

    if (count == 0) {
        if (capacity <= 0 || m_pBlock) {
            Release();
            return;
        }
        m_pBlock = Allocate(capacity);
        return;
    }

    if (m_pBlock && m_pBlock->capacity >= count && (!asked || m_pBlock->capacity >= capacity)) {
        T* d = Data();
        const int32_t old = m_pBlock->count;
        if (count > old) {
            std::memset(static_cast<void*>(d + old), 0, static_cast<size_t>(count - old) * sizeof(T));
            Construct(d, old, count);
        } else {
            Destroy(d + count, old - count);
        }
        m_pBlock->count = count;
        return;
    }

    if (m_pBlock) {
        const int32_t oldCount = m_pBlock->count;
        const int64_t grown = static_cast<int64_t>(m_pBlock->capacity) + 5;
        int64_t newCap = asked ? capacity : grown;
        if (newCap < count) newCap = count;
        if (newCap > INT32_MAX) AfxThrowInvalidArgException();
        Block* b = Allocate(static_cast<int32_t>(newCap));
        T* nd = reinterpret_cast<T*>(reinterpret_cast<BYTE*>(b) + kHeader);
        T* od = Data();
        const int32_t kept = oldCount < count ? oldCount : count;
        try {
            Construct(nd, kept, count);
        } catch (...) {
            Deallocate(b);
            throw;
        }
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memcpy(static_cast<void*>(nd), static_cast<const void*>(od), static_cast<size_t>(kept) * sizeof(T));
        } else {
            for (int32_t i = 0; i < kept; ++i)
                ::new (static_cast<void*>(nd + i)) T(std::move(od[i]));
        }
        Destroy(od, oldCount);
        Deallocate(m_pBlock);
        m_pBlock = b;
        b->count = count;
        return;
    }

    const int32_t cap = asked && capacity > count ? capacity : count;
    Block* b = Allocate(cap);
    try {
        Construct(reinterpret_cast<T*>(reinterpret_cast<BYTE*>(b) + kHeader), 0, count);
    } catch (...) {
        Deallocate(b);
        throw;
    }
    m_pBlock = b;
    b->count = count;
}
