#include "transport/fieldtypes/ConsistentTypes.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/sync/OnceGuard.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>

namespace {

// 61265: fewer bits left than needed.
[[noreturn]] void Insufficient(int64_t need, int64_t have)
{
    throw CZuExceptionDV(nullptr, ZuErr::insufficientBits, static_cast<int32_t>(need), static_cast<int32_t>(have));
}

uint32_t Read32(const CZuBitString& bits, int32_t& pos)
{
    const int64_t left = static_cast<int64_t>(bits.GetLengthInBits()) - pos;
    if (left < 32) Insufficient(32, left);
    const uint32_t v = static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(pos), 32, 0));
    pos += 32;
    return v;
}

} // namespace

// ---- CConsistentOctetStr

void CConsistentOctetStr::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const
{
    const CZuDVOctetStr* o = dynamic_cast<const CZuDVOctetStr*>(val);
    const uint32_t n = o ? static_cast<uint32_t>(o->GetSize()) : 0;
    bits.AppendBits(n, 32, 0);
    for (uint32_t i = 0; i < n; ++i)
        bits.AppendBits(o->GetData()[i], 8, 0);
}

void CConsistentOctetStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    const uint32_t n = Read32(bits, pos);
    const int64_t left = static_cast<int64_t>(bits.GetLengthInBits()) - pos;
    if (static_cast<int64_t>(n) * 8 > left) Insufficient(static_cast<int64_t>(n) * 8, left);
    CZuDVOctetStr* o = ZuAsOctetStrDV(val);
    if (!o) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    CZuOctetString tmp;
    tmp.SetSize(n);
    for (uint32_t i = 0; i < n; ++i)
        tmp.GetData()[i] = static_cast<BYTE>(bits.GetBits(static_cast<UINT>(pos) + i * 8, 8, 0));
    pos += static_cast<int32_t>(n * 8);
    o->SetData(tmp.GetData(), n);
    o->MarkChanged(TRUE);
}

std::unique_ptr<CZuDTD> CConsistentOctetStr::Clone(BOOL) const
{
    return std::make_unique<CConsistentOctetStr>(*this);
}

// ---- CConsistentIPv46Address

CConsistentIPv46Address::CConsistentIPv46Address() : CConsistentFixedSizesOctetStr(4, 16, -1)
{
    std::unique_ptr<CZuDV> v4 = CreateDV(0, nullptr, -1);
    static_cast<CIPAddressVal*>(v4.get())->FromStr("127.0.0.1");
    AddNamedValDV(std::move(v4), CZuIdentified("IPv4 loopback"));
    std::unique_ptr<CZuDV> v6 = CreateDV(0, nullptr, -1);
    static_cast<CIPAddressVal*>(v6.get())->FromStr("::1");
    AddNamedValDV(std::move(v6), CZuIdentified("IPv6 loopback"));
}

CConsistentIPv46Address::CConsistentIPv46Address(const CConsistentIPv46Address& src) = default;

CString CConsistentIPv46Address::GetKindDescr() const
{
    return "an IPv4 ";
}

CString CConsistentIPv46Address::GetSyntaxDescr() const
{
    return "IPv4 address - e.g., '192.168.8.15',\nor IPv6 address, not including Scope ID - e.g., "
           "'fe80::a8b3:f70a:73e5:edaa'";
}

std::unique_ptr<CZuDTD> CConsistentIPv46Address::Clone(BOOL) const
{
    return std::make_unique<CConsistentIPv46Address>(*this);
}

CConsistentIPv46Address* CConsistentIPv46Address::GetShared()
{
    static CConsistentIPv46Address* s_shared = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = new CConsistentIPv46Address(); // lives to process exit
    return s_shared;
}

// ---- CConsistentStruct

void CConsistentStruct::EncodeMbrs(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const CZuDVStructured* s = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CZuDV* m = s->GetSubVal(i);
        if (GetMbr(i).nKind == ZU_MBR_OPTIONAL) bits.AppendBits(m ? 1 : 0, 32, 0);
        if (m) ZuEncodeSpecific(m, bits, opts);
    }
}

void CConsistentStruct::DecodeMbrs(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                                   bool extensible) const
{
    CZuDVStructured* s = ZuAsStructuredDV(val);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        const CMbr& m = GetMbr(i);
        if (m.nKind == ZU_MBR_OPTIONAL) {
            if (extensible && static_cast<int64_t>(bits.GetLengthInBits()) - pos < 32) {
                if (s->GetSubVal(i)) s->DeleteSubVal(i);
                continue;
            }
            if (Read32(bits, pos) == 0) {
                if (s->GetSubVal(i)) s->DeleteSubVal(i);
                continue;
            }
        } else if (m.nKind == ZU_MBR_CONDITIONAL && !s->GetSubVal(i)) {
            continue;
        }
        CZuDV* sub = s->GetOrCreateSubVal(i, 0);
        ZuDecodeSpecific(sub, bits, pos, opts);
        s->UpdateCondMbrs(i, 0);
    }
}

void CConsistentStruct::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    EncodeMbrs(val, bits, opts);
}

void CConsistentStruct::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    DecodeMbrs(val, bits, pos, opts, false);
}

std::unique_ptr<CZuDTD> CConsistentStruct::Clone(BOOL) const
{
    return std::make_unique<CConsistentStruct>(*this);
}

void CConsistentExtensibleStruct::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos,
                                                    DWORD opts) const
{
    DecodeMbrs(val, bits, pos, opts, true);
}

std::unique_ptr<CZuDTD> CConsistentExtensibleStruct::Clone(BOOL) const
{
    return std::make_unique<CConsistentExtensibleStruct>(*this);
}

// ---- discriminated structures and primitives

void CConsistentDiscriminateableBase::CheckCode(const CZuDV* val, const CZuBitString& bits, int32_t& pos) const
{
    const int64_t left = static_cast<int64_t>(bits.GetLengthInBits()) - pos;
    if (left < m_width) Insufficient(m_width, left);
    const uint64_t found = bits.GetBits(static_cast<UINT>(pos), static_cast<UINT>(m_width), 0);
    if (found != m_code) {
        CString text;
        text.Format("%d (must be %d)", static_cast<int32_t>(found), static_cast<int32_t>(m_code));
        throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, static_cast<const char*>(text));
    }
    pos += m_width;
}

void CIPCtrlPrimitive::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    if (ZuIsLowercaseTextStyle()) bits.AppendBits(0x82, 8, 0);
    CConsistentDiscriminateable::EncodeValSpecific(val, bits, opts);
}

void CIPCtrlPrimitive::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    if (static_cast<int64_t>(bits.GetLengthInBits()) - pos >= 8 &&
        (bits.GetBits(static_cast<UINT>(pos), 8, 0) & 0x80) != 0)
        pos += 8;
    CConsistentDiscriminateable::DecodeValSpecific(val, bits, pos, opts);
}
