// Hex text of bytes and back, and hex digit values. Hex letters follow the program-wide setting
// ZuLowercaseHexDigits (a-f when nonzero, A-F otherwise) unless a function takes the case.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

// The program-wide hex-digit case, read directly: nonzero for a-f, zero for A-F. The protocol
// provider's construction copies the text style into it.
extern BOOL ZuLowercaseHexDigits;

// The value of at most n hex digits (n = -1: up to the end of the text); the end of the text
// ends the number; any other character that is not a hex digit gives 0xFFFFFFFF. 32-bit.
DWORD ZuParseHex(const char* text, int n = -1);
// 0..15 for '0'-'9', 'A'-'F', 'a'-'f'; 0 for any other character.
int ZuHexDigitValue(char c);
// 0..15 for a hex digit; -1 for any other character.
int ZuHexDigitValueOrMinus(char c);
// 16 * value(high) + value(low), a character that is no hex digit counting as 0.
BYTE ZuHexPairValue(char high, char low);

// Two hex digits per byte, bytes separated by one blank, no blank at the end.
CString ZuBytesToHexText(const BYTE* bytes, int64_t count);
CString ZuBytesToHexText(const CArrayEx<BYTE, BYTE>& bytes);
CString ZuBytesToHexTextEx(const BYTE* bytes, int64_t count, BOOL lower);
CString ZuBytesToHexTextEx(const CArrayEx<BYTE, BYTE>& bytes, BOOL lower);
// The same text into a caller's buffer of at least 3 * count characters (one for no bytes),
// ending with a NUL.
void ZuBytesToHexBuf(const BYTE* bytes, int64_t count, char* buffer);
// Two hex digits at every third character (0, 3, 6, ...) become one character each; with
// printableOnly, values outside 32..126 become '.'.
CString ZuHexTextToChars(const char* hexText, BOOL printableOnly);
// After trailing white space is removed: pairs of hex digits separated by single blanks, at
// least minBytes of them; lower-case letters only when allowed.
bool ZuIsHexText(const char* text, BOOL lowerAllowed, int minBytes);
