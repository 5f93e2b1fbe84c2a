// The export of a trace to message-sequence steps: its process-wide options, the list of the
// socket addresses the trace's packets carry, and the time conversion of its Sleep steps.
#pragma once

#include "foundation/net/SockAddr.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The options of the export; one record for the whole process, never stored on disk. The options
// dialog starts from it and writes it back on OK.
struct CaptureExportOptions
{
    int32_t m_bAddressSelected = 0;
    // Loopback simulation: receive only what we sent.
    int32_t m_bLoopbackSimulation = 0;
    // Sleep steps between Sends for delays above the threshold.
    int32_t m_bAddSleeps = 0;
    CSockAddr m_SelectedAddress;
    uint32_t m_nSleepThreshold = 500; // ms
    int32_t m_bUseSocketAPI = 1;
    int32_t m_bSubstituteLoopback = 0;
};

CaptureExportOptions& ZuGetCaptureExportOptions();
// The application's start-up: the socket API and the loopback substitution on.
void ZuInitCaptureExportOptions();

// A time of seconds and nanoseconds in milliseconds (computed in 64 bits, at most 0xFFFFFFFF).
uint32_t ZuHresTimeToMs(uint32_t seconds, uint32_t nanoseconds);

// The distinct socket addresses of a trace in the order they were first seen, with an index from
// address to position.
class CaptureAddressList
{
public:
    // The position of the address, or -1.
    int32_t Find(const CSockAddr& address) const;
    // Appends the address; answers its position.
    int32_t Add(const CSockAddr& address);
    void Reset();
    int32_t GetCount() const { return static_cast<int32_t>(m_addresses.size()); }
    bool IsEmpty() const { return m_addresses.empty(); }
    const CSockAddr& GetAt(int32_t i) const { return m_addresses[static_cast<size_t>(i)]; }

private:
    struct CHash
    {
        size_t operator()(const CSockAddr& a) const { return a.GetHash(); }
    };
    std::vector<CSockAddr> m_addresses;
    std::unordered_map<CSockAddr, int32_t, CHash> m_index;
};
