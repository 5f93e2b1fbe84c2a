#include "fieldtypes/strings/NullTerminatedCharStr.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/model/DVCharStr.h"
#include "datatypes/values/SubValuePlaces.h"
#include "foundation/bits/BitOctStrException.h"

#include <algorithm>

namespace {

constexpr DWORD kPreserve = 0x2000;
// Units wider than this with a narrow terminator keep only 0 out of their alphabet: listing every
// code with a zero terminator part would take millions of entries.
constexpr int32_t kMaxExcludedBits = 16;

} // namespace

void CNullTerminatedCharStr::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    bits.AppendBits(m_bWithoutTerminator ? 1 : 0, 8, 0);
}

void CNullTerminatedCharStr::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t)
{
    m_bWithoutTerminator = bits.GetBits(static_cast<UINT>(pos), 8, 0) != 0;
    pos += 8;
}

std::unique_ptr<CZuDTD::CXSenderOpts> CNullTerminatedCharStr::CXSenderOpts::Clone() const
{
    return std::make_unique<CXSenderOpts>(*this);
}

CNullTerminatedCharStr::CNullTerminatedCharStr(int32_t bitsPerUnit, int32_t order, BOOL option20,
                                               int32_t terminatorBits, int32_t fixedSize)
    : CZuDTDCharStr(bitsPerUnit, FALSE, order, option20), m_nTerminatorBits(terminatorBits), m_nFixedSize(fixedSize)
{
    const int32_t u = GetBitsPerChar();
    const DWORD hi = u >= 32 ? 0xFFFFFFFFu : static_cast<DWORD>((uint64_t{1} << u) - 1);
    CZuDCAlphabetAlt alt;
    alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, 0, 0});
    const int32_t t = terminatorBits;
    if (t > 0 && t < u && u - t <= kMaxExcludedBits) {
        const DWORD count = DWORD{1} << (u - t);
        for (DWORD i = 1; i < count; ++i)
            alt.m_codeRanges.push_back({ZU_RANGE_CLOSED, i << t, i << t});
    }
    ZuInvertRanges(alt, 0, hi);
    ZuAddAlphabet(GetLastEntry()->GetPart2(), alt);
    // The fixed size in a set of its own: a set holds when one of its parts does, so beside the
    // alphabet the size would not be enforced (the sets of the list must all hold), and the
    // size bounds read a set that constrains the size alone.
    if (fixedSize > 0) {
        auto* sizeSet = GetNewSetTyped();
        sizeSet->GetPart1().AddSizeRange(CZuRangeSize(0, static_cast<uint32_t>(fixedSize - 1)));
    }
}

std::unique_ptr<CZuDTD::CXSenderOpts> CNullTerminatedCharStr::NewXSenderOpts() const
{
    return std::make_unique<CXSenderOpts>();
}

void CNullTerminatedCharStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* sv = dynamic_cast<CZuDVCharStr*>(val);
    if (!sv) AfxThrowInvalidArgException();
    const int64_t u = GetBitsPerChar();
    const int64_t len = bits.GetLengthInBits();
    const int order = GetOrderCode() == 1 ? 1 : 0;
    int64_t p = pos;
    if (p % u != 0 && (p / u + 1) * u <= len) p = (p / u + 1) * u;
    CZuCharString chars;
    const int64_t end = m_nFixedSize >= 0 ? p + m_nFixedSize * u : len;
    const int64_t t = m_nTerminatorBits;
    bool terminated = false;
    for (;;) {
        if (t > 0 && p + t <= len && bits.GetBits(static_cast<UINT>(p), static_cast<UINT>(t), order) == 0) {
            p += t;
            terminated = true;
            break;
        }
        if (p + u > end) break;
        const uint64_t unit = bits.GetBits(static_cast<UINT>(p), static_cast<UINT>(u), order);
        p += u;
        if (unit == 0) {
            terminated = true;
            break;
        }
        chars.AppendChar(static_cast<int32_t>(unit));
    }
    sv->SetChars(chars);
    if (m_nFixedSize >= 0) {
        if (end > len) throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, end, len);
        p = end;
    }
    pos = static_cast<int32_t>(p);
    if ((opts & kPreserve) && !terminated) {
        if (auto* xso = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeXSenderOpts(val))) xso->m_bWithoutTerminator = true;
    }
}

void CNullTerminatedCharStr::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const auto* sv = dynamic_cast<const CZuDVCharStr*>(val);
    if (!sv) AfxThrowInvalidArgException();
    const int32_t u = GetBitsPerChar();
    const int order = GetOrderCode() == 1 ? 1 : 0;
    const UINT l = bits.GetLengthInBits();
    if (l % static_cast<UINT>(u) != 0) bits.AppendBits(0, static_cast<UINT>(u) - l % static_cast<UINT>(u), order);
    const CZuCharString& chars = sv->GetChars();
    // A value longer than the fixed field writes its first units only; the value stays as it is.
    int32_t count = chars.GetLength();
    int64_t tail = m_nTerminatorBits > 0 ? m_nTerminatorBits : u;
    if (m_nFixedSize >= 0) {
        count = std::min(count, m_nFixedSize);
        tail = static_cast<int64_t>(m_nFixedSize - count) * u;
    }
    for (int32_t i = 0; i < count; ++i)
        bits.AppendBits(static_cast<uint32_t>(chars.GetAt(i)), static_cast<UINT>(u), order);
    if (opts & kPreserve) {
        const auto* xso = dynamic_cast<const CXSenderOpts*>(val->GetXSenderOpts());
        if (xso && xso->m_bWithoutTerminator) return;
    }
    for (; tail > 0; tail -= std::min<int64_t>(tail, 32))
        bits.AppendBits(0, static_cast<UINT>(std::min<int64_t>(tail, 32)), order);
}

CNullTerminatedCharStr* CNullTerminatedCharStr::GetShared()
{
    static CNullTerminatedCharStr s_shared(8, 0, FALSE, -1, -1);
    return &s_shared;
}

namespace {
[[maybe_unused]] const CNullTerminatedCharStr* const s_sharedNullTerminated = CNullTerminatedCharStr::GetShared();
} // namespace
