// Text PDUs: start line, headers in any order, the empty line and the body.
#include "text/TextPDU.h"

#include "fieldtypes/imf/IMFBodyLength.h"

#include "datatypes/encoding/GenericItems.h"
#include "text/FastElements.h"

#include <algorithm>
#include <array>
#include <typeinfo>

namespace {

DWORD DecodeChildFlags(const CZuDV* val)
{
    return val ? (val->GetFlags() & ZU_DV_CHILD_FLAGS & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM)) : 0;
}

CZuDVStructured* ValStructured(CZuDV* val)
{
    return val && val->GetDTD()->AsStruct() ? static_cast<CZuDVStructured*>(val) : nullptr;
}

const CZuDVStructured* ValStructured(const CZuDV* val)
{
    return val && val->GetDTD()->AsStruct() ? static_cast<const CZuDVStructured*>(val) : nullptr;
}

CZuDVArray* ValArray(CZuDV* val)
{
    return val && val->GetDTD()->AsArray() ? static_cast<CZuDVArray*>(val) : nullptr;
}

// Gives the items committed from index first the member name as their context line.
void NameItems(CZuTextType::ErrorTrace& trace, size_t first, const CString& name)
{
    for (size_t i = first; i < trace.items.size(); ++i)
        trace.items[i].context = {name};
}

// Attaches to the value a raw-data value of the type's default place holder holding the
// characters from..to of the text.
void AttachRawText(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t from, int32_t to,
                   int32_t base)
{
    CZuDTD* ph = type->GetDefaultPlaceHolder();
    std::unique_ptr<CZuDV> raw = ZuNewTextDV(ph, val->GetFlags() & 0x80E6, val, ZU_IDX_RAW_DATA);
    CZuCharString part;
    part.AssignMid(text, from, to - from);
    CZuTextType::ErrorTrace scratch;
    int32_t p = 0;
    DecodeTextAt(ph->AsTextType(), raw.get(), part, p, scratch, base == -1 ? -1 : base + 8 * from, 0);
    val->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
}

} // namespace

// Header IEs.

BOOL CTextIE::MatchName(const CZuTextType* type, const CZuCharString& text, int32_t pos) const
{
    CZuTextType::ErrorTrace scratch;
    int32_t idx = 0;
    return type->DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, nullptr, scratch, 0, -1);
}

BOOL CTextIE::DecodeRepetition(const CZuTextType* type, CZuDV* val, const CZuCharString& text, int32_t& pos,
                               CZuTextType::ErrorTrace& trace, const CString& name, BOOL first, int32_t base,
                               DWORD flags) const
{
    if (first) return DecodeTextAt(type, val, text, pos, trace, base, flags);
    trace.SetError(ZU_ERR_TXT_REPEATED, -1, name);
    return FALSE;
}

CTextIEReal* CTextIEReal::Shared()
{
    static CTextIEReal s_type;
    return &s_type;
}

void CTextRepeatedHeaderIE2::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    CZuTextType::CXSenderOpts::EncodeGeneric(bits);
    ZuWriteGenericLen(bits, static_cast<uint64_t>(m_lineStarts.size()));
    for (int32_t s : m_lineStarts)
        ZuWriteGenericNum(bits, static_cast<uint64_t>(static_cast<uint32_t>(s)) & 0xFFFF, 16);
}

void CTextRepeatedHeaderIE2::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    CZuTextType::CXSenderOpts::DecodeGeneric(bits, pos, version);
    const uint64_t n = ZuReadSenderOptsCount(bits, pos, version, 16);
    m_lineStarts.resize(static_cast<size_t>(n));
    for (int32_t& s : m_lineStarts)
        s = static_cast<int32_t>(ZuReadGenericNum(bits, pos, 16));
}

const CZuTextTypeArray* CTextRepeatedHeaderIE2::GetListType() const
{
    return m_mbrTypes.empty() ? nullptr : dynamic_cast<const CZuTextTypeArray*>(m_mbrTypes[0]);
}

BOOL CTextRepeatedHeaderIE2::DecodeRepetition(const CZuTextType*, CZuDV* val, const CZuCharString& text, int32_t& pos,
                                              ErrorTrace& trace, const CString&, BOOL first, int32_t base,
                                              DWORD flags) const
{
    CZuDVStructured* sv = ValStructured(val);
    int32_t n = 0;
    int32_t startBit = -1;
    if (sv) {
        if (first) {
            if (base != -1) startBit = base + GetCharWidth() * pos;
        } else {
            startBit = val->GetEncPos().valuePos.first;
            flags |= ZU_TXT_APPEND_ITEMS;
            if (const CZuDVArray* list = ValArray(sv->GetSubVal(0))) n = list->GetSize();
        }
    }
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, n - 1)) return FALSE;
    if (sv && (flags & ZU_TXT_KEEP_FORM)) {
        if (auto* o = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeTextSenderOpts(val))) {
            if (first) o->m_lineStarts.clear();
            o->m_lineStarts.push_back(n);
        }
    }
    CZuDV* list = sv ? sv->GetOrCreateSubVal(0, DecodeChildFlags(sv)) : nullptr;
    const int32_t before = pos;
    if (!DecodeTextAt(m_mbrTypes.empty() ? nullptr : m_mbrTypes[0], list, text, pos, trace, base, flags)) {
        if (GetMbrCount() == 0 || GetMbr(0).nKind != ZU_MBR_OPTIONAL) return FALSE;
        if (sv) sv->DeleteSubVal(0);
        pos = before;
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags & ~ZU_TXT_APPEND_ITEMS, n - 1))
        return FALSE;
    if (sv && base != -1) {
        val->SetEncPos(CZuDV::EncPos(startBit, base + GetCharWidth() * pos - 1));
        CZuDVArray* l = ValArray(sv->GetSubVal(0));
        if (!first && l && l->GetSize() >= 2) l->SetEncPos(CZuDV::EncPos());
    }
    return TRUE;
}

BOOL CTextRepeatedHeaderIE2::EncodeLine(const CZuDV* val, const CZuDV* list, int32_t first, int32_t end,
                                        CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const auto* lv = list && list->GetDTD()->AsArray() ? static_cast<const CZuDVArray*>(list) : nullptr;
    const int32_t size = lv ? lv->GetSize() : 0;
    if (end == first + 1 && first < size) {
        if (const CZuDV* raw = lv->GetElement(first)->GetRawData())
            return EncodeSubVal(raw, out, trace, ZuAsTextType(raw->GetDTD()), flags);
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, first - 1)) return FALSE;
    const CZuTextTypeArray* lt = GetListType();
    if (first < size && lt && !lt->EncodeRange(lv, first, end, out, trace, flags)) return FALSE;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, first - 1);
}

BOOL CTextRepeatedHeaderIE2::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVStructured* sv = ValStructured(val);
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DV");
        return FALSE;
    }
    const CZuDV* list = sv->GetSubVal(0);
    const DWORD display = (flags & ZU_TXT_KEEP_FORM) ? (val->GetSenderFlags() << 4) : (flags & 0xF00);
    if (!list || (display & ZU_TXT_HEADER_ONE_LINE)) return CZuTextTypeStruct::EncodeText(val, out, trace, flags);
    const int32_t n = list->GetDTD()->AsArray() ? static_cast<const CZuDVArray*>(list)->GetSize() : 0;
    if (n == 0) return EncodeLine(val, list, 0, 0, out, trace, flags);
    for (int32_t i = 0; i < n; ++i)
        if (!EncodeLine(val, list, i, i + 1, out, trace, flags)) return FALSE;
    return TRUE;
}

// Text PDU.

CTextPDU::CTextPDU(DWORD flags) : m_dwPDUFlags(flags) {}

CTextPDU::CTextPDU(const CTextPDU& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDField(src), CZuDTDComplexField(src), CZuTextTypeStruct(src),
      m_headerIEs(src.m_headerIEs), m_dwPDUFlags(src.m_dwPDUFlags), m_nFirstHeader(src.m_nFirstHeader),
      m_nHeaderEnd(src.m_nHeaderEnd), m_pExtRule(src.m_pExtRule)
{
    if (m_pExtRule) m_pExtDTD = std::make_unique<CZuTextTypeArray>(m_pExtRule);
}

void CTextPDU::OnSubDTDsCloned()
{
    CZuTextTypeStruct::OnSubDTDsCloned();
    for (size_t i = 0; i < m_headerIEs.size() && i < m_mbrTypes.size(); ++i)
        if (m_headerIEs[i]) m_headerIEs[i] = GetTextIE(m_mbrTypes[i]);
}

void CTextPDU::AddElem(const CZuIdentified& ident, CZuTextType* rule, int32_t optional, int32_t kind, int32_t prepend)
{
    CZuTextType::AddElem(ident, rule, optional, kind, prepend);
}

CTextIE* CTextPDU::GetTextIE(CZuTextType* type) const
{
    return type ? dynamic_cast<CTextIE*>(type) : nullptr;
}

BOOL CTextPDU::MatchHeader(const CTextIE* ie, const CZuTextType* type, const CZuCharString& text, int32_t pos) const
{
    return ie && ie->MatchName(type, text, pos);
}

BOOL CTextPDU::SkipHeaderLine(const CZuCharString& text, int32_t& pos) const
{
    if (!(m_dwPDUFlags & ZU_TXTPDU_SKIP_BAD_HEADERS)) return FALSE;
    const int32_t n = text.GetLength();
    for (int32_t p = pos; p + 1 < n; ++p) {
        if (text.GetAt(p) != '\r' || text.GetAt(p + 1) != '\n') continue;
        if (p + 2 < n && (text.GetAt(p + 2) == ' ' || text.GetAt(p + 2) == '\t')) continue;
        pos = p + 2;
        return TRUE;
    }
    pos = n;
    return FALSE;
}

void CTextPDU::AddMember(const char* name, CZuTextType* type, BOOL optional, BOOL attrOption)
{
    const bool open = m_nFirstHeader >= 0 && m_nHeaderEnd < 0;
    CTextIE* ie = (open || optional) ? GetTextIE(type) : nullptr;
    CZuTextTypeStruct::AddMember(name, type, optional);
    RecordHeaderIE(ie, attrOption);
}

void CTextPDU::AddMemberIE(const CZuIdentified& ident, CZuTextType* type, BOOL optional, BOOL attrOption)
{
    const bool open = m_nFirstHeader >= 0 && m_nHeaderEnd < 0;
    CTextIE* ie = (open || optional) ? GetTextIE(type) : nullptr;
    CZuTextTypeStruct::AddMember(ident, type, optional, nullptr);
    RecordHeaderIE(ie, attrOption);
}

void CTextPDU::RecordHeaderIE(CTextIE* ie, BOOL attrOption)
{
    const int32_t i = GetMbrCount() - 1;
    if (attrOption) GetMbr(i).GetOrMakeAttrs().dwAttrs |= 0x4;
    if (m_headerIEs.size() <= static_cast<size_t>(i)) m_headerIEs.resize(static_cast<size_t>(i) + 1, nullptr);
    m_headerIEs[static_cast<size_t>(i)] = ie;
}

int32_t CTextPDU::BeginHeaders()
{
    m_nFirstHeader = GetMbrCount();
    return m_nFirstHeader;
}

int32_t CTextPDU::EndHeaders()
{
    m_nHeaderEnd = GetMbrCount();
    return m_nHeaderEnd;
}

void CTextPDU::SetExtensionRule(CZuTextType* rule)
{
    if (!rule || m_pExtRule) return;
    m_pExtRule = rule;
    m_pExtDTD = std::make_unique<CZuTextTypeArray>(rule);
    // The list of unrecognised lines is the structure's extension value: copied and compared
    // with the value.
    CZuDTDMembered::AddExtMarker(nullptr, CZuIdentified());
}

void CTextPDU::DecodeValGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t version) const
{
    auto* st = ZuAsStructDV(val);
    if (st && m_pExtDTD && !st->GetExtVal())
        st->SetExtVal(ZuNewTextDV(m_pExtDTD->AsDTD(), DecodeChildFlags(st), st, GetMbrCount()));
    CZuTextTypeStruct::DecodeValGeneric(val, bits, pos, opts, version);
}

CZuDVArray* CTextPDU::GetExtList(const CZuDV* val)
{
    const auto* st = ZuAsStructDV(val);
    return st ? ValArray(st->GetExtVal()) : nullptr;
}

namespace {

// The single narrow literal of a mandatory leading token without elements of its own (null if
// the element is not such a token; with exact, not such a token of the exact kind).
const CZuCharString* PlainLiteralOf(const CZuTextType::CTextElem& e, bool exact, bool& caseInsensitive)
{
    if (e.nKind != ZU_TXT_ELEM_LEADING || e.nOptional || !e.pRule) return nullptr;
    // The exact kind is told by its type, without a search of the class tree.
    const CZuTextTypeToken* tok = nullptr;
    if (typeid(*e.pRule) == typeid(CZuTextTypeToken))
        tok = static_cast<const CZuTextTypeToken*>(e.pRule);
    else if (!exact)
        tok = dynamic_cast<const CZuTextTypeToken*>(e.pRule);
    if (!tok || tok->GetLiteralCount() != 1 || tok->GetElemCount() != 0) return nullptr;
    const CZuCharString& lit = tok->GetLiteral(0)->GetChars();
    if (lit.IsWide() || lit.GetLength() == 0) return nullptr;
    caseInsensitive = tok->IsCaseInsensitive() != 0;
    return &lit;
}

// Whether a leading element matches wherever it stands.
bool AlwaysMatches(const CZuTextType::CTextElem& e)
{
    if (e.nOptional) return true;
    if (!e.pRule || typeid(*e.pRule) != typeid(CTextFastLWS)) return false;
    return static_cast<const CTextFastLWS*>(e.pRule)->MayBeEmpty() != 0;
}

} // namespace

const std::vector<CTextPDU::CNameKey>& CTextPDU::GetNameKeys() const
{
    if (m_keysOnce.Get()) return m_nameKeys;
    CZuOnceGuard guard(m_keysOnce);
    if (guard.IsDone()) return m_nameKeys;
    std::vector<CNameKey> keys(static_cast<size_t>(GetMbrCount()));
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        CNameKey& k = keys[static_cast<size_t>(i)];
        const CZuTextType* t = m_mbrTypes[static_cast<size_t>(i)];
        const auto* rep = dynamic_cast<const CTextRepeatedHeaderIE2*>(t);
        k.repeated = rep && rep->GetMbrCount() == 1 && rep->GetListType() != nullptr;
        if (!t) continue;
        // The first element may be any token of one literal (the key then only passes over
        // names); further literals join, and the key decides the match, only for tokens of the
        // exact kind, which match by their literal alone.
        int32_t e = 0;
        bool exact = true;
        while (e < t->GetElemCount()) {
            const CTextElem& elem = t->GetElem(e);
            bool noCase = false;
            const CZuCharString* lit = PlainLiteralOf(elem, e > 0, noCase);
            if (!lit) break;
            const bool plain = typeid(*elem.pRule) == typeid(CZuTextTypeToken);
            const size_t at = k.text.size();
            k.text.append(lit->GetNarrowData(), static_cast<size_t>(lit->GetLength()));
            k.fold.append(static_cast<size_t>(lit->GetLength()), noCase ? 1 : 0);
            if (noCase)
                for (size_t c = at; c < k.text.size(); ++c)
                    k.text[c] = ZuToAsciiUpper(k.text[c]);
            ++e;
            if (!plain) {
                exact = false;
                break;
            }
        }
        k.known = e > 0;
        k.decides = k.known && exact;
        for (int32_t r = e; k.decides && r < t->GetElemCount() && t->GetElem(r).nKind == ZU_TXT_ELEM_LEADING; ++r)
            k.decides = AlwaysMatches(t->GetElem(r));
    }
    CFirstOctetIndex index;
    for (int32_t c = 0; c < 256; ++c) {
        index.starts[c] = static_cast<int32_t>(index.members.size());
        const int32_t folded = c >= 'a' && c <= 'z' ? c - 32 : c;
        for (size_t i = 0; i < keys.size(); ++i) {
            const CNameKey& k = keys[i];
            if (!k.known || static_cast<BYTE>(k.text[0]) == (k.fold[0] ? folded : c))
                index.members.push_back(static_cast<int32_t>(i));
        }
    }
    index.starts[256] = static_cast<int32_t>(index.members.size());
    m_firstOctets = std::move(index);
    m_nameKeys = std::move(keys);
    return m_nameKeys;
}

bool CTextPDU::KeyMatches(const CNameKey& key, const CZuCharString& text, int32_t pos)
{
    if (!key.known) return true;
    const auto len = static_cast<int32_t>(key.text.size());
    if (text.GetLength() - pos < len) return false;
    const char* narrow = text.GetNarrowData();
    const char* k = key.text.data();
    const char* fold = key.fold.data();
    if (narrow) {
        const char* t = narrow + pos;
        // The last literal character (mostly the colon) parts most names that share a beginning.
        if (len > 1) {
            BYTE c = static_cast<BYTE>(t[len - 1]);
            if (fold[len - 1] && c >= 'a' && c <= 'z') c = static_cast<BYTE>(c - 32);
            if (c != static_cast<BYTE>(k[len - 1])) return false;
        }
        for (int32_t i = 0; i < len; ++i) {
            BYTE c = static_cast<BYTE>(t[i]);
            if (fold[i] && c >= 'a' && c <= 'z') c = static_cast<BYTE>(c - 32);
            if (c != static_cast<BYTE>(k[i])) return false;
        }
        return true;
    }
    for (int32_t i = 0; i < len; ++i) {
        int32_t c = text.GetAt(pos + i);
        if (fold[i] && c >= 'a' && c <= 'z') c -= 32;
        if (c != static_cast<BYTE>(k[i])) return false;
    }
    return true;
}

BOOL CTextPDU::HeaderLineMatches(const std::vector<CNameKey>& keys, int32_t i, const CZuCharString& text,
                                 int32_t pos) const
{
    const CTextIE* ie = static_cast<size_t>(i) < m_headerIEs.size() ? m_headerIEs[static_cast<size_t>(i)] : nullptr;
    if (static_cast<size_t>(i) < keys.size()) {
        const CNameKey& k = keys[static_cast<size_t>(i)];
        if (!KeyMatches(k, text, pos)) return FALSE;
        if (k.decides) return ie != nullptr;
    }
    return MatchHeader(ie, m_mbrTypes[static_cast<size_t>(i)], text, pos);
}

BOOL CTextPDU::IsRepeatedHeader(int32_t i) const
{
    const std::vector<CNameKey>& keys = GetNameKeys();
    if (static_cast<size_t>(i) < keys.size()) return keys[static_cast<size_t>(i)].repeated;
    const CZuTextType* t = m_mbrTypes[static_cast<size_t>(i)];
    const auto* rep = dynamic_cast<const CTextRepeatedHeaderIE2*>(t);
    return rep && rep->GetMbrCount() == 1 && rep->GetListType() != nullptr;
}

BOOL CTextPDU::DecodeMember(CZuDVStructured* sv, int32_t i, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                            int32_t base, DWORD flags, BOOL headerPhase, uint8_t* marks) const
{
    const bool rep = IsRepeatedHeader(i);
    const bool first = !headerPhase || !(marks[static_cast<size_t>(i)] & kMemberSeen);
    CZuDV* mv = sv->GetOrCreateSubVal(i, DecodeChildFlags(sv));
    int32_t n = 0;
    if (rep && !first)
        if (const CZuDVArray* list = ValArray(ValStructured(mv) ? ValStructured(mv)->GetSubVal(0) : nullptr))
            n = list->GetSize();
    const int32_t p0 = pos;
    const size_t e = trace.items.size();
    // The member name is needed for repeated occurrences and for reports only.
    const CString name = first ? CString() : GetMbr(i).GetId();
    const CTextIE* ie = static_cast<size_t>(i) < m_headerIEs.size() ? m_headerIEs[static_cast<size_t>(i)] : nullptr;
    const CZuTextType* type = m_mbrTypes[static_cast<size_t>(i)];
    const BOOL ok = ie ? ie->DecodeRepetition(type, mv, text, pos, trace, name, first, base, flags)
                       : DecodeTextAt(type, mv, text, pos, trace, base, flags);
    BOOL result = ok;
    if (ok) {
        if (trace.items.size() > e) NameItems(trace, e, GetMbr(i).GetId());
    } else {
        // The failure's own item is kept, named after the member.
        if (trace.current.nCode == 0 && trace.items.size() == e) trace.SetError(ZU_ERR_TXT_STRING_ARG, p0, "");
        trace.Commit();
        NameItems(trace, e, GetMbr(i).GetId());
        pos = p0;
        result = SkipHeaderLine(text, pos);
        if (result) {
            CZuDV* target = mv;
            if (rep) {
                auto* msv = ValStructured(mv);
                if (CZuDVArray* list = ValArray(msv->GetOrCreateSubVal(0, DecodeChildFlags(msv)))) {
                    list->SetSize(n + 1);
                    target = list->GetElement(n);
                }
            }
            AttachRawText(type, target, text, p0, pos, base);
        } else {
            pos = p0;
        }
    }
    if (first) marks[static_cast<size_t>(i)] |= kMemberSeen;
    return result;
}

BOOL CTextPDU::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                          DWORD flags) const
{
    CZuDVStructured* sv = ValStructured(val);
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, pos, "CTextPDU");
        trace.Commit();
        return FALSE;
    }
    auto* st = ZuAsStructDV(sv);
    const size_t e0 = trace.items.size();
    if (st) st->DeleteExtVal();
    const int32_t m = GetMbrCount();
    const int32_t n = text.GetLength();
    const DWORD cf = DecodeChildFlags(sv);
    // The marks of the members: on the stack for the member counts of usual messages.
    std::array<uint8_t, 48> localMarks{};
    std::vector<uint8_t> heapMarks;
    uint8_t* marks = localMarks.data();
    if (static_cast<size_t>(m) > localMarks.size()) {
        heapMarks.assign(static_cast<size_t>(m), 0);
        marks = heapMarks.data();
    }
    int32_t idx = 0;
    BOOL ok = DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1);
    auto positioned = [&]() {
        int32_t c = idx;
        return DecodeElems(text, pos, ZU_TXT_ELEM_POSITIONED, c, val, trace, flags, -1);
    };
    auto ieOf = [&](int32_t i) {
        return static_cast<size_t>(i) < m_headerIEs.size() ? m_headerIEs[static_cast<size_t>(i)] : nullptr;
    };
    // Members of the start line or of the body, in order.
    auto ordered = [&](int32_t from, int32_t to, bool body) {
        for (int32_t i = from; i < to; ++i) {
            const int32_t kind = GetMbr(i).nKind;
            bool doIt;
            if (kind == ZU_MBR_MANDATORY)
                doIt = true;
            else if (kind == ZU_MBR_OPTIONAL)
                doIt = !(body && !ieOf(i)) && pos < n && HeaderLineMatches(GetNameKeys(), i, text, pos);
            else
                doIt = sv->GetSubVal(i) != nullptr;
            if (doIt) {
                if (!DecodeMember(sv, i, text, pos, trace, base, flags, FALSE, marks)) return false;
                marks[static_cast<size_t>(i)] |= kMemberDecoded;
            }
            sv->UpdateCondMbrs(i, cf);
            if (doIt && (m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) && !positioned()) return false;
        }
        return true;
    };
    if (ok) {
        for (int32_t i = 0; i < m; ++i)
            if (GetMbr(i).nKind == ZU_MBR_OPTIONAL && sv->GetSubVal(i)) sv->DeleteSubVal(i);
        ok = ordered(0, StartLineEnd(), false);
    }
    if (ok && StartLineEnd() < m) {
        const int32_t hEnd = HeaderEndIdx();
        const int32_t blockStart = pos;
        while (ok && pos < n) {
            const int32_t c = text.GetAt(pos);
            if ((m_dwPDUFlags & ZU_TXTPDU_EMPTY_LINE_ENDS_HEADERS) && (c == '\r' || c == '\n')) break;
            int32_t found = -1;
            const std::vector<CNameKey>& keys = GetNameKeys();
            const auto tryMember = [&](int32_t j) {
                if (HeaderLineMatches(keys, j, text, pos)) found = j;
            };
            if (c >= 0 && c < 256) {
                // Only the members whose name can begin with the line's first octet, in order;
                // members past the keys follow them.
                const int32_t* at = m_firstOctets.members.data() + m_firstOctets.starts[c];
                const int32_t* end = m_firstOctets.members.data() + m_firstOctets.starts[c + 1];
                for (; at != end && found < 0 && *at < hEnd; ++at)
                    if (*at >= m_nFirstHeader) tryMember(*at);
                for (int32_t j = std::max(m_nFirstHeader, static_cast<int32_t>(keys.size())); j < hEnd && found < 0;
                     ++j)
                    tryMember(j);
            } else {
                for (int32_t j = m_nFirstHeader; j < hEnd && found < 0; ++j)
                    tryMember(j);
            }
            if (found >= 0) {
                if (!DecodeMember(sv, found, text, pos, trace, base, flags, TRUE, marks)) {
                    ok = FALSE;
                    break;
                }
                marks[static_cast<size_t>(found)] |= kMemberDecoded;
                sv->UpdateCondMbrs(found, cf);
                if ((m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) && !positioned()) {
                    ok = FALSE;
                    break;
                }
                if (pos >= n || pos == blockStart) break;
                continue;
            }
            if (!m_pExtRule || !st) break;
            CZuDVArray* list = ValArray(st->GetExtVal());
            if (!list) {
                st->SetExtVal(ZuNewTextDV(m_pExtDTD->AsDTD(), cf, st, m));
                list = ValArray(st->GetExtVal());
            }
            if (!list) break;
            const int32_t k = list->GetSize();
            list->SetSize(k + 1);
            ErrorTrace scratch;
            scratch.nDepth = trace.nDepth;
            const int32_t p0 = pos;
            if (!DecodeTextAt(m_pExtRule, list->GetElement(k), text, pos, scratch, base, flags) || pos == p0) {
                list->SetSize(k);
                pos = p0;
                break;
            }
            if ((m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) && !positioned()) {
                ok = FALSE;
                break;
            }
        }
    }
    if (ok && (m_dwPDUFlags & ZU_TXTPDU_EMPTY_LINE_ENDS_HEADERS)) {
        const int32_t before = pos;
        if (!positioned() && !(m_dwPDUFlags & ZU_TXTPDU_TOLERATE_NO_EMPTY_LINE)) {
            pos = before;
            trace.SetError(ZU_ERR_TXT_STRING_ARG, pos, "No CRLF after headers");
            ok = FALSE;
        }
    }
    if (ok && HeaderEndIdx() < m && m_nFirstHeader >= 0) ok = ordered(HeaderEndIdx(), m, true);
    if (ok) {
        // A missing mandatory header is reported whatever was reported before it.
        for (int32_t i = StartLineEnd(); i < HeaderEndIdx(); ++i) {
            if (GetMbr(i).nKind != ZU_MBR_MANDATORY || (marks[static_cast<size_t>(i)] & kMemberDecoded)) continue;
            CZuDV* mv = sv->GetOrCreateSubVal(i, cf);
            AttachRawText(m_mbrTypes[static_cast<size_t>(i)], mv, CZuCharString(), 0, 0, -1);
            trace.SetError(ZU_ERR_MANDATORY_MISSING, pos, GetMbr(i).GetId());
            trace.Commit();
        }
    }
    if (ok) {
        if (m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
        const bool onPositioned = idx < GetElemCount() && GetElem(idx).nKind == ZU_TXT_ELEM_POSITIONED;
        if (!onPositioned) ok = DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
    }
    if (st) {
        if (const CZuDVArray* list = ValArray(st->GetExtVal()); list && list->GetSize() == 0) st->DeleteExtVal();
    }
    if (ok) {
        trace.current.Clear();
        return trace.items.size() == e0;
    }
    trace.Commit();
    return FALSE;
}

BOOL CTextPDU::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVStructured* sv = ValStructured(val);
    if (!sv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVStruct");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int32_t cursor = idx;
    bool firstWritten = true;
    auto separator = [&]() {
        if (!(m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) || firstWritten) {
            firstWritten = false;
            return true;
        }
        int32_t c = cursor;
        return EncodeElems(out, ZU_TXT_ELEM_POSITIONED, c, val, trace, ZU_DV_SAMPLE, flags, -1) != FALSE;
    };
    auto ordered = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            const CZuDV* mv = sv->GetSubVal(i);
            if (!mv) continue;
            if (!separator()) return false;
            if (!EncodeSubVal(mv, out, trace, m_mbrTypes[static_cast<size_t>(i)], flags)) return false;
        }
        return true;
    };
    if (!ordered(0, StartLineEnd())) return FALSE;
    if (m_nFirstHeader >= 0) {
        struct CItem
        {
            const CZuDV* pVal; // the value written, or the first item of a line
            const CTextRepeatedHeaderIE2* pRep;
            const CZuDV* pHeader;
            const CZuDV* pList;
            int32_t nFirst, nEnd;
        };
        std::vector<CItem> items;
        const bool keep = (flags & ZU_TXT_KEEP_FORM) != 0;
        for (int32_t j = m_nFirstHeader; j < HeaderEndIdx(); ++j) {
            const CZuDV* mv = sv->GetSubVal(j);
            if (!mv) continue;
            const CZuDV* list = IsRepeatedHeader(j) ? ValStructured(mv)->GetSubVal(0) : nullptr;
            const auto* lv = list ? static_cast<const CZuDVArray*>(list) : nullptr;
            const DWORD display = keep ? (mv->GetSenderFlags() << 4) : (flags & 0xF00);
            if (lv && lv->GetDTD()->AsArray() && !mv->GetRawData() && !(display & ZU_TXT_HEADER_ONE_LINE) &&
                lv->GetSize() > 1) {
                const auto* rep = static_cast<const CTextRepeatedHeaderIE2*>(m_mbrTypes[static_cast<size_t>(j)]);
                const auto* o =
                    keep ? dynamic_cast<const CTextRepeatedHeaderIE2::CXSenderOpts*>(ZuGetTextSenderOpts(mv)) : nullptr;
                const int32_t size = lv->GetSize();
                for (int32_t k = 0; k < size;) {
                    int32_t end = k + 1;
                    if (o && !o->m_lineStarts.empty()) {
                        end = size;
                        for (int32_t s : o->m_lineStarts)
                            if (s > k && s < end) end = s;
                    }
                    items.push_back(CItem{lv->GetElement(k), rep, mv, lv, k, end});
                    k = end;
                }
                continue;
            }
            items.push_back(CItem{mv, nullptr, mv, nullptr, 0, 0});
        }
        if (const CZuDVArray* ext = GetExtList(val))
            for (int32_t k = 0; k < ext->GetSize(); ++k)
                items.push_back(CItem{ext->GetElement(k), nullptr, ext->GetElement(k), nullptr, 0, 0});
        if (flags & ZU_TXT_SHUFFLE_HEADERS) {
            const uint64_t h = val->GetHash();
            std::vector<CItem> order;
            for (const CItem& it : items) {
                const size_t k = order.size();
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(k == 0 ? 0 : h % k), it);
            }
            items.swap(order);
        } else if (keep) {
            std::stable_sort(items.begin(), items.end(), [](const CItem& a, const CItem& b) {
                const bool pa = a.pVal->HasEncPos(), pb = b.pVal->HasEncPos();
                if (pa != pb) return !pa;
                if (!pa) return a.pVal->GetIdxInParent() < b.pVal->GetIdxInParent();
                return a.pVal->GetEncPos().valuePos.first < b.pVal->GetEncPos().valuePos.first;
            });
        }
        for (const CItem& it : items) {
            if (!separator()) return FALSE;
            const BOOL ok = it.pRep ? it.pRep->EncodeLine(it.pHeader, it.pList, it.nFirst, it.nEnd, out, trace, flags)
                                    : EncodeSubVal(it.pVal, out, trace, ZuAsTextType(it.pVal->GetDTD()), flags);
            if (!ok) return FALSE;
        }
    }
    if (m_dwPDUFlags & ZU_TXTPDU_EMPTY_LINE_ENDS_HEADERS) {
        int32_t c = cursor;
        if (!EncodeElems(out, ZU_TXT_ELEM_POSITIONED, c, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    }
    if (!(m_dwPDUFlags & ZU_TXTPDU_NO_BODY) && m_nFirstHeader >= 0 && !ordered(HeaderEndIdx(), GetMbrCount()))
        return FALSE;
    if (m_dwPDUFlags & ZU_TXTPDU_ELEMS_SEPARATE) SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// Internet message.

CIMFMessage::CIMFMessage(BOOL tolerateNoEmptyLine) : CPrefixedTextPDU(tolerateNoEmptyLine ? 27 : 11)
{
    CZuTextType::AddElem(CZuIdentified(CString("CRLF after headers"), CString(), CString(), CZuDocReference()),
                         CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_POSITIONED, 0);
}

BOOL CIMFMessage::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    if (m_nHeaderEnd < 0 || !ValStructured(val)) return CTextPDU::EncodeText(val, out, trace, flags);
    // The body first, so that "Content-Length" counts the octets it takes on the wire.
    class CCoder : public CZuIMFMessageCoder
    {
    public:
        CCoder(const CIMFMessage& type, ErrorTrace& trace) : m_type(type), m_trace(trace) {}
        int32_t GetFirstBodyIdx() const override { return m_type.m_nHeaderEnd; }
        BOOL EncodeMbrText(const CZuDV* mbr, int32_t idx, CZuCharString& text, DWORD f) const override
        {
            return m_type.EncodeSubVal(mbr, text, m_trace, m_type.m_mbrTypes[static_cast<size_t>(idx)], f);
        }
        BOOL EncodeStartAndHeaders(const CZuDV* v, CZuCharString& text, DWORD f) const override
        {
            return m_type.CTextPDU::EncodeText(v, text, m_trace, f);
        }

    private:
        const CIMFMessage& m_type;
        ErrorTrace& m_trace;
    };
    const CCoder coder(*this, trace);
    return ZuEncodeIMFMessageText(coder, const_cast<CZuDV*>(val), out, flags);
}
