// CConstrIntMask: a constraint on an integer value: the value ANDed with a mask must equal a
// required value. It tests single bits or groups of bits of a number (such as bit 0x2 of a QUIC
// stream ID, set for unidirectional streams) and can force a value to satisfy it by setting and
// clearing exactly the masked bits.
#pragma once

#include "datatypes/model/Constraint.h"

class CConstrIntMask : public CZuDC
{
public:
    CConstrIntMask(uint64_t mask, uint64_t value) : m_mask(mask), m_value(value) {}

    // Whether (number AND mask) equals the required value; the flags are not used. A value that
    // is no integer does not satisfy it.
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // The conforming slot of the constraint: Enforce.
    BOOL Conform(CZuDV* val) override { return Enforce(val); }
    // Sets the masked bits to the required ones and keeps the others; an integer that was never
    // set starts from 0. Answers yes (no for a value that is no integer).
    BOOL Enforce(CZuDV* val);
    // "ANDed with <mask> equals to <value>", both in lowercase hexadecimal without prefix.
    void Describe(CZuFormattedList& out) const override;

    uint64_t GetMask() const { return m_mask; }
    uint64_t GetValue() const { return m_value; }

private:
    const uint64_t m_mask;
    const uint64_t m_value;
};
