// Value-level wire encoding and decoding: positions, raw-data substitutes, error paths, the
// encoding cache, trailing stray data, the encode and decode entries and position ordering.
#include "datatypes/encoding/WireCoding.h"

#include "datatypes/encoding/ContextReads.h"
#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/DecodeErrors.h"
#include "datatypes/encoding/EncodingLayer.h"
#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/PlainIntegerDecode.h"
#include "datatypes/model/ChangeMark.h"
#include "foundation/bits/BitOctStrException.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/errors/ArchiveException.h"

#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

ZuBindOpenValueFn g_pfnBindOpenValue = nullptr;
ZuValPathTextFn g_pfnValPathText = nullptr;

bool ZuIsEmptyPos(const CZuDV::EncPos& p)
{
    return p.valuePos.first == -1 && p.valuePos.last == -1;
}

// The value a wire encoding stands for: raw data of a non-text type replaces its value.
const CZuDV* ZuFollowRawData(const CZuDV* v)
{
    for (;;) {
        const CZuDV* raw = v->GetRawData();
        if (!raw || raw->GetDTD()->AsTextType()) return v;
        v = raw;
    }
}

bool ZuStartsWith(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() &&
           std::memcmp(static_cast<const char*>(text), static_cast<const char*>(prefix),
                       static_cast<size_t>(prefix.GetLength())) == 0;
}

} // namespace

void ZuSetBindOpenValueHook(ZuBindOpenValueFn fn)
{
    g_pfnBindOpenValue = fn;
}
void ZuSetValPathTextHook(ZuValPathTextFn fn)
{
    g_pfnValPathText = fn;
}

CString ZuValPathText(const CArrayEx<CString>& path)
{
    if (g_pfnValPathText) return g_pfnValPathText(path);
    // The path text users see and type (as the value paths write it): element indexes in
    // brackets, names after a dot ("arr[1].c").
    CString text;
    for (int64_t i = 0; i < path.GetSize(); ++i) {
        const CString& step = path[i];
        const char* c = step;
        bool digits = c && *c;
        for (; digits && *c; ++c)
            digits = *c >= '0' && *c <= '9';
        if (digits) {
            text += "[" + step + "]";
            continue;
        }
        if (i > 0) text += ".";
        text += step;
    }
    return text;
}

// Without an installed binding the open value's component relation gives it the type that
// its table selects; an undefined referenced value counts as no record.
void ZuBindOpenValue(CZuDV* openVal)
{
    if (g_pfnBindOpenValue) {
        g_pfnBindOpenValue(openVal);
        return;
    }
    CZuDCComponentRelation* rel = openVal->GetDTD()->GetLastCompRelDC();
    if (!rel) return;
    try {
        rel->Conform(openVal);
    } catch (const CZuExceptionDV& e) {
        if (e.GetCode() != ZU_ERR_UNDEFINED_VALUE) throw;
    }
}

void ZuStampExceptionPath(const CZuDV* val, CExceptionEx& e)
{
    auto* dv = dynamic_cast<CZuExceptionDV*>(&e);
    if (e.GetPath().IsEmpty()) {
        std::vector<CString> names;
        int32_t idx = -1;
        for (const CZuDV* v = val; v;) {
            const CZuDV* parent = v->GetParent(&idx);
            if (!parent) break;
            names.push_back(parent->GetPseudoSubValName(idx));
            v = parent;
        }
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            e.GetPath().Add(*it);
    } else if (!dv || dv->GetVal() != val) {
        return;
    }
    if (e.GetPath().IsEmpty()) return;
    const CString prefix = ZuValPathText(e.GetPath()) + ": ";
    if (ZuStartsWith(e.GetDescription(), prefix)) return;
    e.SetDescription(prefix + e.GetDescription());
}

// Encoding cache.

CZuEncCacheBitStr* ZuGetEncCache(const CZuDV* val, DWORD opts)
{
    CZuDV::CEncCache* c = val->GetEncCache();
    if (!c) return nullptr;
    const DWORD nib = opts & ZU_ENC_METHOD_MASK;
    if (nib != 0 && nib != c->GetCode()) return nullptr;
    return static_cast<CZuEncCacheBitStr*>(c);
}

bool ZuCountForEncCache(const CZuDV* val, DWORD opts)
{
    const DWORD top = opts >> 24;
    if ((opts & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC || (opts & ZU_ENC_SENDER_BITS) || top == 0xFF) return false;
    if (top == 0xFE) {
        val->DropEncCache();
        return false;
    }
    if (val->GetEncCache()) return false;
    const uint32_t n = val->GetEncCount();
    if (n >= 256) return false;
    val->SetEncCount(n + 1);
    return n + 1 == (top ? top : 100);
}

void ZuEncodeSpecific(const CZuDV* value, CZuBitString& bits, DWORD opts)
{
    opts = ZuNormalizeEncOpts(opts);
    const CZuDV* v = ZuFollowRawData(value);
    const UINT start = bits.GetLengthInBits();
    // Threshold 0xFE asks for a fresh encoding: the cache goes before it could be reused.
    if ((opts >> 24) == 0xFE) v->DropEncCache();
    if (CZuEncCacheBitStr* c = ZuGetEncCache(v, opts)) {
        if (static_cast<UINT>(c->GetStart()) == start) {
            bits.Append(c->Bits(), 0);
            return;
        }
    }
    v->StoreEncPos(CZuDV::EncPos());
    const uint32_t contextReads = ZuGetEncodingContextReads();
    v->GetDTD()->EncodeValSpecific(v, bits, opts);
    const UINT end = bits.GetLengthInBits();
    if (ZuGetEncodingContextReads() != contextReads) {
        // The bits depend on the PDU node or encoding context: never kept, never counted.
        v->DropEncCache();
    } else if (ZuCountForEncCache(v, opts)) {
        auto c = std::make_unique<CZuEncCacheBitStr>(opts, static_cast<int32_t>(start));
        bits.ExtractBits(start, c->Bits(), end - start);
        v->SetEncCache(std::move(c));
    }
    if (!v->HasEncPos()) v->StoreEncPos(CZuDV::EncPos(static_cast<int32_t>(start), static_cast<int32_t>(end) - 1));
}

namespace {

// The error of wire data nested deeper than the readers follow.
[[noreturn]] void ZuThrowTooDeep(const CZuDV* val)
{
    throw CZuExceptionDV(val, ZuErr::text, ZuFormat("values nested deeper than %d levels", kZuMaxDecodeDepth));
}

// Drops the raw data and stray data that a value holds beside its own.
[[gnu::noinline, gnu::cold]] void ZuDropPseudoSubVals(CZuDV* val)
{
    val->SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
    val->SetPseudoSubVal(ZU_IDX_STRAY, nullptr);
    val->SetPseudoSubVal(ZU_IDX_STRAY_PAST_END, nullptr);
}

} // namespace

namespace {

// The built-in value class of each kind code, all of which keep the base's SetEncPos and
// MarkChanged (null for a kind without one): a value of one of them itself gets its packed
// position cleared and stored directly and its change mark made inline. A class of another layer
// keeps its base's kind code but may override either, so the classes are told by identity.
constexpr size_t kZuKindCount = static_cast<size_t>(ZuDVKind::octetStr) + 1;
struct CZuKindClasses
{
    const std::type_info* classes[kZuKindCount] = {};
};
constexpr CZuKindClasses ZuMakeBuiltinClasses()
{
    CZuKindClasses t;
    auto put = [&t](ZuDVKind kind, const std::type_info& c) { t.classes[static_cast<size_t>(kind)] = &c; };
    put(ZuDVKind::integer, typeid(CZuDVInteger));
    put(ZuDVKind::size, typeid(CZuDVSize));
    put(ZuDVKind::structure, typeid(CZuDVStruct));
    put(ZuDVKind::octetStr, typeid(CZuDVOctetStr));
    put(ZuDVKind::bitStr, typeid(CZuDVBitStr));
    put(ZuDVKind::array, typeid(CZuDVArray));
    put(ZuDVKind::unionKind, typeid(CZuDVUnion));
    put(ZuDVKind::open, typeid(CZuDVOpen));
    put(ZuDVKind::charStr, typeid(CZuDVCharStr));
    put(ZuDVKind::any, typeid(CZuDVAny));
    return t;
}
constexpr CZuKindClasses kZuBuiltinClasses = ZuMakeBuiltinClasses();

bool ZuIsBuiltinClass(const CZuDV* val)
{
    const auto kind = static_cast<size_t>(val->Kind());
    return kind < kZuKindCount && kZuBuiltinClasses.classes[kind] == &typeid(*val);
}

// The decoding of a value whose change notification is suspended; kMarkedAtEnd: suspended by
// ZuDecodeSpecific itself, which marks it once when this ends (see CZuMarkedDecodeScope).
// Answers whether the value is of a built-in class.
template <bool kMarkedAtEnd>
[[gnu::always_inline]] inline bool ZuDecodeSuspended(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    // A value decoded before may still hold what that decoding made beside it (raw data standing
    // for it, stray data after it); the new decoding starts without them, as a fresh value does.
    if (ZuHoldsPseudoSubVals(val)) [[unlikely]]
        ZuDropPseudoSubVals(val);
    // The encodings cached before (a reused tree's) go now, once for the whole value, so that
    // nothing encoded while the members decode reads them: up to the root, or up to the value of
    // the marking decoding this one runs in, which dropped those above it itself.
    if constexpr (kMarkedAtEnd) {
        const CZuDV* outer = CZuMarkedDecodeScope::Innermost();
        for (const CZuDV* v = val; v && v != outer; v = v->GetParent())
            v->DropEncCache();
    }
    const CZuMarkedDecodeScope marked(kMarkedAtEnd ? val : nullptr);
    const bool plainPos = ZuIsBuiltinClass(val);
    if (!plainPos || !val->ClearPackedEncPos()) val->SetEncPos(CZuDV::EncPos());
    const int32_t start = pos;
    auto record = [&] {
        if (!(val->GetFlags() & ZU_DV_FULL_ENCPOS)) {
            if (!val->HasEncPos() && !(plainPos && val->StorePackedEncPos(start, pos - 1)))
                val->SetEncPos(CZuDV::EncPos(start, pos - 1));
            return;
        }
        CZuDV::EncPos p = val->GetEncPos();
        if (!ZuIsEmptyPos(p)) return;
        p.valuePos = CZuEncRange{3, start, pos - 1};
        val->SetEncPos(p);
    };
    try {
        val->GetDTD()->DecodeValSpecific(val, bits, pos, opts);
    } catch (CExceptionEx& e) {
        ZuStampExceptionPath(val, e);
        record();
        throw;
    }
    record();
    return plainPos;
}

// The decoding of a value suspended before ZuDecodeSpecific saw it: it stays unmarked.
[[gnu::noinline]] void ZuDecodeSuspendedBefore(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    ZuDecodeSuspended<false>(val, bits, pos, opts);
}

// What the catch of ZuDecodeSpecific does while an error passes: a failed marking is swallowed
// and the stale encodings still go.
[[gnu::noinline, gnu::cold]] void ZuMarkWhileUnwinding(CZuDV* val)
{
    val->ClearFlags(ZU_DV_SUSPENDED);
    try {
        val->MarkChanged(1);
    } catch (...) {
        val->DropEncCachesToRoot();
    }
}

} // namespace

// What the general path below does for a plain octet string, read directly. The steps that are
// no-ops for such a value are left out: the suspension and the marked scope (nothing in between
// reads them: the value has no fields to bring into step), the depth guard (nothing nests), and
// the drops of cached encodings while the scope runs (those stop at the value itself, whose cache
// goes first).
bool ZuDecodePlainOctetsOf(CZuDVOctetStr* ov, const CZuDTD* dtd, CZuPlainIntegerSource& source, int32_t& pos)
{
    CZuDV* val = ov;
    if (dtd->Kind() != ZuDTDKind::octetStr || ov->HasFields() ||
        (val->GetFlags() & (ZU_DV_FULL_ENCPOS | ZU_DV_SUSPENDED)) ||
        CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth || ZuHoldsPseudoSubVals(val))
        return false;
    CZuOctetString& target = *ov;
    const CZuBitString& bits = source.Bits();
    const UINT count = target.GetLengthInBits();
    if (target.GetParent() || &target == &bits || pos < 0 || pos % 8 || count % 8 || bits.GetBitOffset() % 8)
        return false;
    UINT length = 0;
    UINT bitOffset = 0;
    const BYTE* data = source.Data(length, bitOffset);
    if (static_cast<uint64_t>(pos) + count > length) return false;
    // The encodings cached before go, up to the value of the marking decoding this one runs in.
    const CZuDV* outer = CZuMarkedDecodeScope::Innermost();
    for (const CZuDV* v = val; v && v != outer; v = v->GetParent())
        v->DropEncCache();
    val->ClearPackedEncPos();
    const int32_t start = pos;
    // The string keeps its length: resizing it changes nothing when its octets are that many.
    if (target.GetLengthInBytes() != count / 8) {
        target.CZuOctetString::SetBitLength(count, -1);
        source.Forget();
    }
    if (count) std::memcpy(target.GetData(), data + pos / 8, count / 8);
    pos += static_cast<int32_t>(count);
    if (!val->StorePackedEncPos(start, pos - 1)) val->SetEncPos(CZuDV::EncPos(start, pos - 1));
    // The mark reaches nothing else when a suspended parent hears of it later and no table
    // constraint re-runs; else anything may have changed the bits.
    const CZuDV* parent = val->GetParent();
    if (!parent || !parent->IsSuspended() || (val->GetFlags() & ZU_DV_RECALC_PENDING) || dtd->GetLastTableDC())
        source.Forget();
    ZuMarkChangedDeep(val);
    return true;
}

void ZuDecodeSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    CZuPlainIntegerSource source(bits);
    if (ZuDecodePlainIntegerFrom(val, source, pos) != ZuPlainIntegerResult::notTaken) return;
    if (ZuDecodePlainOctetsFrom(val, source, pos)) return;
    ZuDecodeSpecificGeneral(val, bits, pos, opts);
}

void ZuDecodeSpecificGeneral(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    // Recursive types (a list written as an item and an optional rest) nest as deep as the data
    // says: the nesting is bounded before it can exhaust the stack.
    const CZuDecodeDepthGuard depth(val, ZuThrowTooDeep);
    // A value suspended before stays unmarked here.
    if (val->IsSuspended()) [[unlikely]] {
        ZuDecodeSuspendedBefore(val, bits, pos, opts);
        return;
    }
    // What a change guard that marks at its end does (CZuChangeGuard), with the two ends apart
    // so that the start need not ask whether an error unwinds: on the normal path a marking
    // error goes to the caller; while an error passes, a failed marking is swallowed and the
    // stale encodings still go.
    val->AddFlags(ZU_DV_SUSPENDED);
    bool builtin = false;
    try {
        builtin = ZuDecodeSuspended<true>(val, bits, pos, opts);
    } catch (...) {
        ZuMarkWhileUnwinding(val);
        throw;
    }
    val->ClearFlags(ZU_DV_SUSPENDED);
    // A built-in class keeps the base's MarkChanged: its mark is made here without a call.
    if (builtin)
        ZuMarkChangedDeep(val);
    else
        val->MarkChanged(1);
}

// Trailing stray data.

bool ZuCanHaveStrayler(const CZuDV* val, int32_t idx)
{
    if (!ZuIsLowercaseTextStyle()) return false;
    if (idx == 1 ? val->GetParent() != nullptr : !val->GetDTD()->HasLengthWrapper()) return false;
    const CZuDTD* dtd = val->GetDTD();
    return (dtd->AsStruct() || dtd->AsInteger()) && !val->HoldsRawData();
}

CZuDV* ZuSetStraylerBits(CZuDV* val, const CZuBitString& bits, int32_t pos, BOOL adjust, int32_t idx, int32_t base)
{
    const UINT len = bits.GetLengthInBits();
    if (!ZuCanHaveStrayler(val, idx) || pos < 0 || static_cast<UINT>(pos) >= len) return nullptr;
    const int32_t code = idx == 0 ? ZU_IDX_STRAY : ZU_IDX_STRAY_PAST_END;
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    std::unique_ptr<CZuDVAny> made = ZuDowncast<CZuDVAny>(ph->CreateDV(val->GetFlags() & ZU_DV_CHILD_FLAGS, val, code));
    CZuDVAny* any = made.get();
    const UINT count = len - static_cast<UINT>(pos);
    CZuDTD* kind = count % 8 ? static_cast<CZuDTD*>(CZuDTDBitStr::Default()) : CZuDTDOctetStr::Default();
    std::unique_ptr<CZuDV> content =
        kind->CreateDV(val->GetFlags() & ZU_DV_CHILD_FLAGS, any, ph->AsAny()->GetRegisteredIdx(kind));
    CZuDV* contained = content.get();
    any->SetContained(std::move(content));
    {
        CZuChangeGuard g(contained, FALSE);
        bits.ExtractBits(static_cast<UINT>(pos), *ZuAsBitsDV(contained), count);
    }
    const CZuDV::EncPos p(pos - base, static_cast<int32_t>(len) - base - 1);
    any->SetEncPos(p);
    contained->SetEncPos(p);
    if (adjust && val->HasEncPos()) {
        CZuDV::EncPos vp = val->GetEncPos();
        vp.valuePos.last = static_cast<int32_t>(len) - base - 1;
        val->SetEncPos(vp);
    }
    val->SetPseudoSubVal(code, std::move(made));
    return any;
}

// Entry points.

void ZuEncodeEntry(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    opts = ZuNormalizeEncOpts(opts);
    if ((opts & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC) {
        (void)dtd;
        ZuEncodeGeneric(val, bits, opts);
        return;
    }
    ZuEncodeSpecific(val, bits, opts);
    if (const CZuDV* past = val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END)) ZuEncodeInto(past, bits, opts);
}

void ZuEncodeInto(const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    const CZuDV* v = val;
    while (const CZuDV* raw = v->GetRawData())
        v = raw;
    v->GetDTD()->Encode(v, bits, opts);
}

CZuBitString& ZuEncodeValue(const CZuDV* val, CZuBitString& out, DWORD opts)
{
    out = CZuBitString();
    if (const CZuDV* raw = val->GetRawData())
        ZuEncodeInto(raw, out, opts);
    else
        val->GetDTD()->Encode(val, out, opts);
    return out;
}

void ZuEncodeAt(const CZuDV* val, CZuBitString& bits, int32_t& pos, DWORD opts)
{
    CZuBitString view(&bits, pos);
    ZuEncodeSpecific(val, view, opts);
    pos += static_cast<int32_t>(view.GetLengthInBits());
}

bool ZuIsKeptDecodingError(int32_t code)
{
    for (int32_t kept : kZuKeptDecodingErrors)
        if (kept == code) return true;
    return false;
}

namespace {

// The value that the running decode entry decodes, the decoding level it starts at, and the error
// that the value deferred (see ZuDeferEntryValueError).
struct CEntryValue
{
    const CZuDV* val = nullptr;
    int32_t depth = 0;
    std::unique_ptr<CExceptionEx> deferred;
};

thread_local CEntryValue* t_pEntryValue = nullptr;

class CEntryValueScope
{
public:
    explicit CEntryValueScope(CEntryValue* entry) : m_pSaved(t_pEntryValue) { t_pEntryValue = entry; }
    ~CEntryValueScope() { t_pEntryValue = m_pSaved; }
    CEntryValueScope(const CEntryValueScope&) = delete;
    CEntryValueScope& operator=(const CEntryValueScope&) = delete;

private:
    CEntryValue* m_pSaved;
};

} // namespace

namespace {

// The running entry when it may keep an error of the code as the one that val deferred, else
// null.
CEntryValue* DeferringEntry(const CZuDV* val, int32_t code)
{
    CEntryValue* entry = t_pEntryValue;
    // Only from inside the entry value's own decoding step: there a thrown error passes nothing
    // but that step's path stamp on its way to the entry.
    if (!entry || entry->val != val || entry->deferred || CZuDecodeDepthGuard::Depth() != entry->depth + 1 ||
        !ZuIsKeptDecodingError(code) || code == ZuErr::unrecognizedParameters)
        return nullptr;
    return entry;
}

} // namespace

bool ZuDeferEntryValueError(const CZuDV* val, CExceptionEx& e)
{
    CEntryValue* entry = DeferringEntry(val, e.GetCode());
    if (!entry) return false;
    ZuStampExceptionPath(val, e);
    entry->deferred.reset(e.Clone());
    return true;
}

bool ZuCanDeferEntryValueError(const CZuDV* val, int32_t code)
{
    return DeferringEntry(val, code) != nullptr;
}

void ZuKeepEntryValueError(const CZuDV* val, std::unique_ptr<CExceptionEx> e)
{
    CEntryValue* entry = DeferringEntry(val, e->GetCode());
    if (!entry) AfxThrowInvalidArgException();
    ZuStampExceptionPath(val, *e);
    entry->deferred = std::move(e);
}

void ZuDecodeEntry(const CZuDTD*, CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts)
{
    opts = ZuNormalizeEncOpts(opts);
    const CZuDecodeErrorsScope current(errors);
    const bool generic = (opts & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC;
    CEntryValue entry{val, CZuDecodeDepthGuard::Depth(), nullptr};
    const CEntryValueScope entryScope(errors && !generic ? &entry : nullptr);
    try {
        if (generic)
            ZuDecodeGeneric(val, bits, pos, opts);
        else
            ZuDecodeSpecific(val, bits, pos, opts);
        if (entry.deferred) errors->Add(entry.deferred.release());
    } catch (CExceptionEx& e) {
        if (entry.deferred) {
            // Only the change mark at the end of the value's decoding can raise after an error
            // was deferred; while the thrown error unwound, that mark's failure was swallowed
            // and the stale encodings dropped.
            val->DropEncCachesToRoot();
            errors->Add(entry.deferred.release());
            return;
        }
        if (!errors || !ZuIsKeptDecodingError(e.GetCode())) throw;
        if (e.GetCode() == ZuErr::unrecognizedParameters) {
            auto* dv = dynamic_cast<CZuExceptionDV*>(&e);
            if (!dv || dv->GetOctetPos() == -1) {
                const int32_t octet = pos / 8;
                if (dv) dv->SetOctetPos(octet);
                e.SetDescription(ZuFormat("octet %d: ", octet) + e.GetDescription());
            }
        }
        errors->AddCopy(e);
    } catch (const CException& e) {
        if (entry.deferred) {
            val->DropEncCachesToRoot();
            errors->Add(entry.deferred.release());
            return;
        }
        // Crafted data must not reach the caller as anything but a decoding error.
        if (!errors) throw;
        CZuExceptionDV kept(val, ZuErr::text, "invalid data: " + e.GetErrorMessage());
        kept.SetOctetPos(pos / 8);
        errors->AddCopy(kept);
    }
}

void ZuDecodeValue(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts)
{
    ZuDropPseudoSubVals(val);
    val->GetDTD()->Decode(val, bits, pos, errors, opts);
}

void ZuDecodeOrThrow(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    CZuExceptions errors;
    ZuDecodeValue(val, bits, pos, &errors, opts & ZU_ENC_WITH_SENDER_OPTS);
    if (errors.GetSize() == 0) return;
    const CExceptionEx* first = errors[0];
    const auto* dv = dynamic_cast<const CZuExceptionDV*>(first);
    throw CZuExceptionDV(dv ? dv->GetVal() : nullptr, ZuErr::text, static_cast<const char*>(first->GetDescription()));
}

// Ordering.

int32_t CompareEncPos(const CZuDV::EncPos& a, const CZuDV::EncPos& b)
{
    const bool ea = ZuIsEmptyPos(a);
    const bool eb = ZuIsEmptyPos(b);
    if (ea || eb) return ea == eb ? 0 : (ea ? -1 : 1);
    const auto fa = static_cast<uint32_t>(a.valuePos.first);
    const auto fb = static_cast<uint32_t>(b.valuePos.first);
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

int32_t ZuCompareByEncPos(const CZuDV* a, const CZuDV* b)
{
    const bool pa = a->HasEncPos();
    const bool pb = b->HasEncPos();
    if (pa && pb) {
        const int32_t fa = a->GetEncPos().valuePos.first;
        const int32_t fb = b->GetEncPos().valuePos.first;
        return fa < fb ? -1 : (fa > fb ? 1 : 0);
    }
    if (pa != pb) return pa ? 1 : -1;
    const int32_t ia = a->GetIdxInParent();
    const int32_t ib = b->GetIdxInParent();
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}
