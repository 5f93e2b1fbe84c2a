// The QPACK static table (RFC 9204 Appendix A): 99 entries, index 0 to 98, of a header name and
// a value (empty in 21 of them), and the program-wide descriptors that name its indexes.
#pragma once

#include "datatypes/datatypes.h"

#include <cstdint>

struct CQPACKStaticEntry
{
    const char* name;
    const char* value; // "" for none
};

constexpr int32_t kQPACKStaticCount = 99;
extern const CQPACKStaticEntry qpack_static_table[kQPACKStaticCount];

// The entry text: the name, " = " and the value ("content-disposition = " without a value); ""
// outside 0 to 98.
const char* QPACKStaticEntryText(int64_t index);
// The name of entry 0 to 98, or "".
const char* QPACKStaticName(int64_t index);

// The static indexes named with the entry texts and with the names, and the union of the four
// encoder instructions; null before the HTTP/3 definitions are built.
CZuDTDInteger* ZuGetQPACKStaticEntryType();
CZuDTDInteger* ZuGetQPACKStaticNameType();
const CZuDTD* ZuGetQPACKEncoderInstructionType();
void ZuSetQPACKTypes(CZuDTDInteger* entryType, CZuDTDInteger* nameType, const CZuDTD* encoderInstructions);
