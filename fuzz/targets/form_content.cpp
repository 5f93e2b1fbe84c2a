// One application/x-www-form-urlencoded body decoded as the "Message" of the form-content PCO,
// written back and decoded again: the second value must decode and write the same text. Failures
// must be decoding errors: no crash, no hang.
#include "fuzz/HTTPFuzzSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const CZuTextType& FormMessage()
{
    CZuPCO* pco = fuzzing::HTTPFuzzSet().m_pcoFormUrlEncoded;
    Check(pco && pco->GetRegisteredTypeCount() == 1);
    return *ZuAsTextType(pco->GetRegisteredType(0)->GetType());
}

bool Decode(const CZuTextType& type, const CZuCharString& text, std::unique_ptr<CZuDV>& val, int32_t& pos)
{
    val = ZuNewTextDV(const_cast<CZuTextType&>(type).AsDTD(), 0);
    CZuTextType::ErrorTrace trace;
    pos = 0;
    return DecodeTextAt(&type, val.get(), text, pos, trace, -1, 0) != FALSE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CZuTextType& type = FormMessage();
    const CZuCharString text(CString(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    std::unique_ptr<CZuDV> val;
    int32_t pos = 0;
    if (!Decode(type, text, val, pos)) return 0;
    Check(pos >= 0 && pos <= text.GetLength());
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    if (!type.EncodeText(val.get(), out, trace, 0)) return 0;
    std::unique_ptr<CZuDV> again;
    int32_t end = 0;
    Check(Decode(type, out, again, end));
    Check(end == out.GetLength());
    CZuCharString second;
    CZuTextType::ErrorTrace trace2;
    Check(type.EncodeText(again.get(), second, trace2, 0));
    Check(second.GetStr() == out.GetStr());
    return 0;
}
