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
// The notes belong to one decode pass: they are kept with the pass's reassembly cache
// (CZuSegPassState), so two passes at once (two captures imported, a run beside an import) never
// see each other's, and they go with the cache. Outside a pass (no cache current: a direct call)
// the process's own notes serve, which the HTTP definitions forget whenever a pass starts afresh
// (ZuStartDecodePass: a capture import's new trace, a top-level run). Either keeps at most
// kMaxHTTPDirections directions, the least recently used going first (with a trace line), and at
// most kMaxPendingRequests unanswered requests per direction, the oldest going first.
//
// The pairing a response needs travels with the piece of the stream it was cut from: while the
// reassembly keeps records of the piece (a capture's pass keeps them with every message), the
// method each response answers is noted with the piece (its length callback's notes,
// CZuSegCallbackNotes, by the response's place in the stream); a decoding of the piece from its
// records (a trial decode of the same message, a message decoded again alone from its stored
// result) pairs its responses from there, as its first decoding did, and notes nothing in the
// process's notes (its first decoding did that already).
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
// request of the opposite direction; empty when none. streamPos (bits), when not -1: where the
// response begins in the stream being cut; the answer is then noted with the piece being cut, or,
// for a piece decoded from its records, taken from what its first decoding noted there.
std::string ZuHTTPAnsweredMethod(const CZuHTTPDirection& responseDirection, int32_t streamPos = -1);

// A response with the status delimited in the direction: the request it answers is answered.
// Requests and responses of a piece decoded from its records are not noted again.
void ZuHTTPNoteResponse(const CZuHTTPDirection& responseDirection, int32_t status);

// The notes of a piece (what ZuHTTPAnsweredMethod noted with it) read back: the method noted at the
// stream position; empty when none. The notes come from a stored result: they are read within
// their bounds, whatever they hold.
std::string ZuHTTPNotedMethod(const std::string& notes, int32_t streamPos);

// The method of the last request noted in the direction (opposite: in the opposite direction);
// empty when none was.
std::string ZuHTTPLastRequestMethod(const CZuHTTPDirection& direction, bool opposite);

// Forgets the notes of the pass whose cache is current, else the process's own (a new decode
// pass, tests).
void ZuHTTPForgetRequests();
