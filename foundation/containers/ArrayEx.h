// CArrayEx: the general growable array of the workbench.
//
// Elements live contiguously in one buffer. The buffer grows by the grow step, or, when the step
// is 0 (automatic), by size/8 clamped to 4..1024 elements; a caller that knows the final size
// resizes once. Trivially copyable elements are moved bit for bit when the buffer is reallocated
// or elements are shifted; other element types are moved by move construction. New slots are
// zero-filled and then value-initialised (zero pointers, zero integers, empty strings).
//
// Archive transfer: Serialize(ar, 0) writes the size as an archive count and then every element
// in its archive form (ElementArchive.h). The one-argument Serialize(ar) is the object hook of
// CObject and does nothing: an array never travels through the archive as an object by itself.
#pragma once

#include "foundation/containers/ElementArchive.h"
#include "foundation/containers/RawAlloc.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

template <typename T, typename ARG_T = const T&> class CArrayEx : public CObject
{
public:
    using value_type = T;

    CArrayEx() = default;
    CArrayEx(const CArrayEx& src) : CObject() { Copy(src); }
    CArrayEx(CArrayEx&& src) noexcept : CObject() { Steal(src); }
    explicit CArrayEx(const T& x) { SetAtGrow(m_nSize, x); }
    ~CArrayEx() override { Free(); }

    CArrayEx& operator=(const CArrayEx& src)
    {
        Copy(src);
        return *this;
    }
    CArrayEx& operator=(CArrayEx&& src) noexcept
    {
        if (this != &src) {
            Free();
            Steal(src);
        }
        return *this;
    }

    // The object hook of CObject: an array is not archived as an object by itself.
    void Serialize(CArchive&) override {}

    // The archive transfer: the size as an archive count, then every element in index order.
    // Loading replaces the content; below 1000 elements the array is resized once, from 1000
    // on it is rebuilt element by element as the elements arrive.
    void Serialize(CArchive& ar, int /*transfer*/)
    {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<ULONGLONG>(m_nSize));
            ZuStoreElements(ar, m_pData, m_nSize);
            return;
        }
        const ULONGLONG n = ar.ReadCount();
        if (n < 1000) {
            // The count is checked against the bytes that remain before anything is allocated.
            ar.EnsureRemaining(n * zu_detail::MinArchiveBytes<T>());
            SetSize(static_cast<int64_t>(n));
            ZuLoadElements(ar, m_pData, m_nSize);
            return;
        }
        RemoveAll();
        for (ULONGLONG i = 0; i < n; ++i) {
            T x{};
            ZuLoadElements(ar, &x, 1);
            Add(std::move(x));
        }
    }

    // Size and capacity.
    int64_t GetSize() const { return m_nSize; }
    int64_t GetCount() const { return m_nSize; }
    int64_t GetUpperBound() const { return m_nSize - 1; }
    bool IsEmpty() const { return m_nSize == 0; }
    int64_t GetCapacity() const { return m_nMaxSize; }
    int64_t GetGrowBy() const { return m_nGrowBy; }

    // Resizes the array (see the class comment for the growth rule); growBy >= 0 sets the
    // grow step, -1 keeps it.
    void SetSize(int64_t newSize, int64_t growBy = -1);

    // Element access; an index outside 0..size-1 is an invalid argument.
    const T& GetAt(int64_t i) const { return m_pData[Checked(i)]; }
    T& ElementAt(int64_t i) { return m_pData[Checked(i)]; }
    const T& ElementAt(int64_t i) const { return m_pData[Checked(i)]; }
    T& operator[](int64_t i) { return m_pData[Checked(i)]; }
    const T& operator[](int64_t i) const { return m_pData[Checked(i)]; }
    void SetAt(int64_t i, ARG_T x) { m_pData[Checked(i)] = x; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }

    T* begin() { return m_pData; }
    T* end() { return m_pData + m_nSize; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_nSize; }

    // Appends x; answers its index.
    int64_t Add(ARG_T x)
    {
        if (Aliases(&x)) {
            T copy(x);
            return Add(std::move(copy));
        }
        const int64_t i = m_nSize;
        SetSize(i + 1);
        m_pData[i] = x;
        return i;
    }
    template <typename U = T>
    requires(!std::is_reference_v<U> && !std::is_same_v<ARG_T, U>) int64_t Add(T&& x)
    {
        const int64_t i = m_nSize;
        if (Aliases(&x)) {
            T moved(std::move(x));
            SetSize(i + 1);
            m_pData[i] = std::move(moved);
            return i;
        }
        SetSize(i + 1);
        m_pData[i] = std::move(x);
        return i;
    }
    // Appends x and answers the array, so that appends chain.
    CArrayEx& operator<<(ARG_T x)
    {
        Add(x);
        return *this;
    }
    // Appends x unless an equal element is present; answers the array.
    CArrayEx& AddUnique(ARG_T x)
    {
        for (int64_t i = 0; i < m_nSize; ++i)
            if (m_pData[i] == x) return *this;
        Add(x);
        return *this;
    }
    // Appends the elements of src; answers the index of the first appended one.
    int64_t Append(const CArrayEx& src)
    {
        const int64_t old = m_nSize;
        if (this == &src) {
            CArrayEx copy(src);
            return Append(copy);
        }
        SetSize(old + src.m_nSize);
        for (int64_t i = 0; i < src.m_nSize; ++i)
            m_pData[old + i] = src.m_pData[i];
        return old;
    }

    // Stores x at i, growing the array to i+1 when i is at or past the end.
    void SetAtGrow(int64_t i, ARG_T x)
    {
        if (i < 0) AfxThrowInvalidArgException();
        if (i >= m_nSize && Aliases(&x)) {
            T copy(x);
            SetAtGrow(i, copy);
            return;
        }
        if (i >= m_nSize) SetSize(i + 1);
        m_pData[i] = x;
    }

    // Inserts x at i: past the end the array grows to i+1; else later elements move up one.
    void InsertAt(int64_t i, ARG_T x)
    {
        if (i < 0) AfxThrowInvalidArgException();
        if (Aliases(&x)) {
            T copy(x);
            InsertAt(i, copy);
            return;
        }
        if (i >= m_nSize) {
            SetSize(i + 1);
            m_pData[i] = x;
            return;
        }
        const int64_t old = m_nSize;
        SetSize(old + 1);
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(m_pData + i + 1), static_cast<const void*>(m_pData + i),
                         static_cast<size_t>(old - i) * sizeof(T));
            std::memset(static_cast<void*>(m_pData + i), 0, sizeof(T));
            ::new (static_cast<void*>(m_pData + i)) T();
        } else {
            for (int64_t j = old; j > i; --j)
                m_pData[j] = std::move(m_pData[j - 1]);
            m_pData[i] = T();
        }
        m_pData[i] = x;
    }

    // Removes count elements from i; i, count >= 0 and i+count <= size, else an invalid
    // argument (nothing changes). The capacity stays.
    void RemoveAt(int64_t i, int64_t count = 1)
    {
        if (i < 0 || count < 0 || i > m_nSize || count > m_nSize - i) AfxThrowInvalidArgException();
        if (count == 0) return;
        const int64_t tail = m_nSize - i - count;
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (tail > 0)
                std::memmove(static_cast<void*>(m_pData + i), static_cast<const void*>(m_pData + i + count),
                             static_cast<size_t>(tail) * sizeof(T));
        } else {
            for (int64_t j = 0; j < tail; ++j)
                m_pData[i + j] = std::move(m_pData[i + count + j]);
            Destroy(m_pData + i + tail, count);
        }
        m_nSize -= count;
    }

    // Empties the array and frees the buffer.
    void RemoveAll() { SetSize(0); }
    // Frees the buffer of an array whose every slot the caller has emptied (a slot that holds
    // zero bytes needs no destruction), without walking the slots again; the array is empty.
    void FreeEmptied() noexcept
    {
        static_assert(kZuZeroIsValueInit<T>, "an emptied slot must hold zero bytes");
        Deallocate(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }

    // Makes this array a copy of src, element by element in index order.
    void Copy(const CArrayEx& src)
    {
        if (this == &src) return;
        SetSize(src.m_nSize);
        for (int64_t i = 0; i < src.m_nSize; ++i)
            m_pData[i] = src.m_pData[i];
    }

    // Same size and equal elements, pair by pair (strings compare case-sensitively).
    bool operator==(const CArrayEx& other) const
    {
        if (m_nSize != other.m_nSize) return false;
        for (int64_t i = 0; i < m_nSize; ++i)
            if (!(m_pData[i] == other.m_pData[i])) return false;
        return true;
    }

protected:
    int64_t Checked(int64_t i) const
    {
        if (i < 0 || i >= m_nSize) AfxThrowInvalidArgException();
        return i;
    }
    bool Aliases(const T* p) const
    {
        return m_pData && std::less_equal<const T*>()(m_pData, p) && std::less<const T*>()(p, m_pData + m_nMaxSize);
    }
    static T* Allocate(int64_t n)
    {
        if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / sizeof(T))
            AfxThrowInvalidArgException();
        void* p = ZuRawAlloc<alignof(T)>(static_cast<size_t>(n) * sizeof(T));
        if (!p) AfxThrowMemoryException();
        std::memset(p, 0, static_cast<size_t>(n) * sizeof(T));
        return static_cast<T*>(p);
    }
    static void Deallocate(T* p)
    {
        if (p) ZuRawFree<alignof(T)>(static_cast<void*>(p));
    }
    static void Destroy(T* p, int64_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int64_t i = 0; i < n; ++i)
                p[i].~T();
    }
    // Value-initialises the zero-filled slots [from, to); on failure destroys what it built.
    static void Construct(T* p, int64_t from, int64_t to)
    {
        if constexpr (kZuZeroIsValueInit<T>) return; // the zeros are the values
        int64_t i = from;
        try {
            for (; i < to; ++i)
                ::new (static_cast<void*>(p + i)) T();
        } catch (...) {
            Destroy(p + from, i - from);
            throw;
        }
    }
    void Free()
    {
        Destroy(m_pData, m_nSize);
        Deallocate(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
    void Steal(CArrayEx& src) noexcept
    {
        m_pData = src.m_pData;
        m_nSize = src.m_nSize;
        m_nMaxSize = src.m_nMaxSize;
        m_nGrowBy = src.m_nGrowBy;
        src.m_pData = nullptr;
        src.m_nSize = src.m_nMaxSize = 0;
    }

    T* m_pData = nullptr;
    int64_t m_nSize = 0;
    int64_t m_nMaxSize = 0;
    int64_t m_nGrowBy = 0;
};

template <typename T, typename ARG_T> void CArrayEx<T, ARG_T>::SetSize(int64_t newSize, int64_t growBy)
{
    if (newSize < 0) AfxThrowInvalidArgException();
    if (growBy >= 0) m_nGrowBy = growBy;

    if (newSize == 0) {
        Free();
        return;
    }
    if (!m_pData) {
        const int64_t n = newSize > m_nGrowBy ? newSize : m_nGrowBy;
        T* p = Allocate(n);
        try {
            Construct(p, 0, newSize);
        } catch (...) {
            Deallocate(p);
            throw;
        }
        m_pData = p;
        m_nMaxSize = n;
        m_nSize = newSize;
        return;
    }
    if (newSize <= m_nMaxSize) {
        if (newSize > m_nSize) {
            std::memset(static_cast<void*>(m_pData + m_nSize), 0, static_cast<size_t>(newSize - m_nSize) * sizeof(T));
            Construct(m_pData, m_nSize, newSize);
        } else {
            Destroy(m_pData + newSize, m_nSize - newSize);
        }
        m_nSize = newSize;
        return;
    }

    int64_t step = m_nGrowBy;
    if (step == 0) {
        step = m_nSize / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
    }
    int64_t newMax;
    if (__builtin_add_overflow(m_nMaxSize, step, &newMax)) AfxThrowInvalidArgException();
    if (newSize > newMax) newMax = newSize;
    if (newMax < m_nMaxSize) AfxThrowInvalidArgException();

    T* p = Allocate(newMax);
    try {
        Construct(p, m_nSize, newSize);
    } catch (...) {
        Deallocate(p);
        throw;
    }
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(p), static_cast<const void*>(m_pData), static_cast<size_t>(m_nSize) * sizeof(T));
    } else {
        int64_t i = 0;
        try {
            for (; i < m_nSize; ++i)
                ::new (static_cast<void*>(p + i)) T(std::move_if_noexcept(m_pData[i]));
        } catch (...) {
            Destroy(p, i);
            Destroy(p + m_nSize, newSize - m_nSize);
            Deallocate(p);
            throw;
        }
        Destroy(m_pData, m_nSize);
    }
    Deallocate(m_pData);
    m_pData = p;
    m_nSize = newSize;
    m_nMaxSize = newMax;
}
