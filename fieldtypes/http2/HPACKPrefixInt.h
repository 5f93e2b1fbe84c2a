// The RFC 7541 prefix integer (section 5.1) on bit strings, for the header entries whose pattern
// bits decide the prefix width: the integer takes the N low bits of the octet that holds the
// position and continues in 7-bit groups, least significant first.
#pragma once

#include "datatypes/datatypes.h"

#include <typeinfo>

namespace fieldtypes {

// Reads the integer whose N-bit prefix ends the octet at the position; the position moves past
// it. A missing prefix octet raises 61265; an integer that runs out of octets or passes 64 bits
// raises 62023 "failed to decode huffman-encoded integer" (val: the error's context).
uint64_t ReadHPACKPrefixInt(const CZuDV* val, int32_t prefix, const CZuBitString& bits, int32_t& pos);
// Reads without moving and without raising: false when the integer is incomplete or too long.
// end (when given) receives the position after the integer.
bool PeekHPACKPrefixInt(int32_t prefix, const CZuBitString& bits, int32_t pos, uint64_t& value, int32_t* end = nullptr);
// The integer when its first octet holds it whole (a prefix below its maximum), read in place as
// ReadHPACKPrefixInt reads it: true with the value and the position past the octet; false, with
// nothing changed, otherwise (the readers above take that case).
inline bool ReadHPACKShortPrefixInt(int32_t prefix, const CZuBitString& bits, int32_t& pos, uint64_t& value)
{
    UINT length = 0, firstBit = 0;
    const BYTE* data = bits.GetDataAndLength(length, firstBit);
    if (pos < 0) return false;
    const uint32_t octet = static_cast<uint32_t>(pos) / 8;
    if ((static_cast<uint64_t>(octet) + 1) * 8 > length) return false;
    const uint64_t max = (uint64_t{1} << prefix) - 1;
    // A string whose bit 0 lies inside an octet of its data is read through GetBits.
    const uint64_t low = (firstBit == 0 ? data[octet] : bits.GetBits(octet * 8, 8, 0)) & max;
    if (low == max) return false;
    value = low;
    pos = static_cast<int32_t>(octet * 8 + 8);
    return true;
}
// iv->SetVal(number) for a number just read. A new or changed value of the integer class
// itself, inside a value whose decoding runs (its parent suspended), without table constraints
// or a pending recalculation, is set as the plain integer decoding sets its fields: the number,
// the changed mark and its cached encoding dropped, the parent's dropped up to the root unless
// its decoding is the innermost marking one (which drops them when it ends). Anything else takes
// SetVal itself.
inline void SetDecodedHPACKInt(CZuDVInteger* iv, int64_t number)
{
    const CZuDV* parent = iv->GetParent();
    // What SetVal does for such a value: its deep marking (a new number) sets the changed mark,
    // drops the value's cached encoding and, the parent being suspended, drops the parent's up to
    // the root unless the parent's decoding is the innermost marking one; no table constraint
    // asks for more. The class is told by identity (another may override the setting).
    if (&typeid(*iv) != &typeid(CZuDVInteger) || iv->IsSuspended() || parent == nullptr || !parent->IsSuspended() ||
        (iv->GetFlags() & ZU_DV_RECALC_PENDING) || iv->GetDTD()->GetLastTableDC() ||
        !(iv->CZuDVInteger::IsUndefined() || iv->CZuDVInteger::DoGetVal() != number)) {
        iv->SetVal(number);
        return;
    }
    iv->StorePlainVal(number);
    iv->AddFlags(ZU_DV_CHANGED);
    iv->DropEncCache();
    if (parent != CZuMarkedDecodeScope::Innermost()) parent->DropEncCachesToRoot();
}
// Appends the N prefix bits, then the continuation octets.
void WriteHPACKPrefixInt(uint64_t value, int32_t prefix, CZuBitString& bits);
// Appends the low firstBits bits (1 to 8) of the first octet, then the further octets whole: the
// bits that a run of AppendBits calls would give, with the string grown once.
void AppendHPACKOctets(CZuBitString& bits, const uint8_t* octets, uint64_t count, uint32_t firstBits);

} // namespace fieldtypes
