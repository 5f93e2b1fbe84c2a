// NTP message descriptors whose wire form cannot be said with members and conditions alone: the
// regular message (its version 4 tail of extension fields and an optional MAC is told apart by the
// octets left) and the control message (its status word depends on fields around it, two of them
// after it on the wire). Each carries its message rule as one more constraint set.
#pragma once

#include "fieldtypes/wrappers/WrappedInLen.h"

// Rule of a regular message: key identifier and digest go together, and only version 4 has
// extension fields or a MAC.
class CNTPRegularMsgExtensionsConstraint : public CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
};

// Rule of a control message: "Status" holds the status word that the other fields select.
class CNTPControlMsgStatusWordConstraint : public CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    // The name of the "Status" alternative that the value's fields select.
    static const char* SelectStatusWord(const CZuDV* val);
};

class CNTPRegularMsg : public CZuDTDStruct
{
public:
    CNTPRegularMsg() : CZuDTDStruct(TRUE) {}
    CNTPRegularMsg(const CNTPRegularMsg& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    int32_t GetCount() const override { return CZuDTDStruct::GetCount() + 1; }
    CZuDC* GetAt(int32_t i) const override
    {
        return i == CZuDTDStruct::GetCount() ? const_cast<CNTPRegularMsgExtensionsConstraint*>(&m_rule)
                                             : CZuDTDStruct::GetAt(i);
    }

private:
    CNTPRegularMsgExtensionsConstraint m_rule;
};

class CNTPControlMsg : public CZuDTDStruct
{
public:
    CNTPControlMsg() : CZuDTDStruct(TRUE) {}
    CNTPControlMsg(const CNTPControlMsg& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    int32_t GetCount() const override { return CZuDTDStruct::GetCount() + 1; }
    CZuDC* GetAt(int32_t i) const override
    {
        return i == CZuDTDStruct::GetCount() ? const_cast<CNTPControlMsgStatusWordConstraint*>(&m_rule)
                                             : CZuDTDStruct::GetAt(i);
    }

private:
    CNTPControlMsgStatusWordConstraint m_rule;
};

// An extension field: a length-wrapped structure whose "Length" counts the field's own 4-octet
// header. A "Length" below 4 is an error of that member; the field's header has been read.
class CNTPExtensionField : public CWrapInLen<CZuDTDStruct>
{
public:
    CNTPExtensionField() = default;
    CNTPExtensionField(const CNTPExtensionField& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// A private (mode 7) message: "Data" holds "Number of data items" items of "Size of data item"
// octets each. Encoding keeps both counts when they describe the data; otherwise "Size of data
// item" becomes the octets of "Data", as for any length member.
class CNTPPrivateMsg : public CWrapInLen<CZuDTDStruct>
{
public:
    CNTPPrivateMsg() = default;
    CNTPPrivateMsg(const CNTPPrivateMsg& src) = default;

    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
