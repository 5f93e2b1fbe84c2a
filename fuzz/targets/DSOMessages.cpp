// DNS Stateful Operations over TCP as they arrive: the stream is cut into messages by their
// two-octet length, the DNS Push discriminator names the type of each (a message too short for
// its DSO-TYPE is an error of the data, never a crash), and each message is read as the DSO
// header followed by its TLVs, the primary one and any after it, and as the "StatefulDNS" message
// type that the discriminator chose: decoded, shown, checked and encoded again with "Preserve".
#include "fieldtypes/fieldtypes.h"
#include "fuzz/DNSFuzzSet.h"
#include "protocols/dns/dns.h"

#include "datatypes/paths/ValRef.h"
#include "tests/dns/DSOTestTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CDSOTestTypes s_types;
    static CStatefulDNSTypeDiscr s_discr;
    static fuzzing::CDNSFuzzSet s_set;
    const CZuPCO* pco = s_set.dns.m_pStatefulDNS;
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
        int32_t type = -1;
        try {
            type = s_discr.Get(one, nullptr);
            if (type < -1 || type >= pco->GetRegisteredTypeCount()) std::abort();
        } catch (const CExceptionEx&) {
        }
        if (type >= 0) {
            const CZuDTD* msg = pco->GetRegisteredType(type)->GetType();
            std::unique_ptr<CZuDV> v(msg->CreateDV(3, nullptr, -1));
            int32_t at = 0;
            try {
                msg->DecodeValSpecific(v.get(), one, at, 0x2000);
                CString text;
                v->FormatVal(text, 0);
                (void)CZuDVRef(v.get(), 1).Validate(0, FALSE);
                CZuBitString again;
                msg->EncodeValSpecific(v.get(), again, 0x2000);
            } catch (const CException&) {
            }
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
