#include "transport/fieldtypes/SocketAddressType.h"

#include "foundation/sync/OnceGuard.h"
#include "transport/fieldtypes/ConsistentTypes.h"

namespace {

struct CSocketAddressTypes
{
    CZuDTDInteger family{FALSE, 8, TRUE, 0};
    CZuDTDInteger scope{FALSE, 32, TRUE, 0};
    CZuDTDInteger port{FALSE, 16, TRUE, 0};
    CConsistentStruct address;

    CSocketAddressTypes()
    {
        family.AddNamedValStr(2, "IPv4");
        family.AddNamedValStr(23, "IPv6");
        address.AddMbr(CZuIdentified("Family"), &family, FALSE, nullptr);
        address.AddMbr(CZuIdentified("IP Address"), CConsistentIPv46Address::GetShared(), TRUE, nullptr);
        address.AddMbr(CZuIdentified("ScopeID"), &scope, TRUE, nullptr);
        address.AddMbr(CZuIdentified("Port"), &port, TRUE, nullptr);
    }
};

} // namespace

CZuDTDStruct* ZuGetSocketAddressType()
{
    static CSocketAddressTypes* s_types = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_types = new CSocketAddressTypes(); // lives to process exit
    return &s_types->address;
}
