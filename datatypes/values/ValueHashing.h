// Hashes of values for the hash indexes of values (named-value tables, key columns of record
// tables). A hash samples a bounded number of items; equality resolves collisions.
#pragma once

#include "datatypes/model/DVKinds.h"

// The 32-bit hash of a value: FNV mixing over sampled items for collections, the Park–Miller
// step of both halves for integers, the string hash of a real's text.
uint32_t ZuGetValHash(const CZuDV* val);
