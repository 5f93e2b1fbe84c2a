// Small field types of the link-layer definitions: a condition on the leading bits of an octet
// string (tells what the payload of an MPLS entry starts with), the size rule of the SLL link-layer
// address and padding octets up to a boundary counted from the start of the PDU.
#pragma once

#include "datatypes/datatypes.h"

// Satisfied by a bit or octet string whose bits first .. first + count - 1, read as an unsigned
// number (most significant bit first), equal the value; a string too short never satisfies it.
class CIPLeadingBitsConstraint : public CZuDC
{
public:
    CIPLeadingBitsConstraint(int32_t first, int32_t count, uint64_t value)
        : m_nFirst(first), m_nCount(count), m_nValue(value)
    {
    }
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    void Describe(CZuFormattedList& out) const override;

private:
    int32_t m_nFirst;
    int32_t m_nCount;
    uint64_t m_nValue;
};

// The SLL address: as many octets as the address length says, but at most the 8-octet slot.
class CIPSLLAddressSizeRule : public CZuDTDMembered::CSizeDep
{
public:
    static constexpr int64_t kSlot = 8;
    int64_t ValToSize(uint32_t val) const override { return val < kSlot ? val : kSlot; }
    int64_t SizeToVal(uint32_t size) const override { return size; }
};

// Octets (zero when encoded) up to the next multiple of the boundary, counted from the start of
// the data that the PDU is decoded from or encoded into. Decoding never reads past the end.
class CIPBoundaryPadding : public CZuDTDOctetStr
{
public:
    explicit CIPBoundaryPadding(int32_t boundary) : m_nBoundary(boundary) {}
    CIPBoundaryPadding(const CIPBoundaryPadding& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

private:
    int32_t m_nBoundary;
};

// The presence condition of the MPLS pseudowire control word: its first four bits are 0 (an IP
// header starts with 4 or 6) and the entry is the bottom of the label stack (above any other entry
// the next label follows, whose first bits are 0 for every label below 65536).
class CIPControlWordCondition : public CZuDCInnerMultiple
{
public:
    CIPControlWordCondition() : CZuDCInnerMultiple("Reserved", 0) {}
    BOOL Check(const CZuDV* val, DWORD flags) const override;
};
