// The payload of the HTTP/3 HEADERS frame: a QPACK field section (RFC 9204 section 4.5), the
// prefix ("Required Insert Count", "S", "Delta Base") and the "Field Lines". Decoding reads the
// members as a plain structure and then, with a current encoding context of the HTTP/3 group,
// has the HTTP definitions resolve every field line against the static table and the direction's
// dynamic table (CHTTP3Services::ResolveFieldSection). Encoding is the plain structure encoding:
// every index, flag and string is written as the value holds it.
//
// A section whose Required Insert Count is above the inserts its direction has received is
// blocked (RFC 9204 section 2.1.2): its value carries the text that says so, shown in its display
// line, until a decoding resolves it.
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

class CHTTP3HeadersVal : public CZuDVStruct
{
public:
    CHTTP3HeadersVal(CZuDTDStruct* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVStruct(dtd, creationFlags, parent, idx)
    {
    }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    // "blocked: Required Insert Count N above M inserts received", or empty.
    const CString& GetBlockedText() const { return m_blocked; }
    void SetBlockedText(const CString& text) { m_blocked = text; }

private:
    CString m_blocked;
};

class CHTTP3HeadersPDU : public CZuDTDStruct
{
public:
    CHTTP3HeadersPDU() = default;
    CHTTP3HeadersPDU(const CHTTP3HeadersPDU& src) = default;

    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // Structure errors propagate and nothing is resolved; resolution problems are trace lines.
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    // A blocked section shows ", " (after a non-empty text) and its blocked text; nothing with
    // display flag 0x10 or 0x80.
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
