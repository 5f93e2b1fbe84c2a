// Received frames decoded through the protocol stack, as the receive path and capture decoding do:
// the test protocol set (Ethernet, 802.1Q, IPv4, IPv6, UDP, TCP, ICMP, DNS over UDP and TCP, a
// tunnel that makes the stack graph cyclic) decodes each frame from the Ethernet layer up,
// discriminating upper layers and reassembling TCP streams. The input is a series of frames, each
// after a two-octet length; the frames of one input share one reassembly cache. Every failure must
// be a decoding error of the tree.
#include "tests/stack/support/TestProtocolSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace stacktest;

namespace {

struct CStack
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CStack() { reg.Finish(0); }
};

// Frames per input: more add nothing that fewer frames do not reach.
constexpr int kMaxFrames = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static CStack* s_stack = new CStack();
    CZuReassCache cache;
    CReassResult result;
    size_t at = 0;
    for (int k = 0; k < kMaxFrames && at + 2 <= size; ++k) {
        size_t n = static_cast<size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        const CZuBitString bits(data + at, static_cast<int>(n));
        at += n;
        CZuDecodeTrees trees(true);
        CZuVisitCounters visits;
        CZuExceptions ambiguities;
        CZuDecodeRequest req;
        req.pRegistry = &s_stack->reg;
        req.pCache = &cache;
        req.nMsgNum = k;
        req.pResult = &result;
        req.pVisits = &visits;
        req.pAmbiguities = &ambiguities;
        CZuDecodeLevel level;
        level.pPCO = s_stack->set.eth;
        level.pValue = DecodeEntire(&s_stack->set.ethFrame, bits).release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7 | ZU_DECODE_RECORD_SEGPOS;
        try {
            CZuProvider::DecodeAtPCO(req, level);
        } catch (const CException&) {
        }
    }
    return 0;
}
