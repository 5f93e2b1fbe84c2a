// Received link-layer frames decoded from a root PCO of the IP family up through the link layers
// (Ethernet II, MPLS, 802.1Q VLAN, 802.3/LLC, Cisco MetaData, Null/Loopback, Enc IP, SLL) to the IP
// bindings, by the stack model's own decoder as capture decoding runs it. The first input octet
// chooses the root (modulo 4), the rest is the frame. Every failure must be a decoding error;
// nothing may crash, and the decode never climbs past the decoder's layer limit.
#include "fuzz/targets/DecodeDepthOracle.h"
#include "tests/ip/IPTestSupport.h"

#include "stack/capture/DecodedMessage.h"
#include "stack/provider/ProviderState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static iptest::CFamily* s_family = [] {
        auto* f = new iptest::CFamily(true);
        f->reg.Finish();
        ZuSetCurrentRegistry(&f->reg);
        return f;
    }();
    CZuPCO* roots[] = {s_family->ip.m_pEthernet, s_family->ip.m_pNullLoopback, s_family->ip.m_pEncIP,
                       s_family->ip.m_pSLL};
    const CZuBitString frame(data + 1, static_cast<int>(size - 1));
    CZuReassCache cache;
    CZuCaptureDecodeIn in;
    in.pRegistry = &s_family->reg;
    in.pCache = &cache;
    CZuDumpReceivers none;
    CZuProvider::CDecodedMessage rec;
    CZuProvider::DecodeMessage(nullptr, frame, 0, nullptr, 0x40, nullptr, roots[data[0] % 4], in, none, &rec);
    fuzzsupport::CheckDecodeDepth(rec);
    return 0;
}
