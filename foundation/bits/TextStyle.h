// The process-wide text style of value texts: lower-case unit words ("octets", "bits") when set,
// capitalised ones ("Octets", "Bits") otherwise. The protocol provider's construction sets it
// (and copies it into ZuLowercaseHexDigits, the case of every hex text, text/HexText.h).
#pragma once

#include "platform/Types.h"

void ZuSetTextStyle(int32_t style);
BOOL ZuIsLowercaseTextStyle();
