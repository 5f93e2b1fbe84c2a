// A train of received Ethernet frames decoded one after another through the stack model at the
// Ethernet root of the IP family, with one reassembly cache across them: IPv4 and IPv6 headers
// with options and extension chains, fragments, AH, ESP, UDP and TCP with their checksums. The
// input is a list of frames, each a 2-octet big-endian length followed by that many octets (a
// shorter remainder is the last frame). Every failure must be a decoding error.
#include "tests/ip/IPLayerSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static iptest::CFamily* s_family = new iptest::CFamily(true);
    iptest::CStackDecoder decoder(*s_family);
    for (size_t at = 0; at + 2 <= size;) {
        size_t n = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        if (n > size - at) n = size - at;
        decoder.Decode(s_family->ip.m_pEthernet, iptest::Bytes(data + at, data + at + n));
        at += n;
    }
    return 0;
}
