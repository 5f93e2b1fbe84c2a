// Chained headers and option lists of the IP family:
//
// - CTCP_IP_ExtensionHeadersArray: extension headers whose kinds are named by the "Next Header"
//   of the header before (the first by the enclosing packet's). Decoding follows the chain;
//   encoding writes every next header from the kinds of the headers that follow (also into the
//   bits of the packet already written) and closes the chain with the no-next-header value.
//   CIPv6ExtensionHeadersArray is its IPv6 form (no next header 59).
// - CIPv6NextHeader and the value classes of IPv6 headers and their array, which keep the
//   upper-layer protocol number (the last next header) in place while scripts add, remove or
//   switch headers; GetIPv6LastNextHeader finds it (installed behind the field-type library's
//   hook).
// - CAllElemsExceptLastHaveNextHeader and CIPv6LastNextHeaderConstraint: the chain constraints.
// - CIPv6OptionsArray: the options of Hop-by-Hop and Destination Options headers, padded with
//   Pad1 or PadN to a multiple of 8 octets (a received Pad1-only padding is kept on request).
// - CTCP_IP_OptionsArray: TCP and IPv4 options, closed by "End of Option List".
#pragma once

#include "datatypes/datatypes.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/StructKinds.h"

#include <memory>
#include <unordered_map>

// The upper-layer protocol number of an IPv6 packet value: the last header's "Next Header" (null
// when the last header has none, e.g. ESP), or the packet's own when it has no extension headers.
CZuDV* ZuIPv6LastNextHeader(CZuDV* ipv6Packet);
// Whether the value is a packet of the IPv6 packet type (the IP-family definitions' "IPv6"
// "Frame", or the IPv6 header that they recorded for the checksums).
bool ZuIsIPv6Packet(const CZuDV* val);
// Installs ZuIPv6LastNextHeader behind the field-type library's GetIPv6LastNextHeader hook.
void ZuInstallIPv6LastNextHeaderHook();

class CAllElemsExceptLastHaveNextHeader : public CZuDC
{
public:
    explicit CAllElemsExceptLastHaveNextHeader(const char* member) : m_strMember(member) {}
    ~CAllElemsExceptLastHaveNextHeader() override = default;
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    // Removes, from the front, every element but the last that lacks the member; yes.
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;

private:
    CString m_strMember;
};

class CIPv6LastNextHeaderConstraint : public CZuDC
{
public:
    explicit CIPv6LastNextHeaderConstraint(uint64_t required) : m_nRequired(required) {}
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const override;
    void Describe(CZuFormattedList& out) const override;

private:
    uint64_t m_nRequired;
};

class CTCP_IP_ExtensionHeadersArray : public CZuDTDArray
{
public:
    static constexpr int32_t kMaxKinds = 16;

    CTCP_IP_ExtensionHeadersArray(CZuDTDUnion* element, uint64_t noNextHeader, const char* nextHeaderMember,
                                  BOOL allHaveMember);
    CTCP_IP_ExtensionHeadersArray(const CTCP_IP_ExtensionHeadersArray& src) = default;

    // Appends the header type to the element union as a new kind, named by the value. A kind
    // beyond the sixteenth is refused (false, trace line).
    bool AddHeaderKind(uint64_t nextHeader, const CZuIdentified& ident, CZuDTD* headerType);

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return FALSE; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override
    {
        minBits = 0;
        maxBits = 0xFFFFFFFF;
        return TRUE;
    }

    // The chain constraint (null when every header has the member); shared by copies. The type
    // reports it as one more constraint set after its own.
    CZuDC* GetChainConstraint() const { return m_pChain.get(); }
    int32_t GetCount() const override { return CZuDTDArray::GetCount() + (m_pChain ? 1 : 0); }
    CZuDC* GetAt(int32_t i) const override
    {
        return m_pChain && i == CZuDTDArray::GetCount() ? m_pChain.get() : CZuDTDArray::GetAt(i);
    }
    int32_t KindOf(uint64_t nextHeader) const;
    uint64_t NextHeaderOf(int32_t kind) const { return kind >= 0 && kind < m_nKinds ? m_kindTable[kind] : 0; }
    int32_t KindCount() const { return m_nKinds; }
    const CString& NextHeaderMember() const { return m_strMember; }

protected:
    // The next-header member of a header value's present alternative, or null.
    CZuDV* NextHeaderOfElement(const CZuDV* elem) const;

    CZuDTDUnion* m_pUnion;
    std::unordered_map<uint64_t, int32_t> m_kindMap;
    uint64_t m_kindTable[kMaxKinds] = {};
    int32_t m_nKinds = 0;
    uint64_t m_nNoNextHeader;
    CString m_strMember;
    // The next-header member by name, its index kept for the enclosing packet's type and for the
    // headers' types (apart: decoding asks the packet once and then each header).
    fieldtypes::CMbrName m_packetMember;
    fieldtypes::CMbrName m_headerMember;
    BOOL m_bAllHaveMember;
    std::shared_ptr<CZuDC> m_pChain;
};

class CIPv6ExtensionHeadersArray : public CTCP_IP_ExtensionHeadersArray
{
public:
    explicit CIPv6ExtensionHeadersArray(CZuDTDUnion* element);
    CIPv6ExtensionHeadersArray(const CIPv6ExtensionHeadersArray& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The union of IPv6 extension headers; its values keep the last next header when the kind
// changes.
class CIPv6ExtensionHeader : public CZuDTDUnion
{
public:
    CIPv6ExtensionHeader() = default;
    CIPv6ExtensionHeader(const CIPv6ExtensionHeader& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CIPv6ExtensionHeaderVal : public CZuDVUnion
{
public:
    using CZuDVUnion::CZuDVUnion;
    BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr) override;
};

class CIPv6ExtensionHeadersArrayVal : public CZuDVArray
{
public:
    using CZuDVArray::CZuDVArray;
    BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr) override;
};

// 8-bit unsigned next header; every next header of an IPv6 packet but the last is computed.
class CIPv6NextHeader : public CZuDTDInteger
{
public:
    CIPv6NextHeader() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    CIPv6NextHeader(const CIPv6NextHeader& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CIPv6NextHeaderVal : public CZuDVInteger
{
public:
    using CZuDVInteger::CZuDVInteger;
    DWORD IsAutoCalc() const override;
};

class CIPv6OptionsArray : public CSpreadArray
{
public:
    // Encoding flag that keeps a received padding.
    static constexpr DWORD kKeepForm = 0x2000;

    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        ~CXSenderOpts() override = default;
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override;
        int32_t m_nPad1Only = 0;
    };

    explicit CIPv6OptionsArray(CZuDTD* optionUnion) : CSpreadArray(optionUnion) {}
    CIPv6OptionsArray(const CIPv6OptionsArray& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CTCP_IP_OptionsArray : public CZuDTDArray
{
public:
    explicit CTCP_IP_OptionsArray(CZuDTD* optionUnion) : CZuDTDArray(optionUnion, TRUE) {}
    CTCP_IP_OptionsArray(const CTCP_IP_OptionsArray& src) = default;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};
