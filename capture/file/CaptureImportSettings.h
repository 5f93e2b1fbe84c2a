// The import settings of one capture import: what the trace store's load fills (the first and
// last capture times, which link types were present) and what it reads (the link capture set-up,
// the decoding settings with their filter entries and port map, the capture devices, the address
// pairs, and the secrets of a pcapng capture).
#pragma once

#include "capture/readers/PcapngReader.h"
#include "capture/settings/LinkCaptureSetup.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "foundation/net/SockAddr.h"
#include "platform/String.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace IPCaptureSetup {
struct CDevice
{
    CString m_Name;
    CString m_Description;
    CString m_ConnectionName;
};
struct CAddrPair
{
    CSockAddr m_First;
    CSockAddr m_Second;
};
} // namespace IPCaptureSetup

// A high-resolution time: seconds and nanoseconds; all ones is unset.
struct CCaptureTime
{
    uint32_t m_Seconds = 0xFFFFFFFF;
    uint32_t m_Nanoseconds = 0xFFFFFFFF;
    bool IsSet() const { return m_Seconds != 0xFFFFFFFF || m_Nanoseconds != 0xFFFFFFFF; }
};

struct CCaptureImportSettings
{
    CCaptureTime m_FirstTime;
    CCaptureTime m_LastTime;
    BYTE m_SupportedLinkPresent = 0;
    BYTE m_OtherLinkPresent = 0;
    LinkCaptureSetup m_LinkSetup;
    CDecodingSettings m_Decoding;
    std::vector<IPCaptureSetup::CDevice> m_Devices;
    std::vector<IPCaptureSetup::CAddrPair> m_AddressPairs;
    // The most packets an import takes (0: no limit).
    uint32_t m_MaxPackets = 0;
    // Kept in memory for the import only; never written to the trace store.
    std::vector<pcapng_secrets_entry> m_Secrets;

    // Takes the secrets of a pcapng capture's file information.
    void TakeSecrets(const pcapng_file_info& info)
    {
        m_Secrets.assign(info.secrets, info.secrets + std::min<size_t>(info.secrets_count, zu_pcapng::maxSecrets));
    }
};
