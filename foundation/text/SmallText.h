// Small text producers of the exports and the constraint texts: CSV fields, padded columns, the
// next-line search of find-in-files, character-literal and range-bound formats, and tests on
// lists of unsigned 32-bit integers.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

// The field as one CSV field followed by ",": quoted (with doubled quotes) when it holds '"',
// ',', CR or LF, or begins or ends with white space.
CString ZuCsvField(const char* field);

// The text in a column of width characters (0 or less: 50) filled with fill, left- or
// right-aligned (right alignment puts a blank before the text), followed by one blank. A text
// longer than width - 2 is cut to that, or with allowOverflow widens the column (the text cut
// to width + 37 characters at most).
CString ZuPadColumn(const char* text, int width, char fill, bool rightAligned, bool allowOverflow);

// Where the line after the one holding position starts (-1 for position -1; the text's length
// when there is no further line). CRs before the line feed are skipped.
int ZuNextLineStart(const char* text, int position);

// The printf format that shows one character of a character set: "'%c'" for graphic characters
// and the blank, else a backslash and two hex digits.
const char* ZuCharLiteralFormat(uint32_t code);

// Formats of range bounds: signed 64-bit decimal, unsigned 32-bit decimal, 64-bit hex with at
// least 8 digits (take int64_t, uint32_t and uint64_t arguments).
const char* ZuGetFormatStr4Int();
const char* ZuGetFormatStr4Size();
const char* ZuGetFormatStr4Hex();

bool ZuIntListContains(const CArrayEx<DWORD>& list, DWORD value);
// high = 0xFFFFFFFF: an element equals low; otherwise an element lies in low..high. A null
// element pointer gives false.
bool ZuIntsMatch(const DWORD* elements, int64_t count, DWORD low, DWORD high);
// The first element in low..high, stored in found when given; false when there is none.
bool ZuIntListFindInRange(const CArrayEx<DWORD>& list, DWORD low, DWORD high, DWORD* found = nullptr);
