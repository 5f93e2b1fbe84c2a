// The provider set with the HTTP family, as the HTTP grammar fuzz targets decode with it: built
// once per process (current text style, the registry finished), living to process exit.
#pragma once

#include "protocols/http/HTTPProvider.h"
#include "protocols/http_grammar/HttpGrammar.h"
#include "protocols/ntp_quic_mime/Builders.h"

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

} // namespace fuzzing
