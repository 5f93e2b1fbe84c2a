// The generic value encoding: the program's own self-describing serialisation of a value
// tree (positions, defined state, presence, chosen alternatives, contained types, raw data,
// trailing stray data and sender options). The writer writes version 2; the reader also reads
// versions 0 and 1.
#pragma once

#include "datatypes/model/DVKinds.h"

// One value record (bodies of CZuDV::EncodeGeneric / CZuDV::DecodeGeneric).
void ZuEncodeGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);

// Per-kind bodies (bodies of CZuDTD::EncodeValGeneric / CZuDTD::DecodeValGeneric).
void ZuEncodeValGenericBuiltin(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeValGenericBuiltin(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                               int32_t version);

// Error code of the generic reader's own errors ("%s").
inline constexpr auto ZU_ERR_GENERIC_ENCODING = ZuErr::genericEncoding;
