// The built-in IP-family protocol definitions: one construction step that fills the provider's
// registry with the PCOs of the IP family (link layers, IP, transport, TLS, EAP), their PDU types
// and the transformers that bind them, and the binders that the other definition builders use.
//
// The step runs once per process. Later builders bind their own PCOs to the ones made here
// through the published values below and the members of CPr_IPFamily.
#pragma once

#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "stack/stack.h"
#include "transport/emulator/EmulatorTransceivers.h"

#include <memory>
#include <vector>

class CEthernetFrame;
class CTLVPDU;
template <class T> class CWrapInLen;

// A single event code N as the closed range N..N.
CZuEventCodeRange ZuSingleValueRange(int64_t code);

// Process-wide values that the construction step publishes.
// The text-style flag as the step read it (new naming) and its negation (legacy naming).
int32_t ZuIPNewNaming();
int32_t ZuIPLegacyNaming();
// The full socket address form ("Family", "IP Address", "Port", "ScopeID"); null before the step.
CZuDTDStruct* ZuGetIPFullSocketAddressType();
// The IP protocol number type of the "Protocol" and "Next Header" members; null before the step.
CZuDTDInteger* ZuGetIPProtocolNumberType();

// The start-up display of the protocol set-up: while the IP family is built it is called with the
// id of the PCO at which a type is being registered, only when that id changes (the display shows
// "Loading " and the id).
using ZuIPSplashTextFn = void (*)(const char* pcoId);
void ZuSetIPSplashTextHook(ZuIPSplashTextFn fn);
// The registration-progress callback of the protocol builders: hands the id of the PCO at which a
// type is being registered to the start-up display, only when that id changes.
void ZuShowIPRegistrationProgress(const char* pcoId);

// The IP part of the network provider: the handles of the PCOs made by the construction step,
// the lists it leaves for later builders and the types it made (owned here; the registry points
// at them, so the registry must go first or together with this object's owner).
class CPr_IPFamily : public CPr_IP
{
public:
    explicit CPr_IPFamily(CZuDataTypeRegistry& registry);
    CPr_IPFamily(const CPr_IPFamily&) = delete;
    CPr_IPFamily& operator=(const CPr_IPFamily&) = delete;
    ~CPr_IPFamily();

    // The construction step: the PCOs in their fixed order. The flags are not read.
    static void ConstructIPFamily(CPr_IPFamily& ip, DWORD flags);

    // The EtherType binder: one transformer from every EtherType-coded link layer that exists
    // now (Ethernet II and 802.1Q VLAN always; SLL, 802.3/LLC and Cisco MetaData when made),
    // applying when the lower PDU's type (SLL "Protocol", LLC "SNAP"."PID") satisfies the
    // constraint. The Ethernet II transformer carries the flag 0x200 beside the given flags.
    // The constraint is kept by this object. The array is filled and returned.
    CArrayEx<CZuPCO::CTransformer*>& MakeEtherTypeTransformers(CArrayEx<CZuPCO::CTransformer*>& out, CZuDC* constraint,
                                                               DWORD flags);
    CArrayEx<CZuPCO::CTransformer*>& MakeEtherTypeTransformers(CArrayEx<CZuPCO::CTransformer*>& out, int64_t etherType,
                                                               DWORD flags);

    CZuDataTypeRegistry& GetRegistry() const { return m_registry; }

    // PCO handles, in the order of creation.
    CZuPCO* m_pEthernet = nullptr;
    CZuPCO* m_pMPLS = nullptr;
    CZuPCO* m_pVLAN = nullptr;
    CZuPCO* m_pLLC = nullptr;
    CZuPCO* m_pNullLoopback = nullptr;
    CZuPCO* m_pEncIP = nullptr;
    CZuPCO* m_pSLL = nullptr;
    CZuPCO* m_pCiscoMetaData = nullptr;
    CZuPCO* m_pIPv4 = nullptr;
    CZuPCO* m_pIPv6 = nullptr;
    CZuPCO* m_pAH = nullptr;
    CZuPCO* m_pESP = nullptr;
    CZuPCO* m_pUDP = nullptr;
    CZuPCO* m_pTCP = nullptr;
    CZuPCO* m_pTCPIPControl = nullptr;
    CZuPCO* m_pDNSService = nullptr;
    CZuPCO* m_pTLS10 = nullptr;
    CZuPCO* m_pTLS11 = nullptr;
    CZuPCO* m_pTLS12 = nullptr;
    CZuPCO* m_pTLSHandshake = nullptr;
    CZuPCO* m_pEAPoL = nullptr;
    CZuPCO* m_pEAP = nullptr;

    // Segment-stream-id extenders of the link layers and IP, copied into IPv4, IPv6 and TCP as
    // each is made; the UDP port extender; the encoding-context group "TLS".
    CArrayEx<CZuSegStreamIdExtender> m_segStreamIdExtenders;
    CZuSegStreamIdExtender m_udpPortExtender;
    CZuPCO::CEncocoGroupDescr* m_pTLSGroup = nullptr;

    // Shared types made by the step (null before it).
    CZuDTDInteger* m_pIPProtocolNumber = nullptr;
    CZuDTDInteger* m_pAddressFamily = nullptr;
    CZuDTDInteger* m_pPort = nullptr;
    CZuDTDInteger* m_pScopeId = nullptr;
    CZuDTDInteger* m_pRequestId = nullptr;
    CZuDTDInteger* m_pSequenceNumber = nullptr;
    CZuDTDInteger* m_pSocketError = nullptr;
    CZuDTDStruct* m_pFullSocketAddress = nullptr;
    CZuDTDStruct* m_pBindAddress = nullptr;
    CZuDTDStruct* m_pTCPLocalAddress = nullptr;
    CZuDTDStruct* m_pPeerAddress = nullptr;
    CZuDTDStruct* m_pHostAddress = nullptr;
    CZuDTDInteger* m_pEtherType = nullptr;
    CEthernetFrame* m_pEthernetFrame = nullptr;
    CZuDTDStruct* m_pMPLSHeader = nullptr;
    CEthernetFrame* m_pVLANFrame = nullptr;
    CZuDTDStruct* m_pLLCPacket = nullptr;
    CZuDTDStruct* m_pNullPacket = nullptr;
    CZuDTDStruct* m_pEncPacket = nullptr;
    CEthernetFrame* m_pSLLPacket = nullptr;
    CEthernetFrame* m_pCiscoMetaDataFrame = nullptr;

    // Steps of the construction, in their order (each public so that tests can stop early).
    void BuildSharedTypes();
    void BuildEthernet();
    void BuildMPLS();
    void BuildVLAN();
    void BuildLLC();
    void BuildNullLoopback();
    void BuildEncIP();
    void BuildSLL();
    void BuildCiscoMetaData();
    void BuildIPv4();
    void BuildIPv6();

    // TLS Handshake (TLSHandshakePCO.cpp): the PCO over the three TLS record layers with the
    // record layers' handshake transformers and the group "TLS", then the hello extension lists,
    // closed for undefined extensions. cipherSuite: the cipher-suite type of the record layer
    // (the TLMSP cipher-suite lists use it). The lists are the "Extensions" of the handshake
    // messages: the client list for Client Hello, the server list for the server's messages.
    void BuildTLSHandshake(const CArrayEx<CZuPCO::CTransformer*>& handshakeTransformers, CZuDTDInteger* cipherSuite);
    CWrapInLen<CTLVPDU>* m_pTLSClientExtensions = nullptr;
    CWrapInLen<CTLVPDU>* m_pTLSServerExtensions = nullptr;
    std::unique_ptr<CZuTypeDiscr> m_pTLSHandshakeDiscr;
    // The IP layer above the links (steps 14 to 19): AH, ESP, UDP, the IPv4, IPv6, UDP and TCP
    // headers, 'TCP/IP Control' and the IP-in-IP bindings.
    void BuildAH();
    void BuildESP();
    void BuildUDP();
    void BuildIPv4Frame();
    void BuildIPv6Frame();
    void BuildUDPFrame();
    void BuildTCP();
    void BuildTCPIPControl();
    void BuildIPInIP();
    // The transformers that carry an upper PCO by IP protocol number, in this order: in the data
    // of raw 'TCP/IP Control' sockets, in IPv4 ("Protocol"), in IPv6 (last Next Header; only when
    // IPv6 exists) and in ESP ("Trailer"."Next Header") and AH ("Next Header"), each when its
    // switch is on (insideESP for both). The array is filled and returned.
    CArrayEx<CZuPCO::CTransformer*>& MakeIPProtocolTransformers(CArrayEx<CZuPCO::CTransformer*>& out, uint64_t protocol,
                                                                DWORD flags, bool overIPv4, bool overIPv6,
                                                                bool rawSocket, bool insideESP);
    // The segmentation rules of IPv4 and IPv6 (fragments placed by their offsets).
    CArrayEx<CZuSegRules> MakeIPv4SegRules();
    CArrayEx<CZuSegRules> MakeIPv6SegRules();
    CZuDTDInteger* m_pDSCP = nullptr;
    CZuDTDStruct* m_pIPv4Frame = nullptr;
    CZuDTDStruct* m_pIPv6Frame = nullptr;
    CZuDTDStruct* m_pAHPacket = nullptr;
    CZuDTDStruct* m_pESPPacket = nullptr;
    CZuDTDStruct* m_pUDPFrame = nullptr;
    CZuDTDStruct* m_pTCPFrame = nullptr;
    CZuDTDStruct* m_pTCPControlBits = nullptr;
    const CZuDTD* m_pDataRequest = nullptr;
    const CZuDTD* m_pDataIndication = nullptr;
    CZuDC* m_pRawSocketDataPresent = nullptr;
    std::vector<std::unique_ptr<CZuPCO::CEventSet>> m_ownedEventSets;
    std::vector<std::unique_ptr<CZuTypeDiscr>> m_ownedTypeDiscrs;

    // TLS handshake messages (TLSHandshakeMessages.cpp), after BuildTLSHandshake: the fifteen
    // message types registered at 'TLS Handshake' (indexes 0 to 14, flags 0x30). cipherSuite and
    // compressionMethod: the record layer's types (null: plain 16-bit and 8-bit numbers).
    void BuildTLSHandshakeMessages(CZuDTDInteger* cipherSuite, CZuDTDInteger* compressionMethod);

    // EAPoL (EAPoL.cpp), after the handshake messages: the PCO above the EtherType link layers
    // (0x888E) and its six packet types.
    void BuildEAPoL();
    std::unique_ptr<CZuTypeDiscr> m_pEAPoLDiscr;

    // EAP (EAP.cpp), last: the PCO above 'EAPoL' with the method table "EAP-TYPES" (its request
    // and response sets, kept here), the four packet types, the EAP-TLS and PEAP reassembly, and
    // the bindings of the TLS record layers that exist (m_pTLS10, m_pTLS11, m_pTLS12).
    void BuildEAP();
    std::unique_ptr<CZuTypeDiscr> m_pEAPDiscr;
    std::vector<std::unique_ptr<CZuDV>> m_eapSets;

    // Ownership of what the steps make.
    template <class T> T* Own(T* type)
    {
        m_types.emplace_back(type);
        return type;
    }
    CZuDC* OwnDC(CZuDC* dc)
    {
        m_dcs.emplace_back(dc);
        return dc;
    }
    // A transformer from the lower PCO with the SDU path and applicability check, nothing else.
    CZuPCO::CTransformer* NewTransformer(const CZuPCO* lower, const char* sduPath, CZuDC* check, DWORD flags);

    // 'DNS Service', TLS and the transport binders.
    //
    // The binder of TCP-borne protocols: transformers from the "Data" of 'TCP/IP Control'
    // primitives of TCP sockets and from the "Data" of "TCP" and, with tlsPart, from the clear
    // data of the application-data records of "TLS 1.0", "TLS 1.1" and "TLS 1.2" (TLS 1.3 inner
    // type 23 or none). altIndex -1: no per-alternative constraints; else altCount constraints,
    // always-holds at altIndex and never-holds elsewhere. The length callback cuts the stream
    // into SDUs; the encoded-data constraint (the SDU test, may be null) is what each cut SDU
    // must satisfy, referenced, not owned. Owners that do not exist yet get no transformer.
    CArrayEx<CZuPCO::CTransformer*>& MakeStreamTransformers(CArrayEx<CZuPCO::CTransformer*>& out,
                                                            CZuPCO::CTransformer::CLengthCallback lengthCallback,
                                                            DWORD flags, CZuDC* encodedDataConstraint, BOOL tlsPart,
                                                            int32_t altIndex, int32_t altCount);
    // The binder of UDP-borne protocols: transformers from the "Data" of 'TCP/IP Control'
    // primitives of UDP sockets and from the "Data" of "UDP". The caller constraint (may be null)
    // is what the carried data must satisfy; with the flag 0x100 it checks the encoded data.
    CArrayEx<CZuPCO::CTransformer*>& MakeTransportTransformers(CArrayEx<CZuPCO::CTransformer*>& out, DWORD flags,
                                                               CZuDC* callerConstraint, int32_t altIndex,
                                                               int32_t altCount);
    // The transformers that carry 'TLS Handshake' in the clear data of the three TLS record
    // layers (handshake records; on "TLS 1.2" also application-data records of inner type 22).
    CArrayEx<CZuPCO::CTransformer*> MakeTLSHandshakeTransformers();

    // One TLS version for MakeTLSRecordLayer: the version on the wire (0x0301 to 0x0303), the
    // PCO's identification (also the name of the version's value) and the document reference of
    // the record types.
    struct CTLSVersionDescr
    {
        int64_t version = 0;
        CZuIdentified ident;
        CZuDocReference docRef;
    };
    // Creates a TLS record-layer PCO into the slot (m_pTLS10, m_pTLS11 or m_pTLS12; the TLS 1.2
    // slot also gets the TLS 1.3 inner content type, the encapsulated alert and its event set)
    // and registers its four record types.
    void MakeTLSRecordLayer(CZuPCO*& slot, const CZuEventCodeRange& eventCodes, const CTLSVersionDescr& descr);

    void BuildDNSService();
    void BuildTLSCipherSuiteTypes();
    void BuildTLSGroup();
    // The TLS stretch of the construction: cipher suites, the group "TLS", the three record layers.
    void BuildTLSRecordLayers();

    // Keeps an object that a PCO refers to without owning it (discriminators, event sets).
    template <class T> T* OwnObject(T* obj)
    {
        m_objects.emplace_back(std::shared_ptr<T>(obj));
        return obj;
    }
    CZuPCO::CTransformer* OwnTransformer(std::unique_ptr<CZuPCO::CTransformer> t);

    // "The TLS Protocol", the reference of the TLS names and record types.
    CZuDocReference m_tlsDocRef;
    CZuDTDInteger* m_pTLSCipherSuite = nullptr;
    CZuDTDInteger* m_pTLSCompressionMethod = nullptr;
    CZuDTDStruct* m_pTLSKeyRecord = nullptr;
    CZuDTDStruct* m_pTLSConnectionRecord = nullptr;
    CZuDTDStruct* m_pTLSHistoryRecord = nullptr;
    CZuDTDStruct* m_pDNSRequest = nullptr;
    CZuDTDStruct* m_pDNSConfirm = nullptr;
    // The conditions that the binders build once and share between calls.
    struct CBinderConditions;
    std::shared_ptr<CBinderConditions> m_pBinderConditions;
    std::unique_ptr<CZuPCO::CEncocoGroupDescr> m_pTLSGroupOwned;

private:
    void ClearHandles();
    // The link bindings of IPv4 (version 4) or IPv6 (version 6).
    CArrayEx<CZuPCO::CTransformer*> MakeIPLinkTransformers(int32_t version);

    CZuDataTypeRegistry& m_registry;
    std::vector<std::unique_ptr<CZuDTD>> m_types;
    std::vector<std::unique_ptr<CZuDC>> m_dcs;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> m_transformers;
    std::vector<std::shared_ptr<void>> m_objects;
};

// Hooks of the network provider's construction that later builders install: the emulator data
// links (before the IP family), the MIME builder and the QUIC, DNS, NTP and HTTP builders (after
// it). Null: the step is skipped.
using ZuNWKBuilderFn = void (*)(CPr_IPFamily& ip, DWORD flags);
enum class ZuNWKBuilder
{
    emulatorDataLinks,
    mime,
    quic,
    dns,
    ntp,
    http,
    hidePCOs,
    // After the last builder that reads them: frees the MIME rule tables.
    freeMIMERules,
    count
};
void ZuSetNWKBuilderHook(ZuNWKBuilder which, ZuNWKBuilderFn fn);

// The network provider: the one protocol provider of the process. Its construction writes a
// trace line, sets the text style and the hex-digit case from flag 0x10, creates the two emulator
// clients, runs the emulator data links, the IP family, the MIME builder and, unless flag 0x2, the
// QUIC, DNS, NTP and HTTP builders and the release of the MIME rule tables; then it prunes the PCOs
// by the flags (PrunePCOs).
class CPr_NWK : public CATCProvider
{
public:
    // Flags of the construction beyond those of CZuProvider.
    static constexpr DWORD flagNoDataIfaceDirect = 0x100; // mode 0x4: direct = no data interface
    static constexpr DWORD flagDNSOnly = 0x800;           // mode 0x4: only DNS and the control PCOs visible
    static constexpr DWORD flagNTPOnly = 0x1000;          // mode 0x4 without 0x800: only NTP and the control PCOs

    CPr_NWK();
    ~CPr_NWK() override;
    void PerformConstruction(DWORD flags, const CSockAddr& addr1, const CSockAddr& addr2) override;
    // Switches the locks of both emulator clients.
    void SetMultiThreaded(BOOL on, BOOL flag) override;
    CPr_IPFamily& GetIP() { return *m_pIP; }

    // The PCOs that the pruning's narrowing keeps visible beside the two control PCOs: the DNS
    // family's four PCOs (flag 0x800) and the NTP PCO (flag 0x1000). Those not set by the time the
    // builders have run are looked up by their ids ("DNS", "mDNS", "StatefulDNS", "LLMNR", "NTP").
    void SetDNSPCOs(CZuPCO* dns, CZuPCO* mdns, CZuPCO* statefulDNS, CZuPCO* llmnr);
    void SetNTPPCO(CZuPCO* ntp) { m_pNTPPCO = ntp; }

    // The pruning step alone (mode 0x1 or 0x4 by the flags; nothing without either): visits the
    // registry's PCOs in order, hides some and removes the ones collected, in that order.
    void PrunePCOs(DWORD flags);

private:
    // Whether the transceiver counts as reaching the network directly in mode 0x4.
    bool IsDirectTransceiver(const CZuPCO::CTransceiver* t, DWORD flags) const;
    bool IsControlPCO(const CZuPCO* pco) const;

    std::unique_ptr<CPr_IPFamily> m_pIP;
    CZuPCO* m_pDNSPCOs[4] = {};
    CZuPCO* m_pNTPPCO = nullptr;
};
