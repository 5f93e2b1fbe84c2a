#include "fieldtypes/wrappers/Padded.h"

#include "datatypes/encoding/GenericItems.h"
#include "fieldtypes/numbers/PresentedIntegers.h"
#include "foundation/bits/BitOctStrException.h"

#include <optional>

using namespace fieldtypes;

namespace {

// The size of a bit-string or octet-string member value, and setting it.
int64_t SizeOf(const CZuDV* v)
{
    if (v->GetDTD()->AsOctetStr()) return static_cast<const CZuDVOctetStr*>(v)->GetSize();
    if (v->GetDTD()->AsBitStr()) return static_cast<const CZuDVBitStr*>(v)->GetSize();
    return 0;
}

void SetSizeOf(CZuDV* v, int64_t size)
{
    if (v->GetDTD()->AsOctetStr())
        static_cast<CZuDVOctetStr*>(v)->SetSize(static_cast<int32_t>(size));
    else if (v->GetDTD()->AsBitStr())
        static_cast<CZuDVBitStr*>(v)->SetSize(static_cast<int32_t>(size));
}

CZuExceptionBitOctStr PaddingError(uint64_t target, UINT present, const char* replacement)
{
    CZuExceptionBitOctStr e(CZuExceptionBitOctStr::insufficientBits,
                            target > INT32_MAX ? INT32_MAX : static_cast<int64_t>(target), present);
    CString text = e.GetDescription();
    text.Replace("insufficient or illegal binary data", replacement);
    e.SetDescription(text);
    return e;
}

CPadded::CXSenderOptsPadded* PaddedOptsOf(const CZuDV* val)
{
    return dynamic_cast<CPadded::CXSenderOptsPadded*>(val->GetXSenderOpts());
}

CPadded::CXSenderOptsPadded* MakePaddedOpts(CZuDV* val)
{
    if (!PaddedOptsOf(val)) val->SetXSenderOpts(val->GetDTD()->NewXSenderOpts());
    return PaddedOptsOf(val);
}

} // namespace

void CPaddingParms::EnsureMbrKindBits(const CZuDTDMembered* st) const
{
    if (!(GetPadFlags() & ZU_PAD_IN_LAST_MBR)) return;
    std::call_once(m_kindOnce, [&] {
        if (GetPadFlags() & (ZU_PAD_MBR_IN_BITS | ZU_PAD_MBR_IN_OCTETS)) return;
        const int32_t n = st->GetMbrCount();
        const bool octets = n > 0 && st->GetMbr(n - 1).pDTD->AsOctetStr() != nullptr;
        __atomic_or_fetch(&m_dwPadFlags, octets ? ZU_PAD_MBR_IN_OCTETS : ZU_PAD_MBR_IN_BITS, __ATOMIC_RELEASE);
    });
}

// Sender options.

void CPadded::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    ZuWriteGenericLen(bits, static_cast<uint64_t>(static_cast<int64_t>(m_nRecordedSize)));
    ZuWriteGenericLen(bits, m_nRecordedContent);
}

void CPadded::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    if (version == 1) {
        m_nRecordedSize = static_cast<int32_t>(ZuReadGenericNum(bits, pos, 64));
        m_nRecordedContent = ZuReadGenericNum(bits, pos, 64);
    } else {
        m_nRecordedSize = static_cast<int32_t>(ZuReadGenericLen(bits, pos));
        m_nRecordedContent = ZuReadGenericLen(bits, pos);
    }
}

// Coding.

int64_t CPadded::CurrentMbrLen(const CZuDVStructured* sv, DWORD flags) const
{
    if (!(GetPadFlags() & ZU_PAD_IN_LAST_MBR)) return 0;
    const int32_t n = GetPadStruct()->GetMbrCount();
    const CZuDV* m = n > 0 ? sv->GetSubVal(n - 1) : nullptr;
    if (!m) return 0;
    if (m->HoldsRawData()) {
        CZuBitString tmp;
        m->EncodeSpecific(tmp, flags);
        return tmp.GetLengthInBits();
    }
    return SizeOf(m) * ((GetPadFlags() & ZU_PAD_MBR_IN_OCTETS) ? 8 : 1);
}

CZuDV* CPadded::PrepareMbr(CZuDVStructured* sv, uint32_t& p, DWORD flags) const
{
    if (!(GetPadFlags() & ZU_PAD_IN_LAST_MBR)) return nullptr;
    const CZuDTDStruct* st = GetPadStruct();
    const int32_t last = st->GetMbrCount() - 1;
    if (last < 0) return nullptr;
    const bool inOctets = (GetPadFlags() & ZU_PAD_MBR_IN_OCTETS) != 0;
    if (st->GetMbr(last).nKind == ZU_MBR_OPTIONAL && p == 0) {
        if (sv->GetSubVal(last)) sv->DeleteSubVal(last);
        return nullptr;
    }
    CZuDV* m = sv->GetOrCreateSubVal(last, MbrCreationFlags(sv));
    if (m->HoldsRawData()) return m;
    if (flags & ZU_CODE_AS_IS) {
        p = static_cast<uint32_t>(SizeOf(m) * (inOctets ? 8 : 1));
        return m;
    }
    SetSizeOf(m, inOctets ? p / 8 : p);
    return m;
}

void CPadded::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    if (m_nAlignUnit == 0) {
        EncodeInnerVal(val, out, flags);
        return;
    }
    EnsureMbrKindBits(GetPadStruct());
    auto* sv = static_cast<CZuDVStructured*>(const_cast<CZuDV*>(val));
    CZuChangeGuard guard(sv, FALSE);
    const UINT start = out.GetLengthInBits();
    EncodeInnerVal(val, out, flags);
    const int64_t cur = CurrentMbrLen(sv, flags);
    int64_t endBits = static_cast<int64_t>(out.GetLengthInBits()) - cur;
    if (endBits < start) endBits = start;
    const UINT end = static_cast<UINT>(endBits);
    if (out.GetLengthInBits() > end) out.SetBitLength(end);
    uint32_t p = PadLen((GetPadFlags() & ZU_PAD_ABSOLUTE) ? 0 : start, end);
    const CXSenderOptsPadded* opts = (flags & ZU_CODE_PRESERVE) ? PaddedOptsOf(val) : nullptr;
    if ((GetPadFlags() & ZU_PAD_TOLERANT) && opts && opts->m_nRecordedSize != -1)
        p = std::min(p, static_cast<uint32_t>(opts->m_nRecordedSize));
    CZuDV* m = PrepareMbr(sv, p, flags);
    const int order = m_nBitOrder == 1 ? 1 : 0;
    if (!m) {
        const uint64_t content = opts && opts->m_nRecordedContent != 0 ? opts->m_nRecordedContent : m_nPadValue;
        for (uint32_t done = 0; done < p;) {
            const uint32_t w = std::min<uint32_t>(64, p - done);
            out.AppendBits(content, w, order);
            done += w;
        }
        return;
    }
    if (order == 0 || m->HoldsRawData()) {
        m->EncodeSpecific(out, flags);
        return;
    }
    // Bit order 1: the member's bits, kept in order 0, written in order 1.
    const CZuBitString* mb = AsBitsDV(m);
    for (uint32_t done = 0; done < p;) {
        const uint32_t w = std::min<uint32_t>(64, p - done);
        const uint64_t chunk = mb && done + w <= mb->GetLengthInBits() ? mb->GetBits(done, w, 0) : uint64_t{0};
        out.AppendBits(chunk, w, 1);
        done += w;
    }
    m->SetEncPos(FieldEncPos(static_cast<int32_t>(end), static_cast<int32_t>(p), true));
}

void CPadded::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    if (m_nAlignUnit == 0) {
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    const CZuDTDStruct* st = GetPadStruct();
    EnsureMbrKindBits(st);
    auto* sv = static_cast<CZuDVStructured*>(val);
    const bool withMbr = (GetPadFlags() & ZU_PAD_IN_LAST_MBR) && st->GetMbrCount() > 0;
    const int32_t last = st->GetMbrCount() - 1;
    const bool inOctets = (GetPadFlags() & ZU_PAD_MBR_IN_OCTETS) != 0;
    const bool optionalMbr = withMbr && st->GetMbr(last).nKind == ZU_MBR_OPTIONAL;
    if (withMbr) {
        // The inner decoding must not take padding bits for the member.
        if (optionalMbr) {
            if (sv->GetSubVal(last)) sv->DeleteSubVal(last);
        } else {
            CZuDV* m = sv->GetOrCreateSubVal(last, MbrCreationFlags(sv));
            if (!m->HoldsRawData()) SetSizeOf(m, 0);
        }
    }
    const int32_t start = pos;
    DecodeInnerVal(val, in, pos, flags);
    const int32_t end = pos;
    uint32_t p =
        PadLen((GetPadFlags() & ZU_PAD_ABSOLUTE) ? 0 : static_cast<uint32_t>(start), static_cast<uint32_t>(end));
    uint64_t target = static_cast<uint64_t>(end) + p;
    const UINT inBits = in.GetLengthInBits();
    std::optional<CZuExceptionBitOctStr> pending;
    if ((GetPadFlags() & ZU_PAD_TOLERANT) && inBits < target) {
        pending = PaddingError(target, inBits, "insufficient data for padding (tolerable)");
        p = inBits > static_cast<UINT>(end) ? inBits - static_cast<UINT>(end) : 0;
        if (flags & ZU_CODE_PRESERVE)
            if (CXSenderOptsPadded* o = MakePaddedOpts(val)) o->m_nRecordedSize = static_cast<int32_t>(p);
        target = static_cast<uint64_t>(end) + p;
    }
    const int order = m_nBitOrder == 1 ? 1 : 0;
    bool done = false;
    if (withMbr) {
        if (optionalMbr && p == 0) {
            if (sv->GetSubVal(last)) sv->DeleteSubVal(last);
        } else {
            CZuDV* m = sv->GetOrCreateSubVal(last, MbrCreationFlags(sv));
            if (!m->HoldsRawData()) SetSizeOf(m, inOctets ? p / 8 : p);
            if (order == 0 || m->HoldsRawData()) {
                m->DecodeSpecific(in, pos, flags);
            } else {
                if (inBits < target) throw PaddingError(target, inBits, "insufficient data for padding");
                CZuBitString* mb = AsBitsDV(m);
                for (uint32_t k = 0; k < p;) {
                    const uint32_t w = std::min<uint32_t>(64, p - k);
                    const uint64_t chunk = in.GetBits(static_cast<UINT>(pos) + k, w, 1);
                    if (mb) mb->SetBits(k, chunk, w, 0);
                    k += w;
                }
                m->SetEncPos(FieldEncPos(pos, static_cast<int32_t>(p), true));
                pos += static_cast<int32_t>(p);
            }
            done = true;
        }
    }
    if (!done) {
        if (inBits < target) throw PaddingError(target, inBits, "insufficient data for padding");
        const uint32_t left = static_cast<uint32_t>(target - static_cast<uint64_t>(pos));
        if ((flags & ZU_CODE_PRESERVE) && left > 0 && static_cast<int32_t>(left) < m_nAlignUnit && m_nAlignUnit <= 64) {
            const uint64_t content = in.GetBits(static_cast<UINT>(pos), left, order);
            if (content != 0 && content != m_nPadValue)
                if (CXSenderOptsPadded* o = MakePaddedOpts(val)) o->m_nRecordedContent = content;
        }
        pos = static_cast<int32_t>(target);
    }
    if (pending) throw *pending;
}
