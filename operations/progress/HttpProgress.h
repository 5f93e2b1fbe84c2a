// How far a large HTTP message arriving over 'TCP/IP Control' has come, for the poll callback of
// the application's window during a run.
#pragma once

#include "platform/Types.h"

class CZuDataTypeRegistry;
class CZuRunTransceivers;

// Answers 1 and sets received and expected when a progress is known, else 0. The header offset
// and the content length (-1 while not yet known) are the caller's state between calls: the
// content length is read once from the first 1000 bytes of the message in progress, as a 64-bit
// number like the MIME rule reads it (the Part's 32-bit parse loses responses above 4 GiB), and
// the expected size counts from just past the "Content-Length:" value.
int32_t ZuGetHttpReceiveProgress(int64_t& received, int64_t& expected, int32_t& headerOffset, int64_t& contentLength);
// The same over a given registry and run transceiver set (the current engine's in the above).
int32_t ZuGetHttpReceiveProgressIn(const CZuDataTypeRegistry& registry, CZuRunTransceivers& run, int64_t& received,
                                   int64_t& expected, int32_t& headerOffset, int64_t& contentLength);
