// The rendered text of a grammar-typed header value, kept for its next encodings. Writing such a
// value renders its members as text (dates, cookies, locations) and then codes that text as a
// string literal; an unchanged value renders the same text every time, so the text of its last
// rendering is kept in the value's encoding cache and its string literal is coded from it. The
// text is kept from the value's second rendering on, so that a value written once holds nothing.
//
// The kept text never outlives the value it came from: every change of the value or of a member
// drops the encoding caches up to the root. It serves only the same type, the same text flags and
// the same sender flags of the value, and is never kept when the rendering read the encoding
// context (the value alone decides it) nor when the options ask for a fresh encoding (threshold
// 0xFE). The string literal itself (its coding, Huffman or raw, and length) is written afresh
// every time. A value with a kept wire encoding, raw data or generic coding takes the usual path.
#pragma once

#include "datatypes/datatypes.h"

namespace fieldtypes {

// Encodes a value of a text type as its own encoding would (same bits, same position), rendering
// its text only when no kept text fits. False, with nothing done, when this does not apply; the
// caller then encodes the value as usual. A value that fails to render throws as its encoding does.
bool EncodeHPACKTextValue(const CZuDV* val, CZuBitString& out, DWORD opts);

// What EncodeHPACKTextValue takes for the value with the options: applies is false when it does
// not apply (the value is encoded as usual); else the kept text it would write from (null when it
// would render the value anew) and the text flags it would pass on.
const CZuCharString* KeptHPACKText(const CZuDV* val, DWORD opts, bool& applies, DWORD& textFlags);

// Whether the value holds a kept rendering (for tests).
bool HasKeptHPACKText(const CZuDV* val);

} // namespace fieldtypes
