// Pairs HTTP/1.x responses with their requests across the two directions of a TCP connection:
// the length callback notes the method of every request it delimits under the request's
// direction (its source and destination socket addresses) and asks, for a response, for the
// method of the last request of the opposite direction. A response to HEAD has no body.
//
// The notes are kept per process for at most kMaxHTTPDirections directions, the least recently
// used going first (with a trace line).
#pragma once

#include "stack/model/PCO.h"

#include <cstdint>
#include <string>

inline constexpr size_t kMaxHTTPDirections = 65536;

// One direction of a connection: the source and destination addresses in their encoded form.
struct CZuHTTPDirection
{
    std::string source;
    std::string destination;
};

// The direction of the message at the node (from the TCP or UDP frame and the IP frame below it,
// or from a 'TCP/IP Control' "Data Indication"); false when the node has none.
bool ZuHTTPDirectionOf(CZuPDUNode* node, CZuHTTPDirection& direction);

// Notes the method of a request delimited in the direction.
void ZuHTTPNoteRequest(const CZuHTTPDirection& direction, const std::string& method);

// The method of the last request noted in the direction (opposite: in the opposite direction);
// empty when none was.
std::string ZuHTTPLastRequestMethod(const CZuHTTPDirection& direction, bool opposite);

// Forgets every note (a new capture, tests).
void ZuHTTPForgetRequests();
