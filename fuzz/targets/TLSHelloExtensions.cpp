// Hello extension blocks decoded with the client list (first octet even) or the server list (odd),
// then written again as received. Every failure must be a decoding error; nothing may crash, and
// decoding never reads past the block.
#include "tests/ip/TLSHelloExtensionsSupport.h"

#include "fieldtypes/wrappers/Padded.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static tlstest::CTLSFamily* s_family = new tlstest::CTLSFamily(true);
    const CZuDTD* list = (data[0] & 1) ? s_family->Server() : s_family->Client();
    const tlstest::Bytes block(data + 1, data + size);
    tlstest::CDecoded d = tlstest::DecodeList(list, block);
    if (d.endBits > static_cast<int32_t>(block.size() * 8)) __builtin_trap();
    if (d.errors.empty()) tlstest::Encode(d.val.get(), ZU_CODE_PRESERVE);
    return 0;
}
