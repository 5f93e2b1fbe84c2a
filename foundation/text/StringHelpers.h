// Free functions over CString used everywhere in the workbench: formatting from string
// resources, trimming and case changes, strict number parsing, search and replace with
// whole-word matching, splitting and line cutting with word wrap.
//
// Character classes are those of the "C" locale applied to the byte taken as unsigned: white
// space is blank, tab, line feed, vertical tab, form feed and carriage return. A word character
// is a letter, a digit or '_'. Functions that return a string return a new value and leave their
// arguments unchanged unless stated.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

// ---- Formatting and resources (ZuFormat is the platform's) ----

// The string resource of the id used as a printf-style format for the arguments (an empty
// format when the id has no resource). Formats come only from the compiled-in tables.
CString ZuFormatRes(UINT id, ...);
CString ZuFormatResV(UINT id, va_list args);
// The string resource of the id, empty when missing.
CString ZuLoadString(UINT id);
// Decimal text: minus sign for negative values, no leading zeros, no grouping.
CString ZuIntToStr(int32_t value);
CString ZuI64ToStr(int64_t value);
CString ZuUI64ToStr(uint64_t value);

// ---- Trimming, filling and case ----

bool ZuIsSpace(char c);
bool ZuIsWordChar(char c);

// Without leading and trailing white space.
CString ZuTrim(const char* text);
// Fill characters put in front (ZuPadLeft) or appended (ZuPadRight) up to length.
CString ZuPadLeft(const char* text, int length, char fill = ' ');
CString ZuPadRight(const char* text, int length, char fill = ' ');
// When the text's buffer has fewer than n free characters, it is reallocated to length + m
// characters; the text itself is unchanged.
void ZuStrReserve(CString& text, int n, int m);
// Every letter in upper case (upper nonzero) or lower case.
CString ZuChangeCase(const char* text, BOOL upper);
// The first character changed so, when it is a letter.
CString ZuChangeFirstCase(const char* text, BOOL upper);
// A trailing run of '.' and '!' removed, the first letter upper-cased, then "." appended.
CString ZuMakeSentence(const char* text);
// With trim, leading white space goes first; when the text then starts with the non-empty
// prefix, the prefix (and, with trim, the white space after it) is removed: true. Else false.
bool ZuRemovePrefix(CString& text, const char* prefix, BOOL trim = FALSE);
CString ZuWithoutPrefix(const char* text, const char* prefix, BOOL trim = FALSE);
// The same at the end: with trim, trailing white space is removed before and after.
bool ZuRemoveSuffix(CString& text, const char* suffix, BOOL trim = FALSE);

// ---- Number parsing (never raises; the output is written only as stated) ----

// A complete, optionally signed decimal number after trimming; on a failed conversion of a
// non-empty text the output is set to 0.
bool ZuParseInt(const char* text, int64_t& value);
// The output is set to 0 first; success when ZuParseInt succeeds and min <= value <= max.
bool ZuParseIntInRange(const char* text, int32_t& value, int32_t min, int32_t max);
// A single digit is taken at once; otherwise a complete unsigned decimal number after
// trimming, not starting with '-'.
bool ZuParseUInt(const char* text, uint64_t& value);
// "0x" or "0X" and a hex number, 3 to 18 characters after trimming.
bool ZuParseHexInt(const char* text, int64_t& value);
// Non-empty and decimal digits only.
bool ZuIsDigits(const char* text);
// Pairs of hex digits, white space between pairs skipped; with separated, a pair must be
// followed by white space or the end. Answers the number of bytes (stored when a buffer is
// given; the buffer must hold them all), or -1 for any other character or a lone digit.
int ZuParseHexBytes(const char* text, BYTE* buffer, BOOL separated);

// ---- Search, replace, split and lines ----

// The first occurrence of pattern in text (null when none); optionally case-insensitive and
// counted only when it is a whole word.
const char* ZuFindStr(const char* text, const char* pattern, BOOL caseSensitive, BOOL wholeWord);
// The same for candidates from searchStart that end within length characters from it (that
// limit counts as the end of the text); the character before a candidate is taken from the
// whole text, which begins at textStart.
const char* ZuFindStrN(const char* textStart, const char* searchStart, int64_t length, const char* pattern,
                       int64_t patternLength, BOOL caseSensitive, BOOL wholeWord);
// Replaces every occurrence of word (found left to right, without overlap, before any
// replacement) by replacement (null = empty); answers the number of replacements.
int ZuReplace(CString& text, const char* word, const char* replacement, BOOL caseSensitive, BOOL wholeWord);
// The parts of text between occurrences of separator (null or empty: the whole text is one
// part), each trimmed with trim, empty parts dropped with dropEmpty.
void ZuSplitStr(const char* text, CArrayEx<CString>& parts, const char* separator, BOOL trim = FALSE,
                BOOL dropEmpty = FALSE);
// The next line of text from position: up to the next carriage return or line feed, else at
// most width characters (wrapped back to a break character within lookBack). The position moves
// past the line and its break; false when the line reached the end of the text.
bool ZuGetLine(const char* text, int& position, int width, int lookBack, CString& line, const char* breakChars);
// ZuGetLine from position 0, then the consumed characters are removed from the text.
bool ZuCutLine(CString& text, int width, int lookBack, CString& line, const char* breakChars);
// Whether a name is to be matched as a regular expression.
bool ZuLooksLikeRegExp(const char* name);
// Whether text contains word, ignoring ASCII case.
bool ZuContainsNoCase(const CString& text, const char* word);
