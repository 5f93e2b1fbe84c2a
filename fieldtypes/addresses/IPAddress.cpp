#include "fieldtypes/addresses/IPAddress.h"

#include "foundation/net/SockAddr.h"
#include "foundation/script/VariantConv.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <typeinfo>

using namespace fieldtypes;

namespace {

struct CRangeRow
{
    const char* text;
    int32_t prefixLen;
    const char* name;
};

const CRangeRow kIPv4Rows[] = {
    {"0.0.0.0", 32, "Unspecified Address"},
    {"0.0.0.0", 8, "broadcast to current network"},
    {"10.0.0.0", 8, "Private-Use"},
    {"100.64.0.0", 10, "Shared Address Space"},
    {"127.0.0.1", 32, "loopback"},
    {"127.0.0.0", 8, "loopback"},
    {"169.254.0.0", 16, "Link Local"},
    {"172.16.0.0", 12, "Private-Use"},
    {"192.0.0.8", 32, "IPv4 dummy address"},
    {"192.0.0.9", 32, "Port Control Protocol Anycast"},
    {"192.0.0.10", 32, "Traversal Using Relays around NAT Anycast"},
    {"192.0.0.170", 32, "NAT64/DNS64 Discovery"},
    {"192.0.0.171", 32, "NAT64/DNS64 Discovery"},
    {"192.0.0.0", 29, "IPv4 Service Continuity Prefix"},
    {"192.0.0.0", 24, "IETF Protocol Assignments"},
    {"192.0.2.0", 24, "Documentation (TEST-NET-1)"},
    {"192.31.196.0", 24, "AS112-v4"},
    {"192.52.193.0", 24, "AMT"},
    {"192.88.99.0", 24, "Deprecated (6to4 Relay Anycast)"},
    {"192.168.0.0", 16, "Private-Use"},
    {"192.175.48.0", 24, "Direct Delegation AS112 Service"},
    {"198.18.0.0", 15, "Benchmarking"},
    {"198.51.100.0", 24, "Documentation (TEST-NET-2)"},
    {"203.0.113.0", 24, "Documentation (TEST-NET-3)"},
    {"255.255.255.255", 32, "Limited broadcast"},
    {"224.0.0.102", 32, "HSRP"},
    {"224.0.0.0", 4, "Reserved for multicast assignments"},
    {"240.0.0.0", 4, "Reserved"},
};

const CRangeRow kIPv6Rows[] = {
    {"::1", 128, "loopback"},
    {"::", 128, "Unspecified Address"},
    {"::", 96, "IPv4-compatible Address"},
    {"::ffff:0:0", 96, "IPv4-mapped Address"},
    {"64:ff9b::", 96, "IPv4-IPv6 Translation"},
    {"64:ff9b:1::", 48, "IPv4-IPv6 Translation"},
    {"100::", 64, "Discard-Only Address Block"},
    {"2001::", 32, "TEREDO"},
    {"2001:1::1", 128, "Port Control Protocol Anycast"},
    {"2001:1::2", 128, "Traversal Using Relays around NAT Anycast"},
    {"2001:2::", 48, "Benchmarking"},
    {"2001:3::", 32, "AMT"},
    {"2001:4:112::", 48, "AS112-v6"},
    {"2001:5::", 32, "EID Space for LISP"},
    {"2001:10::", 28, "Deprecated (previously ORCHID)"},
    {"2001:20::", 28, "ORCHIDv2"},
    {"2001::", 23, "IETF Protocol Assignments"},
    {"2001:db8::", 32, "Documentation"},
    {"2002::", 16, "6to4"},
    {"2620:4f:8000::", 48, "Direct Delegation AS112 Service"},
    {"fc00::", 7, "Unique-Local"},
    {"fe80::", 96, "Link-Local Unicast, 6over4"},
    {"fe80::200:5efe:0:0", 96, "Link-Local Unicast, ISATAP (unique)"},
    {"fe80::5efe:0:0", 96, "Link-Local Unicast, ISATAP (private)"},
    {"fe80::", 64, "Link-Local Unicast"},
};

// The tables and their once flags are made on first use, so that a type constructed during the
// static initialisation of another file finds them ready. Types may be constructed on several
// threads at once, so the tables are filled under std::call_once, which serialises whatever the
// global lock switch says.
CIPAddress::CSpecRanges& IPv4Table()
{
    static CIPAddress::CSpecRanges table;
    return table;
}
CIPAddress::CSpecRanges& IPv6Table()
{
    static CIPAddress::CSpecRanges table;
    return table;
}
std::once_flag& IPv4Once()
{
    static std::once_flag once;
    return once;
}
std::once_flag& IPv6Once()
{
    static std::once_flag once;
    return once;
}

const CZuDCSize& SizeSetOf(const CZuDTDOctetStr* dtd)
{
    return static_cast<const CZuDCSize&>(*dtd->GetLastSetOrEmpty());
}

// The longest run of zero 16-bit groups of a 16-octet address.
int32_t MaxZeroRun(const CZuBitString& bits)
{
    const BYTE* p = bits.GetData();
    int32_t best = 0;
    int32_t run = 0;
    for (int i = 0; i < 8; ++i) {
        if (p[2 * i] == 0 && p[2 * i + 1] == 0) {
            best = std::max(best, ++run);
        } else {
            run = 0;
        }
    }
    return best;
}

const CZuBitString* BitsOf(const CZuDV* val)
{
    return AsBitsDV(val);
}

bool Is16Octets(const CZuDV* val)
{
    const CZuBitString* b = BitsOf(val);
    return b && b->GetLengthInBits() == 128;
}

// Occurrences of a text, the search restarting one character after each match.
int32_t CountOverlapping(const CString& text, const char* what)
{
    int32_t n = 0;
    for (int pos = text.Find(what); pos >= 0; pos = text.Find(what, pos + 1))
        ++n;
    return n;
}

} // namespace

// Ranges.

bool CIPAddress::CSpecRange::Contains(const CZuBitString& address) const
{
    const UINT n = prefix.GetLengthInBits();
    return address.GetLengthInBits() >= n && address.BitsEqual(prefix, n);
}

void CIPAddress::AddSpecRange(CSpecRanges& table, const CIPAddress& type, const char* text, int32_t prefixLen,
                              const char* name)
{
    CIPAddressVal val(const_cast<CIPAddress*>(&type), 0, nullptr, -1);
    bool rangeError = false;
    if (!val.TryParse(text, rangeError)) AfxThrowInvalidArgException();
    CSpecRange rec;
    val.ExtractBits(0, rec.prefix, static_cast<UINT>(prefixLen));
    rec.host = static_cast<int32_t>(val.GetLengthInBits()) == prefixLen ? 1 : 0;
    rec.ident = CZuIdentified(name);
    table.Add(rec);
}

void CIPAddress::AddHostNamedVals(const CSpecRanges& table)
{
    for (int64_t i = 0; i < table.GetSize(); ++i) {
        const CSpecRange& r = table[i];
        if (!r.host || r.ident.GetId() == "Unspecified Address") continue;
        auto v = std::make_unique<CIPAddressVal>(this, 0, nullptr, -1);
        v->CZuBitString::operator=(r.prefix);
        AddNamedValDV(std::move(v), r.ident);
    }
}

CIPAddress::CIPAddress(int32_t size) : CFixedSizeOctetStr(size) {}

// Whether an octet-string type permits a size in octets.
static bool ZuOctetStrPermitsSize(const CZuDTDOctetStr* dtd, int32_t size)
{
    const CZuDCSize& s = SizeSetOf(dtd);
    const CZuDCInteger& sizes = s.GetSizeDC();
    for (int32_t i = 0; i < sizes.GetValCount(); ++i)
        if (const auto* v = AsIntegerDV(sizes.GetValAt(i)); v && v->GetVal() == size) return true;
    return sizes.ContainsBound(size) != 0;
}

// The smallest size an octet-string type permits (0 when unconstrained).
static int32_t ZuOctetStrSmallestSize(const CZuDTDOctetStr* dtd)
{
    const CZuDCSize& s = SizeSetOf(dtd);
    return s.HasSizes() ? static_cast<int32_t>(s.GetMinSize()) : 0;
}

bool CIPAddress::PermitsSize(int32_t size) const
{
    return ZuOctetStrPermitsSize(this, size);
}

int32_t CIPAddress::GetSmallestSize() const
{
    return ZuOctetStrSmallestSize(this);
}

void CIPAddress::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t size = GetSmallestSize();
    // The address value class only shows and parses the value otherwise.
    if ((&typeid(*val) == &typeid(CIPAddressVal) || &typeid(*val) == &typeid(CZuDVOctetStr)) &&
        DecodeOctetsOfSize(static_cast<CZuDVOctetStr*>(val), static_cast<UINT>(size), bits, pos))
        return;
    static_cast<CZuDVOctetStr*>(val)->SetSize(size);
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDV> CIPAddress::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CIPAddressVal>(const_cast<CIPAddress*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CIPAddress::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                              CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CIPAddressVal>(const_cast<CIPAddress*>(this), creationFlags, parent, idx, storage,
                                           bitOffset);
}

// IPv4.

CIPv4Address::CIPv4Address(BOOL withNamedVals) : CIPAddress(4)
{
    // Filled whole or not at all: a failed build leaves the table empty for the next type to retry.
    std::call_once(IPv4Once(), [this] {
        CSpecRanges built;
        for (const CRangeRow& row : kIPv4Rows)
            AddSpecRange(built, *this, row.text, row.prefixLen, row.name);
        IPv4Table() = std::move(built);
    });
    if (withNamedVals) AddHostNamedVals(IPv4Table());
}

const CIPAddress::CSpecRanges& CIPv4Address::GetSpecRanges() const
{
    return IPv4Table();
}

const CIPAddress::CSpecRanges& CIPv4Address::Table()
{
    return GetShared()->GetSpecRanges();
}

CString CIPv4Address::GetKindDescr() const
{
    return "an IPv4 address";
}

CString CIPv4Address::GetSyntaxDescr() const
{
    return "IPv4 address, e.g., '192.168.8.15'";
}

std::unique_ptr<CZuDTD> CIPv4Address::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CIPv4Address* CIPv4Address::GetShared()
{
    static CIPv4Address shared(TRUE);
    return &shared;
}

// IPv6.

CIPv6Address::CIPv6Address() : CIPAddress(16)
{
    std::call_once(IPv6Once(), [this] {
        CSpecRanges built;
        for (const CRangeRow& row : kIPv6Rows)
            AddSpecRange(built, *this, row.text, row.prefixLen, row.name);
        IPv6Table() = std::move(built);
    });
    AddHostNamedVals(IPv6Table());
}

const CIPAddress::CSpecRanges& CIPv6Address::GetSpecRanges() const
{
    return IPv6Table();
}

const CIPAddress::CSpecRanges& CIPv6Address::Table()
{
    return GetShared()->GetSpecRanges();
}

CString CIPv6Address::GetKindDescr() const
{
    return "an IPv6 address";
}

CString CIPv6Address::GetSyntaxDescr() const
{
    return "IPv6 address, not including Scope ID - e.g., 'fe80::a8b3:f70a:73e5:edaa'";
}

std::unique_ptr<CZuDTD> CIPv6Address::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CIPv6Address* CIPv6Address::GetShared()
{
    static CIPv6Address shared;
    return &shared;
}

// IPv6 prefix.

CIPv6AddressPrefix::CIPv6AddressPrefix(int32_t restOfData) : restOfData(restOfData)
{
    GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(0, 16));
}

void CIPv6AddressPrefix::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    if (restOfData) {
        const UINT len = bits.GetLengthInBits();
        const UINT left = pos >= 0 && static_cast<UINT>(pos) < len ? len - static_cast<UINT>(pos) : 0;
        static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(left / 8));
    }
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CIPv6AddressPrefix::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CIPv6AddressPrefix* CIPv6AddressPrefix::GetShared()
{
    static CIPv6AddressPrefix shared(1);
    return &shared;
}

// Either family.

CIPv46Address::CIPv46Address()
{
    AddAlt(CZuIdentified("IPv4 Address"), CIPv4Address::GetShared());
    AddAlt(CZuIdentified("IPv6 Address"), CIPv6Address::GetShared());
}

void CIPv46Address::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const UINT len = bits.GetLengthInBits();
    const UINT left = pos >= 0 && static_cast<UINT>(pos) < len ? len - static_cast<UINT>(pos) : 0;
    auto* uv = static_cast<CZuDVUnion*>(val);
    const int32_t alt = left >= 128 ? 1 : 0;
    if (uv->GetChosen() != alt) uv->SelectAlt(alt, MbrCreationFlags(val));
    CZuDTDUnion::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CIPv46Address::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CIPv46Address* CIPv46Address::GetShared()
{
    static CIPv46Address shared;
    return &shared;
}

// Values.

CIPAddressVal::CIPAddressVal(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVOctetStr(dtd, creationFlags, parent, idx), m_nDotted(ZuOctetStrPermitsSize(dtd, 0) ? 0 : 1),
      m_pAddressDTD(dtd)
{
}

CIPAddressVal::CIPAddressVal(CZuDTDOctetStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* source,
                             int32_t bitOffset)
    : CZuDVOctetStr(dtd, creationFlags, parent, idx, source, bitOffset),
      m_nDotted(ZuOctetStrPermitsSize(dtd, 0) ? 0 : 1), m_pAddressDTD(dtd)
{
}

CString CIPAddressVal::GetAddrText() const
{
    const UINT bits = GetLengthInBits();
    const BYTE* p = GetData();
    if (bits == 32 && m_nDotted) return ZuFormat("%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
    if (bits == 128) {
        CSockAddr addr;
        addr.SetAddress(p, ZU_AF_INET6);
        return addr.ToString(false);
    }
    return CString();
}

void CIPAddressVal::FormatVal(CString& text, DWORD dispFlags) const
{
    const CString addr = (dispFlags & 0x20000) ? CString() : GetAddrText();
    if (addr.IsEmpty()) {
        CZuDVOctetStr::FormatVal(text, dispFlags);
        return;
    }
    if (dispFlags & 0x10) {
        const char* q = (dispFlags & 0xF) == 3 ? "'" : "\"";
        text = CString(q) + addr + q;
        return;
    }
    text = addr;
    if (dispFlags & 0x80) return;
    const UINT bits = GetLengthInBits();
    if (bits != 32 && bits != 128) return;
    try {
        if (GetDTD()->FindNamedVal(this)) return;
    } catch (const CZuExceptionDV&) {
    }
    const CIPAddress::CSpecRanges& table = bits == 32 ? CIPv4Address::Table() : CIPv6Address::Table();
    const CIPAddress::CSpecRange* range = nullptr;
    const CIPAddress::CSpecRange* any = nullptr;
    for (int64_t i = 0; i < table.GetSize(); ++i) {
        const CIPAddress::CSpecRange& r = table[i];
        if (!r.Contains(*this)) continue;
        if (!any) any = &r;
        if (!r.host) {
            range = &r;
            break;
        }
    }
    if (!range) return;
    const CString name = range->ident.GetId();
    const CString anyName = any->ident.GetId();
    if (bits == 32 && name == "loopback" && anyName == "loopback") return;
    if (bits == 128 && name == "IPv4-compatible Address" && anyName == "Unspecified Address") return;
    text += " -> " + name;
}

void CIPAddressVal::ToVariant(VARIANT& var) const
{
    const CString addr = GetAddrText();
    if (addr.IsEmpty()) {
        CZuDVOctetStr::ToVariant(var);
        return;
    }
    ZuSetVariantStr(addr, var);
}

bool CIPAddressVal::TryParse(const char* text, bool& rangeError)
{
    rangeError = false;
    const bool v4 = ZuOctetStrPermitsSize(m_pAddressDTD, 4) && m_nDotted;
    const bool v6 = ZuOctetStrPermitsSize(m_pAddressDTD, 16);
    bool asV6 = !v4;
    if (v4 && v6) {
        const char* dot = std::strchr(text, '.');
        const char* colon = std::strchr(text, ':');
        asV6 = !dot || (colon && colon < dot);
    }
    BYTE octets[16];
    const int32_t n = asV6 ? 16 : 4;
    if (inet_pton(asV6 ? AF_INET6 : AF_INET, text, octets) == 1) {
        SetSize(n);
        for (int32_t i = 0; i < n; ++i)
            SetBits(static_cast<UINT>(i * 8), octets[i], 8, 0);
        MarkChanged(TRUE);
        return true;
    }
    if (!asV6 && ZuOctetStrPermitsSize(m_pAddressDTD, 4)) {
        int a[4] = {};
        int consumed = -1;
        if (std::sscanf(text, "%d.%d.%d.%d%n", &a[0], &a[1], &a[2], &a[3], &consumed) == 4 && consumed >= 0 &&
            text[consumed] == '\0')
            for (int part : a)
                if (part > 255) rangeError = true;
    }
    return false;
}

bool CIPAddressVal::FromStr(const char* text, bool* partAbove255)
{
    bool rangeError = false;
    const bool done = TryParse(text, rangeError);
    if (partAbove255) *partAbove255 = rangeError;
    return done;
}

namespace {

// Letters, digits, hyphens and dots, with at least one letter: a text that can only be a host name.
bool IsHostName(const char* text)
{
    const size_t n = std::strlen(text);
    if (n == 0 || n > 253 || text[0] == '.' || text[0] == '-') return false;
    bool letter = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalpha(c))
            letter = true;
        else if (!std::isdigit(c) && c != '-' && c != '.')
            return false;
    }
    return letter;
}

} // namespace

BOOL CIPAddressVal::FromStr(const char* text, CString* error)
{
    bool rangeError = false;
    if (TryParse(text, rangeError)) return TRUE;
    if (rangeError) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    if (!text || !IsHostName(text)) return CZuDVOctetStr::FromStr(text, error);
    // A host name: the system's resolver gives the address, of a size the type permits; a name
    // that does not resolve says so, with the resolver's reason.
    const bool v4 = ZuOctetStrPermitsSize(m_pAddressDTD, 4);
    const bool v6 = ZuOctetStrPermitsSize(m_pAddressDTD, 16);
    CArrayEx<CSockAddr> found;
    CString reason;
    ZuResolveHost(v4 && !v6 ? ZU_AF_INET : v6 && !v4 ? ZU_AF_INET6 : 0, text, found, &reason);
    for (const CSockAddr& a : found) {
        const int32_t n = a.GetAddrLen();
        if ((n == 4 && !v4) || (n == 16 && !v6) || (n != 4 && n != 16)) continue;
        SetSize(n);
        for (int32_t i = 0; i < n; ++i)
            SetBits(static_cast<UINT>(i * 8), a.GetAddrPtr()[i], 8, 0);
        MarkChanged(TRUE);
        return TRUE;
    }
    throw CZuHostNotResolvedException(text, found.IsEmpty() ? reason.GetString()
                                                            : (v4 ? "no IPv4 address found" : "no IPv6 address found"));
}

CString CIPAddressVal::GetKindName() const
{
    return ZuOctetStrSmallestSize(m_pAddressDTD) == 16 ? "IPv6 address" : "IPv4 address";
}

// IPv6 text peculiarities.

void DetectIPv6AddrFormattingPeculiarities(const char* text, const CZuDV* val, int32_t& mode, int32_t& padding,
                                           int32_t& hasLower, int32_t& hasUpper)
{
    if (!Is16Octets(val)) return;
    for (const char* c = text; *c && !(hasLower && hasUpper); ++c) {
        if (!std::isalpha(static_cast<unsigned char>(*c))) continue;
        if (std::islower(static_cast<unsigned char>(*c)))
            hasLower = 1;
        else
            hasUpper = 1;
    }
    const CString s(text);
    const int32_t maxRun = MaxZeroRun(*BitsOf(val));
    if (maxRun > 0) {
        const int32_t compressed = CountOverlapping(s, "::");
        const int len = s.GetLength();
        if (maxRun == 1 && compressed == 1)
            mode = 3;
        else if (maxRun >= 2 && compressed == 0)
            mode = 0;
        else if (maxRun >= 3 && compressed == 1 && len >= 3 && s.Mid(len - 3) == "::0")
            mode = 2;
    }
    bool anyPadded = false;
    bool allFour = true;
    int start = 0;
    for (int i = 0; i <= s.GetLength(); ++i) {
        if (i < s.GetLength() && s[i] != ':') continue;
        const int n = i - start;
        if (n > 0) {
            if (n != 4)
                allFour = false;
            else if (s[start] == '0')
                anyPadded = true;
        }
        start = i + 1;
    }
    if (anyPadded && allFour) padding = 1;
}

void ApplyIPv6AddrFormattingPeculiarities(CString& text, const CZuDV* val, int32_t mode, int32_t padding)
{
    if ((mode == 1 && !padding) || !Is16Octets(val)) return;
    const int32_t maxRun = MaxZeroRun(*BitsOf(val));
    CString copy = text;
    if (mode == 0) {
        if (maxRun < 2) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), maxConsecutiveZeroes=%d", maxRun);
            return;
        }
        CString z = "0";
        for (int32_t i = 1; i < maxRun; ++i)
            z += ":0";
        int32_t replaced = 0;
        for (int pos = copy.Find("::"); pos >= 0; pos = copy.Find("::", pos)) {
            ++replaced;
            if (copy.GetLength() == 2) {
                copy = z;
                pos = z.GetLength();
            } else if (pos == 0) {
                copy = z + copy.Mid(1);
                pos = z.GetLength();
            } else if (pos + 2 == copy.GetLength()) {
                copy = copy.Left(pos + 1) + z;
                pos = copy.GetLength();
            } else {
                copy = copy.Left(pos + 1) + z + copy.Mid(pos + 1);
                pos += 1 + z.GetLength();
            }
            if (pos >= copy.GetLength()) break;
        }
        if (replaced != 1) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), sCompressedZeroes=%d", replaced);
            return;
        }
    } else if (mode == 2) {
        if (maxRun <= 2) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), maxConsecutiveZeroes=%d", maxRun);
            return;
        }
        const int pos = copy.Find("::");
        if (pos >= 0 && pos + 2 == copy.GetLength()) copy += "0";
    } else if (mode == 3) {
        const int32_t zeroes = CountOverlapping(copy, ":0:");
        if (zeroes != 1) {
            ZuTrace("WARNING: ApplyIPv6AddrFormattingPeculiarities(), sZeroes=%d", zeroes);
            return;
        }
        const int pos = copy.Find(":0:");
        copy = copy.Left(pos) + "::" + copy.Mid(pos + 3);
    }
    text = copy;
    if (!padding) return;
    CString padded;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i < text.GetLength() && text[i] != ':') continue;
        const int n = i - start;
        if (n >= 1 && n <= 3)
            for (int k = n; k < 4; ++k)
                padded += "0";
        padded += text.Mid(start, n);
        if (i < text.GetLength()) padded += ":";
        start = i + 1;
    }
    text = padded;
}
