#include "transport/fieldtypes/ConsistentTypes.h"

#include "fieldtypes/ip/ControlPrimitives.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/sync/OnceGuard.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>

// ---- CConsistentIPv46Address

CConsistentIPv46Address::CConsistentIPv46Address() : CConsistentFixedSizesOctetStr(4, 16, -1)
{
    std::unique_ptr<CZuDV> v4 = CreateDV(0, nullptr, -1);
    static_cast<CIPAddressVal*>(v4.get())->FromStr("127.0.0.1");
    AddNamedValDV(std::move(v4), CZuIdentified("IPv4 loopback"));
    std::unique_ptr<CZuDV> v6 = CreateDV(0, nullptr, -1);
    static_cast<CIPAddressVal*>(v6.get())->FromStr("::1");
    AddNamedValDV(std::move(v6), CZuIdentified("IPv6 loopback"));
}

CConsistentIPv46Address::CConsistentIPv46Address(const CConsistentIPv46Address& src) = default;

CString CConsistentIPv46Address::GetKindDescr() const
{
    return "an IPv4 ";
}

CString CConsistentIPv46Address::GetSyntaxDescr() const
{
    return "IPv4 address - e.g., '192.168.8.15',\nor IPv6 address, not including Scope ID - e.g., "
           "'fe80::a8b3:f70a:73e5:edaa'";
}

std::unique_ptr<CZuDTD> CConsistentIPv46Address::Clone(BOOL) const
{
    return std::make_unique<CConsistentIPv46Address>(*this);
}

CConsistentIPv46Address* CConsistentIPv46Address::GetShared()
{
    static CConsistentIPv46Address* s_shared = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = new CConsistentIPv46Address(); // lives to process exit
    return s_shared;
}

// ---- primitives

void CIPCtrlPrimitive::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    if (ZuIsLowercaseTextStyle()) bits.AppendBits(0x82, 8, 0);
    CConsistentDiscriminateable::EncodeValSpecific(val, bits, opts);
}

void CIPCtrlPrimitive::DecodeCodeAndParams(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                           DWORD opts)
{
    if (const auto* primitive = dynamic_cast<const CIPCtrlPrimitive*>(dtd))
        primitive->CConsistentDiscriminateable::DecodeValSpecific(val, bits, pos, opts);
    else
        dtd->DecodeValSpecific(val, bits, pos, opts);
}

void CIPCtrlPrimitive::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    // The marker octet, and data in the code-13 layout, are the field-type library's rule.
    ZuDecodeIPCtrlPrimitive(this, val, bits, pos, opts, &DecodeCodeAndParams);
}
