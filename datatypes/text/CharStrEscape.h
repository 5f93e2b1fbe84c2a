// Escaped text of character strings: unprintable characters are written as a backslash and the
// code in hexadecimal with as many digits as the descriptor's character width asks; a backslash
// is doubled. Reading takes the same escapes back.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "foundation/text/CharString.h"

// Escape options.
constexpr DWORD ZU_ESC_KEEP_NONZERO = 0x100;      // every non-zero character unchanged
constexpr DWORD ZU_ESC_KEEP_CRLF = 0x200;         // CR and LF unchanged
constexpr DWORD ZU_ESC_SINGLE_BACKSLASH = 0x8000; // backslashes not doubled

// The number of hex digits of an escape for the descriptor's character width.
int32_t ZuCharEscapeDigits(const CZuDTDCharStr* dtd);
CString ZuCharToText(const CZuDTDCharStr* dtd, DWORD code, DWORD opts);
CString ZuCharStrToText(const CZuDTDCharStr* dtd, const CZuCharString& str, DWORD opts);
// Reads one character at pos; false at the end of the text.
bool ZuReadTextChar(const CZuDTDCharStr* dtd, const char* text, int32_t length, int32_t& pos, DWORD& code);
// Reads a whole text into the string; answers 1.
int32_t ZuCharStrFromText(const CZuDTDCharStr* dtd, const CString& text, CZuCharString& out);
