// Small field types of the IP family: the IPv6 extension-header union and its value kind, the
// hook that reads the protocol number behind an IPv6 header's extension headers, the size rule
// of the Linux cooked-capture (SLL) link-layer address, and the IPv6 options area with the
// sender option that keeps a received Pad1-only padding.
#pragma once

#include "datatypes/datatypes.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "stack/provider/Hooks.h"

// The value of one IPv6 extension header: the union value of the header kind found.
class CIPv6ExtensionHeaderVal : public CZuDVUnion
{
public:
    CIPv6ExtensionHeaderVal(CZuDTDUnion* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVUnion(dtd, creationFlags, parent, idx)
    {
    }
};

// One IPv6 extension header: a union of the header kinds that the definitions add.
class CIPv6ExtensionHeader : public CZuDTDUnion
{
public:
    CIPv6ExtensionHeader() = default;
    CIPv6ExtensionHeader(const CIPv6ExtensionHeader& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// Applied to a decoded IPv6 header (empty path: it receives the header value itself): stores
// the protocol number behind all extension headers (GetIPv6LastNextHeader) into the target; when
// there is none the target keeps its value.
class CIPv6LastNextHeaderHook : public CZuPCO::CHookInt<int32_t>
{
public:
    explicit CIPv6LastNextHeaderHook(int32_t* target) : CZuPCO::CHookInt<int32_t>(CZuValPath(), target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;
};

// The SLL header's "Link-layer address" is as long as "Link-layer address length" says, at most
// 8 octets (the field's size on the wire).
class CSLLAddrSizeDep : public CZuDTDMembered::CSizeDep
{
public:
    int64_t ValToSize(uint32_t val) const override;
    int64_t SizeToVal(uint32_t size) const override;
};

// The options area of a Hop-by-Hop or Destination Options header: the options take the rest of
// the header; encoding pads the area so that the header (leadOctets before the options, 2 for
// Next Header and Hdr Ext Len) ends on a multiple of 8 octets: Pad1 for one octet, else PadN,
// or only Pad1 options when a received area was padded so and "Preserve" is on. Computed
// padding is left out with coding flag 0x100000.
class CIPv6OptionsArray : public CSpreadArray
{
public:
    // Whether the received area ended in two or more Pad1 options and no PadN.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override;

        bool m_bPad1Only = false;
    };

    explicit CIPv6OptionsArray(CZuDTD* optionDTD, int32_t leadOctets = 2);
    CIPv6OptionsArray(const CIPv6OptionsArray& src) = default;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

private:
    int32_t m_nLeadOctets;
};
