#include "transport/net/MACAddress.h"

#include "datatypes/model/DVStrings.h"
#include "foundation/sync/OnceGuard.h"

#include <atomic>
#include <memory>

namespace {
std::atomic<ZuOUILookupHook> g_ouiHook{nullptr};
}

void ZuSetOUILookupHook(ZuOUILookupHook hook)
{
    g_ouiHook.store(hook);
}

CMACAddress::CMACAddress()
{
    GetLastEntry()->GetPart1().AddSize(6);
}

std::unique_ptr<CZuDTD> CMACAddress::Clone(BOOL) const
{
    return std::make_unique<CMACAddress>(*this);
}

void CMACAddress::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CZuDTDOctetStr::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & (0x10 | 0x80)) return;
    auto* octets = dynamic_cast<const CZuDVOctetStr*>(val);
    if (!octets || octets->GetLengthInBits() < 24) return;
    const ZuOUILookupHook hook = g_ouiHook.load();
    if (!hook) return;
    const BYTE* p = octets->GetData();
    const uint32_t oui = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    CString shortName, fullName;
    if (!hook(oui, shortName, fullName)) return;
    text += " (";
    text += shortName.IsEmpty() ? fullName : shortName;
    text += ")";
}

CMACAddress* CMACAddress::GetShared()
{
    static std::unique_ptr<CMACAddress> s_shared;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = std::make_unique<CMACAddress>();
    return s_shared.get();
}
