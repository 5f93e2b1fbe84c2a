#include "capture/export/LowMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::function<std::optional<uint64_t>()>& TestSource()
{
    static std::function<std::optional<uint64_t>()> source;
    return source;
}

std::optional<uint64_t> ReadMemAvailable()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> ReadNumber(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max") return std::nullopt;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (!end || *end) return std::nullopt;
    return v;
}

// The cgroup (v2) of this process: the room between its usage and its limit.
std::optional<uint64_t> ReadCgroupRoom()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        const std::string dir = "/sys/fs/cgroup" + line.substr(3);
        const auto limit = ReadNumber(dir + "/memory.max");
        const auto used = ReadNumber(dir + "/memory.current");
        if (!limit || !used) return std::nullopt;
        return *used >= *limit ? 0 : *limit - *used;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> CZuLowMemoryMonitor::GetAvailable()
{
    if (TestSource()) return TestSource()();
    const auto system = ReadMemAvailable();
    const auto group = ReadCgroupRoom();
    if (system && group) return std::min(*system, *group);
    return system ? system : group;
}

bool CZuLowMemoryMonitor::IsSignalled() const
{
    const auto available = GetAvailable();
    return available && *available < m_threshold;
}

void CZuLowMemoryMonitor::SetAvailableForTest(std::function<std::optional<uint64_t>()> source)
{
    TestSource() = std::move(source);
}
