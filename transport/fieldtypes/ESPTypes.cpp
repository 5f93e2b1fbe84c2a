#include "transport/fieldtypes/ESPTypes.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/sync/OnceGuard.h"
#include "transport/net/ValueAccess.h"

namespace {

BYTE OctetAt(const CZuBitString& bits, int32_t pos, int64_t octet)
{
    return static_cast<BYTE>(bits.GetBits(static_cast<UINT>(pos + octet * 8), 8, 0));
}

void ReadOctets(CZuDV* val, const CZuBitString& bits, int32_t& pos, int64_t count)
{
    CZuDVOctetStr* o = ZuAsOctetStrDV(val);
    if (!o) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    CZuOctetString tmp;
    tmp.SetSize(static_cast<UINT>(count));
    for (int64_t i = 0; i < count; ++i)
        tmp.GetData()[i] = OctetAt(bits, pos, i);
    o->SetData(tmp.GetData(), static_cast<UINT>(count));
    o->SetEncPos(CZuDV::EncPos(pos, pos + static_cast<int32_t>(count * 8) - 1));
    pos += static_cast<int32_t>(count * 8);
    o->MarkChanged(TRUE);
}

// The next headers whose trailer is recognised: TCP and UDP (transport mode), IPv4 and IPv6
// (tunnel mode).
bool IsKnownNextHeader(int h)
{
    return h == 6 || h == 17 || h == 4 || h == 41;
}

} // namespace

void CESPPayloadStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    const int64_t r = (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8;
    int64_t size = r;
    if (r >= 15) {
        const int64_t p = OctetAt(bits, pos, r - 14);
        const int h = OctetAt(bits, pos, r - 13);
        if (IsKnownNextHeader(h) && p < r - 14) size = r - (p + 14);
    }
    ReadOctets(val, bits, pos, size);
}

CESPPayloadStr* CESPPayloadStr::GetShared()
{
    static CESPPayloadStr* s_shared = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = new CESPPayloadStr(); // lives to process exit
    return s_shared;
}

CESPTrailerStruct::CESPTrailerStruct()
{
    static CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    AddMbr(CZuIdentified("Padding"), CZuDTDOctetStr::Default(), FALSE, nullptr);
    AddMbr(CZuIdentified("Pad Length"), &u8, FALSE, nullptr);
    AddMbr(CZuIdentified("Next Header"), &u8, FALSE, nullptr);
    AddMbr(CZuIdentified("Auth Data"), CZuDTDOctetStr::Default(), FALSE, nullptr);
}

void CESPTrailerStruct::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    CZuDVStructured* s = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const CZuDVOctetStr* padding = ZuAsOctetStrDV(ZuMbr(s, "Padding"));
    ZuSetMbrInt(s, "Pad Length", padding ? padding->GetSize() : 0);
    for (int32_t i = 0; i < GetMbrCount(); ++i)
        if (const CZuDV* m = s->GetSubVal(i)) ZuEncodeSpecific(m, bits, opts);
}

void CESPTrailerStruct::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int64_t r = (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8;
    if (r < 14) return;
    const int h = OctetAt(bits, pos, r - 13);
    const int64_t p = OctetAt(bits, pos, r - 14);
    if (!IsKnownNextHeader(h) || r - 14 < p) return;
    ReadOctets(ZuMakeMbr(val, "Padding"), bits, pos, p);
    ZuDecodeSpecific(ZuMakeMbr(val, "Pad Length"), bits, pos, opts);
    ZuDecodeSpecific(ZuMakeMbr(val, "Next Header"), bits, pos, opts);
    ReadOctets(ZuMakeMbr(val, "Auth Data"), bits, pos, (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8);
}
