// The direct decoding of plain integers (most fields of a header), shared by the value-level
// decode entry and the member loop of structures: the same effects as the general path (the
// number, the field's position and one change marking) without its calls.
#pragma once

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "datatypes/encoding/WireCoding.h"

#include <cstring>
#include <typeinfo>

// Whether a value holds raw data or stray data beside its own.
inline bool ZuHoldsPseudoSubVals(const CZuDV* val)
{
    return val->GetRawData() || val->GetPseudoSubVal(ZU_IDX_STRAY) || val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END);
}

// The bits that integers are read from: their data, length and bit offset, asked of the string
// once (a view walks its parent chain for them) and kept while nothing can change them. A run
// of members read one after the other keeps them until a member takes another path.
class CZuPlainIntegerSource
{
public:
    explicit CZuPlainIntegerSource(const CZuBitString& bits) : m_bits(bits) {}
    const CZuBitString& Bits() const { return m_bits; }
    // The data, the length in bits and the first bit in the first octet (GetDataAndLength).
    const BYTE* Data(UINT& length, UINT& bitOffset)
    {
        if (!m_fetched) {
            m_pData = m_bits.GetDataAndLength(m_nLength, m_nBitOffset);
            m_fetched = true;
        }
        length = m_nLength;
        bitOffset = m_nBitOffset;
        return m_pData;
    }
    // Asked again at the next read (anything may have changed the string since).
    void Forget() { m_fetched = false; }

private:
    const CZuBitString& m_bits;
    const BYTE* m_pData = nullptr;
    UINT m_nLength = 0;
    UINT m_nBitOffset = 0;
    bool m_fetched = false;
};

// Bits [pos, pos + w) of a string, most significant first (bit order 0), as CZuBitString::GetBits
// answers them: from its data, length in bits and first bit (GetDataAndLength),
// for a field of at most 56 bits that lies within the string (0 <= pos, pos + w <= length).
[[gnu::always_inline]] inline uint64_t ZuReadMsbFirstBits(const BYTE* bytes, UINT length, UINT bitOffset, int32_t pos,
                                                          int32_t w)
{
    const uint32_t first = static_cast<uint32_t>(pos) + (bitOffset & 7);
    const uint32_t octet = first / 8;
    const uint32_t skip = first % 8;
    // The octets from bytes on that hold the bits.
    const uint64_t held = ((bitOffset & 7) + static_cast<uint64_t>(length) + 7) / 8;
    if (held >= 8) {
        // One load of the eight octets from the field's first, or of the last eight when fewer
        // follow: the field ends within the bits, so within them.
        const uint64_t at = octet + 8 <= held ? octet : held - 8;
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        const uint32_t shift = static_cast<uint32_t>(octet - at) * 8 + skip;
        return (__builtin_bswap64(word) << shift) >> (64 - w);
    }
    const BYTE* data = bytes + octet;
    const uint32_t octets = (skip + static_cast<uint32_t>(w) + 7) / 8;
    uint64_t raw = 0;
    for (uint32_t k = 0; k < octets; ++k)
        raw = raw << 8 | data[k];
    return (raw >> (octets * 8 - skip - static_cast<uint32_t>(w))) & ((1ull << w) - 1);
}

// The number a plain integer of w bits read as raw holds, its descriptor's flags word given:
// sign-extended unless the type is unsigned.
[[gnu::always_inline]] inline int64_t ZuPlainIntegerNumber(DWORD typeFlags, uint64_t raw, int32_t w)
{
    if (!(typeFlags & ZU_DTD_OPTION_B) && w < 64 && (raw >> (w - 1)) & 1) raw |= ~0ull << w; // signed
    return static_cast<int64_t>(raw);
}

// What the direct path stores for a plain integer (CZuDVInteger itself) of w bits read as raw
// at pos in bit order 0 or 1, its descriptor's flags word given: the number (ZuPlainIntegerNumber)
// and the field's position, packed when it fits, as SetEncPos stores it.
[[gnu::always_inline]] inline void ZuStorePlainIntegerBits(CZuDVInteger* iv, DWORD typeFlags, uint64_t raw, int32_t pos,
                                                           int32_t w, int order)
{
    iv->StorePlainVal(ZuPlainIntegerNumber(typeFlags, raw, w));
    if (order == 1 || !iv->StorePackedEncPos(pos, pos + w - 1)) iv->SetEncPos(ZuIntegerFieldPos(pos, w, order == 1));
}

// What the direct path did: nothing (the value takes the general path), or the value was
// decoded and either marked without a call (its parent's decoding hears of it when it ends) or
// marked by MarkChanged, which may have reached anything.
enum class ZuPlainIntegerResult
{
    notTaken,
    decoded,
    decodedAndMarked,
};

// Anything but a plain integer (a derived kind, a size holder, a field view, a full position
// record, too few bits, a value already suspended by its caller, nesting at the limit) is not
// taken.
[[gnu::always_inline]] inline ZuPlainIntegerResult ZuDecodePlainIntegerFrom(CZuDV* val, CZuPlainIntegerSource& source,
                                                                            int32_t& pos)
{
    // The kind codes first (one compare each), then the classes themselves: a class of another
    // layer keeps its base's kind code but may override the decoding or the marking that this
    // path stands in for.
    if (val->Kind() != ZuDVKind::integer || &typeid(*val) != &typeid(CZuDVInteger))
        return ZuPlainIntegerResult::notTaken;
    auto* iv = static_cast<CZuDVInteger*>(val);
    const CZuDTDInteger* dtd = iv->GetIntegerDTD();
    // The descriptor base (a virtual base of the integer class) and its flags word, read once.
    const CZuDTD* base = dtd;
    if (base->Kind() != ZuDTDKind::integer ||
        (&typeid(*dtd) != &typeid(CZuDTDInteger) && !ZuIsPlainIntegerClass(typeid(*dtd))) ||
        (val->GetFlags() & (ZU_DV_FULL_ENCPOS | ZU_DV_SUSPENDED)) ||
        CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth || ZuHoldsPseudoSubVals(val))
        return ZuPlainIntegerResult::notTaken;
    const DWORD typeFlags = base->GetFlags();
    const int32_t w = static_cast<int32_t>((typeFlags & ZU_DTD_WIDTH_MASK) >> 8) + 1; // GetBitWidth
    UINT length = 0;
    UINT bitOffset = 0;
    const BYTE* bytes = source.Data(length, bitOffset);
    if (pos < 0 || static_cast<uint64_t>(pos) + static_cast<uint64_t>(w) > length)
        return ZuPlainIntegerResult::notTaken;
    const int order = base->GetOrderCode() == 1 ? 1 : 0;
    // Most significant bit first: the octets that hold the field, then a shift and a mask.
    uint64_t raw = order == 0 && w <= 56 ? ZuReadMsbFirstBits(bytes, length, bitOffset, pos, w)
                                         : source.Bits().GetBits(static_cast<UINT>(pos), static_cast<UINT>(w), order);
    // The class is the base's, so its position is stored as SetEncPos would: packed when it fits.
    ZuStorePlainIntegerBits(iv, typeFlags, raw, pos, w, order);
    pos += w;
    CZuDV* parent = val->GetParent();
    if (parent && parent->IsSuspended() && !(val->GetFlags() & ZU_DV_RECALC_PENDING) && !base->GetLastTableDC()) {
        // What the deep change marking does for such a value: its descriptor carries no table,
        // and the parent, whose decoding runs, hears of the change when that decoding ends.
        val->AddFlags(ZU_DV_CHANGED);
        val->DropEncCache();
        // A parent whose own decoding suspended it is marked once when that decoding ends, which
        // drops its cached encoding and those above it up to the root: the PDU is marked once,
        // not once per field. A parent suspended by someone else drops them now.
        if (parent != CZuMarkedDecodeScope::Innermost()) parent->DropEncCachesToRoot();
        return ZuPlainIntegerResult::decoded;
    }
    val->MarkChanged(1);
    return ZuPlainIntegerResult::decodedAndMarked;
}

// A plain octet string (the value and descriptor classes themselves, without fields) whose length
// is set and whose octets lie whole within the bits: its octets copied in, its position stored
// and its change marked as the general path does. Answers whether it was taken; a value it does
// not take (another class, fields, raw or stray data, too few bits, bits not on octet bounds, a
// position stored in full) goes the general way, which also raises its errors. The source is
// forgotten when the string was resized or the mark may have reached anything.
// Values and descriptors of other classes (most strings of the protocol layers) are told inline;
// the rest is asked of the value of the class itself, with its descriptor (of the class itself).
bool ZuDecodePlainOctetsOf(CZuDVOctetStr* val, const CZuDTD* dtd, CZuPlainIntegerSource& source, int32_t& pos);
inline bool ZuDecodePlainOctetsFrom(CZuDV* val, CZuPlainIntegerSource& source, int32_t& pos)
{
    if (val->Kind() != ZuDVKind::octetStr || &typeid(*val) != &typeid(CZuDVOctetStr)) return false;
    const CZuDTD* dtd = val->GetDTD();
    return &typeid(*dtd) == &typeid(CZuDTDOctetStr) &&
           ZuDecodePlainOctetsOf(static_cast<CZuDVOctetStr*>(val), dtd, source, pos);
}
