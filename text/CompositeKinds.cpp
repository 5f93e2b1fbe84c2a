// Structures, unions, arrays and the default place holder as text.
#include "text/CompositeKinds.h"

#include "text/ScalarKinds.h"

namespace {

// Creation flags of members and items made while decoding: no samples, the text replaces them.
DWORD DecodeChildFlags(const CZuDV* val)
{
    return val ? (val->GetFlags() & ZU_DV_CHILD_FLAGS & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM)) : 0;
}

CZuIdentified OwnedIdent(const char* name)
{
    return CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
}

} // namespace

// Structures.

CZuTextTypeStruct::CZuTextTypeStruct() : CZuTextType(8) {}

CZuTextTypeStruct::CZuTextTypeStruct(const CZuTextTypeStruct& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDStruct(src), CZuTextType(src),
      m_mbrTypes(src.m_mbrTypes)
{
}

void CZuTextTypeStruct::OnSubDTDsCloned()
{
    for (int32_t i = 0; i < GetMbrCount() && i < static_cast<int32_t>(m_mbrTypes.size()); ++i)
        m_mbrTypes[static_cast<size_t>(i)] = ZuAsTextType(GetMbr(i).pDTD);
}

void CZuTextTypeStruct::AddMember(const CZuIdentified& ident, CZuTextType* type, BOOL optional, CZuDV* defaultVal)
{
    if (!defaultVal && type) defaultVal = type->GetDefaultDV();
    AddMbr(ident, type ? type->AsDTD() : nullptr, optional, defaultVal);
    m_mbrTypes.push_back(type);
}

void CZuTextTypeStruct::AddMember(const char* name, CZuTextType* type, BOOL optional, CZuDV* defaultVal)
{
    AddMember(OwnedIdent(name), type, optional, defaultVal);
}

void CZuTextTypeStruct::AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind,
                                int32_t prepend)
{
    if (!rule) return;
    CTextElem e;
    e.ident = ident;
    e.pRule = rule;
    e.nOptional = optional;
    e.nKind = kind;
    e.nPos = kind == ZU_TXT_ELEM_POSITIONED ? GetMbrCount() : (prepend ? -2 : -1);
    InsertElem(std::move(e));
}

BOOL CZuTextTypeStruct::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                                   DWORD flags) const
{
    CZuDVStructured* sv = val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
    const int32_t m = GetMbrCount();
    if (sv) {
        for (int32_t i = 0; i < m; ++i)
            if (GetMbr(i).nKind == ZU_MBR_OPTIONAL && sv->GetSubVal(i)) sv->DeleteSubVal(i);
    }
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t ne = GetElemCount();
    const DWORD cf = DecodeChildFlags(sv);
    for (int32_t i = 0; i <= m; ++i) {
        while (idx < ne && GetElem(idx).nKind == ZU_TXT_ELEM_POSITIONED && (i == m || GetElem(idx).nPos <= i)) {
            if (!DecodeElem(idx, val, CTxtMbrEncKey{idx, i}, text, pos, trace, flags)) return FALSE;
            ++idx;
        }
        if (i == m) break;
        CZuDV* mv = sv ? sv->GetOrCreateSubVal(i, cf) : nullptr;
        const int32_t start = pos;
        if (!DecodeTextAt(m_mbrTypes[static_cast<size_t>(i)], mv, text, pos, trace, base, flags)) {
            if (GetMbr(i).nKind == ZU_MBR_MANDATORY) return FALSE;
            if (sv) sv->DeleteSubVal(i);
            pos = start;
        }
    }
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

BOOL CZuTextTypeStruct::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVStructured* sv = val && val->GetDTD()->AsStruct() ? static_cast<const CZuDVStructured*>(val) : nullptr;
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVStruct");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int32_t m = GetMbrCount();
    const int32_t ne = GetElemCount();
    for (int32_t j = 0; j <= m; ++j) {
        while (idx < ne && GetElem(idx).nKind == ZU_TXT_ELEM_POSITIONED && (j == m || GetElem(idx).nPos <= j)) {
            if (!EncodeElem(idx, val, CTxtMbrEncKey{idx, j}, out, trace, ZU_DV_SAMPLE, flags)) return FALSE;
            ++idx;
        }
        if (j == m) break;
        if (const CZuDV* mv = sv->GetSubVal(j))
            if (!EncodeSubVal(mv, out, trace, m_mbrTypes[static_cast<size_t>(j)], flags)) return FALSE;
    }
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// Unions.

CZuTextTypeUnion::CZuTextTypeUnion() : CZuTextType(8) {}

CZuTextTypeUnion::CZuTextTypeUnion(const CZuTextTypeUnion& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDUnion(src), CZuTextType(src),
      m_altTypes(src.m_altTypes), m_altIsToken(src.m_altIsToken), m_nReverse(src.m_nReverse)
{
}

void CZuTextTypeUnion::OnSubDTDsCloned()
{
    for (int32_t i = 0; i < GetMbrCount() && i < static_cast<int32_t>(m_altTypes.size()); ++i) {
        m_altTypes[static_cast<size_t>(i)] = ZuAsTextType(GetMbr(i).pDTD);
        m_altIsToken[static_cast<size_t>(i)] =
            dynamic_cast<const CZuTextTypeToken*>(m_altTypes[static_cast<size_t>(i)]) != nullptr;
    }
}

void CZuTextTypeUnion::AddAlternative(const CZuIdentified& ident, CZuTextType* type)
{
    AddAlt(ident, type ? type->AsDTD() : nullptr);
    m_altTypes.push_back(type);
    m_altIsToken.push_back(dynamic_cast<const CZuTextTypeToken*>(type) != nullptr);
}

void CZuTextTypeUnion::AddAlternative(const char* name, CZuTextType* type)
{
    AddAlternative(OwnedIdent(name), type);
}

BOOL CZuTextTypeUnion::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                                  DWORD flags) const
{
    CZuDVUnion* uv = val && val->GetDTD()->AsUnion() ? static_cast<CZuDVUnion*>(val) : nullptr;
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t start = pos;
    const int32_t n = static_cast<int32_t>(m_altTypes.size());
    const DWORD cf = DecodeChildFlags(uv);
    int32_t win = -1;
    int32_t end = start;
    for (int32_t k = 0; k < n && win < 0; ++k) {
        const int32_t i = m_nReverse ? n - 1 - k : k;
        CZuDV* av = uv ? uv->SelectAlt(i, cf) : nullptr;
        int32_t p = start;
        if (DecodeTextAt(m_altTypes[static_cast<size_t>(i)], av, text, p, trace, base, flags)) {
            win = i;
            end = p;
        }
    }
    if (win < 0) {
        trace.SetError(ZU_ERR_TXT_UNION, start);
        return FALSE;
    }
    // A literal yields to a longer match of a final catch-all alternative.
    const CZuTextType* last = n > 0 ? m_altTypes[static_cast<size_t>(n - 1)] : nullptr;
    if (!m_nReverse && win != n - 1 && m_altIsToken[static_cast<size_t>(win)] && last &&
        !m_altIsToken[static_cast<size_t>(n - 1)]) {
        ErrorTrace scratch;
        scratch.nDepth = trace.nDepth;
        int32_t p = start;
        if (DecodeTextAt(last, nullptr, text, p, scratch, base, flags) && p > end) {
            win = n - 1;
            end = p;
            if (uv) {
                CZuDV* av = uv->SelectAlt(win, cf);
                int32_t q = start;
                DecodeTextAt(last, av, text, q, trace, base, flags);
                end = q;
            }
        }
    }
    pos = end;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

BOOL CZuTextTypeUnion::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVUnion* uv = val && val->GetDTD()->AsUnion() ? static_cast<const CZuDVUnion*>(val) : nullptr;
    if (!uv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVUnion");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int32_t ch = uv->GetChosen();
    const CZuDV* cv = uv->GetChosenVal();
    const CZuTextType* type =
        ch >= 0 && ch < static_cast<int32_t>(m_altTypes.size()) ? m_altTypes[static_cast<size_t>(ch)] : nullptr;
    if (!cv) {
        trace.SetError(ZU_ERR_TXT_INVALID_TYPE, -1);
        return FALSE;
    }
    if (!EncodeSubVal(cv, out, trace, type, flags)) return FALSE;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// Arrays.

CZuTextTypeArray::CZuTextTypeArray(CZuTextType* elemType)
    : CZuDTDArray(elemType ? elemType->AsDTD() : nullptr), CZuTextType(8), m_pElemType(elemType)
{
}

CZuTextTypeArray::CZuTextTypeArray(const CZuTextTypeArray& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDArray(src),
      CZuTextType(8), m_pElemType(src.m_pElemType)
{
    CZuTextType::operator=(src);
}

void CZuTextTypeArray::OnSubDTDsCloned()
{
    m_pElemType = ZuAsTextType(GetElementDTD());
}

CZuDCSize* CZuTextTypeArray::AddSizeRange(uint32_t lo, uint32_t hi)
{
    return ZuAddFirstSizeRange(static_cast<CZuDCArraySubtypeable&>(*this), lo, hi);
}

void CZuTextTypeArray::GetSizeBounds(int32_t& minCount, int32_t& maxCount) const
{
    if (!m_sizeOnce.Get()) {
        CZuOnceGuard guard(m_sizeOnce);
        if (guard.IsDone()) goto done;
        const int64_t lo = GetMinSize();
        int64_t hi = -1;
        if (!GetMaxSize(hi)) hi = -1;
        m_nMin = static_cast<int32_t>(std::min<int64_t>(lo, INT32_MAX));
        m_nMax = hi < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(hi, INT32_MAX));
    }
done:
    minCount = m_nMin;
    maxCount = m_nMax;
}

BOOL CZuTextTypeArray::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                                  DWORD flags) const
{
    CZuDVArray* av = val && val->GetDTD()->AsArray() ? static_cast<CZuDVArray*>(val) : nullptr;
    int32_t count = (flags & ZU_TXT_APPEND_ITEMS) && av ? av->GetSize() : 0;
    const int32_t first = count;
    const int32_t occurrence = count - 1;
    flags &= ~ZU_TXT_APPEND_ITEMS;
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, occurrence)) return FALSE;
    const int32_t sepIdx = idx;
    int32_t minCount, maxCount;
    GetSizeBounds(minCount, maxCount);
    while (maxCount < 0 || count < maxCount) {
        const int32_t before = pos;
        const size_t itemsBefore = trace.items.size();
        int32_t p = pos;
        if (count > first) {
            int32_t si = sepIdx;
            if (!DecodeElems(text, p, ZU_TXT_ELEM_POSITIONED, si, val, trace, flags, count - 1)) break;
        }
        CZuDV* item = nullptr;
        if (av) {
            if (av->GetSize() <= count) av->SetSize(count + 1);
            item = av->GetElement(count);
        }
        if (!DecodeTextAt(m_pElemType, item, text, p, trace, base, flags)) {
            if (minCount == 0 && count == first) {
                trace.items.resize(itemsBefore);
                trace.current.Clear();
            }
            break;
        }
        // A repetition that consumes nothing would repeat forever: it ends the array.
        if (count > first && p == before) break;
        ++count;
        pos = p;
    }
    if (av && av->GetSize() != count) av->SetSize(count);
    if (count < minCount) {
        trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "Wrong array size");
        return FALSE;
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, occurrence);
}

BOOL CZuTextTypeArray::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    return EncodeRange(val, 0, -1, out, trace, flags);
}

BOOL CZuTextTypeArray::EncodeRange(const CZuDV* val, int32_t first, int32_t end, CZuCharString& out, ErrorTrace& trace,
                                   DWORD flags) const
{
    const CZuDVArray* av = val && val->GetDTD()->AsArray() ? static_cast<const CZuDVArray*>(val) : nullptr;
    if (!av) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVArray");
        return FALSE;
    }
    const int32_t n = av->GetSize();
    if (first < 0) first = 0;
    if (end < 0) end = n;
    // Items past the value or a reversed range cannot be written.
    if (end > n || first > end) {
        trace.SetError(ZU_ERR_TXT_PARSER, -1);
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int32_t sepIdx = idx;
    for (int32_t i = first; i < end; ++i) {
        if (!EncodeSubVal(av->GetElement(i), out, trace, m_pElemType, flags)) return FALSE;
        if (i + 1 < end) {
            int32_t si = sepIdx;
            if (!EncodeElems(out, ZU_TXT_ELEM_POSITIONED, si, val, trace, ZU_DV_SAMPLE, flags, i)) return FALSE;
        }
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// Default place holder.

CZuTextTypeDefaultPlaceHolder::CZuTextTypeDefaultPlaceHolder() : CZuTextType(8) {}

BOOL CZuTextTypeDefaultPlaceHolder::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                               int32_t, DWORD) const
{
    const int32_t n = text.GetLength();
    if (pos > n) {
        trace.SetError(ZU_ERR_TXT_STRING, pos);
        return FALSE;
    }
    if (CZuDVAny* any = ZuAsAnyDV(val)) {
        CZuDTDCharStr* kind = CZuDTDCharStr::Default();
        std::unique_ptr<CZuDV> contained = ZuNewTextDV(kind, 0, any, GetRegisteredIdx(kind));
        CZuCharString rest;
        rest.AssignMid(text, pos, n - pos);
        static_cast<CZuDVCharStr*>(contained.get())->SetChars(rest);
        any->SetContained(std::move(contained));
    }
    pos = n;
    return TRUE;
}

BOOL CZuTextTypeDefaultPlaceHolder::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace,
                                               DWORD flags) const
{
    const CZuDVAny* any = ZuAsAnyDV(val);
    const CZuDV* contained = any ? any->GetContained() : nullptr;
    if (!contained) {
        trace.SetError(ZU_ERR_TXT_INVALID_TYPE, -1);
        return FALSE;
    }
    CZuDTD* dtd = contained->GetDTD();
    if (const CZuTextType* tt = ZuAsTextType(dtd)) return EncodeSubVal(contained, out, trace, tt, flags);
    if (dtd == CZuDTDCharStr::Default()) {
        out += static_cast<const CZuDVCharStr*>(contained)->GetChars();
        return TRUE;
    }
    CZuBitString bits;
    contained->EncodeInto(bits, 0);
    if (m_pCharSet) {
        std::unique_ptr<CZuDV> cs = ZuNewTextDV(m_pCharSet, 0);
        int32_t p = 0;
        m_pCharSet->Decode(cs.get(), bits, p, nullptr, 0);
        if (auto* chars = ZuAsCharStrDV(cs.get())) out += chars->GetChars();
    } else {
        CZuCharString chars;
        ZuBitsToTextChars(bits, 0, m_nWidth, chars);
        out += chars;
    }
    return TRUE;
}
