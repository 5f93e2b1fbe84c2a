// The generic value encoding: the program's own self-describing serialisation of a value
// tree (positions, defined state, presence, chosen alternatives, contained types, raw data,
// trailing stray data and sender options). The writer writes version 2; the reader also reads
// versions 0 and 1.
#pragma once

#include "datatypes/model/DVKinds.h"

#include <vector>

// One value record (bodies of CZuDV::EncodeGeneric / CZuDV::DecodeGeneric).
void ZuEncodeGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);

// The generic encoding of a value (the bits that Encode gives with method nibble 8, without sender
// options) appended to out as octets, for values of the common kinds; false, with out as it was,
// when the value needs the general encoder. An encoding error is thrown as Encode throws it.
bool ZuAppendGenericOctets(const CZuDV* val, DWORD encFlags, std::vector<BYTE>& out);

// Per-kind bodies (bodies of CZuDTD::EncodeValGeneric / CZuDTD::DecodeValGeneric).
void ZuEncodeValGenericBuiltin(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeValGenericBuiltin(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                               int32_t version);

// The number an integer's record writes: false where the integer has none (it is undefined, or
// asking its number answers "undefined value").
inline bool ZuGenericIntegerNumber(const CZuDVInteger* iv, int64_t& n)
{
    n = 0;
    if (iv->IsUndefined()) return false;
    try {
        n = iv->DoGetVal();
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        return false;
    }
    return true;
}

// The same for a boolean's value.
inline bool ZuGenericBooleanValue(const CZuDVBoolean* bv, bool& value)
{
    value = false;
    if (bv->IsUndefined()) return false;
    try {
        value = bv->DoGetVal() != 0;
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
        return false;
    }
    return true;
}

// Error code of the generic reader's own errors ("%s").
inline constexpr auto ZU_ERR_GENERIC_ENCODING = ZuErr::genericEncoding;
