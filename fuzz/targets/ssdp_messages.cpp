// One SSDP datagram: the "SSDP" PCO's discriminator chooses NOTIFY, M-SEARCH or "200 OK" by the
// first characters, the datagram is decoded with that type, written back with its received form
// and decoded again. Every failure must be a decoding error of the datagram: no crash, no hang.
#include "fuzz/HTTPFuzzSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// Decodes one datagram; answers whether it decoded without errors.
bool DecodeOne(const CZuPCO& pco, const std::string& datagram, std::unique_ptr<CZuDV>& val)
{
    const CZuBitString bits(datagram.data(), static_cast<int>(datagram.size()));
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0) return false;
    Check(idx < pco.GetRegisteredTypeCount());
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        type->Decode(val.get(), bits, pos, &errors, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return false;
    }
    Check(pos >= 0 && static_cast<UINT>(pos) <= bits.GetLengthInBits());
    return errors.GetSize() == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CZuPCO& pco = *fuzzing::HTTPFuzzSet().m_pcoSSDP;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CZuDV> val;
    if (!DecodeOne(pco, datagram, val) || !val) return 0;
    CZuBitString out;
    try {
        val->GetDTD()->Encode(val.get(), out, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return 0;
    }
    const std::string again(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBits() / 8);
    std::unique_ptr<CZuDV> second;
    DecodeOne(pco, again, second);
    return 0;
}
