// Send actions on the program's protocol set, as the Send editor meets them: a DNS query imported
// from a capture (dig's query to a resolver on the loopback, put by the capture export into a
// 'TCP/IP Control' "Data Request") and the NTP message over a "Data Request" of a drawn Send (the
// example flowchart's). Shared by the layer-editor tests and benchmarks.
#pragma once

#include "app/core/NTPPollExample.h"
#include "datatypes/paths/ValRef.h"
#include "flowchart/model/SDL.h"
#include "protocols/ip/IPFamily.h"
#include "stack/registry/DataTypeRegistry.h"
#include "tests/support/OctetBits.h"
#include "transport/net/ValueAccess.h"

#include <memory>
#include <utility>
#include <vector>

namespace sendtest {

// dig @127.0.0.1 a.marlowin.test A: the question and an OPT record with a client cookie.
inline const std::vector<int>& DigQueryOctets()
{
    static const std::vector<int> query = {0x38, 0x82, 0x01, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                                           0x01, 0x61, 0x08, 0x6d, 0x61, 0x72, 0x6c, 0x6f, 0x77, 0x69, 0x6e, 0x04,
                                           0x74, 0x65, 0x73, 0x74, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x29,
                                           0x04, 0xd0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x0a, 0x00, 0x08,
                                           0xa8, 0x26, 0x0a, 0x72, 0xaa, 0x13, 0xff, 0xbe};
    return query;
}

// The DNS query decoded from dig's octets; decoded: how many bits the decoding took.
inline std::unique_ptr<CZuDV> DecodedDigQuery(const CZuDataTypeRegistry& reg, int32_t* decoded = nullptr)
{
    const CZuDTD* type = reg.FindPCO("DNS")->FindRegisteredType("Query")->GetType();
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    int32_t end = 0;
    type->DecodeValSpecific(v.get(), testsupport::FromOctets(DigQueryOctets()), end, 0);
    if (decoded) *decoded = end;
    return v;
}

inline void ImportedDNSSend(const CZuDataTypeRegistry& reg, CZuMSActionSend& send)
{
    std::unique_ptr<CZuDV> request(
        reg.FindPCO("TCP/IP Control")->FindRegisteredType("Data Request")->GetType()->CreateDV(16, nullptr, -1));
    ZuSetMbrInt(request.get(), "Protocol", 17);
    for (const auto& [member, port] : {std::pair{"Local Address", 40000}, std::pair{"Remote Address", 53}}) {
        CZuDV* address = ZuMbr(request.get(), member);
        ZuSetMbrInt(address, "Family", 2);
        CZuDVRef(address).GetSubValByName("IP Address").FromStr("127.0.0.1");
        ZuSetMbrInt(address, "Port", port);
    }
    const std::vector<BYTE> octets(DigQueryOctets().begin(), DigQueryOctets().end());
    ZuSetMbrOctets(request.get(), "Data", octets.data(), static_cast<uint32_t>(octets.size()));
    send.m_PDUTree.SetValue(request.release());
    send.m_PDUTree.InsertChild(new CZuPDUNode(DecodedDigQuery(reg).release()));
}

inline void DrawnNTPSend(CPr_NWK& provider, CZuMSActionSend& send)
{
    CZuSDL example;
    ZuBuildNTPPollExample(example, provider);
    send = CZuMSActionSend(example.m_Nodes.m_Sends[0]->m_Action);
}

} // namespace sendtest
