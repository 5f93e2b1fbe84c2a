// The per-direction HTTP connection records that the encoding-context groups "HTTP/2" and
// "HTTP/3" keep in "Connections": the look-up of a message's record by the socket addresses of
// its lower PDUs (through the index that the list value keeps with it, else a scan), the group
// callback that gives each decoded message a copy of its record, and the services through which
// the HTTP/2 header-block decoding of the field-type library reaches them.
//
// Memory stays bounded on long captures: the HPACK dynamic table evicts as RFC 7541 section 4.4
// says (the header-block decoding does it), and a context holds at most kMaxConnections records,
// the least recently used going first: the new record takes its place in the array.
#pragma once

#include "fieldtypes/tls/RecordLists.h"
#include "stack/model/PCO.h"

namespace http2conn {

// The value of "Connections": the records with the index of their addresses, told of every change
// of the list as it happens, so that a look-up costs the same however many records the list holds.
class CConnectionListVal final : public fieldtypes::CIndexedListVal<CConsistentArrayWithMapVal>
{
public:
    using CIndexedListVal::CIndexedListVal;
};

// The type of "Connections": a consistent array whose values are the list above.
class CConnectionList : public CConsistentArrayWithMap
{
public:
    explicit CConnectionList(CZuDTD* elementDTD) : CConsistentArrayWithMap(elementDTD) {}
    CConnectionList(const CConnectionList& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The most records one context holds (like the streams of a reassembly cache).
inline constexpr int32_t kMaxConnections = 65536;
// The cap in force (tests lower it); answers the former one.
int32_t SetConnectionCap(int32_t cap);
// The bits of the addresses' hash that the index keys its records by (64; tests take fewer, so
// that directions share a key); answers the former count.
int32_t SetAddressHashBits(int32_t bits);

// The record of (source, destination) in the group value's "Connections", appended when missing
// and create is set; null otherwise. Never raises.
CZuDVStruct* FindConnection(CZuDV* context, const CZuDV* source, const CZuDV* destination, BOOL create);
// With any: the first record. Else the record of the addresses of the node's lower PDUs; without
// them a trace line and null.
CZuDVStruct* GetConnection(CZuDV* context, BOOL any, CZuPDUNode* lowerPDUs, BOOL create);
// The group callback: element 0 of the message context's "Connections" becomes a copy of the
// message's record when the live context holds one.
void ExtractConnection(CZuDV* context, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* lowerPDUs, CZuDV* messageContext);

// Installs the services of the HTTP/2 header-block decoding (the connection look-up, the static
// names, the text types of header values).
void InstallHTTP2Services();

} // namespace http2conn

// The group callback of "HTTP/2" and "HTTP/3" under the name the HTTP/2 definitions give it.
void HTTPConnectionEncocoCallback(CZuDV* context, const CArrayEx<CZuDV*>& decoded, CZuPDUNode* lowerPDUs,
                                  CZuDV* messageContext);
