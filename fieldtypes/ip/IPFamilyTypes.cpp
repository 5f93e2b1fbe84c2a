#include "fieldtypes/ip/IPFamilyTypes.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SubValuePlaces.h"
#include "fieldtypes/wrappers/Padded.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

using namespace fieldtypes;

namespace {

constexpr int kPad1 = 0;
constexpr int kPadN = 1;

} // namespace

std::unique_ptr<CZuDV> CIPv6ExtensionHeader::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CIPv6ExtensionHeaderVal>(const_cast<CIPv6ExtensionHeader*>(this), creationFlags, parent,
                                                     idx);
}

std::unique_ptr<CZuDTD> CIPv6ExtensionHeader::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

void CIPv6LastNextHeaderHook::Catch(CZuDV* val, uint64_t /*key*/, int32_t /*offset*/) const
{
    const CZuDV* nh = GetIPv6LastNextHeader(val);
    if (nh == nullptr) return;
    *m_pTarget = static_cast<int32_t>(CZuDVRef(const_cast<CZuDV*>(nh), 1).GetVal64());
}

int64_t CSLLAddrSizeDep::ValToSize(uint32_t val) const
{
    return static_cast<int64_t>(val) < 8 ? static_cast<int64_t>(val) : 8;
}

int64_t CSLLAddrSizeDep::SizeToVal(uint32_t size) const
{
    return size;
}

// ---- IPv6 options area

void CIPv6OptionsArray::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    bits.AppendBits(m_bPad1Only ? 1 : 0, 8, 0);
}

void CIPv6OptionsArray::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t)
{
    m_bPad1Only = bits.GetBits(static_cast<UINT>(pos), 8, 0) != 0;
    pos += 8;
}

std::unique_ptr<CZuDTD::CXSenderOpts> CIPv6OptionsArray::CXSenderOpts::Clone() const
{
    return std::make_unique<CXSenderOpts>(*this);
}

CIPv6OptionsArray::CIPv6OptionsArray(CZuDTD* optionDTD, int32_t leadOctets)
    : CSpreadArray(optionDTD), m_nLeadOctets(leadOctets)
{
}

std::unique_ptr<CZuDTD::CXSenderOpts> CIPv6OptionsArray::NewXSenderOpts() const
{
    return std::make_unique<CXSenderOpts>();
}

std::unique_ptr<CZuDTD> CIPv6OptionsArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

void CIPv6OptionsArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const UINT start = bits.GetLengthInBits();
    CSpreadArray::EncodeValSpecific(val, bits, opts);
    if (opts & ZU_CODE_AS_IS) return;
    const int64_t octets = (static_cast<int64_t>(bits.GetLengthInBits()) - start) / 8 + m_nLeadOctets;
    const int64_t pad = (8 - octets % 8) % 8;
    if (pad == 0) return;
    const auto* xso = dynamic_cast<const CXSenderOpts*>(val->GetXSenderOpts());
    const bool pad1Only = xso && xso->m_bPad1Only && (opts & ZU_CODE_PRESERVE);
    if (pad1Only || pad == 1) {
        for (int64_t i = 0; i < pad; ++i)
            bits.AppendBits(kPad1, 8, 0);
        return;
    }
    bits.AppendBits(kPadN, 8, 0);
    bits.AppendBits(static_cast<ULONGLONG>(pad - 2), 8, 0);
    for (int64_t i = 2; i < pad; ++i)
        bits.AppendBits(0, 8, 0);
}

void CIPv6OptionsArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CSpreadArray::DecodeValSpecific(val, bits, pos, opts);
    if (!(opts & ZU_CODE_PRESERVE)) return;
    // The padding options at the end of the area, told by their option type octet.
    const auto* av = static_cast<const CZuDVArray*>(val);
    int32_t pad1 = 0;
    bool padN = false;
    for (int32_t k = av->GetSize() - 1; k >= 0; --k) {
        const int32_t first = av->GetElement(k)->GetEncPos().valuePos.first;
        if (first < 0 || static_cast<UINT>(first) + 8 > bits.GetLengthInBits()) break;
        const int type = static_cast<int>(bits.GetBits(static_cast<UINT>(first), 8, 0));
        if (type == kPad1)
            ++pad1;
        else if (type == kPadN)
            padN = true;
        else
            break;
    }
    if (pad1 >= 2 && !padN)
        if (auto* xso = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeXSenderOpts(val))) xso->m_bPad1Only = true;
}
