// The DNS definitions on a registry of their own above the IP family, as the DNS fuzz targets decode
// with them; built once per process.
#pragma once

#include "protocols/dns/dns.h"

namespace fuzzing {

struct CDNSFuzzSet
{
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_DNS dns{ip};
    CDNSFuzzSet()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        dns.PerformConstruction();
        reg.Finish();
    }
};

} // namespace fuzzing
