// DNS Stateful Operations over TCP as they arrive: the stream is cut into messages by their
// two-octet length, the DNS Push discriminator names the type of each (a message too short for
// its DSO-TYPE is an error of the data, never a crash), and each message is read as the DSO
// header followed by its TLVs, the primary one and any after it.
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/dns.h"
#include "tests/dns/DSOTestTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CDSOTestTypes s_types;
    static CStatefulDNSTypeDiscr s_discr;
    if (size > 65536) return 0;
    const CZuBitString stream(data, static_cast<int>(size));
    int32_t pos = 0;
    for (;;) {
        const int32_t before = pos;
        if (CPr_DNS::DSO_GetMsgLen(nullptr, stream, pos) != 2) {
            if (pos != before) std::abort();
            break;
        }
        if (pos <= before || static_cast<UINT>(pos) > stream.GetLengthInBits()) std::abort();
        CZuBitString one;
        stream.ExtractBits(static_cast<UINT>(before), one, static_cast<UINT>(pos - before));
        try {
            const int32_t type = s_discr.Get(one, nullptr);
            if (type < -1 || type > 4) std::abort();
        } catch (const CExceptionEx&) {
        }
        std::unique_ptr<CZuDV> v(s_types.msg.CreateDV(0, nullptr, -1));
        int32_t at = 0;
        try {
            s_types.msg.DecodeValSpecific(v.get(), one, at, 0);
            CZuBitString again;
            s_types.msg.EncodeValSpecific(v.get(), again, 0);
        } catch (const CException&) {
        }
    }
    return 0;
}
