// The text type interface: element list, error trace, the decoding and encoding frames and the
// encoding of sub-values with the encoding cache.
#include "text/TextType.h"

#include "datatypes/encoding/WireCoding.h"
#include "platform/Rand.h"
#include "stack/decode/Decode.h"
#include "text/CompositeKinds.h"
#include "text/ScalarKinds.h"

#include <optional>

void ZuBitsToTextChars(const CZuBitString& bits, int32_t pos, int32_t width, CZuCharString& out)
{
    const UINT len = bits.GetLengthInBits();
    if (pos < 0 || static_cast<UINT>(pos) >= len) return;
    if (width == 8 && (pos % 8) == 0) {
        const int32_t count = static_cast<int32_t>((len - static_cast<UINT>(pos)) / 8);
        out = CString(reinterpret_cast<const char*>(bits.GetData()) + pos / 8, count);
        return;
    }
    for (UINT p = static_cast<UINT>(pos); p + static_cast<UINT>(width) <= len; p += static_cast<UINT>(width))
        out.AppendChar(static_cast<int32_t>(bits.GetBits(p, static_cast<UINT>(width), 0)));
}

void ZuTextCharsToBits(const CZuCharString& text, int32_t width, CZuBitString& bits)
{
    const int32_t n = text.GetLength();
    if (width == 8 && !text.IsWide() && (bits.GetLengthInBits() % 8) == 0) {
        const CString s = text.GetStr();
        const UINT start = bits.GetLengthInBits();
        bits.SetBitLength(start + static_cast<UINT>(n) * 8);
        if (n > 0) memcpy(bits.GetData() + start / 8, s.GetString(), static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        bits.AppendBits(static_cast<ULONGLONG>(text.GetAt(i)), static_cast<UINT>(width), 0);
}

namespace {

// The message of a committed item without a trailing ": " when the item has no text.
CZuExceptionDV MakeItemException(const CZuDV* val, const CZuTextType::ErrorDescrItem& item)
{
    CZuExceptionDV e = ZuTextCodeException(val, item.nCode, item.strText);
    if (item.strText.IsEmpty()) {
        CString msg = e.GetPlainMessage();
        msg.TrimRight(" :");
        e.SetMessageText(msg);
    }
    if (e.GetPath().GetSize() == 0 && !item.context.empty()) {
        CArrayEx<CString>& path = e.GetPath();
        for (const CString& line : item.context)
            path.Add(line);
        e.SetDescription(ZuValPathText(path) + ": " + e.GetDescription());
    }
    return e;
}

} // namespace

CZuExceptionDV ZuTextCodeException(const CZuDV* val, int32_t code, const char* text)
{
    CZuExceptionDV e;
    // The format comes from the table of codes, the text only fills its one text argument.
    const char* format = ZuErrorFormatOf(code);
    if (format && ZuErrDetail::ArgsMatch<const char*>(format))
        e.SetCodedMessage(code, ZuErrDetail::FormatChecked(format, text ? text : ""));
    else
        e.SetMessage(code);
    e.SetVal(val);
    return e;
}

std::unique_ptr<CZuDV> ZuNewTextDV(const CZuDTD* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
{
    return dtd->CreateDV(creationFlags, parent, idx);
}

CZuTextType::CXSenderOpts* ZuGetTextSenderOpts(const CZuDV* val)
{
    return val ? dynamic_cast<CZuTextType::CXSenderOpts*>(val->GetXSenderOpts()) : nullptr;
}

CZuTextType::CXSenderOpts* ZuGetOrMakeTextSenderOpts(CZuDV* val)
{
    if (auto* o = ZuGetTextSenderOpts(val)) return o;
    // Options of another kind are not replaced.
    if (val->GetXSenderOpts()) return nullptr;
    std::unique_ptr<CZuDTD::CXSenderOpts> made = val->GetDTD()->NewXSenderOpts();
    auto* o = dynamic_cast<CZuTextType::CXSenderOpts*>(made.get());
    if (!o) {
        auto own = std::make_unique<CZuTextType::CXSenderOpts>();
        o = own.get();
        made = std::move(own);
    }
    val->SetXSenderOpts(std::move(made));
    return o;
}

CZuTextType::CZuTextType(int32_t width) : m_nWidth(static_cast<uint16_t>(width)) {}

CZuTextType::CZuTextType(const CZuTextType& src) : CZuDCMultiple(src), CZuDTD(src), m_pCharSet(src.m_pCharSet)
{
    *this = src;
}

CZuTextType& CZuTextType::operator=(const CZuTextType& src)
{
    if (this == &src) return *this;
    m_pszAbnf = src.m_pszAbnf;
    m_nWidth = src.m_nWidth;
    m_dwOptions = src.m_dwOptions;
    m_elems = src.m_elems;
    return *this;
}

CZuTextType::~CZuTextType()
{
    if (m_bReprEntered) ZuSetReprType(AsDTD(), nullptr);
}

void CZuTextType::EnterReprType()
{
    ZuSetReprType(AsDTD(), GetTextMethodTarget());
    m_bReprEntered = true;
}

void CZuTextType::CollectSubTextTypes(std::vector<CZuTextType*>& types) const
{
    for (const CTextElem& e : m_elems)
        types.push_back(e.pRule);
}

void CZuTextType::CollectTextSubDTDs(std::vector<CZuDTD*>& dtds) const
{
    std::vector<CZuTextType*> types;
    CollectSubTextTypes(types);
    for (CZuTextType* t : types)
        if (t) dtds.push_back(t->AsDTD());
}

// Descriptor entries.

void CZuTextType::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    Encode(val, bits, opts & 0x2FF0);
}

CZuDTD* CZuTextType::GetDefaultPlaceHolder() const
{
    static CZuTextTypeDefaultPlaceHolder s_placeHolder;
    return s_placeHolder.AsDTD();
}

CZuDTD* CZuTextType::GetTextMethodTarget() const
{
    if (m_pCharSet) return m_pCharSet;
    static CZuTextTypeStr s_str(8, FALSE);
    return s_str.AsDTD();
}

void CZuTextType::GetEncMethods(std::vector<CEncMethodDescr>& methods) const
{
    methods.push_back(CEncMethodDescr{"text", static_cast<int32_t>(ZU_TXT_METHOD_TEXT)});
    if (m_dwOptions & ZU_TXT_OPT_COMPACT_METHOD)
        methods.push_back(CEncMethodDescr{"text compact", static_cast<int32_t>(ZU_TXT_METHOD_TEXT_COMPACT)});
    methods.push_back(CEncMethodDescr{"generic", static_cast<int32_t>(ZU_TXT_METHOD_GENERIC)});
}

void CZuTextType::Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD flags) const
{
    if ((flags & ZU_TXT_METHOD_MASK) == ZU_TXT_METHOD_GENERIC) {
        CZuDTD::Decode(val, bits, pos, errors, flags);
        return;
    }
    flags = (flags & ~0xBu) | ZU_TXT_METHOD_TEXT;

    const int32_t base = pos;
    CZuCharString text;
    int32_t endBit = -1;
    DWORD charSetFlags = 0;
    if (m_pCharSet) {
        std::unique_ptr<CZuDV> cs = ZuNewTextDV(m_pCharSet, 0);
        int32_t p = pos;
        m_pCharSet->Decode(cs.get(), bits, p, nullptr, flags & ZU_TXT_KEEP_FORM);
        endBit = p;
        if (auto* chars = ZuAsCharStrDV(cs.get())) text = chars->GetChars();
        if (flags & ZU_TXT_KEEP_FORM) charSetFlags = cs->GetSenderFlags() << 4;
    } else {
        ZuBitsToTextChars(bits, pos, m_nWidth, text);
    }

    ErrorTrace trace;
    int32_t cpos = 0;
    const BOOL ok = DecodeTextAt(this, val, text, cpos, trace, base, flags);
    const bool lenient = !ok && (m_dwOptions & ZU_TXT_OPT_RAW_FALLBACK) && val;
    if (lenient) {
        CZuDTD* ph = GetDefaultPlaceHolder();
        std::unique_ptr<CZuDV> raw = ZuNewTextDV(ph, val->GetFlags() & 0x80E6, val, ZU_IDX_RAW_DATA);
        CZuDV* rawVal = raw.get();
        val->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
        ErrorTrace dropped;
        int32_t p = 0;
        DecodeTextAt(ph->AsTextType(), rawVal, text, p, dropped, base, flags);
    }
    auto finish = [&] {
        pos = endBit >= 0 ? endBit : base + static_cast<int32_t>(m_nWidth) * cpos;
        if ((flags & ZU_TXT_KEEP_FORM) && val && charSetFlags)
            val->SetOptFlags((val->GetSenderFlags() << 4) | charSetFlags);
    };
    // The value that kept the rejected text was read: a thrown mismatch leaves the position
    // behind it (and the value its received form), so that a container that tolerates the error
    // goes on with what follows.
    if (lenient) finish();
    if (!ok) {
        trace.Commit();
        if (trace.items.empty()) {
            trace.SetError(ZU_ERR_TXT_STRING, -1);
            trace.Commit();
        }
        for (const ErrorDescrItem& item : trace.items) {
            CZuExceptionDV e = MakeItemException(val, item);
            if (!errors) throw e;
            errors->AddCopy(e);
        }
    }
    if (!lenient) finish();
}

void CZuTextType::Encode(const CZuDV* val, CZuBitString& bits, DWORD flags) const
{
    if ((flags & ZU_TXT_METHOD_MASK) == ZU_TXT_METHOD_GENERIC) {
        CZuDTD::Encode(val, bits, flags);
        return;
    }
    if ((flags & ZU_TXT_METHOD_MASK) == 0) flags = (flags & ~0xBu) | ZU_TXT_METHOD_TEXT;

    CZuCharString out;
    EncodeTextOf(val, out, flags);
    EncodeTextBits(val, out, bits, flags);
}

void CZuTextType::EncodeTextOf(const CZuDV* val, CZuCharString& out, DWORD flags) const
{
    ErrorTrace trace;
    BOOL ok;
    const CZuDV* raw = (m_dwOptions & ZU_TXT_OPT_RAW_FALLBACK) ? val->GetRawData() : nullptr;
    if (raw) {
        const CZuTextType* rt = ZuAsTextType(raw->GetDTD());
        if (rt) {
            ok = rt->EncodeText(raw, out, trace, flags);
        } else {
            trace.SetError(ZU_ERR_TXT_INVALID_TYPE, -1);
            ok = FALSE;
        }
    } else {
        ok = EncodeText(val, out, trace, flags);
    }
    if (!ok) {
        trace.Commit();
        ErrorDescrItem none;
        const ErrorDescrItem& item = trace.items.empty() ? none : trace.items.front();
        throw MakeItemException(val, item);
    }
}

void CZuTextType::EncodeTextBits(const CZuDV* val, const CZuCharString& text, CZuBitString& bits, DWORD flags) const
{
    if (m_pCharSet) {
        std::unique_ptr<CZuDV> cs = ZuNewTextDV(m_pCharSet, ZU_DV_SAMPLE);
        if (auto* chars = ZuAsCharStrDV(cs.get())) chars->SetChars(text);
        cs->SetOptFlags(val->GetSenderFlags() << 4);
        m_pCharSet->Encode(cs.get(), bits, flags & ZU_TXT_KEEP_FORM);
    } else {
        ZuTextCharsToBits(text, m_nWidth, bits);
    }
    if (const CZuDV* past = val->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END)) ZuEncodeInto(past, bits, flags);
}

// Nested decode.

BOOL DecodeTextAt(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t& pos,
                  CZuTextType::ErrorTrace& trace, int32_t base, DWORD flags)
{
    if (val && val->GetRawData()) val->SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
    if (!type) {
        trace.SetError(ZU_ERR_TXT_INVALID_TYPE, pos);
        return FALSE;
    }
    if (trace.nDepth >= ZU_TXT_MAX_DEPTH) {
        trace.SetError(ZU_ERR_TXT_PARSER, pos);
        return FALSE;
    }
    ++trace.nDepth;
    const int32_t start = pos;
    BOOL ok;
    try {
        if (val) {
            // Change notification is suspended while the value decodes, and the value is marked
            // changed once at the end, as CZuChangeGuard does; a value suspended already is left
            // to whoever suspended it.
            const bool suspends = !val->IsSuspended();
            if (suspends) val->AddFlags(ZU_DV_SUSPENDED);
            try {
                // A value with members or items decodes as the innermost marking decoding: the
                // cached encodings from it up to the enclosing one go once now, so that the
                // changes of its members below need not walk up to the root again (see
                // CZuMarkedDecodeScope). A leaf stays in its parent's scope, whose value is then
                // the one its own changes meet.
                std::optional<CZuMarkedDecodeScope> marked;
                if (val->IsMemberedKind() || val->IsArrayKind()) {
                    const CZuDV* outer = CZuMarkedDecodeScope::Innermost();
                    for (const CZuDV* v = val; v && v != outer; v = v->GetParent())
                        v->DropEncCache();
                    marked.emplace(val);
                }
                ok = type->DecodeText(val, text, pos, trace, base, flags);
                if (base != -1) {
                    const int32_t w = type->GetCharWidth();
                    val->SetEncPos(CZuDV::EncPos(base + start * w, base + pos * w - 1));
                }
            } catch (...) {
                // The error goes on; a marking that fails on the way out is swallowed, the stale
                // encodings still go.
                if (suspends) {
                    val->ClearFlags(ZU_DV_SUSPENDED);
                    try {
                        val->MarkChanged(1);
                    } catch (...) {
                        val->DropEncCachesToRoot();
                    }
                }
                throw;
            }
            if (suspends) {
                val->ClearFlags(ZU_DV_SUSPENDED);
                val->MarkChanged(1);
            }
        } else {
            ok = type->DecodeText(nullptr, text, pos, trace, base, flags);
        }
    } catch (CExceptionEx& e) {
        // A value that refuses what was read (a size past the large-value limit, a sample that
        // cannot be made) fails this decode; decoders report, they do not throw.
        trace.SetError(ZU_ERR_TXT_VALUE, pos, e.GetDescription());
        ok = FALSE;
    }
    --trace.nDepth;
    return ok;
}

// Elements.

void CZuTextType::InsertElem(CTextElem&& elem)
{
    size_t at = m_elems.size();
    for (size_t i = 0; i < m_elems.size(); ++i) {
        const CTextElem& e = m_elems[i];
        bool before = false;
        switch (e.nKind) {
        case ZU_TXT_ELEM_LEADING: before = elem.nKind == ZU_TXT_ELEM_LEADING && elem.nPos == -2 && e.nPos != -2; break;
        case ZU_TXT_ELEM_POSITIONED:
            before = elem.nKind == ZU_TXT_ELEM_LEADING || (elem.nKind == ZU_TXT_ELEM_POSITIONED && elem.nPos < e.nPos);
            break;
        default: before = elem.nKind == ZU_TXT_ELEM_LEADING || elem.nKind == ZU_TXT_ELEM_POSITIONED; break;
        }
        if (before) {
            at = i;
            break;
        }
    }
    m_elems.insert(m_elems.begin() + static_cast<std::ptrdiff_t>(at), std::move(elem));
}

void CZuTextType::AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                          int32_t prepend)
{
    if (!rule) return;
    CTextElem e;
    e.ident = ident;
    e.pRule = rule;
    e.nOptional = optional;
    e.nKind = kind;
    e.nPos = prepend ? -2 : -1;
    InsertElem(std::move(e));
}

void CZuTextType::AddLeadingElem(CZuTextType* rule, int32_t optional)
{
    CZuTextType::AddElem(CZuIdentified(), rule, optional, ZU_TXT_ELEM_LEADING, 0);
}

void CZuTextType::ResetElemPositions()
{
    for (CTextElem& e : m_elems)
        if (e.nPos == -2) e.nPos = -1;
}

void CZuTextType::RemoveElem(int32_t index)
{
    if (index < 0 || index >= GetElemCount()) return;
    m_elems.erase(m_elems.begin() + index);
    for (size_t i = static_cast<size_t>(index); i < m_elems.size(); ++i)
        if (m_elems[i].nPos >= 0) --m_elems[i].nPos;
}

BOOL CZuTextType::AreElemsFixed() const
{
    for (const CTextElem& e : m_elems)
        if (e.nOptional || !e.pRule->IsFixedText()) return FALSE;
    return TRUE;
}

BOOL CZuTextType::DecodeElemRun(const CZuCharString& text, int32_t& pos, int32_t kind, int32_t& elemIdx, CZuDV* val,
                                ErrorTrace& trace, DWORD flags, int32_t occurrence) const
{
    const int32_t n = GetElemCount();
    ++trace.nDepth;
    BOOL ok = TRUE;
    while (elemIdx < n && m_elems[static_cast<size_t>(elemIdx)].nKind == kind) {
        if (!DecodeElem(elemIdx, val, CTxtMbrEncKey{elemIdx, occurrence}, text, pos, trace, flags)) {
            ok = FALSE;
            break;
        }
        ++elemIdx;
    }
    --trace.nDepth;
    return ok;
}

BOOL CZuTextType::DecodeElem(int32_t elemIdx, CZuDV* val, const CTxtMbrEncKey& key, const CZuCharString& text,
                             int32_t& pos, ErrorTrace& trace, DWORD flags) const
{
    const CTextElem& e = m_elems[static_cast<size_t>(elemIdx)];
    const int32_t start = pos;
    BOOL matched = trace.nDepth < ZU_TXT_MAX_DEPTH ? e.pRule->DecodeText(nullptr, text, pos, trace, -1, flags) : FALSE;
    if (!matched) {
        if (trace.nDepth >= ZU_TXT_MAX_DEPTH) trace.SetError(ZU_ERR_TXT_PARSER, pos);
        if (!e.nOptional) return FALSE;
        pos = start;
    }
    if ((flags & ZU_TXT_KEEP_FORM) && val) KeepElemText(e, val, key, text, matched ? start : -1, pos);
    return TRUE;
}

// Out of line: the plain decoding of an element keeps a short path.
[[gnu::noinline]] void CZuTextType::KeepElemText(const CTextElem& e, CZuDV* val, const CTxtMbrEncKey& key,
                                                 const CZuCharString& text, int32_t start, int32_t end)
{
    if (!e.nOptional && e.pRule->IsFixedTextCached()) return;
    if (CXSenderOpts* o = ZuGetOrMakeTextSenderOpts(val)) {
        CZuCharString t;
        if (start >= 0) t.AssignMid(text, start, end - start);
        o->SetElemText(key, t);
    }
}

BOOL CZuTextType::EncodeElems(CZuCharString& out, int32_t kind, int32_t& elemIdx, const CZuDV* val, ErrorTrace& trace,
                              DWORD creationFlags, DWORD flags, int32_t occurrence) const
{
    const int32_t n = GetElemCount();
    while (elemIdx < n && m_elems[static_cast<size_t>(elemIdx)].nKind == kind) {
        if (!EncodeElem(elemIdx, val, CTxtMbrEncKey{elemIdx, occurrence}, out, trace, creationFlags, flags))
            return FALSE;
        ++elemIdx;
    }
    return TRUE;
}

BOOL CZuTextType::EncodeElem(int32_t elemIdx, const CZuDV* val, const CTxtMbrEncKey& key, CZuCharString& out,
                             ErrorTrace& trace, DWORD creationFlags, DWORD flags) const
{
    const CTextElem& e = m_elems[static_cast<size_t>(elemIdx)];
    if ((flags & ZU_TXT_KEEP_FORM) && val) {
        if (const CXSenderOpts* o = ZuGetTextSenderOpts(val)) {
            if (const CZuCharString* t = o->FindElemText(key)) {
                out += *t;
                return TRUE;
            }
        }
    }
    const bool useCache = creationFlags == ZU_DV_SAMPLE && (flags & 0x2FF0) == 0;
    if (useCache && e.once.Get()) {
        out += e.cachedText;
        return TRUE;
    }
    const bool write = !e.nOptional || ((creationFlags & ZU_DV_RANDOM) && (ZuRand() & 1));
    if (!write) return TRUE;
    const int32_t start = out.GetLength();
    std::unique_ptr<CZuDV> v;
    try {
        v = ZuNewTextDV(e.pRule->AsDTD(), creationFlags);
    } catch (CExceptionEx& ex) {
        trace.SetError(ex.GetCode(), -1);
        return FALSE;
    }
    const DWORD display = ((flags & ZU_TXT_KEEP_FORM) && val) ? (val->GetSenderFlags() << 4) : (flags & 0xF0);
    if ((display & ZU_TXT_COMPACT) && (e.pRule->GetOptions() & ZU_TXT_OPT_COMPACT_LITERAL)) {
        if (auto* tok = dynamic_cast<const CZuTextTypeToken*>(e.pRule)) {
            const CZuDVCharStr* lit = tok->GetLiteral(1);
            if (auto* cv = ZuAsCharStrDV(v.get()); cv && lit) cv->SetChars(lit->GetChars());
        }
    }
    if (!e.pRule->EncodeText(v.get(), out, trace, 0)) return FALSE;
    if (useCache) {
        CZuOnceGuard guard(e.once);
        if (!guard.IsDone()) e.cachedText.AssignMid(out, start, out.GetLength() - start);
    }
    return TRUE;
}

BOOL CZuTextType::EncodeSubVal(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, const CZuTextType* type,
                               DWORD flags)
{
    while (const CZuDV* raw = val->GetRawData()) {
        val = raw;
        type = ZuAsTextType(raw->GetDTD());
    }
    if (CZuDV::CEncCache* c = val->GetEncCache()) {
        const DWORD nib = flags & ZU_TXT_METHOD_MASK;
        if (nib == 0 || nib == c->GetCode()) {
            if (auto* tc = dynamic_cast<CEncCache*>(c); tc && tc->Fits(flags)) {
                out += tc->m_chars;
                return TRUE;
            }
        }
    }
    if (!type) {
        trace.SetError(ZU_ERR_TXT_INVALID_TYPE, -1);
        return FALSE;
    }
    const int32_t start = out.GetLength();
    if (!type->EncodeText(val, out, trace, flags)) return FALSE;
    CZuDV* mut = const_cast<CZuDV*>(val);
    if (!type->IsTextOfContext() && mut->CountForEncCache(flags)) {
        auto c = std::make_unique<CEncCache>(flags);
        c->m_chars.AssignMid(out, start, out.GetLength() - start);
        mut->SetEncCache(std::move(c));
    }
    return TRUE;
}
