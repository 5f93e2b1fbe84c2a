// The capture hook data: hooks on the IP family's PCOs catch the fields of a decoded frame that
// the captured-frame decoder and the upper-protocol choice read (IP length and protocol,
// addresses, ports, the Ethernet endpoint names) into one self-contained record. The IP protocol
// is the number of the header decoded last before the transport: IPv4's "Protocol", IPv6's last
// "Next Header", then ESP's trailer or AH's "Next Header" when the datagram carries one. Each decoding
// thread has its own copy; the decoder resets it before every frame.
#pragma once

#include "foundation/bits/BitString.h"
#include "foundation/net/SockAddr.h"
#include "stack/provider/Hooks.h"

#include <map>
#include <memory>
#include <vector>

class CPr_IPFamily;

class CIPHookData
{
public:
    // Builds every field, every hook with its path and target, and the hook lists over the IP
    // family's PCOs (none when no family is given); then resets the fields.
    explicit CIPHookData(const CPr_IPFamily* family);
    // A copy catches into its own fields.
    CIPHookData(const CIPHookData& other);
    CIPHookData& operator=(const CIPHookData&) = delete;
    ~CIPHookData();

    // Gives every field its value before a frame; hooks and lists stay.
    void Reset();
    // The hook lists per PCO that the decode applies. Only a decode that makes rows reads the
    // Ethernet endpoint names and the IP length: without names, the lists leave their hooks out.
    const CZuProvider::CHooks& GetHooks(bool withNames = true) const
    {
        return withNames ? m_hooks : m_hooksWithoutNames;
    }

    // Fields that the hooks fill.
    int32_t m_nIPLength = -1;
    int32_t m_nIPProtocol = -1;
    CZuBitString m_srcAddress;
    CZuBitString m_dstAddress;
    int32_t m_nSrcPort = -1;
    int32_t m_nDstPort = -1;
    // Written by the frame decoder.
    CSockAddr m_srcSockAddr;
    CSockAddr m_dstSockAddr;
    CString m_strSrcName;
    CString m_strDstName;

    // The DNS "ID" (when the DNS definitions are built), read by the call correlation.
    int32_t m_nIdentifier = -1;

    // Fields that no hook fills here; they keep their reset values and are read by the frame
    // decoder and the call correlation.
    uint32_t m_dwTransactionNumber = 0xFFFFFFFF;
    int32_t m_nMessageId = 0;
    uint32_t m_dwSessionId = 0xFFFFFFFF;
    CString m_strCommand;
    CZuBitString m_hostNumber;
    int32_t m_nHostPort = -1;
    uint32_t m_dwCommandCode = 0xFFFFFFFF;
    uint32_t m_dwApplicationId = 0xFFFFFFFF;
    uint8_t m_nRequestFlag = 255;
    uint32_t m_dwHopByHopId = 0xFFFFFFFF;
    uint32_t m_dwEndToEndId = 0xFFFFFFFF;
    CString m_strOriginHost;
    CString m_strDestinationHost;
    std::map<CZuSubPDUIdx, uint8_t> m_packetTypes;
    std::map<CZuSubPDUIdx, CString> m_srcConnectionIds;
    std::map<CZuSubPDUIdx, CString> m_dstConnectionIds;
    std::map<CZuSubPDUIdx, uint8_t> m_longHeaderTypes;
    std::map<CZuSubPDUIdx, CString> m_versions;
    std::map<CZuSubPDUIdx, CString> m_scids;
    std::map<CZuSubPDUIdx, CString> m_dcids;
    std::map<CZuSubPDUIdx, int64_t> m_cids;
    std::map<CZuSubPDUIdx, uint16_t> m_connectionHandles;
    std::map<CZuSubPDUIdx, uint8_t> m_codes;
    std::map<CZuSubPDUIdx, uint16_t> m_srcCids;
    std::map<CZuSubPDUIdx, uint16_t> m_dstCids;
    std::map<CZuSubPDUIdx, uint16_t> m_statuses;
    std::map<CZuSubPDUIdx, uint16_t> m_psms;
    std::map<CZuSubPDUIdx, uint16_t> m_channelIds;

private:
    void Build();

    const CPr_IPFamily* m_pFamily;
    CZuHookPos m_srcPos;
    CZuHookPos m_dstPos;
    std::vector<std::unique_ptr<CZuPCO::CHook>> m_ownedHooks;
    CZuProvider::CHooks m_hooks;
    CZuProvider::CHooks m_hooksWithoutNames;
};
