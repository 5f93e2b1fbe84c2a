#include "protocols/ntp_quic_mime/QUICClasses.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/SubValuePlaces.h"
#include "foundation/bits/BitOctStrException.h"
#include "transport/tls/SSLCipher.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace fieldtypes;

namespace {

void RequireBits(const CZuBitString& bits, int32_t pos, uint32_t count)
{
    const uint64_t need = static_cast<uint64_t>(pos < 0 ? 0 : pos) + count;
    if (pos < 0 || need > bits.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                    need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), bits.GetLengthInBits());
}

// The default value of a member of a structured type, when it is an integer.
bool DefaultInt(const CZuDTD* type, const char* name, int64_t& out)
{
    const CZuDTDMembered* m = type ? const_cast<CZuDTD*>(type)->AsMembered() : nullptr;
    const int32_t idx = m ? m->GetMbrIdxByName(name) : -1;
    if (idx < 0) return false;
    const CZuDV* def = m->GetMbr(idx).GetAttrs().pDefault;
    if (const auto* i = ZuAsIntegerDV(def)) {
        out = i->GetVal();
        return true;
    }
    return false;
}

bool FirstMbrDefault(const CZuDTD* type, int64_t& out)
{
    const CZuDTDMembered* m = type ? const_cast<CZuDTD*>(type)->AsMembered() : nullptr;
    if (m == nullptr || m->GetMbrCount() == 0) return false;
    if (const auto* i = ZuAsIntegerDV(m->GetMbr(0).GetAttrs().pDefault)) {
        out = i->GetVal();
        return true;
    }
    return false;
}

} // namespace

// --- CQuicVariableLengthInteger -------------------------------------------------------------

CQuicVariableLengthInteger::CQuicVariableLengthInteger() : CZuDTDInteger(FALSE, 62, TRUE, 0) {}

int32_t CQuicVariableLengthInteger::CodeFor(uint64_t value)
{
    if (value < (1ull << 6)) return 0;
    if (value < (1ull << 14)) return 1;
    if (value < (1ull << 30)) return 2;
    return 3;
}

void CQuicVariableLengthInteger::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const uint64_t v = static_cast<uint64_t>(static_cast<const CZuDVInteger*>(val)->GetVal()) & ((1ull << 62) - 1);
    int32_t code = CodeFor(v);
    if (opts & kKeepDecodedLength) {
        if (const auto* q = dynamic_cast<const CQuicVarIntDV*>(val)) code = std::max(code, q->m_nDecodedCode);
        if (const auto* x = dynamic_cast<const CXSenderOpts*>(val->GetXSenderOpts())) code = std::max(code, x->m_nCode);
    }
    const int32_t first = static_cast<int32_t>(bits.GetLengthInBits());
    const uint32_t n = 8u << code;
    bits.AppendBits(static_cast<ULONGLONG>(code), 2, 0);
    bits.AppendBits(v, n - 2, 0);
    const_cast<CZuDV*>(val)->SetEncPos(FieldEncPos(first, static_cast<int32_t>(n), false));
}

void CQuicVariableLengthInteger::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    RequireBits(bits, pos, 8);
    const uint32_t code = static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(pos), 2, 0));
    const uint32_t n = 8u << code;
    RequireBits(bits, pos, n);
    const uint64_t v = bits.GetBits(static_cast<UINT>(pos) + 2, n - 2, 0);
    const int32_t first = pos;
    pos += static_cast<int32_t>(n);
    static_cast<CZuDVInteger*>(val)->SetVal(static_cast<int64_t>(v));
    if (auto* q = dynamic_cast<CQuicVarIntDV*>(val)) q->m_nDecodedCode = static_cast<int32_t>(code);
    // Under "Preserve" a longer code than the shortest is recorded for every value class (size
    // holders are values of the data-type system's own class).
    if ((opts & kKeepDecodedLength) && static_cast<int32_t>(code) > CodeFor(v))
        if (auto* x = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeXSenderOpts(val))) x->m_nCode = static_cast<int32_t>(code);
    val->SetEncPos(FieldEncPos(first, static_cast<int32_t>(n), false));
}

void CQuicVariableLengthInteger::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    bits.AppendBits(static_cast<ULONGLONG>(m_nCode < 0 ? 0xFF : m_nCode), 8, 0);
}

void CQuicVariableLengthInteger::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t)
{
    if (pos < 0 || static_cast<uint64_t>(pos) + 8 > bits.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>(pos) + 8,
                                    bits.GetLengthInBits());
    const uint32_t c = static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
    pos += 8;
    m_nCode = c <= 3 ? static_cast<int32_t>(c) : -1;
}

std::unique_ptr<CZuDV> CQuicVariableLengthInteger::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CQuicVarIntDV>(const_cast<CQuicVariableLengthInteger*>(this), creationFlags, parent, idx);
}

void CQuicVarIntDV::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVInteger::CopyValFrom(src, copyFlags);
    if (const auto* q = dynamic_cast<const CQuicVarIntDV*>(src)) m_nDecodedCode = q->m_nDecodedCode;
}

BOOL CQuicVariableLengthInteger::GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const
{
    minBits = 8;
    maxBits = 64;
    return TRUE;
}

std::unique_ptr<CZuDTD> CQuicVariableLengthInteger::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

CQuicVariableLengthInteger* CQuicVariableLengthInteger::GetShared()
{
    static CQuicVariableLengthInteger* shared = new CQuicVariableLengthInteger();
    return shared;
}

// --- Discriminators ---------------------------------------------------------------------------

int32_t CQUICTypeDiscr::KeyOf(const CZuBitString& bits)
{
    const UINT len = bits.GetLengthInBits();
    if (len < 1) return -1;
    if (bits.GetBits(0, 1, 0) == 0) return 0;
    if (len < 40) return -1;
    if (bits.GetBits(8, 32, 0) == 0) return 1;
    return 2 + static_cast<int32_t>(bits.GetBits(2, 2, 0));
}

int32_t CQUICTypeDiscr::Get(const CZuBitString& bits, CString*)
{
    return m_keys.Find(KeyOf(bits));
}

void CQUICTypeDiscr::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* key)
{
    int64_t form = 1, version = -1, type = 0, k = 0;
    DefaultInt(alt, "Header Format", form);
    if (form == 0)
        k = 0;
    else if (DefaultInt(alt, "Version", version) && version == 0)
        k = 1;
    else {
        DefaultInt(alt, "Packet Type", type);
        k = type + 2;
    }
    m_keys.Set(k, idx);
    if (key) *key = k;
}

int32_t CIETFQUICFrameTypeDiscr::Get(const CZuBitString& bits, CString*)
{
    if (bits.GetLengthInBits() < 8) return -1;
    int64_t t = static_cast<int64_t>(bits.GetBits(0, 8, 0));
    if (t >= 9 && t <= 15) t = 8;
    return m_keys.Find(t);
}

void CIETFQUICFrameTypeDiscr::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* key)
{
    int64_t v = 0;
    if (!FirstMbrDefault(alt, v)) AfxThrowInvalidArgException();
    const int64_t k = v > 15 ? v : idx;
    m_keys.Set(k, idx);
    if (key) *key = k;
}

int32_t CGoogleQUICTypeDiscr::KeyOf(uint32_t t)
{
    if ((t & 0xF0) == 0) return static_cast<int32_t>(t) + 3;
    if (t & 0x80) return 0;
    if (t & 0x40) return 1;
    if (t & 0x20) return 2;
    return static_cast<int32_t>(t);
}

int32_t CGoogleQUICTypeDiscr::Get(const CZuBitString& bits, CString*)
{
    if (bits.GetLengthInBits() < 8) return -1;
    return m_keys.Find(KeyOf(static_cast<uint32_t>(bits.GetBits(0, 8, 0))));
}

void CGoogleQUICTypeDiscr::AddAlternative(CZuDTD*, int32_t idx, int64_t* key)
{
    m_keys.Set(idx, idx);
    if (key) *key = idx;
}

// --- CQuicUnion -------------------------------------------------------------------------------

int32_t CQuicUnion::ChooseAlt(const CZuBitString& bits, int32_t pos)
{
    const int64_t len = bits.GetLengthInBits();
    if (pos < 0 || pos + 8 > len) return 0;
    const uint32_t t = static_cast<uint32_t>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
    if (!(t & 0x80)) return 0;
    const int64_t h = (t & 0x20) ? 32 : 16;
    if (pos + h + 32 >= len) return 0;
    char tag[5] = {};
    for (int i = 0; i < 4; ++i)
        tag[i] = static_cast<char>(bits.GetBits(static_cast<UINT>(pos + h + 8 * i), 8, 0));
    for (const char* known : {"CHLO", "SHLO", "SCFG", "SCUP", "CETV", "REJ", "PRST"})
        if (std::strcmp(tag, known) == 0) return 1;
    return 0;
}

void CQuicUnion::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    static_cast<CZuDVUnion*>(val)->SelectAlt(ChooseAlt(bits, pos), MbrCreationFlags(val));
    CZuDTDUnion::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> CQuicUnion::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// --- COffsetArray -----------------------------------------------------------------------------

COffsetArray::COffsetArray(CUnionGovernedByStr* elementUnion, CCharStrWithFixedEncodingSize* tagType)
    : CZuDTDArray(elementUnion), m_pElementUnion(elementUnion), m_pTagType(tagType)
{
}

namespace {

CZuDVStructured* EntryOf(const CZuDVArray* av, int32_t i)
{
    auto* uv = static_cast<CZuDVUnion*>(av->GetElement(i));
    return ZuAsStructuredDV(uv ? uv->GetChosenVal() : nullptr);
}

CZuDV* EntryMbr(CZuDVStructured* e, const char* name)
{
    const int32_t idx = e->FindMbrIdx(name);
    return idx >= 0 ? e->GetOrCreateSubVal(idx, MbrCreationFlags(e)) : nullptr;
}

std::string OffsetText(int64_t offset, const char* where)
{
    return "'End offset'=" + std::to_string(static_cast<int32_t>(offset)) + " points " + where;
}

} // namespace

void COffsetArray::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const auto* av = static_cast<const CZuDVArray*>(val);
    const int32_t n = av->GetSize();
    // The end offsets first, from the values' encoded lengths.
    UINT valueBits = 0;
    for (int32_t i = 0; i < n; ++i) {
        CZuDVStructured* e = EntryOf(av, i);
        if (e == nullptr) continue;
        if (CZuDV* v = EntryMbr(e, "Value")) {
            CZuBitString scratch;
            v->EncodeSpecific(scratch, opts);
            valueBits += scratch.GetLengthInBits();
        }
        if (auto* end = ZuAsIntegerDV(EntryMbr(e, "End offset"))) end->SetVal((valueBits + 7) / 8);
    }
    for (int32_t i = 0; i < n; ++i)
        if (CZuDVStructured* e = EntryOf(av, i)) {
            if (CZuDV* t = EntryMbr(e, "Type")) t->EncodeSpecific(bits, opts);
            if (CZuDV* end = EntryMbr(e, "End offset")) end->EncodeSpecific(bits, opts);
        }
    for (int32_t i = 0; i < n; ++i)
        if (CZuDVStructured* e = EntryOf(av, i))
            if (CZuDV* v = EntryMbr(e, "Value")) v->EncodeSpecific(bits, opts);
}

void COffsetArray::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* av = static_cast<CZuDVArray*>(val);
    const int32_t n = av->GetSize();
    // The index: 8 octets per entry must be there before any entry is made.
    RequireBits(bits, pos, static_cast<uint32_t>(std::min<int64_t>(int64_t(n) * 64, INT32_MAX)));
    std::vector<CZuDVStructured*> entries(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        std::unique_ptr<CZuDV> tag = NewValue(m_pTagType, MbrCreationFlags(val), nullptr, -1);
        int32_t at = pos;
        tag->DecodeSpecific(bits, at, opts);
        auto* uv = static_cast<CZuDVUnion*>(av->GetElement(i));
        const int32_t alt = m_pElementUnion->ChooseAlt(uv, tag.get());
        CZuDVStructured* e = ZuAsStructuredDV(uv->SelectAlt(alt, MbrCreationFlags(uv)));
        if (e == nullptr) continue;
        entries[static_cast<size_t>(i)] = e;
        if (CZuDV* t = EntryMbr(e, "Type")) t->DecodeSpecific(bits, pos, opts);
        if (CZuDV* end = EntryMbr(e, "End offset")) end->DecodeSpecific(bits, pos, opts);
    }
    const int64_t base = pos;
    const int64_t len = bits.GetLengthInBits();
    for (CZuDVStructured* e : entries) {
        if (e == nullptr) continue;
        const auto* endVal = ZuAsIntegerDV(EntryMbr(e, "End offset"));
        const int64_t offset = endVal ? endVal->GetVal() : 0;
        const int64_t end = base + 8 * offset;
        if (end < pos) throw CZuExceptionDV(e, ZuErr::genericEncoding, OffsetText(offset, "backwards").c_str());
        // The value is read from a window that stops at its end offset.
        CZuBitString window(const_cast<CZuBitString*>(&bits), 0);
        window.SetBitLength(static_cast<UINT>(std::min(end, len)));
        if (CZuDV* v = EntryMbr(e, "Value")) v->DecodeSpecific(window, pos, opts);
        if (end > len) throw CZuExceptionDV(e, ZuErr::genericEncoding, OffsetText(offset, "beyond data end").c_str());
        pos = static_cast<int32_t>(end);
    }
}

std::unique_ptr<CZuDTD> COffsetArray::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// --- CRYPTO data --------------------------------------------------------------------------------

int32_t QUICCryptoMessageLength(const CZuPCO::CTransformer* transformer, const CZuBitString& data, int32_t& pos)
{
    return MeasureCryptoHandshakeMsg(transformer, data, pos);
}
