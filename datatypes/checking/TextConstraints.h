// Constraints on character strings: permitted alphabets, permitted-character tests and
// regular-expression patterns.
#pragma once

#include "datatypes/checking/SetVisitor.h"

// A pattern constraint: the value's text form searched for the pattern (unanchored, POSIX
// extended syntax, case ignored on request). Each pattern is compiled once.
BOOL ZuCheckRegExp(const CZuDCRegExp& re, const CZuDV* val);
// Reads the example text, or the pattern itself when it holds no pattern characters.
BOOL ZuConformRegExp(CZuDCRegExp& re, CZuDV* val);
// The number of pattern compilations made so far (for tests).
int64_t ZuGetDCRegExpCompileCount();

// One permitted alphabet: a code is permitted when a permitted string holds it, a nested set
// permits it or a code range contains it.
BOOL ZuIsCharPermitted(const CZuDCAlphabetAlt& alt, DWORD code);
// Whether one alternative permits every character of the string (an empty string always).
BOOL ZuCheckAlphabet(const CZuDCAlphabet& alphabet, const CZuDV* val);
// Whether a character-string set permits a code: every code when all parts are empty or the
// size part is set; else a permitted string, a contained set or an alphabet must permit it.
BOOL ZuIsCharPermitted(const CZuDCCharStrSet& set, DWORD code);
// Every set of the descriptor must permit the code (markers not considered).
BOOL ZuIsCharPermitted(const CZuDTDCharStr* dtd, DWORD code);
// As above, answered from the permitted-character table of a pure alphabet set when there is one.
BOOL ZuIsCharPermittedCached(const CZuDTDCharStr* dtd, DWORD code);

// Appends the codes an alternative admits: its ranges, its strings' characters, nested sets.
void ZuCollectChars(const CZuDCAlphabetAlt& alt, std::vector<DWORD>& chars);
void ZuCollectChars(const CZuDCAlphabet& alphabet, std::vector<DWORD>& chars);
// Appends the characters of a character-string set: alphabets, single values, contained sets.
void ZuCollectChars(const CZuDCCharStrSet& set, std::vector<DWORD>& chars);
// The first permitted character of an alphabet (0 when none).
DWORD ZuGetFirstChar(const CZuDCAlphabet& alphabet);
