// Bit setting in bytes, words and buffers, binary digits, rounding of doubles to integers, a
// uniform random number and the Internet checksum. Bits are numbered from the least significant
// bit of a byte (bit 0 = value 1); in a buffer, bit i is bit i mod 8 of byte i / 8.
#pragma once

#include "platform/Types.h"

// Writes length characters '0' or '1': the last for bit 0 of the value, the one before for
// bit 1, up to bit 7; characters further left are '0'. No NUL is written.
void ZuToBinDigits(char* buffer, DWORD value, int length);
// Sets bit 0..7 of the byte (any value >= 1) or clears it (0); answers the new byte.
BYTE ZuSetBitInByte(BYTE& byte, int bit, int value);
// The same on a 32-bit word, bit 0..31.
DWORD ZuSetBitInWord(DWORD& word, int bit, int value);
// Sets or clears bit index mod 8 of byte index / 8; answers index mod 8.
int ZuSetBufferBit(BYTE* buffer, int64_t bitIndex, int value);
// Sets (value nonzero) or clears every bit from fromBit to the end of a buffer of byteCount
// bytes; the bits of the first byte below fromBit mod 8 stay.
void ZuFillBitsToEnd(BYTE* buffer, int64_t byteCount, int64_t fromBit, int value);

// The largest integer not above x + 0.000000001 (for negative x, one below the truncation),
// clamped to the 64-bit range.
int64_t ZuDoubleToInt64(double x);
// The same clamped to the 32-bit range.
int32_t ZuDoubleToInt(double x);
// A uniform number in [0, 1) from three values of the 15-bit random generator.
double ZuRandom01();
// The Internet checksum (RFC 1071) of count bytes added to initialSum.
WORD ZuInetChecksum(const BYTE* bytes, int64_t count, DWORD initialSum = 0);
