#include "fieldtypes/dns/DNSRecordFields.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"

namespace {

// Resource-record type names: 0 to 65, 99 to 109 and 249 to 260.
const char* const kTypes0[] = {
    "",        "A",          "NS",     "MD",       "MF",         "CNAME",    "SOA",   "MB",   "MG",     "MR",
    "NULL",    "WKS",        "PTR",    "HINFO",    "MINFO",      "MX",       "TXT",   "RP",   "AFSDB",  "X25",
    "ISDN",    "RT",         "NSAP",   "NSAP-PTR", "SIG",        "KEY",      "PX",    "GPOS", "AAAA",   "LOC",
    "NXT",     "EID",        "NIMLOC", "SRV",      "ATMA",       "NAPTR",    "KX",    "CERT", "A6",     "DNAME",
    "SINK",    "OPT",        "APL",    "DS",       "SSHFP",      "IPSECKEY", "RRSIG", "NSEC", "DNSKEY", "DHCID",
    "NSEC3",   "NSEC3PARAM", "TLSA",   "SMIMEA",   "Unassigned", "HIP",      "NINFO", "RKEY", "TALINK", "CDS",
    "CDNSKEY", "OPENPGPKEY", "CSYNC",  "ZONEMD",   "SVCB",       "HTTPS",
};
const char* const kTypes99[] = {"SPF", "UINFO", "UID", "GID", "UNSPEC", "NID", "L32", "L64", "LP", "EUI48", "EUI64"};
const char* const kTypes249[] = {"TKEY",     "TSIG", "IXFR", "AXFR", "MAILB", "MAILA",
                                 "ASTERISK", "URI",  "CAA",  "AVC",  "DOA",   "AMTRELAY"};
static_assert(std::size(kTypes0) + std::size(kTypes99) + std::size(kTypes249) == 89);

// The extended RCODE only leaves out display decorations: it decodes and is marked changed as a
// plain integer is, so the integer fast path of wire decoding takes it.
const bool g_extendedRcodeDecodesPlain = ZuDecodesAsPlainInteger(typeid(CDNSExtendedRCODE));

// The integer value of the parent's member of a name; null when there is no such member.
const CZuDVInteger* SiblingInteger(const CZuDV* val, const char* name)
{
    const CZuDV* parent = val ? val->GetParent() : nullptr;
    if (!parent) return nullptr;
    const int32_t idx = parent->GetSubValIdxByName(name);
    if (idx < 0) return nullptr;
    return ZuAsIntegerDV(parent->GetSubValAt(idx));
}

} // namespace

CZuDTDSized* ZuAsSized(CZuDTD* dtd)
{
    return dtd ? dtd->AsSized() : nullptr;
}

const char* ZuDNSTypeName(uint32_t type)
{
    if (type <= 65) return kTypes0[type];
    if (type >= 99 && type <= 109) return kTypes99[type - 99];
    if (type >= 249 && type <= 260) return kTypes249[type - 249];
    return nullptr;
}

// The divisible size.

BOOL CSizeDivisibleBy::Check(const CZuDV* val, DWORD) const
{
    const CZuDVSized* sized = ZuAsSizedDV(val);
    if (!sized || m_nDivisor == 0) return TRUE;
    return static_cast<uint32_t>(sized->GetSize()) % m_nDivisor == 0;
}

BOOL CSizeDivisibleBy::Enforce(CZuDV* val)
{
    CZuDVSized* sized = ZuAsSizedDV(val);
    if (!sized || m_nDivisor == 0) return 1;
    const auto size = static_cast<uint32_t>(sized->GetSize());
    if (size % m_nDivisor != 0) sized->SetSize(static_cast<int32_t>(size / m_nDivisor * m_nDivisor));
    return 1;
}

void CSizeDivisibleBy::Describe(CZuFormattedList& out) const
{
    CString text;
    text.Format("size must be divisible by %u", m_nDivisor);
    out.Add(CZuFormatted(text));
}

// The record.

void CDNSRecord::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t start = pos;
    // RDATA is read whenever RDLENGTH is not 0, whatever flags made the record value.
    if (m_nRDataIdx >= 0)
        if (CZuDVStructured* st = ZuAsStructuredDV(val); st && !st->GetSubValAt(m_nRDataIdx))
            st->GetOrCreateSubVal(m_nRDataIdx, 0);
    try {
        CWrapInLen<CZuDTDStruct>::DecodeValSpecific(val, bits, pos, opts);
    } catch (CExceptionEx& e) {
        if (e.GetCode() != ZuErr::insufficientBits || m_nRDataIdx < 1) throw;
        const CZuDV* rdLength = val->GetSubValAt(m_nRDataIdx - 1);
        const CZuDVInteger* n = ZuAsIntegerDV(rdLength);
        if (!n || n->IsUndefined() || n->GetVal() != 0) throw;
        CZuDVStructured* st = ZuAsStructuredDV(val);
        if (!st) throw;
        st->DeleteSubVal(m_nRDataIdx);
        // The record ends with RDLENGTH: its encoding position tells where.
        if (rdLength->HasEncPos()) {
            const CZuDV::EncPos ep = rdLength->GetEncPos();
            if (ep.valuePos.last >= 0) pos = ep.valuePos.last + 1;
        } else if (pos < start) {
            pos = start;
        }
    }
}

void CDNSRecord::AddRDATAMbr(const CZuIdentified& ident, CZuDTD* type)
{
    m_nRDataIdx = GetMbrCount();
    AddMbr(ident, type, TRUE, nullptr);
    GetMbr(m_nRDataIdx).GetOrMakeAttrs().dwAttrs |= ZU_MBR_SAMPLE_OPTIONAL;
    CZuDCInnerMultiple::CComponents present(1);
    present.AddPath({ident.GetId()});
    GetLastEntry()->GetPart1().AddComponent(1, present);
}

// The type bit maps.

namespace {

// The last constraint set of a descriptor with an own size constraint: the own sets first.
template <class Base> CZuDC* SetOrSizeDC(const Base& dtd, int32_t i, CZuDC* sizeDC)
{
    const int32_t own = dtd.Base::GetCount();
    return i == own ? sizeDC : dtd.Base::GetAt(i);
}

} // namespace

CDNSFlagBits::CDNSFlagBits() : m_pSizeDC(std::make_shared<CSizeDivisibleBy>(8)) {}

std::unique_ptr<CZuDV> CDNSFlagBits::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> val = CZuDTDBitStr::CreateDV(creationFlags, parent, idx);
    m_pSizeDC->Enforce(val.get());
    return val;
}

int32_t CDNSFlagBits::GetCount() const
{
    return CZuDTDBitStr::GetCount() + 1;
}

CZuDC* CDNSFlagBits::GetAt(int32_t i) const
{
    return SetOrSizeDC<CZuDTDBitStr>(*this, i, m_pSizeDC.get());
}

CDNSFlagBits* CDNSFlagBits::Default()
{
    static CDNSFlagBits s_default;
    return &s_default;
}

void CDNSFlagBits::FormatValDecorations(const CZuDV* val, CString& text, DWORD) const
{
    int64_t window = 0;
    if (val && val->GetParent()) {
        const CZuDVInteger* w = SiblingInteger(val, "Window Block");
        // A window block that is absent or undefined leaves the line as it is.
        if (!w || w->IsUndefined()) return;
        window = w->GetVal();
    }
    const auto* map = ZuAsBitStrDV(val);
    if (!map) return;
    CString list;
    bool any = false;
    const UINT n = map->GetLengthInBits();
    for (UINT i = 0; i < n; ++i) {
        if (!map->GetBits(i, 1, 0)) continue;
        const int64_t type = window * 256 + i;
        if (type < 0 || type > 0xFFFF) continue;
        const char* name = ZuDNSTypeName(static_cast<uint32_t>(type));
        if (!name) continue;
        if (!list.IsEmpty()) list += ", ";
        list += name;
        any = true;
    }
    if (any && !list.IsEmpty()) text = " (" + list + ")";
}

CSpreadBitStrWholeOcts::CSpreadBitStrWholeOcts() : m_pSizeDC(std::make_shared<CSizeDivisibleBy>(8)) {}

std::unique_ptr<CZuDV> CSpreadBitStrWholeOcts::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> val = CSpreadBitStr::CreateDV(creationFlags, parent, idx);
    m_pSizeDC->Enforce(val.get());
    return val;
}

int32_t CSpreadBitStrWholeOcts::GetCount() const
{
    return CSpreadBitStr::GetCount() + 1;
}

CZuDC* CSpreadBitStrWholeOcts::GetAt(int32_t i) const
{
    return SetOrSizeDC<CSpreadBitStr>(*this, i, m_pSizeDC.get());
}

CSpreadBitStrWholeOcts* CSpreadBitStrWholeOcts::Default()
{
    static CSpreadBitStrWholeOcts s_default;
    return &s_default;
}

// The extended RCODE.

void CDNSExtendedRCODE::FormatValDecorations(const CZuDV*, CString&, DWORD) const {}

// The A6 suffix.

int32_t CDNSIPv6Suffix::CSizePrefixLenDC::CalcSize(const CZuDV* suffix)
{
    if (!suffix || !suffix->GetParent()) return 16;
    const CZuDVInteger* p = SiblingInteger(suffix, "Prefix len");
    if (!p || p->IsUndefined()) return 0;
    const int64_t prefix = p->GetVal();
    // A prefix length beyond 128 lies outside the format: no suffix.
    if (prefix >= 128 || prefix < 0) return 0;
    return static_cast<int32_t>((127 - prefix) / 8 + 1);
}

BOOL CDNSIPv6Suffix::CSizePrefixLenDC::Check(const CZuDV* val, DWORD) const
{
    const CZuDVOctetStr* octets = ZuAsOctetStrDV(val);
    return octets && octets->GetSize() == CalcSize(val);
}

BOOL CDNSIPv6Suffix::CSizePrefixLenDC::Enforce(CZuDV* val)
{
    if (CZuDVOctetStr* octets = ZuAsOctetStrDV(val)) octets->SetSize(CalcSize(val));
    return 1;
}

void CDNSIPv6Suffix::CSizePrefixLenDC::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted("size must be calculated from prefix"));
}

CDNSIPv6Suffix::CDNSIPv6Suffix() : m_pSizeDC(std::make_shared<CSizePrefixLenDC>()) {}

void CDNSIPv6Suffix::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    m_pSizeDC->Enforce(val);
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDV> CDNSIPv6Suffix::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> val = CZuDTDOctetStr::CreateDV(creationFlags, parent, idx);
    m_pSizeDC->Enforce(val.get());
    return val;
}

int32_t CDNSIPv6Suffix::GetCount() const
{
    return CZuDTDOctetStr::GetCount() + 1;
}

CZuDC* CDNSIPv6Suffix::GetAt(int32_t i) const
{
    return SetOrSizeDC<CZuDTDOctetStr>(*this, i, m_pSizeDC.get());
}

CDNSIPv6Suffix* CDNSIPv6Suffix::Default()
{
    static CDNSIPv6Suffix s_default;
    return &s_default;
}

// The shared descriptors exist before the application starts.
namespace {
[[maybe_unused]] const CDNSFlagBits* const s_flagBitsDefault = CDNSFlagBits::Default();
[[maybe_unused]] const CDNSIPv6Suffix* const s_suffixDefault = CDNSIPv6Suffix::Default();
[[maybe_unused]] const CSpreadBitStrWholeOcts* const s_wholeOctsDefault = CSpreadBitStrWholeOcts::Default();
} // namespace
