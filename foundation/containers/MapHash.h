// The hash functions of the hash maps and the table of bucket counts. Map iteration order, and
// with it the archive order of maps, follows from these, so they are fixed:
// - integers, enumerations and pointers: the low 32 bits as a signed number k, then
//   16807·k mod 2147483647 by Schrage's method (the Park–Miller step);
// - strings: starting at 2166136261, for every byte on the sampling grid 0, s, 2s, ... (s =
//   length/10 + 1) h = (h · 16777619) XOR the byte taken as signed 8-bit, modulo 2^32;
// - other keys: their GetHash() member, or a ZuMapHash(key) overload found with the key type.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <cstring>
#include <string_view>
#include <type_traits>

// The Park–Miller step of the low 32 bits of an integer key.
inline UINT ZuHashInt32(int32_t k)
{
    const int32_t q = k / 127773;
    const int32_t r = k % 127773;
    int32_t h = 16807 * r - 2836 * q;
    if (h < 0) h += 2147483647;
    return static_cast<UINT>(h);
}

// The sampled string hash over len bytes.
inline UINT ZuHashString(const char* text, size_t len)
{
    uint32_t h = 2166136261u;
    const size_t step = len / 10 + 1;
    for (size_t i = 0; i < len; i += step)
        h = (h * 16777619u) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return h;
}

// The bucket count for about n entries: the smallest of the tabulated primes >= n, or
// 2147483647 when n is larger than all of them.
UINT ZuGetHashTableSize(int64_t n);

namespace zu_detail {
template <typename T>
concept HasGetHash = requires(const T& k)
{
    {
        k.GetHash()
        } -> std::convertible_to<UINT>;
};
template <typename T>
concept HasMapHash = requires(const T& k)
{
    {
        ZuMapHash(k)
        } -> std::convertible_to<UINT>;
};
} // namespace zu_detail

// The hash of a map key as the map computes it.
template <typename K> UINT ZuHashKey(const K& key)
{
    using T = std::decay_t<K>;
    if constexpr (std::is_array_v<std::remove_cvref_t<K>>) {
        return ZuHashString(key, std::strlen(key));
    } else if constexpr (std::is_same_v<T, CString>) {
        return ZuHashString(key.GetString(), key.size());
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return ZuHashString(key ? key : "", key ? std::strlen(key) : 0);
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return ZuHashString(key.data(), key.size());
    } else if constexpr (std::is_enum_v<T>) {
        return ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key))));
    } else if constexpr (std::is_integral_v<T>) {
        return ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key))));
    } else if constexpr (std::is_pointer_v<T>) {
        return ZuHashInt32(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key))));
    } else if constexpr (zu_detail::HasGetHash<T>) {
        return static_cast<UINT>(key.GetHash());
    } else {
        static_assert(zu_detail::HasMapHash<T>, "map key type needs GetHash() or a ZuMapHash overload");
        return static_cast<UINT>(ZuMapHash(key));
    }
}
