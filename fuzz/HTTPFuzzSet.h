// The provider set with the HTTP family, as the HTTP grammar fuzz targets decode with it: built
// once per process (current text style, the registry finished), living to process exit.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzing {

inline CPr_HTTP& HTTPFuzzSet()
{
    static CPr_HTTP* s_http = [] {
        for (int i = 0; i < static_cast<int>(ZuNWKBuilder::count); ++i)
            ZuSetNWKBuilderHook(static_cast<ZuNWKBuilder>(i), nullptr);
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallHTTPBuilder();
        static CPr_NWK provider; // lives to process exit, with the types of the family
        provider.Construct(CSockAddr(), CSockAddr(), CZuProvider::flagLowerCaseText);
        return ZuGetHTTPProvider();
    }();
    return *s_http;
}

// Decodes one message as the type that the PCO's text-prefix discriminator chooses, keeping its
// received form; answers whether it decoded without errors. A type index out of range or an end
// position beyond the text aborts.
inline bool DecodeByPrefix(const CZuPCO& pco, const std::string& unit, std::unique_ptr<CZuDV>& val)
{
    const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0) return false;
    if (idx >= pco.GetRegisteredTypeCount()) std::abort();
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        type->Decode(val.get(), bits, pos, &errors, ZU_TXT_KEEP_FORM);
    } catch (const CExceptionEx&) {
        return false;
    }
    if (pos < 0 || static_cast<UINT>(pos) > bits.GetLengthInBits()) std::abort();
    return errors.GetSize() == 0;
}

} // namespace fuzzing
