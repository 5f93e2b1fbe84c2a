// The field line of an HTTP/3 field section (RFC 9204 section 4.5): a union of the field-line
// representations, chosen on decoding by their prefix bits (the first alternative whose prefix
// stands at the position), whose value carries one extra text, the resolved dynamic-table entry
// (name, " = ", value), written by the field-section decoding for lines that refer to the
// dynamic table and shown in the display line.
#pragma once

#include "fieldtypes/tlv/TLVOneOfIEs.h"

class CHTTP3HeaderVal : public CZuDVUnion
{
public:
    CHTTP3HeaderVal(CZuDTDUnion* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVUnion(dtd, creationFlags, parent, idx)
    {
    }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    const CString& GetResolvedText() const { return m_resolved; }
    void SetResolvedText(const CString& text) { m_resolved = text; }

private:
    CString m_resolved;
};

class CHTTP3Header : public CTLVOneOfIEs
{
public:
    CHTTP3Header() = default;
    CHTTP3Header(const CHTTP3Header& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    // A line whose present alternative has a present "Dynamic Index" or "Index" (the two ways of
    // referring to the dynamic table) shows ", " (after a non-empty text), "dynamic value: " and
    // its resolved text, "unknown" when nothing was resolved; nothing with display flag 0x10 or
    // 0x80.
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
