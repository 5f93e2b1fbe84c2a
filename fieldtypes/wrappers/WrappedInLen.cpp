#include "fieldtypes/wrappers/WrappedInLen.h"

#include "fieldtypes/addresses/IPAddress.h"

#include "datatypes/encoding/PlainIntegerClasses.h"
#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/encoding/WireCoding.h"

#include "foundation/bits/BitOctStrException.h"
#include "foundation/trace/Trace.h"

#include <exception>
#include <mutex>
#include <optional>
#include <typeinfo>

using namespace fieldtypes;

namespace {

// Computed lengths decode as plain integers do: their class changes only the check of an unset
// value.
const bool g_autoCalcDecodesPlain = ZuDecodesAsPlainInteger(typeid(CAutoCalcInt));

// The number of ancestors of a value: the element count of its absolute path.
int32_t DepthOf(const CZuDV* val)
{
    int32_t k = 0;
    for (const CZuDV* p = val->GetParent(); p; p = p->GetParent())
        ++k;
    return k;
}

// A view of the first bits of in (bits never exceeds in's length). When in is a view at a
// whole octet of the root of its chain, the view hangs from that root at the summed offset, so
// that reads in nested length-wrapped members go through one view, not one per nesting level.
void ViewOfStart(CZuBitString& view, const CZuBitString& in, UINT bits)
{
    CZuBitString* root = const_cast<CZuBitString*>(&in);
    uint64_t offset = 0;
    while (CZuBitString* parent = root->GetParent()) {
        offset += root->GetBitOffset();
        root = parent;
    }
    if (offset % 8 != 0 || offset > INT32_MAX) {
        root = const_cast<CZuBitString*>(&in);
        offset = 0;
    }
    view.SetView(root, static_cast<int>(offset));
    view.SetBitLength(bits);
}

// Whether every view from in up to the root of its chain starts on a whole octet (a root string
// too): a view of the first bits of in that ViewOfStart makes then reads the same data as in.
bool OctetAlignedViews(const CZuBitString& in)
{
    uint64_t offset = 0;
    for (const CZuBitString* s = &in; s->GetParent(); s = s->GetParent()) {
        if (s->GetBitOffset() % 8 != 0) return false;
        offset += s->GetBitOffset();
    }
    return offset <= INT32_MAX;
}

// Whether a member type's decoding reads only the bits of its own fixed extent at its position,
// whatever follows and wherever the input ends: the integers and the fixed-size octet strings
// (the classes themselves, whose size is their descriptor's, and the IP addresses).
bool ReadsOnlyOwnBits(const CZuDTD* dtd)
{
    if (dtd->AsInteger()) return true;
    const std::type_info& cls = typeid(*dtd);
    return cls == typeid(CFixedSizeOctetStr) || cls == typeid(CIPv4Address) || cls == typeid(CIPv6Address);
}

// The summed widths of the present members after member last, or -1 when a member's position
// is unknown.
int64_t TailBits(const CZuDVStructured* sv, int32_t last, int32_t count)
{
    int64_t tail = 0;
    for (int32_t i = last + 1; i < count; ++i) {
        const CZuDV* m = sv->GetSubVal(i);
        if (!m) continue;
        const CZuEncRange r = m->GetEncPos().valuePos;
        if (r.first == -1 || r.last == -1 || r.last < r.first - 1) return -1;
        tail += static_cast<int64_t>(r.last) - r.first + 1;
    }
    return tail;
}

// "insufficient or illegal binary data: ..." for a length or total length beyond the data.
CString LengthBeyondDataText(const CString& mbrName, int64_t n, bool shortForm, uint64_t required, UINT inBits,
                             bool nested)
{
    CString text;
    text.Format("insufficient or illegal binary data: '%s'=%s", static_cast<const char*>(mbrName),
                static_cast<const char*>(ZuI64ToStr(n)));
    if (shortForm) {
        text += " octets";
    } else {
        text.AppendFormat(", which requires %llu octets of data", static_cast<unsigned long long>(required));
        if (nested) text += " in the appropriate structure";
    }
    text.AppendFormat(", but only %d octets are available", static_cast<int32_t>(inBits / 8));
    if (nested && shortForm) text += " in the appropriate structure";
    return text;
}

} // namespace

namespace fieldtypes {

// Stands for a member that could not be decoded: raw data of the default placeholder type with
// an empty bit string. The member has no place in the data, even where an earlier decoding of the
// same value gave it one.
void MakeEmptyRawData(const CZuDTD* dtd, CZuDV* mv)
{
    mv->SetEncPos(CZuDV::EncPos());
    CZuDTD* ph = dtd->GetDefaultPlaceHolder();
    auto any = NewValue(ph, mv->GetFlags() & 0x80E6, nullptr, -1);
    auto* anyVal = dynamic_cast<CZuDVAny*>(any.get());
    if (!anyVal) return;
    CZuDTD* bitStr = CZuDTDBitStr::Default();
    const int32_t altIdx = ph->AsAny() ? ph->AsAny()->GetRegisteredIdx(bitStr) : -1;
    anyVal->SetContained(bitStr->CreateDV(mv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, anyVal, altIdx));
    mv->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(any));
}

CZuExceptionBitOctStr LengthBeyondData(const CZuDV* val, const CString& mbrName, int64_t n, bool shortForm,
                                       int64_t start, int64_t end, UINT inBits)
{
    CZuExceptionBitOctStr e(CZuExceptionBitOctStr::insufficientBits, end > INT32_MAX ? INT32_MAX : end, inBits);
    // A length too large for the bit positions (end INT64_MAX) still names the octets it asks for.
    if ((end % 8 == 0 || end == INT64_MAX) && start % 8 == 0 && inBits % 8 == 0) {
        const uint64_t required = end < INT64_MAX ? static_cast<uint64_t>(end) / 8
                                                  : static_cast<uint64_t>(start) / 8 + static_cast<uint64_t>(n);
        e.SetDescription(LengthBeyondDataText(mbrName, n, shortForm, required, inBits, val->GetParent() != nullptr));
    }
    return e;
}

} // namespace fieldtypes

// Automatically calculated integer.

CAutoCalcInt::CAutoCalcInt(BOOL confined, int32_t width, BOOL isUnsigned, int32_t order)
    : CZuDTDInteger(confined, width, isUnsigned, order)
{
}

std::unique_ptr<CZuDTD> CAutoCalcInt::Clone(BOOL /*deep*/) const
{
    return std::make_unique<CAutoCalcInt>(*this);
}

BOOL CAutoCalcInt::Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const
{
    try {
        return CZuDTDInteger::Check(val, flags, failIdx);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() == ZU_ERR_UNDEFINED_VALUE && e.GetVal() == val) return TRUE;
        throw;
    }
}

// The length mixin.

CWrappedInLen::CWrappedInLen(DWORD /*flags*/) {}

CWrappedInLen::CWrappedInLen(const CWrappedInLen& src)
    : m_lenMbr(src.m_lenMbr), m_firstCovered(src.m_firstCovered), m_lastCovered(src.m_lastCovered),
      m_pLenParms(src.m_pLenParms ? std::make_unique<CLenParms>(*src.m_pLenParms) : nullptr),
      m_bPlainStructKind(src.m_bPlainStructKind)
{
}

CWrappedInLen::~CWrappedInLen() = default;

const CWrappedInLen::CLenParms& CWrappedInLen::GetLenParms() const
{
    static const CLenParms defaults;
    return m_pLenParms ? *m_pLenParms : defaults;
}

CWrappedInLen::CLenParms& CWrappedInLen::GetOrMakeLenParms()
{
    if (!m_pLenParms) m_pLenParms = std::make_unique<CLenParms>();
    return *m_pLenParms;
}

const CWrappedInLen::CLayout& CWrappedInLen::MakeLayout(const CZuDTDStruct* st) const
{
    static std::mutex s_lock;
    std::lock_guard<std::mutex> lock(s_lock);
    const int32_t count = st->GetMbrCount();
    const CLayout* kept = m_pLayout.load(std::memory_order_acquire);
    if (kept && kept->nStamp == st->GetMbrStamp()) return *kept;
    auto layout = std::make_unique<CLayout>();
    layout->nStamp = st->GetMbrStamp();
    layout->nCount = count;
    layout->nLen = m_lenMbr.Resolve(st);
    if (layout->nLen >= 0) {
        const int32_t L = layout->nLen;
        int32_t F = m_firstCovered.Resolve(st);
        if (F < 0) F = L + 1;
        layout->nFirst = F;
        layout->nLast = m_lastCovered.Resolve(st);
        layout->nLead = std::min(std::max(F - 1, L), count - 1);
    }
    const CLayout* made = layout.get();
    m_layouts.push_back(std::move(layout));
    m_pLayout.store(made, std::memory_order_release);
    return *made;
}

int32_t CWrappedInLen::GetLenMbrIdx() const
{
    return m_lenMbr.Resolve(GetLenStruct());
}

void CWrappedInLen::GetCoveredRange(int32_t& first, int32_t& last) const
{
    first = m_firstCovered.Resolve(GetLenStruct());
    last = m_lastCovered.Resolve(GetLenStruct());
}

void CWrappedInLen::AddLenMember(const CZuIdentified& ident, int32_t widthBits, int32_t pos, const char* firstCovered,
                                 const char* lastCovered, int64_t wholeDataLen, CZuDTDMembered::CSizeDep* sizeDep,
                                 int32_t order)
{
    CZuDTDStruct* st = GetLenStruct();
    CAutoCalcInt* type = st->Adopt(new CAutoCalcInt(FALSE, widthBits, TRUE, order));
    const int32_t at = pos < 0 ? st->GetMbrCount() : pos;
    st->InsertMbr(CZuDTDMembered::CMbr(ident, type, ZU_MBR_MANDATORY), at);
    SetLenMember(at, nullptr);
    SetLenRangeByNames(firstCovered ? firstCovered : "", lastCovered ? lastCovered : "");
    if (wholeDataLen != -1) SetWholeDataLen(wholeDataLen);
    if (sizeDep) GetOrMakeLenParms().pSizeDep = sizeDep;
}

void CWrappedInLen::SetLenMember(int32_t idx, CZuDTDMembered::CSizeDep* sizeDep)
{
    ForgetLayout();
    CZuDTDStruct* st = GetLenStruct();
    if (sizeDep) {
        CLenParms& p = GetOrMakeLenParms();
        p.pSizeDep = sizeDep;
        p.nWholeDataLen = -1;
    }
    if (idx >= 0) {
        if (idx >= st->GetMbrCount()) AfxThrowInvalidArgException();
        CZuDTDMembered::CMbr& m = st->GetMbr(idx);
        m_lenMbr.Set(m.GetId());
        m.GetOrMakeAttrs().dwAttrs |= ZU_MBR_AUTOCALC;
    } else if (const int32_t old = GetLenMbrIdx(); old >= 0) {
        st->RemoveMbr(old);
        m_lenMbr.Set(CString());
    } else {
        m_lenMbr.Set(CString());
    }
}

void CWrappedInLen::SetLastMemberAsLen(CZuDTDMembered::CSizeDep* sizeDep)
{
    SetLenMember(GetLenStruct()->GetMbrCount() - 1, sizeDep);
}

void CWrappedInLen::SetLenRange(int32_t first, int32_t last)
{
    ForgetLayout();
    const CZuDTDStruct* st = GetLenStruct();
    auto nameAt = [st](int32_t i) { return i >= 0 && i < st->GetMbrCount() ? st->GetMbr(i).GetId() : CString(); };
    m_firstCovered.Set(nameAt(first));
    m_lastCovered.Set(nameAt(last));
}

void CWrappedInLen::SetLenRangeByNames(const char* first, const char* last)
{
    const CZuDTDStruct* st = GetLenStruct();
    auto idxOf = [st](const char* name) { return name && *name ? st->GetMbrIdxByName(name) : -1; };
    SetLenRange(idxOf(first), idxOf(last));
}

void CWrappedInLen::SetWholeDataLen(int64_t value)
{
    GetOrMakeLenParms().nWholeDataLen = value;
}

void CWrappedInLen::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const
{
    const int32_t L = GetLenMbrIdx();
    if (L < 0 || (flags & ZU_CODE_AS_IS)) {
        EncodeInnerVal(val, out, flags);
        return;
    }
    const CZuDTDStruct* st = GetLenStruct();
    const DWORD dtdFlags = st->GetFlags();
    const int32_t count = st->GetMbrCount();
    auto* sv = static_cast<CZuDVStructured*>(const_cast<CZuDV*>(val));
    CZuChangeGuard guard(sv, FALSE);
    CZuDVInteger* lenVal = AsIntegerDV(sv->GetOrCreateSubVal(L, MbrCreationFlags(sv)));
    if (!lenVal) {
        ZuTrace("WARNING: CWrappedInLen::EncodeValSpecific(), the length member is no integer");
        EncodeInnerVal(val, out, flags);
        return;
    }
    lenVal->SetVal(0);
    int32_t F = -1;
    int32_t T = -1;
    GetCoveredRange(F, T);
    if (F < 0) F = L + 1;
    const CZuDTDMembered::CSizeDep* S = GetLenParms().pSizeDep;
    const int32_t lead = std::min(std::max(F - 1, L), count - 1);

    auto encodeWhole = [&] {
        EncodeInnerVal(val, out, flags);
        if (!(dtdFlags & ZU_LEN_NO_STRAY))
            if (const CZuDV* stray = val->GetPseudoSubVal(ZU_IDX_STRAY)) stray->EncodeSpecific(out, flags);
    };

    for (int32_t pass = 1;; ++pass) {
        const UINT start = out.GetLengthInBits();
        int32_t lenPos = -1;
        int32_t lenEnd = -1;
        int64_t coveredStart = F == 0 ? static_cast<int64_t>(start) : -1;
        // Measuring pass: where the length member and the covered range begin.
        for (int32_t i = 0; i <= lead; ++i) {
            if (i == L) lenPos = static_cast<int32_t>(out.GetLengthInBits());
            if (const CZuDV* m = sv->GetSubVal(i)) m->EncodeSpecific(out, flags);
            if (i == L) lenEnd = static_cast<int32_t>(out.GetLengthInBits());
            if (i == F - 1) coveredStart = out.GetLengthInBits();
        }
        out.SetBitLength(start);
        encodeWhole();
        if (coveredStart < 0) coveredStart = start;
        int64_t len = static_cast<int64_t>(out.GetLengthInBits()) - coveredStart;
        if (T >= 0) {
            const int64_t tail = TailBits(sv, T, count);
            if (tail >= 0) {
                if (tail > len)
                    ZuTrace("WARNING: CWrappedInLen::EncodeValSpecific(), tail(=%d) > len(=%d)",
                            static_cast<int32_t>(tail), static_cast<int32_t>(len));
                else
                    len -= tail;
            }
        }
        const int64_t lenValue = S ? S->SizeToVal(static_cast<uint32_t>(len)) : (len == 0 ? 0 : (len - 1) / 8 + 1);
        lenVal->SetVal(lenValue);
        // The length member again, in place.
        int32_t p = lenPos;
        lenVal->EncodeAt(out, p, flags);
        CZuDV::EncPos ep = lenVal->GetEncPos();
        if (ep.valuePos.first != -1 && ep.valuePos.last != -1 && ep.valuePos.last >= ep.valuePos.first) {
            ep.valuePos.first += lenPos;
            ep.valuePos.last += lenPos;
            if (ep.extraOffset != -1) ep.extraOffset += lenPos;
            lenVal->SetEncPos(ep);
        }
        const int64_t len2 = S ? S->ValToSize(static_cast<uint32_t>(lenValue)) : lenValue * 8;
        if (len2 != len) {
            if (len2 > len && len2 - len < 64)
                out.AppendBits(0, static_cast<UINT>(len2 - len), 0);
            else
                ZuTrace("WARNING: CWrappedInLen::EncodeValSpecific(), len2(=%d) != len(=%d)",
                        static_cast<int32_t>(len2), static_cast<int32_t>(len));
        }
        if (p == lenEnd) break;
        out.SetBitLength(start);
        if (pass >= ZU_LEN_MAX_PASSES) {
            // A length field whose size keeps changing with its value: the structure is
            // encoded once more with the last computed length, and that encoding stays.
            ZuTrace("WARNING: CWrappedInLen::EncodeValSpecific(), the length field kept changing its size "
                    "after %d passes; the last length (=%lld) is kept",
                    pass, static_cast<long long>(lenValue));
            encodeWhole();
            break;
        }
    }
}

void CWrappedInLen::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD flags) const
{
    const CZuDTDStruct* st = GetLenStruct();
    const CLayout& layout = GetLayout(st);
    const int32_t L = layout.nLen;
    if (L < 0) {
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    const DWORD dtdFlags = st->GetFlags();
    const int32_t count = layout.nCount;
    const CZuDTDMembered::CMbr* mbrs = MbrTable(st);
    auto* sv = static_cast<CZuDVStructured*>(val);
    const int32_t F = layout.nFirst;
    const int32_t T = layout.nLast;
    const int32_t start = pos;
    int64_t coveredStart = F == 0 ? start : -1;
    const int32_t lead = layout.nLead;

    // Leading pass: the members up to the length member and before the covered range. Every
    // mandatory member exists before the first is read, so that a size holder sizes the member
    // it governs. Within the member places they are made in one run, in the same order and with
    // the same flags as one by one.
    if (count <= sv->GetMbrPlaceCount())
        sv->CreateMandatoryMbrs(st, 0, count);
    else
        for (const int32_t i : m_mandatory.Get(st))
            if (!MbrVal(sv, i)) sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
    std::exception_ptr kept;
    // Whether the leading members are all mandatory members that read only their own bits
    // (present, once decoded: a mandatory member is made before it is read).
    // Asked of the member table itself on every decoding: a member's type or kind can be replaced
    // in place, which leaves the member count (the layout's key) as it was.
    bool leadingOwnBits = true;
    // Plain integer members are read as ZuDecodeSpecific reads them, from the data of the input
    // asked once for the run; anything else takes ZuDecodeSpecific, and the data is asked again
    // after it or after a marking that may have reached anything.
    CZuPlainIntegerSource source(in);
    for (int32_t i = 0; i <= lead; ++i) {
        const CZuDTDMembered::CMbr& m = mbrs[i];
        leadingOwnBits = leadingOwnBits && m.nKind == ZU_MBR_MANDATORY && ReadsOnlyOwnBits(m.pDTD);
        CZuDV* mv = MbrVal(sv, i);
        if (!mv && m.nKind == ZU_MBR_MANDATORY) mv = sv->GetOrCreateSubVal(i, MbrCreationFlags(sv));
        if (mv) {
            if (!kept) {
                try {
                    const ZuPlainIntegerResult r = ZuDecodePlainIntegerFrom(mv, source, pos);
                    if (r != ZuPlainIntegerResult::decoded) {
                        source.Forget();
                        if (r == ZuPlainIntegerResult::notTaken) ZuDecodeSpecific(mv, in, pos, flags);
                    }
                } catch (const CExceptionEx& e) {
                    if (!IsInsufficientData(e) || !(dtdFlags & ZU_LEN_KEEP_LEADING_ERROR)) throw;
                    kept = std::current_exception();
                }
            } else if (m.nKind == ZU_MBR_OPTIONAL) {
                sv->DeleteSubVal(i);
            } else {
                MakeEmptyRawData(m.pDTD, mv);
            }
        }
        if (i == F - 1) coveredStart = pos;
    }
    if (kept) std::rethrow_exception(kept);
    if (coveredStart < 0) coveredStart = pos;

    const auto* lenVal = AsIntegerDV(MbrVal(sv, L));
    if (!lenVal) {
        pos = start;
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    const int64_t n = lenVal->GetVal();
    const CLenParms& parms = GetLenParms();
    if (parms.nWholeDataLen != -1 && n == parms.nWholeDataLen) {
        pos = start;
        DecodeInnerVal(val, in, pos, flags);
        return;
    }
    // The length is checked against the input before anything is sized from it.
    const int64_t end = fieldtypes::EndOfLength(coveredStart, n, parms.pSizeDep);
    // The input's length as GetLengthInBits gives it (kept by the source since the last read).
    UINT inBits = 0;
    UINT inBitOffset = 0;
    source.Data(inBits, inBitOffset);
    if (end < 0 || static_cast<uint64_t>(end) > inBits) {
        // The length asks for more than there is: the value holds what an unbounded decoding gives.
        int32_t p2 = start;
        try {
            DecodeInnerVal(val, in, p2, flags);
        } catch (const CExceptionEx&) {
        }
        const bool shortForm = !parms.pSizeDep && coveredStart == 0;
        auto e =
            LengthBeyondData(val, st->GetMbr(L).GetId(), n, shortForm, coveredStart, end < 0 ? INT64_MAX : end, inBits);
        pos = static_cast<int32_t>(inBits);
        throw e;
    }

    // Bounded decoding in a view that ends at the end of the covered range. When the leading
    // members are all mandatory integers or fixed-size octet strings (which read only their own
    // bits, so they would decode to the same values again in the view) and lie before the
    // covered range or inside it (they end before the view does), the inner decoding goes on
    // after them; otherwise it starts again at the beginning. A covered range that ends where
    // the input ends, in an input whose views all start on whole octets, is read from the input
    // itself: the view would hold the same bits at the same positions from the same data.
    std::optional<CZuBitString> view;
    const CZuBitString* bounded = &in;
    if (static_cast<UINT>(end) != inBits || !OctetAlignedViews(in)) {
        view.emplace();
        ViewOfStart(*view, in, static_cast<UINT>(end));
        bounded = &*view;
    }
    const CZuBitString& v = *bounded;
    // Leading members inside the covered range, and those of the plain structure kind, are kept
    // only from an input whose views all start on whole octets (the bounded input then hangs
    // from the same root); elsewhere the inner decoding starts again in the bounded input.
    const bool before = lead == F - 1 && pos == coveredStart;
    const bool inside = F <= lead && pos <= end;
    const bool continued =
        leadingOwnBits && (before || inside) && ((before && !m_bPlainStructKind) || OctetAlignedViews(in));
    bool afterWork = true;
    try {
        if (!continued || !DecodeInnerMbrsFrom(val, v, pos, flags, lead + 1)) {
            pos = start;
            DecodeInnerVal(val, v, pos, flags);
        }
    } catch (const CExceptionEx& e) {
        bool drop = false;
        if (IsInsufficientData(e) && T >= 0) {
            const int32_t k = DepthOf(val);
            if (e.GetPath().GetSize() > k) drop = st->GetMbrIdxByName(e.GetPath()[k]) > T;
        }
        if (!drop) {
            pos = static_cast<int32_t>(v.GetLengthInBits());
            if (IsInsufficientData(e) && static_cast<UINT>(pos) >= inBits) afterWork = false;
            kept = std::current_exception();
        }
    }
    if (afterWork) {
        if (!(dtdFlags & ZU_LEN_POS_AT_MBRS_END)) {
            // Only data left in the view can be stray.
            const UINT viewBits = v.GetLengthInBits();
            if (!(dtdFlags & ZU_LEN_NO_STRAY) && pos >= 0 && static_cast<UINT>(pos) < viewBits)
                val->SetStraylerBits(v, pos, FALSE, 0, 0);
            pos = static_cast<int32_t>(viewBits);
        }
        if (T >= 0)
            for (int32_t i = T + 1; i < count; ++i)
                if (CZuDV* mv = MbrVal(sv, i)) ZuDecodeSpecific(mv, in, pos, flags);
    }
    if (kept) std::rethrow_exception(kept);
}
