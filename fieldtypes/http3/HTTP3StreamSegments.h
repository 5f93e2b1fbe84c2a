// Cutting the data of an HTTP/3 unidirectional stream into the SDUs that the upper layer
// decodes: the stream-type octet first, then, on a QPACK encoder stream (type 2, RFC 9204), as
// many whole encoder instructions as have arrived; any other stream goes up as it comes.
//
// The HTTP definitions own the stream records of the connection state and the encoder
// instruction union; they install them through CHTTP3Services. Without it every call gives the
// rest of the data as one segment.
#pragma once

#include "stack/model/PCO.h"
#include "stack/model/Transformer.h"

class CHTTP3Services
{
public:
    virtual ~CHTTP3Services() = default;
    // The unidirectional stream's record in the connection state, found without creating
    // anything: its stream type (-1 when none is recorded), whether the type is known, and
    // whether the data begins at the stream's start. False when there is no record.
    virtual BOOL GetNonRequestStream(CZuDV* encoco, CZuPDUNode* node, int32_t perPCO, int64_t& streamType,
                                     BOOL& typeKnown, BOOL& streamStart) const = 0;
    // The QPACK encoder instruction union ("Set Dynamic Table Capacity", "Insert with Name
    // Reference", "Insert with Literal Name", "Duplicate").
    virtual const CZuDTD* QPACKEncoderInstructionType() const = 0;
    // Applies decoded encoder instructions (an array of the instruction union) to the dynamic
    // table of the direction of node, creating its record when missing. Nothing by default.
    virtual void ApplyEncoderInstructions(CZuDV* /*encoco*/, CZuPDUNode* /*node*/, const CZuDV* /*instructions*/) const
    {
    }
    // Resolves the field lines of a decoded HEADERS field section against the static table and
    // the dynamic table of the direction of node (no record is created); with perPCO 0 the MIME
    // headers of the request stream are kept in its record. A section that waits for inserts not
    // yet received answers the text that says it is blocked, every other one an empty text.
    // Nothing by default.
    virtual CString ResolveFieldSection(CZuDV* /*encoco*/, CZuPDUNode* /*node*/, int32_t /*perPCO*/,
                                        CZuDVStructured* /*section*/, DWORD /*opts*/) const
    {
        return CString();
    }
};
void ZuSetHTTP3Services(const CHTTP3Services* services);
const CHTTP3Services* ZuGetHTTP3Services();

// The segment-length callback of the transformer of HTTP/3 unidirectional stream data: 0 no
// complete segment yet (pos unchanged), 2 a segment ends at the new pos. Never throws.
//
// On an encoder stream, an instruction cut off by the end of the data waits for more bytes; when
// the first instruction is malformed (it fails for another reason than running out of data),
// the rest of the data goes up as one segment so that the upper layer reports it and the stream
// does not stall.
int32_t ZuHTTP3UniStreamSegmentLength(const CZuPCO::CTransformer* transformer, const CZuBitString& stream,
                                      int32_t& pos);

// The length in octets of the QPACK encoder instruction at data (RFC 9204 section 4.3), read
// from its prefix integers and string lengths alone: 1 with length set, 0 when the data end
// inside it, -1 when an integer runs past 62 bits.
int ZuQPACKEncoderInstructionLength(const BYTE* data, size_t size, size_t& length);
