// The descriptor that a script VARIANT maps to when an any value takes it.
#pragma once

#include "datatypes/model/DTDKinds.h"

// Integers of up to 32 bits: the shared integer descriptor; texts: the shared character-string
// descriptor; booleans: the shared boolean descriptor; anything else: the free variant.
CZuDTD* ZuDTDForVariant(const VARIANT& var);
