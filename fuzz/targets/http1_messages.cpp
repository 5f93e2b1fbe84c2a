// One direction of an HTTP/1.1 connection: the HTTP length callback cuts the octets into messages
// (what is left at the end is the message the connection's end cuts), the "HTTP" PCO's
// discriminator chooses each one's type among the request and response types, and the message is
// decoded with that type, then written back with its received form and decoded again. Every
// failure must be a decoding error of that message: no crash, no hang; the messages after it
// still decode.
#include "fuzz/HTTPFuzzSet.h"
#include "tests/http/HTTPSegCutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

CZuPCO& HttpPCO()
{
    return *fuzzing::HTTPFuzzSet().m_pcoHTTP;
}

// Decodes one message; answers whether it decoded without errors.
bool DecodeOne(const CZuPCO& pco, const std::string& unit, std::unique_ptr<CZuDV>& val)
{
    const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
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

void Message(const CZuPCO& pco, const std::string& unit)
{
    std::unique_ptr<CZuDV> val;
    if (!DecodeOne(pco, unit, val) || !val) return;
    CZuBitString out;
    try {
        val->GetDTD()->Encode(val.get(), out, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return;
    }
    const std::string again(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBits() / 8);
    std::unique_ptr<CZuDV> second;
    DecodeOne(pco, again, second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CZuPCO& pco = HttpPCO();
    const std::string stream(reinterpret_cast<const char*>(data), size);
    size_t end = 0;
    for (const httpseg::CUnit& u : httpseg::CutWhole(stream)) {
        if (u.result == 2 && u.to > u.from) Message(pco, stream.substr(u.from, u.to - u.from));
        end = u.to;
    }
    if (end < stream.size()) Message(pco, stream.substr(end));
    return 0;
}
