// PDU trees to send over the test protocol set (made for sending): a DNS-like query over UDP over
// IPv4 over Ethernet, layer by layer, and the pcap writer of the tshark comparisons.
#pragma once

#include "tests/stack/support/TestProtocolSet.h"

#include <string>
#include <vector>

namespace stacktest {

class CSendFixture
{
public:
    CSendFixture();
    ~CSendFixture();
    CSendFixture(const CSendFixture&) = delete;
    CSendFixture& operator=(const CSendFixture&) = delete;

    // New values (owned by the caller).
    CZuDV* NewDnsQuery(uint16_t id, const char* name) const;
    CZuDV* NewUdp(uint16_t sport, uint16_t dport) const;
    CZuDV* NewTcp(uint16_t sport, uint16_t dport) const;
    // A query with its TCP length field.
    CZuDV* NewDnsTcpQuery(uint16_t id, const char* name) const;
    CZuDV* NewIpv4(uint32_t src, uint32_t dst) const;
    CZuDV* NewEth() const;

    static CZuDV* FillDnsQuery(CZuDV* v, uint16_t id, const char* name);

    // The bytes of a value's encoding.
    static std::vector<uint8_t> Bytes(const CZuDV* val);

    CZuDataTypeRegistry reg{1, 0};
    std::unique_ptr<CTestProtocolSet> set;
};

// Sets a member (created when absent) to a number, or to bytes.
void SetMbr(CZuDV* val, const char* name, int64_t number);
void SetMbrBytes(CZuDV* val, const char* name, const std::vector<uint8_t>& bytes);

// Writes Ethernet frames to a classic pcap file.
bool WritePcap(const std::string& path, const std::vector<std::vector<uint8_t>>& frames);

} // namespace stacktest
