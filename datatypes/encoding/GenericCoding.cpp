// The generic value encoding: value records (header, position, sender options, body, raw data,
// trailing stray data) and the bodies of every built-in kind, writer and reader.
#include "datatypes/encoding/GenericCoding.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/GenericItems.h"
#include "datatypes/encoding/WireCoding.h"
#include "foundation/bits/TextStyle.h"

#include <cerrno>
#include <cstdlib>

namespace {

constexpr int kOrderMsbFirst = 0;
// The smallest value record: a header octet and the 16-bit "no position".
constexpr uint64_t kMinRecordBits = 24;
// Longest real text that is kept; a longer one is cut.
constexpr uint64_t kMaxRealText = 0x10000;

[[noreturn]] void ZuThrowGenericError(const CZuDV* val, const char* text)
{
    throw CZuExceptionDV(val, ZU_ERR_GENERIC_ENCODING, text);
}

// A structured value's members: presence octet of optional members, record of held members.
void ZuEncodeMbrsGeneric(const CZuDTDMembered* dtd, const CZuDVStructured* sv, CZuBitString& bits, DWORD opts)
{
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = dtd->GetMbr(i);
        const CZuDV* mv = sv->GetSubValAt(i);
        if (m.nKind == ZU_MBR_OPTIONAL) ZuWriteGenericBool(bits, mv != nullptr);
        if (mv) {
            ZuEncodeGeneric(mv, bits, opts);
        } else if (m.nKind == ZU_MBR_MANDATORY) {
            // The reader makes every mandatory member present, so an absent one is written as a
            // fresh value of its type to keep the stream in step.
            std::unique_ptr<CZuDV> fresh(m.pDTD->CreateDV(0, nullptr, -1));
            ZuEncodeGeneric(fresh.get(), bits, opts);
        }
    }
}

void ZuDecodeMbrsGeneric(const CZuDTDMembered* dtd, CZuDVStructured* sv, const CZuBitString& bits, int32_t& pos,
                         DWORD opts)
{
    const DWORD childFlags = sv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = dtd->GetMbr(i);
        if (m.nKind == ZU_MBR_OPTIONAL) {
            if (ZuReadGenericBool(bits, pos))
                sv->GetOrCreateSubVal(i, childFlags);
            else if (sv->GetSubValAt(i))
                sv->DeleteSubVal(i);
        } else if (m.nKind == ZU_MBR_MANDATORY && !sv->GetSubValAt(i)) {
            sv->GetOrCreateSubVal(i, childFlags);
        }
        if (CZuDV* mv = sv->GetSubValAt(i)) ZuDecodeGeneric(mv, bits, pos, opts);
        ZuUpdateCondMbrs(sv, i, childFlags);
    }
}

void ZuEncodeIntegerGeneric(const CZuDV* val, CZuBitString& bits)
{
    const auto* iv = static_cast<const CZuDVInteger*>(val);
    int64_t n = 0;
    if (!ZuGenericIntegerNumber(iv, n)) {
        ZuWriteGenericNum(bits, 0xFFFF, 16);
        return;
    }
    const auto u = static_cast<uint64_t>(n);
    if (u > 0xFFFD) {
        ZuWriteGenericNum(bits, 0xFFFE, 16);
        ZuWriteGenericNum(bits, u, 64);
    } else {
        ZuWriteGenericNum(bits, u, 16);
    }
}

void ZuDecodeIntegerGeneric(const CZuDTDInteger* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos,
                            int32_t version)
{
    auto* iv = static_cast<CZuDVInteger*>(val);
    bool defined = true;
    uint64_t u = 0;
    if (version == 1) {
        defined = ZuReadGenericBool(bits, pos);
        if (defined) {
            const UINT octets = ((dtd->GetFlags() >> 11) & 7) + 1;
            u = ZuReadGenericNum(bits, pos, octets * 8);
            const int32_t w = dtd->GetBitWidth();
            if (!dtd->IsUnsigned() && w < 64) {
                u &= (1ull << w) - 1;
                if ((u >> (w - 1)) & 1) u |= ~0ull << w;
            }
        }
    } else {
        const uint64_t code = ZuReadGenericNum(bits, pos, 16);
        if (code == 0xFFFF)
            defined = false;
        else
            u = code == 0xFFFE ? ZuReadGenericNum(bits, pos, 64) : code;
    }
    if (!defined) {
        iv->ClearFlags(ZU_DV_DEFINED);
        iv->DropEncCachesToRoot();
        return;
    }
    iv->SetVal(static_cast<int64_t>(u));
}

void ZuEncodeRealGeneric(const CZuDV* val, CZuBitString& bits)
{
    // The stored text, which reads back to the same number; the display line may carry a
    // named-value decoration that a reader would not take.
    const CString& text = static_cast<const CZuDVReal*>(val)->GetText();
    ZuWriteGenericLen(bits, static_cast<uint64_t>(text.GetLength()));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        ZuWriteGenericNum(bits, static_cast<BYTE>(text[i]), 8);
}

void ZuDecodeRealGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, int32_t version)
{
    auto* rv = static_cast<CZuDVReal*>(val);
    const uint64_t len = ZuReadGenericLenOfVersion(bits, pos, version);
    ZuCheckGenericCount(bits, pos, len, 8);
    uint64_t keep = len;
    if (len > kMaxRealText) {
        ZuTrace("WARNING: CZuDTDReal::DecodeValGeneric(), len=%d", static_cast<int32_t>(len));
        keep = kMaxRealText;
    }
    std::string text;
    text.reserve(static_cast<size_t>(keep));
    for (uint64_t i = 0; i < keep; ++i)
        text += static_cast<char>(ZuReadGenericNum(bits, pos, 8));
    // The rest of a cut text is skipped, so what follows is read in step.
    pos += static_cast<int32_t>((len - keep) * 8);
    if (text.empty()) {
        rv->SetText(CString());
        return;
    }
    char* end = nullptr;
    errno = 0;
    (void)std::strtod(text.c_str(), &end);
    if (*end != '\0') {
        ZuTrace("WARNING: CZuDTDReal::DecodeValGeneric(), invalid text '%s'", text.c_str());
        rv->SetText(CString());
        return;
    }
    rv->SetText(CString(text.c_str()));
}

// Strings: size, bits in their own order, and (bit strings) zero bits up to an octet.
void ZuEncodeStringGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts, bool octets)
{
    const CZuBitString* s = ZuAsBitsDV(val);
    const UINT nbits = s->GetLengthInBits();
    ZuWriteGenericLen(bits, static_cast<uint64_t>(octets ? nbits / 8 : nbits));
    bits.Append(*s, 0);
    if (!octets && nbits % 8) bits.AppendBits(0, 8 - nbits % 8, kOrderMsbFirst);
    const CZuDVFielded* f = ZuAsFieldedDV(val);
    if (f && f->HasFields()) ZuEncodeMbrsGeneric(f->GetFieldedDTD(), f, bits, opts);
}

void ZuDecodeStringGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t version, bool octets)
{
    const uint64_t n = ZuReadGenericLenOfVersion(bits, pos, version);
    const uint64_t nbits = octets ? n * 8 : n;
    const uint64_t padded = (nbits + 7) / 8 * 8;
    // Nothing is sized from the length before the bits it announces are known to be there.
    if (n > 0x7FFFFFFFull / 8) ZuCheckGenericCount(bits, pos, UINT64_MAX / 8, 8);
    ZuCheckGenericCount(bits, pos, padded / 8, 8);
    CZuDVSized* sized = ZuAsSizedDV(val);
    sized->SetSize(static_cast<int32_t>(n));
    CZuBitString* target = ZuAsBitsDV(val);
    const UINT take = target->GetLengthInBits();
    {
        CZuChangeGuard g(val, FALSE);
        CZuBitString tmp;
        bits.ExtractBits(static_cast<UINT>(pos), tmp, take);
        target->CZuBitString::operator=(tmp);
        val->DropEncCachesToRoot();
    }
    pos += static_cast<int32_t>(octets ? take : (take + 7) / 8 * 8);
    CZuDVFielded* f = ZuAsFieldedDV(val);
    if (f && f->HasFields()) ZuDecodeMbrsGeneric(f->GetFieldedDTD(), f, bits, pos, opts);
}

void ZuEncodeCharStrGeneric(const CZuDTDCharStr* dtd, const CZuDV* val, CZuBitString& bits)
{
    const CZuCharString& text = static_cast<const CZuDVCharStr*>(val)->GetChars();
    const int32_t n = text.GetLength();
    const UINT unit = ((dtd->GetFlags() >> 11) & 3) + 1;
    ZuWriteGenericLen(bits, static_cast<uint64_t>(n));
    if (unit == 1 && !text.IsWide()) {
        const CString narrow = text.GetStr();
        for (int32_t i = 0; i < n; ++i)
            ZuWriteGenericNum(bits, static_cast<BYTE>(narrow[i]), 8);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        ZuWriteGenericNum(bits, static_cast<uint32_t>(text.GetAt(i)), unit * 8);
}

void ZuDecodeCharStrGeneric(const CZuDTDCharStr* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos,
                            int32_t version)
{
    auto* cv = static_cast<CZuDVCharStr*>(val);
    const uint64_t n = ZuReadGenericLenOfVersion(bits, pos, version);
    const UINT unit = ((dtd->GetFlags() >> 11) & 3) + 1;
    ZuCheckGenericCount(bits, pos, n, unit * 8ull);
    CZuCharString text;
    CString narrow;
    bool wide = false;
    for (uint64_t i = 0; i < n; ++i) {
        const auto code = static_cast<int32_t>(ZuReadGenericNum(bits, pos, unit * 8));
        if (!wide && code > 255) {
            text = narrow;
            text.Widen();
            wide = true;
        }
        if (wide)
            text.AppendChar(code);
        else
            narrow += static_cast<char>(code);
    }
    if (!wide) text = narrow;
    cv->SetChars(text);
    cv->MarkChanged(1);
}

void ZuEncodeAnyGeneric(const CZuDTDAny* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    const CZuDV* c = static_cast<const CZuDVAny*>(val)->GetContained();
    ZuWriteGenericBool(bits, c != nullptr);
    if (!c) return;
    const int32_t i = dtd->GetRegisteredIdx(c->GetDTD());
    if (i == -1) ZuTrace("WARNING: Any::EncodeValGeneric(), i == -1");
    ZuWriteGenericSignedLen(bits, i);
    ZuEncodeGeneric(c, bits, opts);
}

void ZuDecodeAnyGeneric(const CZuDTDAny* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                        int32_t version)
{
    auto* av = static_cast<CZuDVAny*>(val);
    if (!ZuReadGenericBool(bits, pos)) {
        if (av->GetContained()) av->SetContained(nullptr);
        return;
    }
    const auto i = static_cast<int32_t>(version == 1 ? ZuReadGenericNum(bits, pos, 32) : ZuReadGenericLen(bits, pos));
    const std::vector<CZuDTD*>& types = dtd->GetRegisteredDTDs();
    if (i < 0 || i >= static_cast<int32_t>(types.size()) || !types[static_cast<size_t>(i)]) {
        ZuTrace("WARNING: Any::DecodeValSpecific(), i(=%d) out of range", i);
        // The contained record that follows cannot be skipped without its type: stop here
        // rather than misread the rest of the stream.
        throw CZuExceptionDV(val, ZU_ERR_GENERIC_ENCODING,
                             static_cast<const char*>(ZuFormat("invalid type index %d of an any value", i)));
    }
    CZuDTD* t = types[static_cast<size_t>(i)];
    CZuDV* c = av->GetContained();
    if (!c || c->GetDTD() != t) {
        std::unique_ptr<CZuDV> made = t->CreateDV(av->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, av, i);
        c = made.get();
        av->SetContained(std::move(made));
    }
    ZuDecodeGeneric(c, bits, pos, opts);
}

void ZuDecodeUnionGeneric(const CZuDTDUnion* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                          int32_t version)
{
    auto* uv = static_cast<CZuDVUnion*>(val);
    int32_t i = 0;
    if (version == 1) {
        // Version 1 kept the index most significant octet first.
        i = static_cast<int32_t>(bits.GetBits(static_cast<UINT>(pos), 32, kOrderMsbFirst));
        pos += 32;
    } else {
        i = static_cast<int32_t>(ZuReadGenericLen(bits, pos));
    }
    const int32_t count = dtd->GetMbrCount();
    const DWORD childFlags = uv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
    if (i >= 0 && i < count) {
        if (uv->GetChosen() != i || !uv->GetChosenVal()) uv->SelectAlt(i, childFlags);
    } else if (i == -1) {
        std::unique_ptr<CZuDV> ext =
            dtd->IsExtensible() ? dtd->GetDefaultAltDTD()->CreateDV(childFlags, uv, count) : nullptr;
        if (ext) ext->SetParent(uv, count);
        uv->SetChosenVal(-1, std::move(ext));
        uv->MarkChanged(1);
    } else {
        throw CZuExceptionDV(val, ZuErr::altIndexOutOfRange, i, count - 1);
    }
    if (CZuDV* c = uv->GetChosenVal()) ZuDecodeGeneric(c, bits, pos, opts);
}

} // namespace

void ZuEncodeValGenericBuiltin(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    // One switch over the kind code, as the wire path chooses (a class of a higher layer derived
    // from a kind keeps its base's code).
    switch (dtd->Kind()) {
    case ZuDTDKind::integer: ZuEncodeIntegerGeneric(val, bits); return;
    case ZuDTDKind::boolean: {
        const auto* bv = static_cast<const CZuDVBoolean*>(val);
        bool value = false;
        const bool defined = ZuGenericBooleanValue(bv, value);
        ZuWriteGenericBool(bits, defined);
        if (defined) ZuWriteGenericBool(bits, value);
        return;
    }
    case ZuDTDKind::real: ZuEncodeRealGeneric(val, bits); return;
    case ZuDTDKind::octetStr: ZuEncodeStringGeneric(val, bits, opts, true); return;
    case ZuDTDKind::bitStr: ZuEncodeStringGeneric(val, bits, opts, false); return;
    case ZuDTDKind::charStr: ZuEncodeCharStrGeneric(dtd->AsCharStr(), val, bits); return;
    case ZuDTDKind::objId: {
        const auto& arcs = static_cast<const CZuDVObjId*>(val)->Components();
        ZuWriteGenericLen(bits, static_cast<uint64_t>(arcs.size()));
        for (const auto& a : arcs)
            ZuWriteGenericLen(bits, a.nArc);
        return;
    }
    case ZuDTDKind::array: {
        const auto* av = static_cast<const CZuDVArray*>(val);
        ZuWriteGenericLen(bits, static_cast<uint64_t>(av->GetSize()));
        for (int32_t k = 0; k < av->GetSize(); ++k)
            ZuEncodeGeneric(av->GetElement(k), bits, opts);
        return;
    }
    case ZuDTDKind::structure: {
        const CZuDTDStruct* st = dtd->AsStruct();
        const auto* sv = static_cast<const CZuDVStruct*>(val);
        ZuEncodeMbrsGeneric(st, sv, bits, opts);
        if (st->IsExtensible()) {
            ZuWriteGenericBool(bits, sv->GetExtVal() != nullptr);
            if (sv->GetExtVal()) ZuEncodeGeneric(sv->GetExtVal(), bits, opts);
        }
        return;
    }
    case ZuDTDKind::unionKind:
    case ZuDTDKind::open: {
        const auto* uv = static_cast<const CZuDVUnion*>(val);
        const CZuDV* c = uv->GetChosenVal();
        ZuWriteGenericSignedLen(bits, c ? uv->GetChosen() : -1);
        if (c) ZuEncodeGeneric(c, bits, opts);
        return;
    }
    case ZuDTDKind::any:
    case ZuDTDKind::defaultPlaceHolder: ZuEncodeAnyGeneric(dtd->AsAny(), val, bits, opts); return;
    case ZuDTDKind::empty:
    case ZuDTDKind::freeVariant: return; // nothing
    case ZuDTDKind::other: break;
    }
    // The structured kinds of other layers: their members. IO class field types: nothing.
    if (const CZuDTDStructured* sd = dtd->AsStructured())
        ZuEncodeMbrsGeneric(sd, static_cast<const CZuDVStructured*>(val), bits, opts);
}

void ZuDecodeValGenericBuiltin(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                               int32_t version)
{
    switch (dtd->Kind()) {
    case ZuDTDKind::integer: ZuDecodeIntegerGeneric(dtd->AsInteger(), val, bits, pos, version); return;
    case ZuDTDKind::boolean: {
        auto* bv = static_cast<CZuDVBoolean*>(val);
        if (!ZuReadGenericBool(bits, pos)) {
            bv->ClearFlags(ZU_DV_DEFINED);
            bv->DropEncCachesToRoot();
        } else {
            bv->SetVal(ZuReadGenericBool(bits, pos) ? 1 : 0);
        }
        return;
    }
    case ZuDTDKind::real: ZuDecodeRealGeneric(val, bits, pos, version); return;
    case ZuDTDKind::octetStr: ZuDecodeStringGeneric(val, bits, pos, opts, version, true); return;
    case ZuDTDKind::bitStr: ZuDecodeStringGeneric(val, bits, pos, opts, version, false); return;
    case ZuDTDKind::charStr: ZuDecodeCharStrGeneric(dtd->AsCharStr(), val, bits, pos, version); return;
    case ZuDTDKind::objId: {
        auto* ov = static_cast<CZuDVObjId*>(val);
        const uint64_t n = ZuReadGenericLenOfVersion(bits, pos, version);
        ZuCheckGenericCount(bits, pos, n, version == 1 ? 64 : 16);
        if (n > 0x10000) throw CZuExceptionDV(val, ZU_ERR_TOO_BIG_SIZE, static_cast<int32_t>(n), 0x10000);
        ov->SetSize(static_cast<int32_t>(n));
        for (auto& a : ov->Components()) {
            a.nArc = version == 1 ? ZuReadGenericNum(bits, pos, 64) : ZuReadGenericLen(bits, pos);
            a.ident = CZuIdentified();
        }
        return;
    }
    case ZuDTDKind::array: {
        auto* av = static_cast<CZuDVArray*>(val);
        const uint64_t n = ZuReadGenericLenOfVersion(bits, pos, version);
        ZuCheckGenericCount(bits, pos, n, kMinRecordBits);
        av->SetSize(static_cast<int32_t>(n));
        for (int32_t k = 0; k < av->GetSize(); ++k)
            ZuDecodeGeneric(av->GetElement(k), bits, pos, opts);
        return;
    }
    case ZuDTDKind::structure: {
        const CZuDTDStruct* st = dtd->AsStruct();
        auto* sv = static_cast<CZuDVStruct*>(val);
        ZuDecodeMbrsGeneric(st, sv, bits, pos, opts);
        if (st->IsExtensible()) {
            if (ZuReadGenericBool(bits, pos)) {
                if (!sv->GetExtVal())
                    sv->SetExtVal(st->GetDefaultPlaceHolder()->CreateDV(
                        sv->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, sv, st->GetMbrCount()));
                ZuDecodeGeneric(sv->GetExtVal(), bits, pos, opts);
            } else {
                sv->DeleteExtVal();
            }
        }
        return;
    }
    case ZuDTDKind::unionKind:
    case ZuDTDKind::open: ZuDecodeUnionGeneric(dtd->AsUnion(), val, bits, pos, opts, version); return;
    case ZuDTDKind::any:
    case ZuDTDKind::defaultPlaceHolder: ZuDecodeAnyGeneric(dtd->AsAny(), val, bits, pos, opts, version); return;
    case ZuDTDKind::empty:
    case ZuDTDKind::freeVariant: return;
    case ZuDTDKind::other: break;
    }
    if (const CZuDTDStructured* sd = dtd->AsStructured())
        ZuDecodeMbrsGeneric(sd, static_cast<CZuDVStructured*>(val), bits, pos, opts);
}

// Value records.

void ZuEncodeGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts)
{
    const CZuDV* raw = val->GetRawData();
    const bool withOpts = (opts & ZU_ENC_WITH_SENDER_OPTS) != 0;
    const DWORD senderFlags = withOpts ? val->GetSenderFlags() : 0;
    const CZuDTD::CXSenderOpts* xso = withOpts ? val->GetXSenderOpts() : nullptr;
    const bool lower = ZuIsLowercaseTextStyle() != 0;
    const CZuDV* stray0 = lower ? val->GetPseudoSubVal(ZU_IDX_STRAY) : nullptr;
    const CZuDV* stray1 = lower ? val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END) : nullptr;
    const CZuDV::EncPos p = val->GetEncPos();
    const bool compact = !raw && !senderFlags && !xso && !stray0 && !stray1 && ZuFitsCompactEncPos(p);
    if (compact) {
        ZuWriteGenericNum(bits, 0x02, 8);
        ZuEncodeGenericCompactPos(bits, p);
    } else {
        ZuWriteGenericNum(bits, 0x82, 8);
        ZuWriteGenericBool(bits, raw != nullptr);
        ZuWriteGenericBool(bits, xso != nullptr);
        ZuWriteGenericBool(bits, stray0 != nullptr);
        ZuWriteGenericBool(bits, stray1 != nullptr);
        ZuEncodeGenericEncPos(bits, p);
        if (withOpts) {
            ZuWriteGenericNum(bits, senderFlags, 8);
            if (xso) xso->EncodeGeneric(bits);
        }
    }
    val->GetDTD()->EncodeValGeneric(val, bits, opts);
    if (compact) return;
    if (raw) {
        ZuWriteGenericBool(bits, (raw->GetFlags() & ZU_DV_DEFINED) != 0);
        ZuEncodeGeneric(raw, bits, opts);
    }
    if (stray0) ZuEncodeGeneric(stray0, bits, opts);
    if (stray1) ZuEncodeGeneric(stray1, bits, opts);
}

void ZuDecodeGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts)
{
    CZuChangeGuard guard(val, TRUE);
    CZuDV::EncPos readPos;
    try {
        const CZuDecodeDepthGuard depth(
            val, [](const CZuDV* v) { ZuThrowGenericError(v, "value records nested too deeply"); });
        const auto header = static_cast<DWORD>(ZuReadGenericNum(bits, pos, 8));
        const int32_t version = static_cast<int32_t>(header & 0xF);
        if (version > 2) ZuThrowGenericError(val, "generic encoding version mismatch");
        const bool extended = version == 2 && (header & 0x80);
        bool present[4] = {false, false, false, false}; // raw data, sender options, stray 0, stray 1
        if (extended) {
            for (bool& f : present)
                f = ZuReadGenericBool(bits, pos);
            ZuDecodeGenericEncPos(bits, pos, readPos);
        } else if (version == 1) {
            present[0] = ZuReadGenericBool(bits, pos);
            ZuDecodeGenericEncPos(bits, pos, readPos);
        } else {
            ZuDecodeGenericCompactPos(bits, pos, readPos);
        }
        const CZuDTD* dtd = val->GetDTD();
        if (opts & ZU_ENC_WITH_SENDER_OPTS) {
            DWORD word = 0;
            if (version == 1) {
                word = static_cast<DWORD>(ZuReadGenericNum(bits, pos, 32));
                if (word & ~ZU_ENC_SENDER_BITS) ZuThrowGenericError(val, "invalid sender options");
                present[1] = ZuReadGenericBool(bits, pos);
            } else if (extended) {
                word = static_cast<DWORD>(ZuReadGenericNum(bits, pos, 8)) << 4;
            }
            val->SetOptFlags(word);
            val->SetXSenderOpts(nullptr);
            if (present[1]) {
                if (std::unique_ptr<CZuDTD::CXSenderOpts> made = dtd->NewXSenderOpts()) {
                    CZuDTD::CXSenderOpts* xso = made.get();
                    val->SetXSenderOpts(std::move(made));
                    xso->DecodeGeneric(bits, pos, version);
                } else {
                    ZuTrace("WARNING: DV::DecodeSpecific(), !xso");
                }
            }
        }
        dtd->DecodeValGeneric(val, bits, pos, opts, version);
        if (present[0]) {
            const bool defined = ZuReadGenericBool(bits, pos);
            std::unique_ptr<CZuDV> made = CZuDTD::GetDefaultPlaceHolderShared()->CreateDV(
                (val->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE) | (defined ? ZU_DV_DEFINED : 0), val,
                ZU_IDX_RAW_DATA);
            CZuDV* raw = made.get();
            val->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(made));
            ZuDecodeGeneric(raw, bits, pos, opts);
        }
        const bool lower = ZuIsLowercaseTextStyle() != 0;
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t code = i == 0 ? ZU_IDX_STRAY : ZU_IDX_STRAY_PAST_END;
            bool here = false;
            if (extended)
                here = present[2 + i];
            else if (version == 1 && lower)
                here = ZuReadGenericBool(bits, pos);
            if (!here) {
                val->SetPseudoSubVal(code, nullptr);
                continue;
            }
            if (ZuCanHaveStrayler(val, i)) {
                CZuDV* s = val->GetPseudoSubVal(code);
                if (!s) {
                    std::unique_ptr<CZuDV> made = CZuDTD::GetDefaultPlaceHolderShared()->CreateDV(
                        val->GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE, val, code);
                    s = made.get();
                    val->SetPseudoSubVal(code, std::move(made));
                }
                ZuDecodeGeneric(s, bits, pos, opts);
            } else {
                ZuTrace("WARNING: stPresent && !CanHaveStrayler(%d)", i);
                std::unique_ptr<CZuDV> tmp(CZuDTD::GetDefaultPlaceHolderShared()->CreateDV(
                    val->GetFlags() & 0x80E6 & ~ZU_DV_SAMPLE, nullptr, -1));
                ZuDecodeGeneric(tmp.get(), bits, pos, opts);
            }
        }
    } catch (CExceptionEx& e) {
        val->SetEncPos(readPos);
        ZuStampExceptionPath(val, e);
        throw;
    }
    val->SetEncPos(readPos);
}
