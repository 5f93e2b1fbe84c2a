// The archive form of container elements, shared by the arrays and the maps.
//
// - an element with its own transfer Serialize(ar, 0) (an array of arrays) uses it;
// - strings travel in the archive's string form;
// - integers, floating-point numbers, characters and booleans travel little-endian in their size;
// - a record with its own Serialize(ar) uses it;
// - any other trivially copyable element travels as its raw in-memory bytes, in pieces of at most
//   2147483647 / sizeof(element) elements; a short read raises the end-of-file archive error.
// Pointers have no archive form: a pointer read back from an archive would point nowhere, so
// archiving a container of pointers is refused when it is compiled.
#pragma once

#include "platform/Archive.h"
#include "platform/String.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zu_detail {

template <typename T>
inline constexpr bool kArchiveScalar =
    std::is_same_v<T, BYTE> || std::is_same_v<T, char> || std::is_same_v<T, bool> || std::is_same_v<T, WORD> ||
    std::is_same_v<T, int16_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <typename T>
concept HasTransfer = requires(T& x, CArchive& ar)
{
    x.Serialize(ar, 0);
};

template <typename T>
concept HasSerialize = requires(T& x, CArchive& ar)
{
    x.Serialize(ar);
};

template <typename T> inline constexpr bool kDependentFalse = false;

template <typename T> constexpr void CheckArchivable()
{
    static_assert(!std::is_pointer_v<T> && !std::is_member_pointer_v<T>,
                  "containers of pointers cannot be archived: the pointers would not survive loading");
}

// The fewest bytes one element takes in the archive (0 when its own transfer decides).
template <typename T> constexpr uint64_t MinArchiveBytes()
{
    if constexpr (HasTransfer<T>)
        return 2; // a nested array: at least its count
    else if constexpr (std::is_same_v<T, CString>)
        return 1;
    else if constexpr (kArchiveScalar<T>)
        return sizeof(T);
    else if constexpr (HasSerialize<T>)
        return 0;
    else
        return sizeof(T);
}

} // namespace zu_detail

// Writes n elements in their archive form.
template <typename T> void ZuStoreElements(CArchive& ar, const T* p, int64_t n)
{
    zu_detail::CheckArchivable<T>();
    if constexpr (zu_detail::HasTransfer<T>) {
        for (int64_t i = 0; i < n; ++i)
            const_cast<T&>(p[i]).Serialize(ar, 0);
    } else if constexpr (std::is_same_v<T, CString> || zu_detail::kArchiveScalar<T>) {
        for (int64_t i = 0; i < n; ++i)
            ar << p[i];
    } else if constexpr (zu_detail::HasSerialize<T>) {
        for (int64_t i = 0; i < n; ++i)
            const_cast<T&>(p[i]).Serialize(ar);
    } else if constexpr (std::is_trivially_copyable_v<T>) {
        const int64_t piece = static_cast<int64_t>(2147483647 / sizeof(T));
        for (int64_t done = 0; done < n;) {
            const int64_t k = n - done < piece ? n - done : piece;
            ar.Write(p + done, static_cast<UINT>(static_cast<size_t>(k) * sizeof(T)));
            done += k;
        }
    } else {
        static_assert(zu_detail::kDependentFalse<T>, "element type has no archive form");
    }
}

// Reads n elements into constructed slots, in their archive form.
template <typename T> void ZuLoadElements(CArchive& ar, T* p, int64_t n)
{
    zu_detail::CheckArchivable<T>();
    if constexpr (zu_detail::HasTransfer<T>) {
        for (int64_t i = 0; i < n; ++i)
            p[i].Serialize(ar, 0);
    } else if constexpr (std::is_same_v<T, CString> || zu_detail::kArchiveScalar<T>) {
        for (int64_t i = 0; i < n; ++i)
            ar >> p[i];
    } else if constexpr (zu_detail::HasSerialize<T>) {
        for (int64_t i = 0; i < n; ++i)
            p[i].Serialize(ar);
    } else if constexpr (std::is_trivially_copyable_v<T>) {
        const int64_t piece = static_cast<int64_t>(2147483647 / sizeof(T));
        for (int64_t done = 0; done < n;) {
            const int64_t k = n - done < piece ? n - done : piece;
            ar.ReadExact(static_cast<void*>(p + done), static_cast<size_t>(k) * sizeof(T));
            done += k;
        }
    } else {
        static_assert(zu_detail::kDependentFalse<T>, "element type has no archive form");
    }
}
