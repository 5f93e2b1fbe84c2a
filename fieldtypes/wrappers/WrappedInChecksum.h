// Checksum-wrapped structures: one member holds a checksum computed over a stretch of the
// structure's own encoding. Encoding fills it in after the inner layers have encoded the value
// and patches it into the encoded bits; decoding recomputes it over the received octets and
// reports a mismatch (62017) after the value is complete. The checksum function is the
// definition's: the plain Internet checksum, or the TCP and UDP checksums over the IPv4 or IPv6
// pseudo-header of the IP packet below.
#pragma once

#include "fieldtypes/wrappers/WrappedInTotalLen.h"

#include <string>

// Coding flags of the checksum wrapper.
constexpr DWORD ZU_CS_PRESERVE = 0x2000;     // record (decoding) and honour (encoding) sender options
constexpr DWORD ZU_CS_NO_CHECKSUM = 0x20000; // no checksum is computed
constexpr DWORD ZU_CS_KEEP_ZERO = 0x40000;   // an integer checksum member holding 0 stays 0
constexpr DWORD ZU_CS_HONOUR_KEPT = 0x80000; // with 0x2000: a recorded keep-as-decoded flag is honoured

// Error code of a wrong checksum: "Incorrect checksum (actual = %s, expected = %s)".
constexpr int32_t ZU_ERR_INCORRECT_CHECKSUM = ZuErr::badChecksum.value;

// Computes a checksum over octets of the encoding of a value.
using ChecksumFn = uint64_t (*)(const BYTE* octets, int32_t count, const CZuDV* val);
// Whether the checksum applies to a value.
using ChecksumAppliesFn = int32_t (*)(const CZuDV* val);

class CWrappedInChecksum
{
public:
    struct CInnerTag
    {
    };
    // Per-value sender option: the checksum is not recomputed when the value is sent again.
    class CXSenderOptsWrappedInChecksum
    {
    public:
        virtual ~CXSenderOptsWrappedInChecksum() = default;
        int32_t m_nKeepAsDecoded = 0;
    };

    CWrappedInChecksum() = default;
    CWrappedInChecksum(const CWrappedInChecksum& src) = default;
    virtual ~CWrappedInChecksum() = default;
    CWrappedInChecksum& operator=(const CWrappedInChecksum&) = delete;

    virtual void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CInnerTag = {}) const = 0;
    virtual void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                                CInnerTag = {}) const = 0;
    virtual void CheckInnerDef(CInnerTag = {}) const = 0;
    virtual CZuDTDStruct* GetChecksumStruct() const = 0;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const;

    // Configures the wrapper once the members exist; alternative -1 means none.
    void SetChecksumMember(const CZuValPath& path, ChecksumFn fn, const char* firstCovered, const char* lastCovered,
                           int32_t verify, uint64_t placeholder, ChecksumAppliesFn applies, int32_t octStrOrder,
                           int64_t alternative);

    // The keep-as-decoded flag of a value's sender options (0 when it has none).
    static int32_t IsKeptAsDecoded(const CZuDV* val);

    int32_t m_nVerify = 0;
    uint64_t m_nPlaceholder = 0;
    uint64_t m_nAlternative = 0;
    ChecksumFn m_pfnChecksum = nullptr;
    ChecksumAppliesFn m_pfnApplies = nullptr;
    CZuValPath m_path;
    fieldtypes::CMbrName m_firstCovered;
    fieldtypes::CMbrName m_lastCovered;
    int32_t m_nIsOctStr = 0;
    int32_t m_nAlternativePresent = 0;
    int32_t m_nOctStrOrder = 1;

protected:
    // The checksum member's value reached by the path (created along the way when asked).
    CZuDV* FindChecksumVal(CZuDV* val, bool create) const;
    // Writes a number into the checksum member (an integer, or the first bits of an octet string).
    void SetChecksumVal(CZuDV* cs, uint64_t number) const;
    // Marks a value's sender options keep-as-decoded, making them when absent.
    static void MarkKeptAsDecoded(CZuDV* val);
    // The member indexes along the path, resolved when the member is chosen.
    std::vector<int32_t> m_pathIdx;
};

template <class T> class CWrapInChecksum : public T, public CWrappedInChecksum
{
public:
    class CXSenderOpts : public CZuDTD::CXSenderOpts, public CWrappedInChecksum::CXSenderOptsWrappedInChecksum
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override { bits.AppendBits(m_nKeepAsDecoded ? 1 : 0, 8, 0); }
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t /*version*/) override
        {
            m_nKeepAsDecoded = bits.GetBits(static_cast<UINT>(pos), 8, 0) != 0 ? 1 : 0;
            pos += 8;
        }
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override { return std::make_unique<CXSenderOpts>(*this); }
    };

    explicit CWrapInChecksum(DWORD flags = 0) : T(flags) {}
    CWrapInChecksum(const CWrapInChecksum& src) = default;

    void EncodeInnerVal(const CZuDV* val, CZuBitString& out, DWORD flags, CWrappedInChecksum::CInnerTag) const override
    {
        T::EncodeValSpecific(val, out, flags);
    }
    void DecodeInnerVal(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags,
                        CWrappedInChecksum::CInnerTag) const override
    {
        T::DecodeValSpecific(val, in, pos, flags);
    }
    void CheckInnerDef(CWrappedInChecksum::CInnerTag) const override { T::CheckDef(); }
    CZuDTDStruct* GetChecksumStruct() const override { return const_cast<CWrapInChecksum*>(this); }

    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const override
    {
        CWrappedInChecksum::EncodeValSpecific(val, out, flags);
    }
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const override
    {
        CWrappedInChecksum::DecodeValSpecific(val, in, pos, flags);
    }
    // The structure's value and definition check.
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    }
    void CheckDef() const override { CZuDTDStruct::CheckDef(); }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override { return std::make_unique<CXSenderOpts>(); }
};

namespace fieldtypes {
// A checksum as the mismatch error shows it: "<decimal> (0x<hex>)", the number read as signed
// for the decimal form, the hexadecimal digits in lower case.
std::string ChecksumNumberText(uint64_t n);
// Makes e the mismatch error of the value: the code and the message that
// CZuExceptionDV(val, ZuErr::badChecksum, <received text>, <computed text>) makes, the
// numbers in the form above.
void SetChecksumMismatch(CZuExceptionDV& e, const CZuDV* val, uint64_t received, uint64_t computed);
} // namespace fieldtypes

// The checksum functions of the IP family.
uint64_t InternetChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* val);
uint64_t TCPChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* val);
uint64_t UDPChecksumCallback(const BYTE* octets, int32_t count, const CZuDV* val);

// The descriptors that the pseudo-header checksum recognises below a TCP or UDP value. The
// IP-family definitions record theirs at start-up (tests record their own).
struct CZuIPChecksumTypes
{
    const CZuDTD* pIPv4Header = nullptr;
    const CZuDTD* pIPv6Header = nullptr;
    const CZuDTD* pDataRequest = nullptr;
    const CZuDTD* pDataIndication = nullptr;
    // ESP packets: a TCP or UDP value inside one takes the pseudo-header of the nearest IPv4 or
    // IPv6 header below, with the ESP trailer's "Next Header" as its protocol.
    const CZuDTD* pESPPacket = nullptr;
    // AH packets: likewise, with the AH "Next Header" as the protocol.
    const CZuDTD* pAHPacket = nullptr;
};
void ZuSetIPChecksumTypes(const CZuIPChecksumTypes& types);
const CZuIPChecksumTypes& ZuGetIPChecksumTypes();

// The Next Header value of an IPv6 header that applies to its payload: the "Next Header" of the
// chosen kind of the last element of "Extension Headers" when that array is not empty (none when
// that kind has no "Next Header"), else the header's own "Next Header". The transceiver layer may
// install its own.
using ZuGetIPv6LastNextHeaderFn = CZuDV* (*)(CZuDV* ipv6Header);
void ZuSetGetIPv6LastNextHeaderHook(ZuGetIPv6LastNextHeaderFn fn);
CZuDV* GetIPv6LastNextHeader(CZuDV* ipv6Header);

// The IP-family protocol's checksum helpers.
class CPr_IP
{
public:
    // The Internet checksum of the octets with the pseudo-header of the IP packet below the
    // value being coded (none: the plain Internet checksum, or 0 without any lower packet).
    static WORD InternetChecksumWithPseudoHeader(const BYTE* octets, int32_t count, const CZuDV* val,
                                                 const char* lenMbr, int32_t zeroAsOnes);
};
