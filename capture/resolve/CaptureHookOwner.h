// The capture hook owner: what the captured-frame decoder hands the provider beside the PCO stack
// so that frames decode the way the decoding settings ask. It owns the hook data (its own, and one
// per decoding thread when the decoder runs on several), a private copy of the settings' port map
// and the transport resolver that picks the upper PCOs of a TCP or UDP payload from that map and
// its TLS table. Also here: the PCO at which a captured frame's decode starts, and the two tables
// from port-map protocol to decoder code and from decoder code to candidate PCOs.
#pragma once

#include "capture/hooks/IPHookData.h"
#include "capture/readers/PcapngReader.h"
#include "decoding_settings/portmap/PortMap.h"
#include "foundation/containers/Map2012.h"
#include "foundation/sync/SRWLock.h"
#include "stack/decode/Decode.h"

#include <cstdint>
#include <memory>

class CDecodingSettings;
class CZuEncoco;
class CPr_IPFamily;
class CCaptureHookOwner;

// Decoder codes: numbers that name a family of upper PCOs; 255 means "none chosen".
constexpr int32_t kDecoderCodeNone = 255;
constexpr int32_t kDecoderCodeHTTP = 64;
constexpr int32_t kDecoderCodeDNS = 141;
constexpr int32_t kDecoderCodeMDNS = 144;
constexpr int32_t kDecoderCodeStatefulDNS = 150;
constexpr int32_t kDecoderCodeLLMNR = 152;
constexpr int32_t kDecoderCodeSIGTRAN = 160;
constexpr int32_t kDecoderCodeNTP = 173;

// The decoder code of a port-map protocol (IPProtocol): 5 → 160, 17 → 255, 35 → 141, 53 → 173,
// 85 → 144, 92 → 150, 94 → 141, 107 → 152; 0 for every other protocol.
int32_t PortProtocolToDecoderCode(int32_t ipProtocol);
// Whether the capture decoder follows the port-map protocol (its decoder code is not 0).
bool IsPortProtocolDecodable(int32_t ipProtocol);
// The candidate upper PCOs of a decoder code, looked up by id in the registry (the current one
// when none is given): 64 "HTTP", 141 "DNS", 144 "mDNS", 150 "StatefulDNS", 152 "LLMNR",
// 173 "NTP". A PCO the registry does not hold gives no candidate; other codes give none.
CArrayEx<CZuPCO*> DecoderCodePCOs(int32_t code, const CZuDataTypeRegistry* registry = nullptr);
// The one candidate of DecoderCodePCOs, or null when it gives none.
CZuPCO* DecoderCodePCO(int32_t code, const CZuDataTypeRegistry* registry = nullptr);

// Capture link types that have a start PCO.
constexpr int32_t kLinkEthernet = 0;
constexpr int32_t kLinkRawIP = 1;
constexpr int32_t kLinkSLL = 3;
constexpr int32_t kLinkIPv4 = 11;
constexpr int32_t kLinkIPv6 = 12;
constexpr int32_t kLinkSLL2 = 276;
// Octets of the Linux cooked capture v2 header.
constexpr int32_t kSLL2HeaderLength = 20;

// The IP family of the current provider, or null.
const CPr_IPFamily* ZuCurrentIPFamily();

// The PCO at which a frame of the link type starts, from the IP family (the current provider's
// when none is given), or null: 0 Ethernet II; 1 IPv6 when the frame's first octet has the high
// nibble 6, else IPv4 (an empty frame too); 3 SLL; 11 IPv4; 12 IPv6. 276 (Linux cooked capture
// v2, as written by "tcpdump -i any"): the header's protocol type decides, IPv4 (0x0800) or IPv6
// (0x86DD), and the start PCO's data begins after the 20-octet header (bitOffset receives 160:
// the caller decodes the frame from there); a shorter frame or any other protocol type has none.
// bitOffset, when given, receives 0 otherwise.
CZuPCO* GetCaptureStartPCO(int32_t linkType, const BYTE* frame, int32_t length, const CPr_IPFamily* family = nullptr,
                           int32_t* bitOffset = nullptr);

// What the upper-protocol choice asks of the frame decoder that owns the hook owner.
class CCaptureParserHost
{
public:
    virtual ~CCaptureParserHost() = default;
    virtual CCaptureHookOwner* GetHookOwner() = 0;
    // True during the sequential pass over a capture, false in the re-decode of one message.
    virtual bool IsSequentialPass() const = 0;
    // Ends the calls whose time-out passed at the time stamp (seconds).
    virtual void ExpireCalls(double timeStamp) = 0;
};

// The record the frame decoder makes for each frame; the transport resolver reads and writes it.
class CCaptureResolveContext
{
public:
    CCaptureParserHost* pParser = nullptr;
    // The decoder code stored in the message (255 when none) and its time stamp.
    int32_t nStoredCode = kDecoderCodeNone;
    double timeStamp = 0;
    CIPHookData* pHookData = nullptr;
    void* pDecoderData = nullptr;
    // The code the resolver chose (255 before the decode).
    int32_t nDecoderCode = kDecoderCodeNone;

    // The decoder code for the transport payload just below: the port map's choice for the
    // caught IP protocol and port pair, or the stored code when the owner is not enabled or in a
    // re-decode that the map does not answer. tls is set when the TLS table won.
    int32_t ChooseDecoderCode(int32_t storedCode, CCaptureParserHost* parser, const CIPHookData* hookData,
                              bool& tls) const;
};

class CCaptureHookOwner
{
public:
    // Nothing enabled, no resolvers, the own hook data built over the family (the current
    // provider's when none is given), an empty registry, the lock off, an empty port map.
    explicit CCaptureHookOwner(const CPr_IPFamily* family = nullptr);
    CCaptureHookOwner(const CCaptureHookOwner&) = delete;
    CCaptureHookOwner& operator=(const CCaptureHookOwner&) = delete;
    ~CCaptureHookOwner();

    // Disables, copies the port map, installs the transport resolver at UDP and TCP, loads the
    // TLS key list into the encoding context (settings' key-log file and the capture's secrets),
    // switches the thread lock and sizes an empty registry for 1000 hook data.
    void Configure(const CDecodingSettings& settings, const IPPortMapSet& portMaps, CZuEncoco* encoco,
                   bool multiThreaded, const pcapng_secrets_entry* secrets, uint32_t secretsCount);
    // Enabled flag 0 and no resolvers.
    void Disable();
    // Destroys every registered per-thread hook data and empties the registry.
    void DeleteThreadHookData();
    // A new hook data for a decoding thread, registered (under the exclusive lock) and owned here.
    CIPHookData* NewThreadHookData();

    bool IsEnabled() const { return m_bEnabled != 0; }
    const CZuResolversSelectors& GetResolvers() const { return m_resolvers; }
    CIPHookData& GetOwnHookData() { return *m_pOwnHookData; }
    const IPPortMapSet& GetPortMaps() const { return m_portMaps; }
    uint32_t GetCorrelationFlags() const { return m_dwCorrelation; }
    bool IsMultiThreaded() const { return m_threadLock.IsEnabled(); }
    int64_t GetThreadHookDataCount() const { return m_threadRegistry.GetCount(); }
    UINT GetRegistryTableSize() const { return m_threadRegistry.GetHashTableSize(); }

private:
    class CTransportResolver : public CZuProvider::CResolversSelector2
    {
    public:
        explicit CTransportResolver(const CPr_IPFamily* family) : m_pFamily(family) {}
        int32_t Select(void* context, const CZuPCO* pco, CZuPDUNode* node, CZuTree<CEventList>* eventNode,
                       CArrayEx<CZuPCO*>& allowed) override;

    private:
        const CPr_IPFamily* m_pFamily;
    };

    int32_t m_bEnabled = 0;
    const CPr_IPFamily* m_pFamily;
    CZuResolversSelectors m_resolvers;
    CTransportResolver m_transportResolver;
    std::unique_ptr<CIPHookData> m_pOwnHookData;
    CMapEx<CIPHookData*, CIPHookData*, int32_t, int32_t> m_threadRegistry;
    CZuSRWLock m_threadLock;
    IPPortMapSet m_portMaps;
    uint32_t m_dwCorrelation = 0;
};
