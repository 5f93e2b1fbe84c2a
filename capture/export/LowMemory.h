// The low-memory notification of a long export: a monitor of the memory the system still has
// (MemAvailable of /proc/meminfo, and the room left below the cgroup's limit when one is set),
// signalled when it falls below a threshold.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class CZuLowMemoryMonitor
{
public:
    // The default threshold: 64 MiB.
    static constexpr uint64_t kDefaultThreshold = 64ull << 20;

    explicit CZuLowMemoryMonitor(uint64_t threshold = kDefaultThreshold) : m_threshold(threshold) {}
    // Whether the memory still available lies below the threshold.
    bool IsSignalled() const;
    // The bytes still available: the smaller of MemAvailable and the cgroup's room; none when
    // neither can be read.
    static std::optional<uint64_t> GetAvailable();

    // Tests: the available bytes come from the function (none given: the system's again).
    static void SetAvailableForTest(std::function<std::optional<uint64_t>()> source);

private:
    uint64_t m_threshold;
};
