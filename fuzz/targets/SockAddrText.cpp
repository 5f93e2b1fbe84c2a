// Socket addresses from text ("a.b.c.d:port", "[v6]:port") and from their packed byte form, as
// settings, scripts and saved documents give them; each address read is written again.
#include "foundation/net/SockAddr.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSockAddr a;
    if (a.FromString(text.c_str())) {
        const CString back = a.ToString(true);
        CSockAddr b;
        (void)b.FromString(back);
        BYTE packed[20];
        (void)a.ToBytes(packed);
    }
    // The packed form: at most 20 octets are ever read.
    BYTE bytes[20] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    CSockAddr c;
    (void)c.FromBytes(bytes);
    (void)c.ToString(true);
    CSockAddr d(text.c_str(), size > 0 ? data[0] * 257 : 0);
    (void)d.ToString(false);
    return 0;
}
