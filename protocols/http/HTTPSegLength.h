// The length callback of the transformers that carry "HTTP" and HTTP/2 over TCP and TLS: it cuts a
// reassembled byte stream into the HTTP/2 client connection preface, single HTTP/2 frames (nine
// header octets and the payload) and HTTP/1.x messages (start line, header section and a body by
// Content-Length, chunked transfer coding with its trailer section, or, for responses without
// either, the data that follow). It only finds where a unit ends; it does not parse it.
//
// The scan is a byte-wise state machine over the raw octets. A unit that arrives in pieces is
// found at the same place whatever the pieces: the answer on a prefix of the data is either "need
// more" or the answer on the whole data, except for responses that run to the end of the data.
// The scanner state of a stream that waits for more data is kept in the stream's own slot (the
// reassembly keeps one per stream, SegCallbackState.h), so that a long body arriving in many
// segments is scanned once, not again from its start on every segment.
//
// Requests and responses are paired per connection direction: a response whose request (the last
// request delimited on the opposite direction of its connection) was HEAD has no body, whatever
// its Content-Length says.
#pragma once

#include "stack/model/Transformer.h"
#include "stack/reassembly/SegCallbackState.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The 24 octets of the HTTP/2 client connection preface.
inline constexpr char ZuH2CPrefaceOctets[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
inline constexpr size_t ZuH2CPrefaceLength = sizeof(ZuH2CPrefaceOctets) - 1;

// Scan limits in bits, counted from the start of a message to the end of the octet examined: the
// start line must show its version within the first, a header section (and each line of a
// chunked body) must end within the second.
inline constexpr int32_t HTTP_SEG_MANGLE_MAX_SIZE1 = 241920;  // 30,240 octets
inline constexpr int32_t HTTP_SEG_MANGLE_MAX_SIZE2 = 2910720; // 363,840 octets

// What a scan found out besides its answer.
struct CZuHTTPSegInfo
{
    enum EKind
    {
        none,     // nothing complete
        preface,  // the HTTP/2 client connection preface
        frame,    // one HTTP/2 frame
        request,  // an HTTP/1.x request
        response, // an HTTP/1.x response
    };
    EKind kind = none;
    // The request method (requests only).
    std::string method;
    // The status code (responses; -1 when the status line gave none).
    int32_t status = -1;
    // The unit ends where the data end (a response delimited by the end of the connection): the
    // same data with more after them would give a longer unit.
    bool endedByData = false;
};

// The transformers' length callback (the transformer is not consulted): 2 a complete unit from
// pos, pos moved to its end; 1 the data at pos are no HTTP/1.x message or passed a limit, pos
// moved to where the scan stopped; 0 more data are needed, pos unchanged. The request method of
// the opposite direction comes from the addresses of the PDU being decoded; the scan is kept in
// the slot of the stream the reassembly is splitting (ZuSegCallbackStateSlot).
int32_t ZuHTTPSegLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream, int32_t& pos);

// The state machine alone. responseToHEAD: a response at pos answers a HEAD request. info (may be
// null) receives what was found. kept (may be null): the slot of the stream's kept scan; a scan
// that needs more data is kept there and taken up again by the next scan from the same position
// over at least the same octets. One slot belongs to one stream: its owner empties it whenever
// the stream's data are not the same data grown at their end (the reassembly does so for the
// slot of the length callback).
int32_t ZuHTTPSegScan(const CZuBitString& stream, int32_t& pos, bool responseToHEAD = false,
                      CZuHTTPSegInfo* info = nullptr, CZuSegCallbackSlot* kept = nullptr);

// 2 with pos after the preface or after one HTTP/2 frame that starts at pos, else 0 (pos
// unchanged).
int32_t ZuHTTP2SegAtStart(const CZuBitString& stream, int32_t& pos);

// The same scan over octets in memory (no kept state): end receives the unit's end in octets.
int32_t ZuHTTPSegScanOctets(const uint8_t* data, size_t size, size_t& end, bool responseToHEAD, CZuHTTPSegInfo* info);
