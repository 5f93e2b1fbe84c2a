// Variable names for the step editors: the check of one name, with the message the editor shows
// when it cannot be used, and two generators that propose a free name from a base text.
#pragma once

#include "engine/core/Engine.h"
#include "engine/records/UserVariables.h"

#include <string>
#include <unordered_set>

// The names a caller has already handed out, with an optional index of the same names for fast
// look-ups (kept in step with the list when present).
struct ZuVarNameList
{
    CArrayEx<CString>& names;
    std::unordered_set<std::string>* index = nullptr;

    bool Contains(const char* name) const;
    void Append(const CString& name);
};

// The language kind that the step editors pass: every script language at once.
constexpr int32_t ZU_VARNAME_ALL_LANGUAGES = 7;

// A generator gives up after this many candidates and answers an empty name.
constexpr int32_t ZU_VARNAME_MAX_CANDIDATES = 10000;

// An empty text when the name can be used for a new variable, else the message that says why
// not. The tests, in order: the caller's list, the flowchart's variables (vars may be null),
// then the identifier itself (its form, the code generator's own names, and the engine's
// classification for the language kind, low 4 bits).
CString ZuCheckVariableName(const char* name, const ZuVarNameList& used, const CZuProvider* provider, int32_t langKind,
                            const CZuEngineRecords::CUDVars* vars = nullptr);

// The first free name among: the short alternative (only when shorter than the base), the base
// itself (only up to 5 characters), the successive abbreviations of the base, then the last
// abbreviation numbered 1, 2, 3 ...; each core is given a capital first letter (when longer than
// one character) and framed by prefix and suffix. The name is appended to the caller's list.
// An empty name when no candidate passes within the bound.
CString ZuProposeVariableName(ZuVarNameList& used, const CZuEngineRecords::CUDVars* vars, const CZuProvider* provider,
                              int32_t langKind, const char* base, const char* shortAlt, const char* prefix,
                              const char* suffix);

// The first free name among prefix + base + suffix, then prefix + base + n + suffix for n = 1,
// 2, 3 ...; appended to the caller's list. An empty name when no candidate passes within the
// bound.
CString ZuProposeNumberedName(ZuVarNameList& used, const CZuEngineRecords::CUDVars* vars, const CZuProvider* provider,
                              int32_t langKind, const char* base, const char* prefix, const char* suffix);
