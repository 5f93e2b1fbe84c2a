// A discriminator for a group of one PDU type, and two value constraints that the definitions
// combine with the data-type system's own: "some element of an array satisfies this" and "these
// bits of a bit or octet string hold this number".
#pragma once

#include "datatypes/datatypes.h"

// Names the one alternative it was given, whatever the data (-1 before any was added).
class CSingularTypeDiscr : public CZuTypeDiscr
{
public:
    CSingularTypeDiscr() = default;
    CSingularTypeDiscr(const CSingularTypeDiscr& src) = default;
    ~CSingularTypeDiscr() override = default;
    int32_t Get(const CZuBitString& bits, CString* error) override;
    // A later alternative replaces the earlier one; the key output receives 0.
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    // One key.
    int64_t GetOrdinalCount() override { return 1; }
    std::unique_ptr<CZuTypeDiscr> Clone() const override;
    int32_t GetAltIdx() const { return m_nAltIdx; }

private:
    int32_t m_nAltIdx = -1;
};

// Holds for an array value when at least one element satisfies the inner constraint. Enforcing
// it appends a new element (append flag) or makes the first element that can satisfy it do so.
class CConstrOnAnyOfArrElems : public CZuDC
{
public:
    // The inner constraint is not owned (constraints live to process exit).
    CConstrOnAnyOfArrElems(CZuDC* inner, BOOL appendWhenEnforcing) : m_pInner(inner), m_bAppend(appendWhenEnforcing) {}
    ~CConstrOnAnyOfArrElems() override = default;
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    // "with at least one element " and the inner constraint's text.
    void Describe(CZuFormattedList& out) const override;
    CZuDC* GetInner() const { return m_pInner; }
    BOOL IsAppendWhenEnforcing() const { return m_bAppend; }

private:
    CZuDC* m_pInner;
    BOOL m_bAppend;
};

// Holds for a bit-string or octet-string value when bitCount bits from firstBit, read in the
// bit order, equal the expected number ("bits 0..3 contain 4": an IPv4 payload).
class CConstrOnEncodedInt : public CZuDC
{
public:
    CConstrOnEncodedInt(uint32_t bitCount, int32_t order, int64_t expected, uint32_t firstBit)
        : m_nFirstBit(firstBit), m_nBitCount(bitCount), m_nOrder(order), m_nExpected(expected)
    {
    }
    ~CConstrOnEncodedInt() override = default;
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // Writes the number into the bits, lengthening the string when it is too short.
    BOOL Conform(CZuDV* val) override;
    // "bits %d..%d contain %d".
    void Describe(CZuFormattedList& out) const override;

    uint32_t GetFirstBit() const { return m_nFirstBit; }
    uint32_t GetBitCount() const { return m_nBitCount; }
    int32_t GetOrder() const { return m_nOrder; }
    int64_t GetExpected() const { return m_nExpected; }

private:
    uint32_t m_nFirstBit;
    uint32_t m_nBitCount;
    int32_t m_nOrder;
    int64_t m_nExpected;
};
