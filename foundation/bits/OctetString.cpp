#include "foundation/bits/OctetString.h"

#include "foundation/text/StringHelpers.h"
#include "platform/Exceptions.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {
inline uint64_t BytesFor(uint64_t bits)
{
    return (bits + 7) / 8;
}
} // namespace

CZuOctetString::CZuOctetString(const void* bytes, int count)
{
    if (count < 0) AfxThrowInvalidArgException();
    SetData(bytes, static_cast<UINT>(count));
}

CZuOctetString::CZuOctetString(CZuBitString* parent, int octetOffset)
{
    if (octetOffset < 0 || static_cast<uint64_t>(octetOffset) > kMaxOctets) AfxThrowInvalidArgException();
    SetView(parent, octetOffset * 8);
}

void CZuOctetString::SetBitLength(UINT bits, int32_t growStep)
{
    SetSize(static_cast<UINT>(BytesFor(bits)), growStep == -1 ? -1 : static_cast<int32_t>(BytesFor(growStep)));
}

void CZuOctetString::SetViewSize(UINT octets, int32_t growStep)
{
    if (octets > kMaxOctets) AfxThrowInvalidArgException();
    m_nBitLength = octets * 8;
    CZuBitString* level = this;
    uint64_t k = octets;
    int64_t step = growStep;
    bool first = true;
    while (level->GetParent() != nullptr) {
        const uint64_t need = k + BytesFor(level->GetBitOffset());
        CZuBitString* parent = level->GetParent();
        if (parent->GetLengthInBytes() >= need || (first && k == 0)) return;
        if (need > kMaxOctets) AfxThrowInvalidArgException();
        // The parent's length is set directly, without its own rules.
        StoreBitLength(*parent, static_cast<UINT>(need * 8));
        level = parent;
        k = need;
        step = -1;
        first = false;
    }
    ResizeRootOf(*level, static_cast<int64_t>(k), step);
}

void CZuOctetString::SetStorageSize(UINT octets)
{
    if (m_pParent != nullptr) return;
    if (octets > kMaxOctets) AfxThrowInvalidArgException();
    m_nBitLength = octets * 8;
    m_bytes.SetSize(octets);
}

UINT CZuOctetString::GetAvailableOctets() const
{
    return AvailableOctetsOf(*this);
}

void CZuOctetString::ExtractOctets(UINT position, CZuOctetString& destination, UINT count) const
{
    const uint64_t end = uint64_t(position) + count;
    if (end > GetLengthInBytes()) ThrowPastEndOctets(end);
    const UINT before = destination.GetLengthInBytes();
    // Through a buffer: the destination may be a view of this string.
    std::vector<BYTE> bytes(GetData() + position, GetData() + position + count);
    destination.SetSize(count, -1);
    if (count != 0) std::memcpy(destination.GetData(), bytes.data(), count);
    destination.OnModified(0, 8 * (before > count ? before : count));
}

void CZuOctetString::SetData(const void* bytes, UINT count)
{
    SetSize(count, -1);
    if (count != 0 && bytes != nullptr) std::memmove(GetData(), bytes, count);
}

bool CZuOctetString::FromHexText(const char* text)
{
    const UINT before = GetLengthInBits();
    const char* t = text != nullptr ? text : "";
    // Counted first, then parsed into a string of exactly that size.
    const int count = ZuParseHexBytes(t, nullptr, TRUE);
    if (count < 0) {
        SetSize(0, -1);
    } else {
        SetSize(static_cast<UINT>(count), -1);
        if (count > 0) ZuParseHexBytes(t, GetData(), TRUE);
    }
    const uint64_t parsed = count > 0 ? uint64_t(count) * 8 : 0;
    OnModified(0, static_cast<UINT>(before > parsed ? before : parsed));
    return count >= 0;
}
