// The text encoding of an Internet message (RFC 5322 with a MIME body, RFC 2045) that carries
// its body length: the body members are written first, so that "Content-Length" can be set to
// the number of octets the body takes on the wire, then the start line and the headers, then
// the body. The multipart preamble and epilogue are dropped when the body is not multipart.
//
// The text-protocol engine's message type calls it from its text encoding and passes the
// operations it names: the text of one member with its own text type, and the start line and
// headers as a plain text PDU writes them.
#pragma once

#include "datatypes/datatypes.h"
#include "foundation/text/CharString.h"

class CZuIMFMessageCoder
{
public:
    virtual ~CZuIMFMessageCoder() = default;
    // The index of the first body member, -1 when the type has none.
    virtual int32_t GetFirstBodyIdx() const = 0;
    // Appends the text of member idx (present in the value) with the member's own text type.
    virtual BOOL EncodeMbrText(const CZuDV* mbr, int32_t idx, CZuCharString& out, DWORD flags) const = 0;
    // Appends the start line and the header members (up to the first body member).
    virtual BOOL EncodeStartAndHeaders(const CZuDV* val, CZuCharString& out, DWORD flags) const = 0;
    // The octets that the body text takes on the wire (base: a narrow text's bytes, or the UTF-8
    // form of its character codes).
    virtual int64_t WireOctets(const CZuCharString& body) const;
};

// Writes the message; false when a member or the headers could not be written (out is then
// unchanged). Flag 0x100000 keeps the "Content-Length" that the value holds; so does the
// keep-form flag (ZU_ENC_WITH_SENDER_OPTS) for a message without body octets.
BOOL ZuEncodeIMFMessageText(const CZuIMFMessageCoder& coder, CZuDV* val, CZuCharString& out, DWORD flags);

// The octets of the UTF-8 form of a text's character codes.
int64_t ZuUTF8Octets(const CZuCharString& text);
