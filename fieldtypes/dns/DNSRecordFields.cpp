#include "fieldtypes/dns/DNSRecordFields.h"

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

const char* ZuDNSTypeName(uint32_t type)
{
    if (type <= 65) return kTypes0[type];
    if (type >= 99 && type <= 109) return kTypes99[type - 99];
    if (type >= 249 && type <= 260) return kTypes249[type - 249];
    return nullptr;
}

// The record.

void CDNSRecord::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t start = pos;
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

// The type bit map.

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

// The extended RCODE.

void CDNSExtendedRCODE::FormatValDecorations(const CZuDV*, CString&, DWORD) const {}

// The A6 suffix.

int32_t CDNSIPv6Suffix::CSizePrefixLenDC::GetSuffixSize(const CZuDV* suffix)
{
    const CZuDVInteger* p = SiblingInteger(suffix, "Prefix len");
    if (!p || p->IsUndefined()) return 0;
    const int64_t prefix = p->GetVal();
    if (prefix >= 128) return 0;
    if (prefix <= 0) return 16;
    return static_cast<int32_t>((128 - prefix + 7) / 8);
}

BOOL CDNSIPv6Suffix::CSizePrefixLenDC::Check(const CZuDV* suffix)
{
    const CZuDVOctetStr* octets = ZuAsOctetStrDV(suffix);
    return octets && octets->GetSize() == GetSuffixSize(suffix);
}

void CDNSIPv6Suffix::CSizePrefixLenDC::Conform(CZuDV* suffix)
{
    if (CZuDVOctetStr* octets = ZuAsOctetStrDV(suffix)) octets->SetSize(GetSuffixSize(suffix));
}

void CDNSIPv6Suffix::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    CSizePrefixLenDC::Conform(val);
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}
