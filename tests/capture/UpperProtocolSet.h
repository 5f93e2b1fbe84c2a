// The IP family with the DNS and NTP definitions on a registry of their own, finished: what the
// capture tests, the frame-decoder benchmark and its fuzz target decode with.
#pragma once

#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/provider/ProviderState.h"

struct CUpperProtocolSet
{
    CUpperProtocolSet()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        dns.PerformConstruction();
        ntp.BuildDefinitions();
        reg.Finish();
    }
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_DNS dns{ip};
    CPr_NTP ntp{ip};
};
