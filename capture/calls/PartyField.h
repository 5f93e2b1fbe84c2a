// The party fields of a call's data (the calling and the called party, 40 bytes each).
#pragma once

#include "platform/Types.h"

constexpr int kPartyFieldSize = 40;

// Writes the text into the 40-byte field: a text that starts with the at sign becomes the at sign
// alone; any other is copied whole up to 39 characters, and a longer one becomes its first 36
// characters and "..."; the rest of the field is zero.
void FormatPartyField(BYTE* field, const char* text);
