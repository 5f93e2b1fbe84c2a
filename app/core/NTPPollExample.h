// The example flowchart NTP-Time-Poll.qdl, built with the model code: one NTP version 4 client
// request over 'TCP/IP Control' UDP to HOST:PORT (the run's first two arguments; without them
// 127.0.0.1:123), the answer or a timeout of 3 s, and the server's stratum, reference id and clock
// (its transmit time stamp) printed with the round trip; the instance then goes back to its start
// state and the run ends.
#pragma once

#include "platform/String.h"

class CPr_NWK;
class CZuSDL;

// Builds the example into an empty model, on the provider's 'TCP/IP Control' and "NTP".
void ZuBuildNTPPollExample(CZuSDL& sdl, CPr_NWK& provider);
// Builds the example, compiles it and writes it to the path; 1 on success, else 0 with the reason.
int32_t ZuWriteNTPPollExample(const CString& path, CString& failure);
