// Wire layouts of the built-in kinds: integers and booleans in their bit order, strings as
// their bits, composed kinds through their parts; the structure decoder with presence
// conditions; the field decoder of fielded strings.
#include "datatypes/encoding/WireCoding.h"

#include "datatypes/encoding/FixedLayout.h"
#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/bits/BitOctStrException.h"

#include <cstring>
#include <typeinfo>

namespace {

constexpr int kOrderMsbFirst = 0;
constexpr int kOrderLsbFirst = 1;

int ZuBitOrderOf(const CZuDTD* dtd)
{
    return dtd->GetOrderCode() == 1 ? kOrderLsbFirst : kOrderMsbFirst;
}

// Bit k of an octet becomes bit 7 - k.
int32_t ZuMirrorBit(int32_t p)
{
    return p + 7 - 2 * (p % 8);
}

void ZuRequireBits(const CZuBitString& bits, int32_t pos, uint64_t count)
{
    const uint64_t need = static_cast<uint64_t>(pos) + count;
    if (pos < 0 || need > bits.GetLengthInBits())
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                    need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), bits.GetLengthInBits());
}

// Copies count bits at pos into a string value under its change guard, then decodes its fields.
void ZuReadStringBits(CZuDV* val, CZuBitString& target, const CZuBitString& bits, int32_t& pos, UINT count, DWORD opts)
{
    UINT length = 0;
    UINT firstBit = 0;
    bits.GetDataAndLength(length, firstBit);
    if (pos < 0 || static_cast<uint64_t>(pos) + count > length) ZuRequireBits(bits, pos, count);
    {
        CZuChangeGuard g(val, FALSE);
        if (pos % 8 == 0 && count % 8 == 0 && firstBit == 0 && !target.GetParent() && &target != &bits) {
            // Whole octets into a string of its own: copied in place, so that a reused value
            // allocates only when it grows.
            const UINT before = target.GetLengthInBits();
            // The built-in octet strings drop their cached encodings on resizing, which the
            // modification below does once again: their resizing is the base's itself.
            if (&typeid(*val) == &typeid(CZuDVOctetStr))
                static_cast<CZuOctetString&>(target).CZuOctetString::SetBitLength(count, -1);
            else
                target.SetBitLength(count, -1);
            if (count) std::memcpy(target.GetData(), bits.GetData() + pos / 8, count / 8);
            target.OnModified(0, before > count ? before : count);
        } else {
            CZuBitString tmp;
            bits.ExtractBits(static_cast<UINT>(pos), tmp, count);
            target.CZuBitString::operator=(tmp);
        }
        val->DropEncCachesToRoot();
    }
    pos += static_cast<int32_t>(count);
    if (auto* f = ZuAsFieldedDV(val))
        if (f->HasFields()) ZuDecodeFields(f, 0, count, opts & ZU_ENC_WITH_SENDER_OPTS);
}

void ZuEncodeInteger(const CZuDTDInteger* dtd, const CZuDV* val, CZuBitString& bits)
{
    const auto* iv = static_cast<const CZuDVInteger*>(val);
    const int64_t n = iv->DoGetVal();
    const int32_t w = dtd->GetBitWidth();
    const bool lsb = ZuBitOrderOf(dtd) == kOrderLsbFirst;
    const int32_t start = static_cast<int32_t>(bits.GetLengthInBits());
    bits.AppendBits(static_cast<uint64_t>(n), static_cast<UINT>(w), lsb ? kOrderLsbFirst : kOrderMsbFirst);
    if (lsb) val->DropEncCachesToRoot();
    val->StoreEncPos(ZuIntegerFieldPos(start, w, lsb));
}

// A size holder's number sizes the members it governs before their bits are read: a size whose
// bits cannot follow in the data (of length bits) is refused before anything is sized (or
// allocated).
// Answers the holder's member record (GetMbrRecord).
const CZuDTDMembered::CMbr* ZuCheckGovernedSizes(const CZuDV* holder, int64_t number, UINT length, int32_t pos)
{
    const CZuDTDMembered::CMbr* self = holder->GetMbrRecord();
    const auto* parent = ZuAsStructuredDV(holder->GetParent());
    if (!self || !parent) return self;
    const CZuDTDMembered* dtd = parent->GetMemberedDTD();
    const int32_t me = holder->GetIdxInParent();
    const uint64_t left = static_cast<uint64_t>(length) - static_cast<uint64_t>(pos);
    for (int32_t l : self->GetAttrs().linked) {
        if (l < 0 || l >= dtd->GetMbrCount()) continue;
        const CZuDTDMembered::CMbr& m = dtd->GetMbr(l);
        if (m.GetAttrs().nSizeHolder != me) continue;
        const CZuDTDMembered::CSizeDep* dep = m.GetAttrs().pSizeDep;
        const int64_t size = dep ? dep->ValToSize(static_cast<uint32_t>(number)) : number;
        uint64_t unit = 0;
        if (m.pDTD->AsOctetStr())
            unit = 8;
        else if (m.pDTD->AsBitStr())
            unit = 1;
        else if (const CZuDTDCharStr* c = m.pDTD->AsCharStr())
            unit = static_cast<uint64_t>(c->GetBitsPerChar());
        // A number that gives no size at all (an IPv4 or TCP header length below the fixed part)
        // is a decoding error of the packet, not an invalid argument of the program; it names
        // the octet of the size field's last bit.
        if (size < 0 || (unit == 0 && size > INT32_MAX)) {
            const int32_t octet = (pos > 0 ? pos - 1 : 0) / 8;
            CZuExceptionDV e(holder, ZuErr::text,
                             ZuFormat("%lld gives no valid size (%lld) to member \"%s\"",
                                      static_cast<long long>(number), static_cast<long long>(size),
                                      static_cast<const char*>(m.GetId())));
            e.SetOctetPos(octet);
            throw e;
        }
        if (unit == 0) continue;
        if (static_cast<uint64_t>(size) > left / unit) {
            const uint64_t need = static_cast<uint64_t>(pos) + static_cast<uint64_t>(size) * unit;
            throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                        need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), length);
        }
    }
    return self;
}

void ZuDecodeInteger(const CZuDTDInteger* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos)
{
    const int32_t w = dtd->GetBitWidth();
    const bool lsb = ZuBitOrderOf(dtd) == kOrderLsbFirst;
    // The data and its length are asked once (a view walks its parent chain for them); a field of
    // up to 56 bits in bit order 0 is read from the octets directly.
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* bytes = bits.GetDataAndLength(length, firstBit);
    if (pos < 0 || static_cast<uint64_t>(pos) + static_cast<uint64_t>(w) > length)
        ZuRequireBits(bits, pos, static_cast<uint64_t>(w));
    uint64_t raw = !lsb && w <= 56 ? ZuReadMsbFirstBits(bytes, length, firstBit, pos, w)
                                   : bits.GetBits(static_cast<UINT>(pos), static_cast<UINT>(w),
                                                  lsb ? kOrderLsbFirst : kOrderMsbFirst);
    if (!dtd->IsUnsigned() && w < 64 && (raw >> (w - 1)) & 1) raw |= ~0ull << w;
    const int32_t start = pos;
    pos += w;
    auto* iv = static_cast<CZuDVInteger*>(val);
    // Size holders are the values of kind CZuDVSize. A holder of the class itself sizes its
    // members from the record found here.
    const std::type_info& cls = typeid(*val);
    const bool holder = iv->Kind() == ZuDVKind::size;
    const CZuDTDMembered::CMbr* record =
        holder ? ZuCheckGovernedSizes(iv, static_cast<int64_t>(raw), length, pos) : nullptr;
    if (iv->GetFlags() & ZU_DV_SUSPENDED) {
        if (holder && &cls == &typeid(CZuDVSize))
            static_cast<CZuDVSize*>(iv)->SizeGovernedMbrs(static_cast<int64_t>(raw), record);
        else
            iv->DoSetVal(static_cast<int64_t>(raw));
    } else
        iv->SetVal(static_cast<int64_t>(raw));
    // The built-in integer classes keep the base's SetEncPos: their position is stored as it
    // stores it, packed when it fits.
    if (lsb || (&cls != &typeid(CZuDVInteger) && &cls != &typeid(CZuDVSize)) ||
        !val->StorePackedEncPos(start, start + w - 1))
        val->SetEncPos(ZuIntegerFieldPos(start, w, lsb));
}

// Creates the mandatory members that a structured value lacks.
void ZuCreateMandatoryMbrs(const CZuDTDStructured* dtd, CZuDVStructured* sv, int32_t first, int32_t end)
{
    // Within the places, the value makes them in one run from the first that lacks its value (a
    // place that holds its value already, in a reused tree, is passed over without a call).
    if (first >= 0 && end <= sv->GetMbrPlaceCount()) {
        if (first < end && end <= dtd->GetMbrCount()) {
            // The member records read from the table directly.
            const CZuDTDMembered::CMbr* mbrs = &dtd->GetMbr(first) - first;
            for (int32_t i = first; i < end; ++i)
                if (mbrs[i].nKind == ZU_MBR_MANDATORY && !sv->GetMbrPlace(i)) {
                    sv->CreateMandatoryMbrs(dtd, i, end);
                    return;
                }
            return;
        }
        for (int32_t i = first; i < end; ++i)
            if (dtd->GetMbr(i).nKind == ZU_MBR_MANDATORY && !sv->GetMbrPlace(i)) {
                sv->CreateMandatoryMbrs(dtd, i, end);
                return;
            }
        return;
    }
    for (int32_t i = first; i < end; ++i)
        if (dtd->GetMbr(i).nKind == ZU_MBR_MANDATORY)
            sv->GetOrCreateSubVal(i, sv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE);
}

// Whether p is exactly of class T: the kind code first (one compare), then the class identity
// (the libraries are linked statically, so one type has one type_info object). A class of
// another layer keeps its base's kind code but may override what a fast path stands in for,
// so the fast paths that replace a virtual call ask for the class itself.
template <class T, class P, class K> bool ZuIsExactly(const P* p, K kind)
{
    return p->Kind() == kind && &typeid(*p) == &typeid(T);
}

// Whether ZuSpanReversedMbrs may change the structure's position for these members: false when
// both keep packed positions that show it would not (either has none, the first is empty, or
// the last starts at or after the first's end or ends in another octet than the first starts).
bool ZuMaySpanReversedMbrs(const CZuDV* firstVal, const CZuDV* lastVal)
{
    if (!firstVal || !lastVal) return false;
    int32_t f0 = -1;
    int32_t f1 = -1;
    int32_t l0 = -1;
    int32_t l1 = -1;
    if (!firstVal->GetPackedEncPos(f0, f1) || !lastVal->GetPackedEncPos(l0, l1)) return true;
    // A packed position is there unless both bounds are none (HasEncPos).
    if ((f0 == -1 && f1 == -1) || (l0 == -1 && l1 == -1) || f1 == f0 - 1) return false;
    return l0 < f1 && l1 / 8 == f0 / 8;
}

void ZuDecodeStruct(const CZuDTDStruct* dtd, CZuDVStruct* sv, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    // A structure of a fixed layout keeps its bits, its members made when they are asked for; a
    // value decoded again leaves what its last decoding deferred.
    if ((dtd->GetFixedLayout() || sv->HasDeferredMbrs()) && ZuDecodeFixedLayout(dtd, sv, bits, pos)) return;
    const int32_t m = dtd->GetMbrCount();
    ZuDecodeMbrs(dtd, sv, 0, m, bits, pos, opts);
    if (m == 0) return;
    // A plain structure without raw data answers its first and last member from their places;
    // members whose packed positions show that no span applies (fields in order) need no call.
    if (ZuIsExactly<CZuDVStruct>(sv, ZuDVKind::structure) && !sv->HoldsRawData() && m <= sv->GetMbrPlaceCount()) {
        const CZuDV* firstVal = sv->GetMbrPlace(0);
        const CZuDV* lastVal = sv->GetMbrPlace(m - 1);
        if (ZuMaySpanReversedMbrs(firstVal, lastVal)) ZuSpanReversedMbrs(sv, firstVal, lastVal);
    } else
        ZuSpanReversedMbrs(sv, sv->GetSubValAt(0), sv->GetSubValAt(m - 1));
}

// The presence conditions that definitions write most (always, never, one of some integer
// values, and the negation of these) over an integer or a size holder, answered directly with
// the meaning of their checks: equal numbers, or both undefined. -1: another form, for the
// constraint's own check. Constraints carry no kind code: their classes are told by identity.
int ZuQuickCondCheck(const CZuDC* cond, const CZuDV* val)
{
    const std::type_info& kind = typeid(*cond);
    if (&kind == &typeid(CZuDCTrue) || &kind == &typeid(CZuDCFalse) || &kind == &typeid(CZuDCDontCare))
        return static_cast<const CZuDCDontCare*>(cond)->GetAnswer() ? 1 : 0;
    if (&kind == &typeid(CZuDCNot)) {
        const int r = ZuQuickCondCheck(static_cast<const CZuDCNot*>(cond)->GetOperand(), val);
        return r < 0 ? -1 : !r;
    }
    if (&kind != &typeid(CZuDCSingleVal)) return -1;
    if (val->Kind() != ZuDVKind::integer && val->Kind() != ZuDVKind::size) return -1;
    const auto* sv = const_cast<CZuDC*>(cond)->AsSingleVal(); // a kind cast, changes nothing
    const CZuDVInteger* iv = ZuAsIntegerDV(val);
    const bool undefined = iv->IsUndefined() != 0;
    const int64_t number = undefined ? 0 : iv->DoGetVal();
    for (int32_t i = 0; i < sv->GetValCount(); ++i) {
        const CZuDV* p = sv->GetValAt(i);
        if (!p) continue;
        // The permitted value's own comparison decides: the plain integer's is the one read here.
        if (!ZuIsExactly<CZuDVInteger>(p, ZuDVKind::integer)) return -1;
        const auto* pv = static_cast<const CZuDVInteger*>(p);
        const bool pu = pv->CZuDVInteger::IsUndefined();
        if (pu || undefined ? pu && undefined : pv->CZuDVInteger::DoGetVal() == number) return 1;
    }
    return 0;
}

// Whether the data ends at pos and a value of the built-in structure or integer kind needs at
// least one bit: its trial would fail before reading anything. The end of a list is thus found
// without making a value and raising an error for it. Only the built-in classes themselves: a
// derived descriptor may decode in its own way.
bool ZuNeedsBitsAtEnd(const CZuDTD* dtd, const CZuBitString& bits, int32_t pos)
{
    if (pos < 0 || static_cast<UINT>(pos) < bits.GetLengthInBits()) return false;
    if (!ZuIsExactly<CZuDTDStruct>(dtd, ZuDTDKind::structure) && !ZuIsExactly<CZuDTDInteger>(dtd, ZuDTDKind::integer))
        return false;
    uint32_t minBits = 0;
    uint32_t maxBits = 0;
    dtd->AsField()->GetEncSizeRange(minBits, maxBits);
    return minBits > 0;
}

// The trial decode of an optional member with a presence condition. The member is decoded in
// its place, so that a member whose condition holds keeps what the trial decoded: a list written
// as an item and an optional rest is read once, in time linear in its length. Answers whether
// the member stays; when it does not, the position is back where the trial started.
//
// A trial that fails before reading anything (typically: the data ends where the member would
// begin) makes the member absent. A trial that fails after reading part of the member with an
// error the decode entry keeps (too little data, a bad index or size) is a broken member, not an
// absent one: the member keeps what was decoded and the error goes on with its path, so that a
// truncated item is reported instead of silently ending the list. Nesting too deep is always
// reported.
bool ZuDecodeOptionalMbr(CZuDVStructured* sv, int32_t i, const CZuDC* cond, const CZuBitString& bits, int32_t& pos,
                         DWORD opts)
{
    const int32_t saved = pos;
    if (ZuNeedsBitsAtEnd(sv->GetMemberedDTD()->GetMbr(i).pDTD, bits, pos)) return false;
    CZuDV* mv = sv->GetOrCreateSubVal(i, sv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE);
    try {
        ZuDecodeSpecific(mv, bits, pos, opts);
    } catch (const CExceptionEx& e) {
        if (e.GetCode() == ZuErr::text || (pos != saved && ZuIsKeptDecodingError(e.GetCode()))) throw;
        pos = saved;
        return false;
    }
    bool met = false;
    if (const int quick = ZuQuickCondCheck(cond, mv); quick >= 0) {
        met = quick != 0;
    } else {
        try {
            met = cond->Check(mv, 0) != 0;
        } catch (const CExceptionEx&) {
            met = false;
        }
    }
    if (!met) pos = saved;
    return met;
}

} // namespace

// The position of a field of w bits at start; fields in bit order 1 that are not whole octets
// get each bound mirrored inside its octet.
CZuDV::EncPos ZuIntegerFieldPos(int32_t start, int32_t w, bool lsbFirst)
{
    int32_t a = start;
    int32_t b = start + w - 1;
    if (lsbFirst && w > 0) {
        const bool whole = a % 8 == 0 && (b + 1) % 8 == 0 && b / 8 > a / 8;
        if (!whole) {
            a = ZuMirrorBit(a);
            b = ZuMirrorBit(b);
            if (a > b) std::swap(a, b);
        }
    }
    return CZuDV::EncPos(a, b);
}

void ZuUpdateCondMbrs(CZuDVStructured* sv, int32_t ctrlIdx, DWORD creationFlags)
{
    ZuUpdateCondMbrsOf(sv->GetMemberedDTD(), sv, ctrlIdx, creationFlags);
}

void ZuUpdateCondMbrsOf(const CZuDTDMembered* dtd, CZuDVStructured* sv, int32_t ctrlIdx, DWORD creationFlags)
{
    if (ctrlIdx < 0 || ctrlIdx >= dtd->GetMbrCount()) return;
    // The members that a member controls are among its linked members.
    for (int32_t j : dtd->GetMbr(ctrlIdx).GetAttrs().linked) {
        if (j < 0 || j >= dtd->GetMbrCount()) continue;
        const CZuDTDMembered::CMbr& mj = dtd->GetMbr(j);
        if (mj.nKind != ZU_MBR_CONDITIONAL || mj.GetAttrs().nCtrlMbr != ctrlIdx) continue;
        bool required = false;
        const CZuDV* ctrl = sv->GetSubVal(ctrlIdx);
        const CZuDC* cond = mj.GetAttrs().pCond;
        if (const int quick = ctrl && cond ? ZuQuickCondCheck(cond, ctrl) : -1; quick >= 0) {
            required = quick != 0;
        } else {
            try {
                required = sv->IsCondMet(j) != 0;
            } catch (const CZuExceptionDV& e) {
                if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
            }
        }
        const bool present = sv->GetSubVal(j) != nullptr;
        if (required && !present)
            sv->GetOrCreateSubVal(j, creationFlags & ~ZU_DV_SAMPLE);
        else if (!required && present)
            sv->DeleteSubVal(j);
    }
}

namespace {

// Whether a member controls a conditional member among its linked ones: else the update of the
// conditional members after it (ZuUpdateCondMbrsOf) passes over every one of them. The linked
// members of a size holder are the members it sizes.
bool ZuControlsCondMbrs(const CZuDTDMembered* dtd, int32_t ctrlIdx, const std::vector<int32_t>& linked)
{
    if (linked.empty() || ctrlIdx < 0 || ctrlIdx >= dtd->GetMbrCount()) return false;
    for (int32_t j : linked) {
        if (j < 0 || j >= dtd->GetMbrCount()) continue;
        const CZuDTDMembered::CMbr& mj = dtd->GetMbr(j);
        if (mj.nKind == ZU_MBR_CONDITIONAL && mj.GetAttrs().nCtrlMbr == ctrlIdx) return true;
    }
    return false;
}

} // namespace

void ZuDecodeMbrs(const CZuDTDStructured* dtd, CZuDVStructured* sv, int32_t first, int32_t end,
                  const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    ZuCreateMandatoryMbrs(dtd, sv, first, end);
    // A plain structure's member places are read directly.
    const bool places =
        ZuIsExactly<CZuDVStruct>(sv, ZuDVKind::structure) && first >= 0 && end <= sv->GetMbrPlaceCount();
    // Plain integer members are read here directly, from the data of the bits asked once for a
    // run of them; anything that may change the bits (another member's decoding, a marking
    // through MarkChanged, an update of conditional members) has them asked again.
    CZuPlainIntegerSource source(bits);
    // The member records read from the table directly when the run lies within it (else each is
    // asked of the table, which refuses an index outside it).
    const CZuDTDMembered::CMbr* mbrs =
        first >= 0 && first < end && end <= dtd->GetMbrCount() ? &dtd->GetMbr(first) - first : nullptr;
    for (int32_t i = first; i < end; ++i) {
        const CZuDTDMembered::CMbr& m = mbrs ? mbrs[i] : dtd->GetMbr(i);
        const CZuMbrAttrs* attrs = m.pAttrs.get();
        if (m.nKind == ZU_MBR_OPTIONAL && attrs && attrs->pCond) {
            source.Forget();
            if (!ZuDecodeOptionalMbr(sv, i, attrs->pCond, bits, pos, opts)) sv->DeleteSubVal(i);
        } else if (CZuDV* mv = places ? sv->GetMbrPlace(i) : sv->GetSubVal(i)) {
            const ZuPlainIntegerResult r = ZuDecodePlainIntegerFrom(mv, source, pos);
            if (r != ZuPlainIntegerResult::decoded &&
                (r != ZuPlainIntegerResult::notTaken || !ZuDecodePlainOctetsFrom(mv, source, pos))) {
                source.Forget();
                // Neither direct path took the member: the general path, without trying them again.
                if (r == ZuPlainIntegerResult::notTaken) ZuDecodeSpecificGeneral(mv, bits, pos, opts);
            }
        }
        if (attrs && ZuControlsCondMbrs(dtd, i, attrs->linked)) {
            source.Forget();
            ZuUpdateCondMbrsOf(dtd, sv, i, sv->GetFlags() & ~ZU_DV_SAMPLE & ZU_DV_CHILD_FLAGS);
        }
    }
}

void ZuEncodeValSpecificBuiltin(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    switch (dtd->Kind()) {
    case ZuDTDKind::integer: ZuEncodeInteger(dtd->AsInteger(), val, bits); return;
    case ZuDTDKind::boolean:
        bits.AppendBits(static_cast<const CZuDVBoolean*>(val)->DoGetVal() ? 1 : 0, 1, kOrderMsbFirst);
        return;
    case ZuDTDKind::charStr: ZuEncodeCharStrSpecific(dtd->AsCharStr(), val, bits); return;
    case ZuDTDKind::bitStr:
    case ZuDTDKind::octetStr: bits.Append(*ZuAsBitsDV(val), 0); return;
    case ZuDTDKind::array: {
        const auto* av = static_cast<const CZuDVArray*>(val);
        for (int32_t k = 0; k < av->GetSize(); ++k)
            ZuEncodeSpecific(av->GetElement(k), bits, opts);
        return;
    }
    case ZuDTDKind::unionKind:
    case ZuDTDKind::open:
        if (const CZuDV* c2 = static_cast<const CZuDVUnion*>(val)->GetChosenVal()) ZuEncodeSpecific(c2, bits, opts);
        return;
    case ZuDTDKind::any:
    case ZuDTDKind::defaultPlaceHolder:
        if (const CZuDV* c2 = static_cast<const CZuDVAny*>(val)->GetContained()) ZuEncodeSpecific(c2, bits, opts);
        return;
    case ZuDTDKind::real:
    case ZuDTDKind::objId:
    case ZuDTDKind::empty:
    case ZuDTDKind::freeVariant: return; // nothing on the wire
    case ZuDTDKind::structure:
    case ZuDTDKind::other: break;
    }
    // Structures and the structured kinds of other layers: the present members in order.
    if (const CZuDTDStructured* sd = dtd->AsStructured()) {
        const auto* sv = static_cast<const CZuDVStructured*>(val);
        for (int32_t k = 0; k < sd->GetMbrCount(); ++k)
            if (const CZuDV* m = sv->GetSubValAt(k)) ZuEncodeSpecific(m, bits, opts);
    }
}

namespace {

void ZuDecodeBoolean(CZuDV* val, const CZuBitString& bits, int32_t& pos)
{
    ZuRequireBits(bits, pos, 1);
    auto* bv = static_cast<CZuDVBoolean*>(val);
    const uint64_t b = bits.GetBits(static_cast<UINT>(pos), 1, kOrderMsbFirst);
    pos += 1;
    if (bv->GetFlags() & ZU_DV_SUSPENDED)
        bv->DoSetVal(static_cast<int64_t>(b));
    else
        bv->SetVal(static_cast<int64_t>(b));
}

// An any value read from the wire holds the rest of the data as an octet string.
void ZuDecodeAny(const CZuDTDAny* a, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    auto* av = static_cast<CZuDVAny*>(val);
    const UINT len = bits.GetLengthInBits();
    const UINT left = pos >= 0 && static_cast<UINT>(pos) < len ? len - static_cast<UINT>(pos) : 0;
    CZuDTD* octets = CZuDTDOctetStr::Default();
    std::unique_ptr<CZuDV> made =
        octets->CreateDV(av->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, av, a->GetRegisteredIdx(octets));
    CZuDV* contained = made.get();
    av->SetContained(std::move(made));
    static_cast<CZuDVOctetStr*>(contained)->SetSize(static_cast<int32_t>(left / 8));
    ZuDecodeSpecific(contained, bits, pos, opts);
}

} // namespace

void ZuDecodeValSpecificBuiltin(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    switch (dtd->Kind()) {
    case ZuDTDKind::integer: ZuDecodeInteger(dtd->AsInteger(), val, bits, pos); return;
    case ZuDTDKind::boolean: ZuDecodeBoolean(val, bits, pos); return;
    case ZuDTDKind::charStr: ZuDecodeCharStrSpecific(dtd->AsCharStr(), val, bits, pos); return;
    case ZuDTDKind::bitStr:
    case ZuDTDKind::octetStr: {
        CZuBitString* s = ZuAsBitsDV(val);
        ZuReadStringBits(val, *s, bits, pos, s->GetLengthInBits(), opts);
        return;
    }
    case ZuDTDKind::array: {
        auto* av = static_cast<CZuDVArray*>(val);
        for (int32_t k = 0; k < av->GetSize(); ++k)
            ZuDecodeSpecific(av->GetElement(k), bits, pos, opts);
        return;
    }
    case ZuDTDKind::structure: ZuDecodeStruct(dtd->AsStruct(), static_cast<CZuDVStruct*>(val), bits, pos, opts); return;
    case ZuDTDKind::unionKind:
    case ZuDTDKind::open: {
        auto* uv = static_cast<CZuDVUnion*>(val);
        if (dtd->Kind() == ZuDTDKind::open && uv->GetParent()) ZuBindOpenValue(uv);
        if (CZuDV* c2 = uv->GetChosenVal()) ZuDecodeSpecific(c2, bits, pos, opts);
        return;
    }
    case ZuDTDKind::any:
    case ZuDTDKind::defaultPlaceHolder: ZuDecodeAny(dtd->AsAny(), val, bits, pos, opts); return;
    case ZuDTDKind::real:
    case ZuDTDKind::objId:
    case ZuDTDKind::empty:
    case ZuDTDKind::freeVariant: return; // nothing on the wire
    case ZuDTDKind::other: break;
    }
    // The structured kinds of other layers: their members in order.
    if (const CZuDTDStructured* sd = dtd->AsStructured())
        ZuDecodeMbrs(sd, static_cast<CZuDVStructured*>(val), 0, sd->GetMbrCount(), bits, pos, opts);
}

// Fielded strings: the members that the range [from, to] touches are brought into step with the
// string's bits; complex fields are decoded from the bits, string fields resized over the rest.
void ZuDecodeFields(CZuDVFielded* val, UINT from, UINT to, DWORD opts)
{
    CZuChangeGuard guard(val, FALSE);
    const CZuDTDFielded* dtd = val->GetFieldedDTD();
    CZuBitString* storage = val->GetBitStorage();
    const UINT total = storage->GetLengthInBits();
    for (int32_t n = 0; n < dtd->GetMbrCount(); ++n) {
        const CZuDTDMembered::CMbr& m = dtd->GetMbr(n);
        const int32_t start = dtd->GetFieldOffset(n);
        bool affected = false;
        if (const CZuDTDField* f = m.pDTD->AsField()) {
            uint32_t lo = 0;
            uint32_t hi = 0;
            const BOOL bounded = f->GetEncSizeRange(lo, hi);
            const int64_t end = bounded ? static_cast<int64_t>(start) + hi : INT64_MAX;
            affected = static_cast<int64_t>(from) < end && static_cast<int64_t>(start) <= static_cast<int64_t>(to);
        }
        CZuDV* mv = val->GetSubValAt(n);
        if (mv) {
            if (m.pDTD->AsBitStr() || m.pDTD->AsOctetStr()) {
                // String fields are views over the container; they reach to its end.
                affected = true;
            } else if (m.pDTD->AsComplexField()) {
                int32_t p = start;
                try {
                    ZuDecodeSpecific(mv, *storage, p, opts & ZU_ENC_WITH_SENDER_OPTS);
                } catch (const CExceptionEx&) {
                }
                ZuUpdateCondMbrs(val, n, val->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE);
                continue;
            }
        }
        (void)total;
        if (affected) ZuUpdateCondMbrs(val, n, val->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE);
    }
}

void ZuSpanReversedMbrs(CZuDV* sv, const CZuDV* firstVal, const CZuDV* lastVal)
{
    if (!firstVal || !lastVal || !firstVal->HasEncPos() || !lastVal->HasEncPos()) return;
    CZuEncRange f;
    CZuEncRange l;
    // Packed positions (most fields) are read without copying a record.
    if (!firstVal->GetPackedEncPos(f.first, f.last)) f = firstVal->GetEncPos().valuePos;
    if (!lastVal->GetPackedEncPos(l.first, l.last)) l = lastVal->GetEncPos().valuePos;
    ZuSpanReversedRanges(sv, f, l);
}

void ZuSpanReversedRanges(CZuDV* sv, const CZuEncRange& f, const CZuEncRange& l)
{
    if (f.last == f.first - 1) return;
    if (l.first < f.last && l.last / 8 == f.first / 8) {
        CZuDV::EncPos p = sv->GetEncPos();
        p.valuePos = CZuEncRange{3, l.first, f.last};
        sv->SetEncPos(p);
    }
}
