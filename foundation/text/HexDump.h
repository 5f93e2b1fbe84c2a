// The hex dump rows of the packet view, and the small digit pictures that go with them. Hex
// digits follow ZuLowercaseHexDigits.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

// The row list of the packet view, as the capture and decoding layer provides it: each call
// appends a new row with its kind word, attribute word and text.
class CZuViewRowList
{
public:
    virtual ~CZuViewRowList() = default;
    virtual void AppendRow(DWORD kind, DWORD attribute, const CString& text) = 0;
};

// The kind word of hex dump rows.
constexpr DWORD ZU_VIEW_ROW_HEX_DUMP = 10;

// Appends one row per 16 bytes to the row list (when given) and, when given, appends to the
// texts: hexText gets two digits and a blank per byte, charText (with offsets only) the byte's
// character or '.', binText eight binary digits and a blank per byte.
// A row without offsets holds the bytes' hex digits separated by blanks. A row with offsets
// holds the offset (4 hex digits) in columns 0-3, byte i's digits at column 7 + 3i (one more
// from the ninth byte on) and its character at column 58 + i (one more from the ninth on).
void ZuHexDump(CZuViewRowList* rows, CString* hexText, CString* charText, CString* binText, const BYTE* bytes,
               int64_t length, bool withOffsets, DWORD rowAttribute);

// '0'-'9', then 'a'-'f' or 'A'-'F' for a value of 0..15.
char ZuHexDigit(int value);

// Eight characters showing bits lowBit..highBit of the octet where they stand (bit k at
// position 7 - k) and '.' elsewhere; all '.' when either bit number is -1.
CString ZuBitPicture(BYTE octet, int lowBit, int highBit);
