// Pairs HTTP/1.x responses with their requests across the two directions of a TCP connection:
// the length callback notes the method of every request it delimits under the request's
// direction (its source and destination socket addresses), and a response answers the oldest
// request of the opposite direction that no response has answered yet (RFC 9112 section 9.3:
// responses come in the order of their requests; an interim 1xx response other than 101 answers
// none). A response to HEAD has no body.
//
// The notes of each transformer are kept apart: the transformers over one TCP stream each cut it
// (the reassembly asks a transformer's callback once for each unit).
//
// The notes are kept per process for at most kMaxHTTPDirections directions, the least recently
// used going first (with a trace line), and at most kMaxPendingRequests unanswered requests per
// direction, the oldest going first.
#pragma once

#include "stack/model/PCO.h"

#include <cstdint>
#include <string>

inline constexpr size_t kMaxHTTPDirections = 65536;
inline constexpr size_t kMaxPendingRequests = 4096;

// One direction of a connection: the source and destination addresses in their encoded form, and
// what keeps its notes apart from others of the same addresses (the transformer that cuts it).
struct CZuHTTPDirection
{
    std::string source;
    std::string destination;
    const void* owner = nullptr;
};

// The direction of the message at the node (from the TCP or UDP frame and the IP frame below it,
// or from a 'TCP/IP Control' "Data Indication"); false when the node has none.
bool ZuHTTPDirectionOf(CZuPDUNode* node, CZuHTTPDirection& direction);

// Notes the method of a request delimited in the direction.
void ZuHTTPNoteRequest(const CZuHTTPDirection& direction, const std::string& method);

// The method of the request that a response in the direction answers: the oldest unanswered
// request of the opposite direction; empty when none.
std::string ZuHTTPAnsweredMethod(const CZuHTTPDirection& responseDirection);

// A response with the status delimited in the direction: the request it answers is answered.
void ZuHTTPNoteResponse(const CZuHTTPDirection& responseDirection, int32_t status);

// The method of the last request noted in the direction (opposite: in the opposite direction);
// empty when none was.
std::string ZuHTTPLastRequestMethod(const CZuHTTPDirection& direction, bool opposite);

// Forgets every note (a new capture, tests).
void ZuHTTPForgetRequests();
