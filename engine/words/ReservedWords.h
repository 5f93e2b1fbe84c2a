// The reserved words of the script languages: nine maps from a word to its token kind. Maps 0 to
// 6 belong to the language kinds 0 to 6; map 7 is the union of all seven with lower-cased keys;
// map 8 the union, lower-cased, of the languages whose descriptor flag is 0.
#pragma once

#include "platform/String.h"

#include <string>
#include <unordered_map>

using ZuReservedWordMap = std::unordered_map<std::string, int32_t>;

// The nine maps (made empty on first use, destroyed at exit).
ZuReservedWordMap* ZuGetReservedWordMaps();
// Fills the maps once (nothing when map 7 already holds words).
void ReservedWords();
// Looks a name up in one map (exact comparison): 1 with the token kind, else 0.
int32_t ZuLookupTokenKind(const ZuReservedWordMap& map, const char* name, int32_t& tokenKind);
// The number of words listed for a language kind (0 for kinds 0 and 6).
int32_t ZuReservedWordListSize(int32_t kind);
