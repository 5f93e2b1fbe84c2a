// NTP messages as they arrive over UDP: the PCO "NTP" chooses the type by "Mode" and decodes the
// whole datagram (regular messages with extension fields and a MAC, control messages with their
// status word, private messages with their items). Every failure must be an error of the value.
#include "protocols/ntp_quic_mime/NTPProvider.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct CNTPFuzzSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_NTP ntp{ip};
    CNTPFuzzSet()
    {
        ntp.BuildDefinitions();
        reg.Finish();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CNTPFuzzSet set;
    if (size > 4096) return 0;
    const CZuBitString bits(data, static_cast<int>(size));
    const CZuDTD* type = set.ntp.m_pNTP->ChooseTypeOfData(bits);
    if (!type) return 0;
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    try {
        type->DecodeValSpecific(v.get(), bits, pos, 0);
        CZuBitString again;
        type->EncodeValSpecific(v.get(), again, 0);
    } catch (const CExceptionEx&) {
    } catch (const CException&) {
    }
    return 0;
}
