// The items of the generic value encoding: flag octets, little-endian numbers, lengths, range
// items and encoding positions. Every item is a whole number of octets written least
// significant bit first (bit order 1), so a record that starts on an octet boundary stays
// aligned throughout.
#pragma once

#include "datatypes/model/DV.h"

// Flag octet: 1 or 0; a reader takes any non-zero octet as true.
void ZuWriteGenericBool(CZuBitString& bits, bool flag);
bool ZuReadGenericBool(const CZuBitString& bits, int32_t& pos);

// Unsigned little-endian numbers of 8, 16, 32 or 64 bits.
void ZuWriteGenericNum(CZuBitString& bits, uint64_t value, UINT width);
uint64_t ZuReadGenericNum(const CZuBitString& bits, int32_t& pos, UINT width);

// Length: below 0xFFFF as one 16-bit number, else 0xFFFF and the value as 64 bits. A signed
// length (alternative and type indexes) writes -1 as 0xFFFF and 64 one bits.
void ZuWriteGenericLen(CZuBitString& bits, uint64_t len);
void ZuWriteGenericLen(CZuBitString& bits, uint32_t len);
void ZuWriteGenericSignedLen(CZuBitString& bits, int32_t len);
uint64_t ZuReadGenericLen(const CZuBitString& bits, int32_t& pos);
// Version 1 keeps counts as 32-bit numbers; versions 0 and 2 as lengths.
uint64_t ZuReadGenericLenOfVersion(const CZuBitString& bits, int32_t& pos, int32_t version);

// Raises 61265 unless count items of at least bitsPerItem bits each can still follow pos.
// Readers call it before they size anything from a count they read.
void ZuCheckGenericCount(const CZuBitString& bits, int32_t pos, uint64_t count, uint64_t bitsPerItem);

// Range item: compact (flag 1, two 16-bit bounds) when kind is 3 and both bounds are -1 or
// below 0xFFFF; else full (flag 0, 8-bit kind, two 32-bit bounds).
void ZuEncodeGenericSizeRange(CZuBitString& bits, const CZuEncRange& range);
CZuEncRange ZuDecodeGenericSizeRange(const CZuBitString& bits, int32_t& pos);

// Encoding position in full form: value range, extra-offset flag and offset, tag count and the
// tag/length range pairs.
void ZuEncodeGenericEncPos(CZuBitString& bits, const CZuDV::EncPos& encPos);
void ZuDecodeGenericEncPos(const CZuBitString& bits, int32_t& pos, CZuDV::EncPos& encPos);
// Encoding position in compact form: 16-bit first bit, then (unless 0xFFFF) an 8-bit span.
void ZuEncodeGenericCompactPos(CZuBitString& bits, const CZuDV::EncPos& encPos);
void ZuDecodeGenericCompactPos(const CZuBitString& bits, int32_t& pos, CZuDV::EncPos& encPos);
// Whether a position can be written in compact form.
bool ZuFitsCompactEncPos(const CZuDV::EncPos& encPos);
