#include "protocols/ntp_quic_mime/Builders.h"

#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"

void ZuInstallNTPQUICMIMEBuilders()
{
    ZuSetNWKBuilderHook(ZuNWKBuilder::mime, [](CPr_IPFamily&, DWORD) { ZuBuildMIMEDefinitions(); });
    ZuSetNWKBuilderHook(ZuNWKBuilder::quic, &ZuBuildQUICDefinitions);
    ZuSetNWKBuilderHook(ZuNWKBuilder::ntp, &ZuBuildNTPDefinitions);
    ZuSetNWKBuilderHook(ZuNWKBuilder::freeMIMERules, [](CPr_IPFamily&, DWORD) { ZuFreeMIMERuleTables(); });
}
