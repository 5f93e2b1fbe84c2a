// Integer descriptor classes of higher layers that decode and are marked changed exactly as the
// plain integer class does (they differ only in what the decoder does not use, such as their
// constraint check): the integer fast path of wire decoding takes their values too. A class is
// named once, before decoding starts (at static initialization); at most eight are kept.
#pragma once

#include <atomic>
#include <typeinfo>

namespace zuplainint {

inline constexpr int kMaxClasses = 8;
inline std::atomic<const std::type_info*> g_classes[kMaxClasses];
inline std::atomic<int> g_count{0};

} // namespace zuplainint

// Whether the class was named by ZuDecodesAsPlainInteger.
inline bool ZuIsPlainIntegerClass(const std::type_info& cls)
{
    int n = zuplainint::g_count.load(std::memory_order_acquire);
    if (n > zuplainint::kMaxClasses) n = zuplainint::kMaxClasses;
    for (int i = 0; i < n; ++i)
        if (zuplainint::g_classes[i].load(std::memory_order_acquire) == &cls) return true;
    return false;
}

// Names a descriptor class whose values decode as plain integers; false when the list is full.
inline bool ZuDecodesAsPlainInteger(const std::type_info& cls)
{
    if (ZuIsPlainIntegerClass(cls)) return true;
    const int at = zuplainint::g_count.fetch_add(1, std::memory_order_acq_rel);
    if (at >= zuplainint::kMaxClasses) return false;
    zuplainint::g_classes[at].store(&cls, std::memory_order_release);
    return true;
}
