#include "capture/export/ExportOptions.h"

CaptureExportOptions& ZuGetCaptureExportOptions()
{
    static CaptureExportOptions options;
    return options;
}

void ZuInitCaptureExportOptions()
{
    CaptureExportOptions& o = ZuGetCaptureExportOptions();
    o.m_bUseSocketAPI = 1;
    o.m_bSubstituteLoopback = 1;
}

uint32_t ZuHresTimeToMs(uint32_t seconds, uint32_t nanoseconds)
{
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000 + nanoseconds / 1000000;
    return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

int32_t CaptureAddressList::Find(const CSockAddr& address) const
{
    const auto it = m_index.find(address);
    return it == m_index.end() ? -1 : it->second;
}

int32_t CaptureAddressList::Add(const CSockAddr& address)
{
    const auto position = static_cast<int32_t>(m_addresses.size());
    m_addresses.push_back(address);
    m_index.emplace(address, position);
    return position;
}

void CaptureAddressList::Reset()
{
    m_addresses.clear();
    m_addresses.shrink_to_fit();
    m_index.clear();
}
