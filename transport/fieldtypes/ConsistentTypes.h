// The "consistent" field types: the program's own self-describing binary form, in which every
// variable size and every optional member is written out (32-bit lengths, 32-bit presence words,
// a fixed-width discriminator code), so that a value encodes and decodes back to itself without
// help from any protocol rule. The 'TCP/IP Control' primitives are built from them.
//
// Numbers are written most significant bit first.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVStrings.h"
#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/sizes/ConsistentTypes.h"

// A consistent octet string of up to three permitted sizes (SIZE(a | b | c); -1 = none) whose
// values are of the given value class.
template <class TVal> class CConsistentFixedSizesOctetStr : public CConsistentOctetStr
{
public:
    CConsistentFixedSizesOctetStr(int32_t size1, int32_t size2, int32_t size3)
    {
        for (int32_t s : {size1, size2, size3})
            if (s >= 0) GetLastEntry()->GetPart1().AddSize(static_cast<uint32_t>(s));
    }
    CConsistentFixedSizesOctetStr(const CConsistentFixedSizesOctetStr& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<TVal>(const_cast<CConsistentFixedSizesOctetStr*>(this), creationFlags, parent, idx);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL) const override
    {
        return std::make_unique<CConsistentFixedSizesOctetStr>(*this);
    }
};

// The octets of an IPv4 or an IPv6 address (4 or 16, without scope id), with the named values
// "IPv4 loopback" (127.0.0.1) and "IPv6 loopback" (::1).
class CConsistentIPv46Address : public CConsistentFixedSizesOctetStr<CIPAddressVal>
{
public:
    CConsistentIPv46Address();
    CConsistentIPv46Address(const CConsistentIPv46Address& src);
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    BOOL IsPrimitive() const override { return TRUE; }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The process-wide instance (built once; lives to process exit).
    static CConsistentIPv46Address* GetShared();
};

// One 'TCP/IP Control' primitive: a discriminated extensible consistent structure with a 32-bit
// code. While the process-wide text style is lower-case, its encoding begins with the octet 0x82;
// decoding skips a leading octet with its top bit set.
class CIPCtrlPrimitive : public CConsistentDiscriminateable<CConsistentExtensibleStruct>
{
public:
    explicit CIPCtrlPrimitive(uint32_t code) : CConsistentDiscriminateable(code, 32) {}
    CIPCtrlPrimitive(const CIPCtrlPrimitive& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;

private:
    static void DecodeCodeAndParams(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);
};
