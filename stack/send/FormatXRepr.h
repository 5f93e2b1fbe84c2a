// The text of an SDU in an alternative representation type: the bits decoded into a fresh value
// of that type and printed. Decode errors are swallowed; the text shows what was decoded.
#pragma once

#include "datatypes/model/DV.h"

CString FormatXRepr(const CZuDTD* reprType, const CZuBitString& sdu);
