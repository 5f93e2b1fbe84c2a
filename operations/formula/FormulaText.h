// Formula texts handled as text, without a resolver: quoted strings (between double quotes; a
// quote after an odd number of backslashes does not end one), the search for a token outside
// parentheses, brackets and quotes, the bracket check with its repair and comment cut, the
// replacement outside quoted strings, the one form of comparisons and the renaming of a
// variable inside a formula.
#pragma once

#include "platform/String.h"

// The character is at the position and the backslashes directly before it are even in number.
bool ZuIsUnescaped(const char* text, char ch, int position);
// The first double quote at position 1 or later that is not escaped, or -1.
int ZuFindClosingQuote(const char* text);
// The position of token (letters compared without regard to case) outside parentheses,
// brackets and quotes, scanning forwards (direction 1) or backwards (-1) from start (-1: from
// the first or the last character); -1 when none.
int ZuFindTopLevel(const char* text, const char* token, int direction, int start);
// Trims the text, cuts a "//" comment (setting *commentFound), checks parentheses, brackets (at
// most 15 nested) and quotes, appends the missing closers with repair, and strips one pair of
// enclosing parentheses and then one pair of enclosing brackets. False when unbalanced.
bool ZuCheckFormulaBrackets(CString& text, bool repair, bool* commentFound = nullptr);
// Replaces from by to outside quoted strings.
void ZuReplaceOutsideQuotes(CString& text, const char* from, const char* to);
// "=" and "==" become "==", "#" becomes "<>"; ">=", "<=", "!=" and "<>" stay.
void ZuNormalizeComparisons(CString& text);
// Renames a variable outside quoted strings (whole words, any letter case), stopping at the
// first occurrence that is a member name or a function name. True when anything was replaced.
bool ZuRenameInFormula(CString& text, const char* oldName, const char* newName);
