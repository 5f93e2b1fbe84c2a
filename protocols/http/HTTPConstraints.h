// The constraints that the HTTP definitions put on transformers: CIsHTTP1_SDU, which sends TCP
// data whose first line is an HTTP/1 request or status line to "HTTP" (and, negated, the others
// to HTTP/2), and CQuicStreamFIN, which ends an HTTP/3 message with the QUIC STREAM frame that
// closes its stream.
#pragma once

#include "datatypes/model/Constraint.h"

class CIsHTTP1_SDU : public CZuDC
{
public:
    // The shared instance (built on first use, destroyed at exit).
    static CIsHTTP1_SDU* Default();

    // The value holds the SDU's octets. True when its first line (up to the first CR, LF or NUL,
    // trailing spaces removed, at most 2000 characters) ends with a space, "HTTP/1." and 0 or 1,
    // or begins with "HTTP/1.", 0 or 1 and a space.
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // Changes nothing; answers yes.
    BOOL Conform(CZuDV*) override { return TRUE; }
    // "contains 'HTTP/1' string".
    void Describe(CZuFormattedList& out) const override;

    // The same test on octets in memory.
    static bool IsHTTP1(const uint8_t* data, size_t size);
};

class CQuicStreamFIN : public CZuDC
{
public:
    static CQuicStreamFIN* Default();

    // The value is not looked at: true when the first "STREAM" frame of "QUIC Frame" below the
    // current PDU-tree node has "FIN" 1; false without one.
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // It cannot make a value satisfy it.
    BOOL Conform(CZuDV*) override { return FALSE; }
    // "QUIC stream is closed in this frame".
    void Describe(CZuFormattedList& out) const override;
};
