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

uint64_t Octets16(const CZuBitString& bits, int32_t pos, int64_t at)
{
    return uint64_t(OctetAt(bits, pos, at)) << 8 | OctetAt(bits, pos, at + 1);
}

// Whether the payload of size octets at the position is what the next header says it is: an IPv4
// or IPv6 packet or a UDP datagram whose own length is the payload's, a TCP segment with a header
// that fits.
bool PayloadFits(const CZuBitString& bits, int32_t pos, int h, int64_t size)
{
    switch (h) {
    case 4: return size >= 20 && OctetAt(bits, pos, 0) >> 4 == 4 && int64_t(Octets16(bits, pos, 2)) == size;
    case 41: return size >= 40 && OctetAt(bits, pos, 0) >> 4 == 6 && int64_t(Octets16(bits, pos, 4)) + 40 == size;
    case 17: return size >= 8 && int64_t(Octets16(bits, pos, 4)) == size;
    case 6: {
        const int64_t header = size >= 20 ? int64_t(OctetAt(bits, pos, 12) >> 4) * 4 : 0;
        return header >= 20 && header <= size;
    }
    default: return false;
    }
}

// How the octets after the sequence number split into payload, padding, pad length, next header
// and integrity check value (ICV). The ICV has 12 octets (HMAC-96, AES-XCBC-96), 16 (HMAC-SHA-256
// -128, GMAC), 24 (HMAC-SHA-384-192) or 32 (HMAC-SHA-512-256); a length is taken when its trailer
// holds a known next header, the padding the default series 1, 2, 3 ... and the payload is the
// packet or datagram that next header names. Without such a length, the 12-octet trailer is taken
// when its next header is known and its pad length fits.
struct CESPSplit
{
    int64_t payload = -1; // octets; -1: no trailer, all is payload
    int64_t padding = 0;
};

CESPSplit SplitESP(const CZuBitString& bits, int32_t pos)
{
    const int64_t r = (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8;
    CESPSplit split;
    for (const int64_t icv : {12, 16, 24, 32}) {
        if (r < icv + 2) break;
        const int64_t p = OctetAt(bits, pos, r - icv - 2);
        const int h = OctetAt(bits, pos, r - icv - 1);
        const int64_t payload = r - icv - 2 - p;
        if (!IsKnownNextHeader(h) || payload < 0) continue;
        bool series = true;
        for (int64_t i = 0; i < p && series; ++i)
            series = OctetAt(bits, pos, payload + i) == i + 1;
        if (series && PayloadFits(bits, pos, h, payload)) {
            split.payload = payload;
            split.padding = p;
            return split;
        }
    }
    if (r >= 15) {
        const int64_t p = OctetAt(bits, pos, r - 14);
        if (IsKnownNextHeader(OctetAt(bits, pos, r - 13)) && p < r - 14) {
            split.payload = r - (p + 14);
            split.padding = p;
        }
    }
    return split;
}

} // namespace

void CESPPayloadStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    const CESPSplit split = SplitESP(bits, pos);
    ReadOctets(val, bits, pos,
               split.payload >= 0 ? split.payload : (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8);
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
    // The trailer follows the payload that the payload's split gave, from the position to the
    // end: the same ICV length is the one whose trailer fills it exactly (with the default
    // padding), else the 12-octet one.
    const int64_t r = (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8;
    if (r < 14) return;
    int64_t p = -1;
    for (const int64_t icv : {12, 16, 24, 32}) {
        if (r < icv + 2) break;
        const int64_t padding = OctetAt(bits, pos, r - icv - 2);
        bool series = padding == r - icv - 2 && IsKnownNextHeader(OctetAt(bits, pos, r - icv - 1));
        for (int64_t i = 0; i < padding && series; ++i)
            series = OctetAt(bits, pos, i) == i + 1;
        if (series) {
            p = padding;
            break;
        }
    }
    if (p < 0) {
        const int h = OctetAt(bits, pos, r - 13);
        p = OctetAt(bits, pos, r - 14);
        if (!IsKnownNextHeader(h) || r - 14 < p) return;
    }
    ReadOctets(ZuMakeMbr(val, "Padding"), bits, pos, p);
    ZuDecodeSpecific(ZuMakeMbr(val, "Pad Length"), bits, pos, opts);
    ZuDecodeSpecific(ZuMakeMbr(val, "Next Header"), bits, pos, opts);
    ReadOctets(ZuMakeMbr(val, "Auth Data"), bits, pos, (static_cast<int64_t>(bits.GetLengthInBits()) - pos) / 8);
}
