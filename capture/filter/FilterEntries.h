// The filter entries of the message intake as the decoding settings record holds them: each of
// the 33 link filters of the record (links 0 to 31 and the shared entry 32 of captured frames) is
// the stored form of one entry, field by field:
//
//   enable byte                       direction mask
//   first, second, third value set    call-id list, second link list, circuit list
//   category byte, the two texts      call category mask, first and second party pattern
//   16-bit value, the 16 bytes        first and second value set (one bit per value)
//   byte 0 to 15 or 255               value position
//   the two 32-bit values             origin and destination code
//   the two value sets after them     service-byte list, first link list
//   the two further value sets        circuit group list, circuit kind list
//   the two 32-bit values after them  duration range (low, high; seconds)
//   16-byte block                     switch, 32-bit value and byte; switch, 64-bit value
//   CIC set                           code set (its polarity the membership below the first boundary)
//   byte of at most 3                 code match mode
//   the two 64-bit values             time window: start and end (seconds in the low half,
//                                     nanoseconds in the high half; all ones is open)
//   endpoint block                    address patterns with their port lists (value sets), the
//                                     forward and the backward switch
//   regular-expression flag           pattern switch
//   first flag after the flag         both-directions switch
//   second flag, first 8 octets of    anchor switch and anchor key
//     the 768-octet block
//   array of 32-bit values            frame-number list, as (low, high) pairs
//
// A value set is the range list of up to 8 pairs of 16-bit values ended by 0xFFFF (its first
// value 0xFFFF: open). Every field of a link filter at its default gives an entry that passes
// every message and every call.
#pragma once

#include "capture/filter/CallFilter.h"
#include "decoding_settings/record/DecodingSettings.h"

#include <vector>

// One entry from one link filter.
CCallFilterEntry ZuCallFilterEntryOf(const LinkFilter& filter);
// The 33 entries of the settings record's link filters.
std::vector<CCallFilterEntry> ZuCallFilterEntriesOf(const CDecodingSettings& settings);
