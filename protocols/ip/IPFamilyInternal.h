// Shared pieces of the IP-family construction files.
#pragma once

#include "protocols/ip/IPFamily.h"

#include <map>

// Publishes the full socket address and the IP protocol number type of the builder (null: the
// published values are cleared when they are this builder's).
void ZuPublishIPSharedTypes(const CPr_IPFamily* ip);
void ZuUnpublishIPSharedTypes(const CPr_IPFamily* ip);

// The EtherType values of the link bindings.
constexpr int64_t kEtherTypeIPv4 = 0x0800;
constexpr int64_t kEtherTypeVLAN = 0x8100;
constexpr int64_t kEtherTypeIPv6 = 0x86DD;
constexpr int64_t kEtherTypeMPLS = 0x8847;
constexpr int64_t kEtherTypeCiscoMetaData = 0x8909;
constexpr int64_t kEtherTypeEAPoL = 0x888E;
constexpr int64_t kMaxPayloadLength = 1500;

// Transformer flags of the bindings.
constexpr DWORD kBindFlags = 32;
constexpr DWORD kEthernetBindFlag = 0x200;

// TLS: the length callbacks of the record and handshake transformers (2 and the position moved
// past one complete record or handshake message, 0 while it is incomplete) and the split callback
// of the encoding-context group "TLS" (the connection of the PDU and its direction).
int32_t TLS_GetRecordLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
int32_t TLS_GetHandshakeMsgLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);
void TLS_SplitConnections(CZuDV* groupVal, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* node, CZuDV* splitVal);
// The number of named cipher suites and their table (ascending values).
struct CZuTLSCipherSuiteName
{
    int64_t value;
    const char* name;
};
const CZuTLSCipherSuiteName* ZuTLSCipherSuiteNames(int32_t& count);

// The conditions of the TCP and UDP binders, built on first need and shared by every later call.
struct CPr_IPFamily::CBinderConditions
{
    CZuDC* pDataPresent = nullptr;      // "Data" present
    CZuDC* pTCPProtocol = nullptr;      // "Protocol" present and 6
    CZuDC* pUDPProtocol = nullptr;      // "Protocol" present and 17
    CZuDC* pClearDataPresent = nullptr; // "Data (clear)" present
    CZuDC* pTLSRecordCondition[3] = {}; // application data of "TLS 1.0", "TLS 1.1", "TLS 1.2"
    // "Data" present and satisfying the caller constraint (the null key: no constraint).
    std::map<const CZuDC*, CZuDC*> controlDataChecks;
    std::map<const CZuDC*, CZuDC*> udpDataChecks;
};

// The per-alternative constraints of a binding: none for the index -1, else count entries,
// always-holds at the index and never-holds elsewhere.
CArrayEx<CZuDC*> ZuAlternativeConstraints(int32_t altIndex, int32_t altCount);
