// The NTP definitions: the PCO "NTP" above UDP (and 'TCP/IP Control' datagrams of protocol 17)
// with its three message types, told apart by "Mode".
#pragma once

#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/NTPMessages.h"

#include <memory>
#include <vector>

class CPr_NTP
{
public:
    explicit CPr_NTP(CPr_IPFamily& ip) : m_ip(ip) {}
    CPr_NTP(const CPr_NTP&) = delete;
    CPr_NTP& operator=(const CPr_NTP&) = delete;
    virtual ~CPr_NTP();

    // Creates the PCO and registers "NTP Regular Message", "NTP Private Message" and
    // "NTP Control Message" at it, in this order. Runs once per registry.
    void BuildDefinitions();

    CZuPCO* m_pNTP = nullptr;

private:
    template <class T> T* Own(T* p)
    {
        m_types.emplace_back(p);
        return p;
    }
    CZuDC* OwnDC(CZuDC* dc)
    {
        m_dcs.emplace_back(dc);
        return dc;
    }
    CZuDTDInteger* Int(int32_t width, BOOL confined = FALSE);
    CZuDTD* BuildExtensionField();
    CZuDTD* BuildRegularMessage();
    CZuDTD* BuildPrivateMessage();
    CZuDTD* BuildControlMessage();

    CPr_IPFamily& m_ip;
    std::vector<std::unique_ptr<CZuDTD>> m_types;
    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuDTDMembered::CSizeDep>> m_sizeDeps;
    std::unique_ptr<CZuTypeDiscr> m_pModeDiscr;
    CZuDTDInteger* m_pLeap = nullptr;
    CZuDTDInteger* m_pVersion = nullptr;
};

// The NTP step of the network provider's construction: builds the definitions on the provider's
// registry (the provider object lives as long as the process).
void ZuBuildNTPDefinitions(CPr_IPFamily& ip, DWORD flags);
// The NTP provider that the step made, or null before it.
CPr_NTP* ZuGetNTPProvider();
