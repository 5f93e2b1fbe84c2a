// Context reads during encoding: a type whose encoding depends on more than its value (a checksum
// over a pseudo header of the lower PDU, record protection with per-connection keys) reads the
// current PDU node or the current encoding context. Those readers note each read here; an encoding
// during which a read happened is never stored in a value's encoding cache, so a cached encoding
// is always one that the value alone decides.
#pragma once

#include <cstdint>

namespace zu_detail {
inline thread_local uint32_t t_nEncodingContextReads = 0;
}

// Called by every reader of the sending context.
inline void ZuNoteEncodingContextRead()
{
    ++zu_detail::t_nEncodingContextReads;
}

// A count that changes whenever the context was read on this thread.
inline uint32_t ZuGetEncodingContextReads()
{
    return zu_detail::t_nEncodingContextReads;
}
