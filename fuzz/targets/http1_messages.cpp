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
#include <memory>

namespace {

CZuPCO& HttpPCO()
{
    return *fuzzing::HTTPFuzzSet().m_pcoHTTP;
}

void Message(const CZuPCO& pco, const std::string& unit)
{
    std::unique_ptr<CZuDV> val;
    if (!fuzzing::DecodeByPrefix(pco, unit, val) || !val) return;
    CZuBitString out;
    try {
        val->GetDTD()->Encode(val.get(), out, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return;
    }
    const std::string again(reinterpret_cast<const char*>(out.GetData()), out.GetLengthInBits() / 8);
    std::unique_ptr<CZuDV> second;
    fuzzing::DecodeByPrefix(pco, again, second);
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
