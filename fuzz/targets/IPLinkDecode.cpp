// Received link-layer frames decoded from a root PCO of the IP family up through the link layers
// (Ethernet II, MPLS, 802.1Q VLAN, 802.3/LLC, Cisco MetaData, Null/Loopback, Enc IP, SLL) to the IP
// bindings. The first input octet chooses the root (modulo 4), the rest is the frame. Every
// failure must be a decoding error; nothing may crash or climb without end.
#include "tests/ip/IPTestSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static iptest::CFamily* s_family = new iptest::CFamily(true);
    CZuPCO* roots[] = {s_family->ip.m_pEthernet, s_family->ip.m_pNullLoopback, s_family->ip.m_pEncIP,
                       s_family->ip.m_pSLL};
    const iptest::Bytes frame(data + 1, data + size);
    const auto layers = iptest::Walk(roots[data[0] % 4], frame);
    if (layers.size() > 16) __builtin_trap();
    return 0;
}
