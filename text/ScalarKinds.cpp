// Strings, tokens, tokens with grammar, integers and reals as text.
#include "text/ScalarKinds.h"

#include "platform/Rand.h"

#include <climits>

namespace {

// Values of a character-string descriptor are character-string values.
CZuDVCharStr* CharStrOf(CZuDV* val)
{
    return val && val->GetDTD()->AsCharStr() ? static_cast<CZuDVCharStr*>(val) : nullptr;
}
const CZuDVCharStr* CharStrOf(const CZuDV* val)
{
    return CharStrOf(const_cast<CZuDV*>(val));
}

// Equality with the letters A-Z and a-z taken as equal.
bool ZuEqualNoCaseAscii(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool ZuIsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value's characters between two positions of the text.
void SetCharsFrom(CZuDV* val, const CZuCharString& text, int32_t from, int32_t to)
{
    if (CZuDVCharStr* cv = CharStrOf(val)) cv->SetCharsMid(text, from, to - from);
}

bool WantsDefault(DWORD creationFlags)
{
    return (creationFlags & ZU_DV_MBR_DEFAULTS) ||
           ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE));
}

// The shared encoding of strings, tokens and tokens with grammar: the elements around the
// value's characters.
BOOL EncodeCharStrText(const CZuTextType* type, const CZuDV* val, CZuCharString& out, CZuTextType::ErrorTrace& trace,
                       DWORD flags, bool withElems)
{
    const CZuDVCharStr* cv = CharStrOf(val);
    if (!cv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVCharStr");
        return FALSE;
    }
    int32_t idx = 0;
    if (withElems && !type->EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1))
        return FALSE;
    out += cv->GetChars();
    if (!withElems) return TRUE;
    type->SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return type->EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

} // namespace

void CZuTextCharSet::AddRange(DWORD from, DWORD to)
{
    m_bEmpty = false;
    for (DWORD c = from; c <= to && c < 256; ++c)
        m_low[c >> 6] |= uint64_t(1) << (c & 63);
    if (to >= 256) m_high.emplace_back(from < 256 ? 256 : from, to);
}

// Strings.

CZuTextTypeStr::CZuTextTypeStr(int32_t width, BOOL elemsSwitch)
    : CZuDTDCharStr(width, FALSE, 0, FALSE), CZuTextType(width), m_nElemsSwitch(elemsSwitch)
{
}

CZuTextTypeStr::CZuTextTypeStr(const CZuTextTypeStr& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDCharStr(src),
      CZuTextType(src), m_nMinSize(src.m_nMinSize), m_nMaxSize(src.m_nMaxSize), m_permitted(src.m_permitted),
      m_tolerated(src.m_tolerated), m_nElemsSwitch(src.m_nElemsSwitch)
{
    if (src.m_pDefault) m_pDefault = ZuDowncast<CZuDVCharStr>(src.m_pDefault->Clone(0, ZU_COPY_EXACT));
    if (src.m_pTolerated) m_pTolerated = std::make_unique<CZuDCCharStr>(*src.m_pTolerated);
}

void CZuTextTypeStr::AddCharRange(DWORD from, DWORD to)
{
    CZuDCAlphabet& a = GetLastEntry()->GetPart2();
    if (a.m_alphabets.empty()) a.Add(CZuDCSingleValTyped<CZuDVCharStr>());
    a.m_alphabets[0].AddRange({3, from, to});
    m_permitted.AddRange(from, to);
}

void CZuTextTypeStr::AddTolerantCharRange(DWORD from, DWORD to)
{
    if (!m_pTolerated) m_pTolerated = std::make_unique<CZuDCCharStr>();
    CZuDCAlphabet& a = m_pTolerated->GetPart2();
    if (a.m_alphabets.empty()) a.Add(CZuDCSingleValTyped<CZuDVCharStr>());
    a.m_alphabets[0].AddRange({3, from, to});
    m_tolerated.AddRange(from, to);
}

void CZuTextTypeStr::CopyAlphabet(const CZuTextTypeStr* other)
{
    if (!other || other->GetSetCount() == 0) return;
    const CZuDCAlphabet& src = other->GetSetAt(other->GetSetCount() - 1)->GetPart2();
    CZuDCAlphabet& dst = GetLastEntry()->GetPart2();
    for (const auto& alt : src.m_alphabets) {
        if (dst.m_alphabets.empty())
            dst.Add(alt);
        else
            dst.m_alphabets[0].Append(alt);
    }
    for (const auto& alt : src.m_alphabets)
        for (const auto& r : alt.m_codeRanges)
            m_permitted.AddRange(r.first, r.last);
}

void CZuTextTypeStr::InvertAlphabet()
{
    CZuTextCharSet held = m_permitted;
    CZuDCAlphabet& a = GetLastEntry()->GetPart2();
    a.m_alphabets.clear();
    m_permitted = CZuTextCharSet();
    for (int32_t i = 0; i < 256;) {
        if (held.Contains(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j + 1 < 256 && !held.Contains(j + 1))
            ++j;
        AddCharRange(static_cast<DWORD>(i), static_cast<DWORD>(j));
        i = j + 1;
    }
}

void CZuTextTypeStr::AllowAllChars()
{
    const int32_t w = GetBitsPerChar();
    AddCharRange(0, w >= 32 ? 0xFFFFFFFFu : (DWORD(1) << w) - 1);
}

void CZuTextTypeStr::SetDefaultValue(const CZuCharString& text)
{
    if (!m_pDefault) m_pDefault = ZuDowncast<CZuDVCharStr>(CZuDTDCharStr::CreateDV(0, nullptr, -1));
    m_pDefault->SetChars(text);
}

void CZuTextTypeStr::ComputeSizeBounds() const
{
    CZuOnceGuard guard(m_sizeOnce);
    if (guard.IsDone()) return;
    const int64_t lo = GetMinSize();
    int64_t hi = -1;
    if (!GetMaxSize(hi)) hi = -1;
    m_nMinSize = static_cast<int32_t>(std::min<int64_t>(lo, INT32_MAX));
    m_nMaxSize = hi < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(hi, INT32_MAX));
}

std::unique_ptr<CZuDV> CZuTextTypeStr::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDCharStr::CreateDV(creationFlags, parent, idx);
    if (m_pDefault && WantsDefault(creationFlags)) v->CopyValFrom(m_pDefault.get(), 0);
    return v;
}

BOOL CZuTextTypeStr::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    return EncodeCharStrText(this, val, out, trace, flags, m_nElemsSwitch != 0);
}

BOOL CZuTextTypeStr::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                DWORD flags) const
{
    int32_t idx = 0;
    if (m_nElemsSwitch && !DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    int32_t minSize, maxSize;
    GetSizeBounds(minSize, maxSize);
    const int32_t start = pos;
    int32_t limit = text.GetLength() - pos;
    if (limit < 0) limit = 0;
    if (maxSize >= 0 && limit > maxSize) limit = maxSize;
    int32_t taken = 0;
    if (m_permitted.IsEmpty()) {
        taken = limit;
    } else {
        const bool strict = (flags & ZU_TXT_STRICT) != 0;
        if (const char* narrow = text.GetNarrowData()) {
            // Narrow characters are octets: one bitmap of the permitted codes and, unless strict,
            // the tolerated ones.
            std::array<uint64_t, 4> accepted = m_permitted.GetLowBits();
            if (!strict)
                for (size_t w = 0; w < accepted.size(); ++w)
                    accepted[w] |= m_tolerated.GetLowBits()[w];
            const auto* s = reinterpret_cast<const BYTE*>(narrow) + pos;
            while (taken < limit && ((accepted[s[taken] >> 6] >> (s[taken] & 63)) & 1))
                ++taken;
        } else {
            while (taken < limit) {
                const int32_t c = text.GetAt(pos + taken);
                if (!m_permitted.Contains(c) && (strict || !m_tolerated.Contains(c))) break;
                ++taken;
            }
        }
    }
    if (taken < minSize) {
        if (CZuDVCharStr* cv = CharStrOf(val)) cv->SetChars(CZuCharString());
        pos = start;
        trace.SetError(ZU_ERR_TXT_STRING_ARG, start, "Wrong string size");
        return FALSE;
    }
    SetCharsFrom(val, text, start, start + taken);
    pos = start + taken;
    if (!m_nElemsSwitch) return TRUE;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

// Tokens.

CZuTextTypeToken::CZuTextTypeToken(int32_t width, BOOL caseSensitive)
    : CZuDTDCharStr(width, !caseSensitive, 0, FALSE), CZuTextType(width)
{
}

CZuTextTypeToken::CZuTextTypeToken(const CZuTextTypeToken& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDCharStr(src),
      CZuTextType(src), m_pDefault(src.m_pDefault), m_literals(src.m_literals)
{
}

void CZuTextTypeToken::AddLiteral(const CZuIdentified* ident, const CZuCharString& text, BOOL isDefault)
{
    auto owned = ZuDowncast<CZuDVCharStr>(CZuDTDCharStr::CreateDV(0, nullptr, -1));
    owned->SetChars(text);
    const CZuDVCharStr* lit = owned.get();
    GetLastEntry()->AddOwnedVal(std::move(owned));
    m_literals.push_back(CLiteral{&lit->GetChars(), lit->GetChars().GetNarrowData(), lit->GetChars().GetLength()});
    if (ident) {
        auto named = ZuDowncast<CZuDVCharStr>(CZuDTDCharStr::CreateDV(0, nullptr, -1));
        named->SetChars(text);
        AddNamedValDV(std::move(named), *ident);
    }
    if (isDefault) {
        auto def = ZuDowncast<CZuDVCharStr>(CZuDTDCharStr::CreateDV(0, nullptr, -1));
        def->SetChars(text);
        m_pDefault = std::move(def);
    }
}

void CZuTextTypeToken::AddLiteral(const CZuIdentified* ident, int32_t code, BOOL isDefault)
{
    CZuCharString s;
    s.AppendChar(code);
    AddLiteral(ident, s, isDefault);
}

int32_t CZuTextTypeToken::GetLiteralCount() const
{
    return GetSetCount() ? GetLastSetOrEmpty()->GetValCount() : 0;
}

const CZuDVCharStr* CZuTextTypeToken::GetLiteral(int32_t i) const
{
    if (i < 0 || i >= GetLiteralCount()) return nullptr;
    return static_cast<const CZuDVCharStr*>(GetLastSetOrEmpty()->GetValAt(i));
}

BOOL CZuTextTypeToken::IsFixedText() const
{
    if (!AreElemsFixed() || GetLiteralCount() != 1) return FALSE;
    const CZuCharString& lit = GetLiteral(0)->GetChars();
    if (lit.IsWide()) return FALSE;
    if (!IsCaseInsensitive()) return TRUE;
    CString lower = lit.GetStr(), upper = lit.GetStr();
    lower.MakeLower();
    upper.MakeUpper();
    return lower == upper;
}

BOOL CZuTextTypeToken::IsFixedTextCached() const
{
    CZuOnceGuard guard(m_fixedOnce);
    if (!guard.IsDone()) m_nFixed = IsFixedText();
    return m_nFixed;
}

std::unique_ptr<CZuDV> CZuTextTypeToken::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v =
        CZuDTDCharStr::CreateDV(creationFlags & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM), parent, idx);
    const int32_t n = GetLiteralCount();
    auto* cv = static_cast<CZuDVCharStr*>(v.get());
    if ((creationFlags & ZU_DV_RANDOM) && n > 0) {
        cv->SetChars(GetLiteral(ZuRand() % n)->GetChars());
    } else if (creationFlags & (ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS)) {
        if (m_pDefault && m_pDefault->GetChars().GetLength() > 0)
            cv->SetChars(m_pDefault->GetChars());
        else if (n > 0)
            cv->SetChars(GetLiteral(0)->GetChars());
    }
    return v;
}

BOOL CZuTextTypeToken::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    return EncodeCharStrText(this, val, out, trace, flags, true);
}

BOOL CZuTextTypeToken::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                                  DWORD flags) const
{
    // Most tokens are one narrow literal without elements (a name, a colon): matched here, on a
    // short path; the others, and a literal list changed since it was kept, go the general way.
    const char* a = text.GetNarrowData();
    if (a && m_elems.empty() && m_literals.size() == 1 && m_literals[0].pNarrow && GetLiteralCount() == 1) {
        const CLiteral& lit = m_literals[0];
        const int32_t l = lit.nLength;
        bool match = l <= text.GetLength() - pos;
        if (match) {
            if (l == 1 && (!IsCaseInsensitive() || !ZuIsAsciiLetter(lit.pNarrow[0])))
                match = a[pos] == lit.pNarrow[0];
            else
                match = IsCaseInsensitive() ? ZuEqualNoCaseAscii(a + pos, lit.pNarrow, l)
                                            : memcmp(a + pos, lit.pNarrow, static_cast<size_t>(l)) == 0;
        }
        if (!match) {
            trace.SetError(ZU_ERR_TXT_STRING, pos);
            return FALSE;
        }
        SetCharsFrom(val, text, pos, pos + l);
        pos += l;
        return TRUE;
    }
    return DecodeLiterals(val, text, pos, trace, base, flags);
}

BOOL CZuTextTypeToken::DecodeLiterals(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                      DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const bool caseSensitive = !IsCaseInsensitive();
    const int32_t remain = text.GetLength() - pos;
    int32_t len = -1;
    const char* a = text.GetNarrowData();
    // The literals of the last set; the kept list serves while it is the same list.
    std::vector<CLiteral> other;
    const std::vector<CLiteral>* table = &m_literals;
    if (static_cast<int32_t>(m_literals.size()) != GetLiteralCount()) {
        for (int32_t i = 0; i < GetLiteralCount(); ++i) {
            const CZuCharString& c = GetLiteral(i)->GetChars();
            other.push_back(CLiteral{&c, c.GetNarrowData(), c.GetLength()});
        }
        table = &other;
    }
    for (const CLiteral& lit : *table) {
        const int32_t l = lit.nLength;
        if (l > remain) continue;
        bool match;
        if (a && lit.pNarrow) {
            // Most literals are one punctuation character: compared without a call.
            if (l == 1 && (caseSensitive || !ZuIsAsciiLetter(lit.pNarrow[0])))
                match = a[pos] == lit.pNarrow[0];
            else
                match = caseSensitive ? memcmp(a + pos, lit.pNarrow, static_cast<size_t>(l)) == 0
                                      : ZuEqualNoCaseAscii(a + pos, lit.pNarrow, l);
        } else {
            match = text.CompareMid(*lit.pChars, caseSensitive, pos, l) != FALSE;
        }
        if (match) {
            len = l;
            break;
        }
    }
    if (len < 0) {
        trace.SetError(ZU_ERR_TXT_STRING, pos);
        return FALSE;
    }
    SetCharsFrom(val, text, pos, pos + len);
    pos += len;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

// Tokens with grammar.

CZuTextTypeTokenWithGrammar::CZuTextTypeTokenWithGrammar(int32_t width, BOOL caseSensitive)
    : CZuDTDCharStr(width, !caseSensitive, 0, FALSE), CZuTextType(width)
{
}

CZuTextTypeTokenWithGrammar::CZuTextTypeTokenWithGrammar(const CZuTextTypeTokenWithGrammar& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDCharStr(src),
      CZuTextType(src), CZuDCCharStrWithGrammarSubtypeable(src)
{
    if (src.m_pDefault) m_pDefault = ZuDowncast<CZuDVCharStr>(src.m_pDefault->Clone(0, ZU_COPY_EXACT));
}

BOOL CZuTextTypeTokenWithGrammar::Check(const CZuDV* val, DWORD flags, int32_t* failIdx) const
{
    const int32_t n = CZuDCCharStrWithGrammarSubtypeable::GetSetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (!CZuDCCharStrWithGrammarSubtypeable::GetSetAt(i)->Check(val, flags)) {
            if (failIdx) *failIdx = i;
            return FALSE;
        }
    }
    return TRUE;
}

const CZuTextGrammar& CZuTextTypeTokenWithGrammar::GetGrammar() const
{
    return CZuDCCharStrWithGrammarSubtypeable::GetLastSetOrEmpty()->GetGrammar();
}

void CZuTextTypeTokenWithGrammar::SetDefaultText(const CZuCharString& text)
{
    if (!m_pDefault) m_pDefault = ZuDowncast<CZuDVCharStr>(CZuDTDCharStr::CreateDV(0, nullptr, -1));
    m_pDefault->SetChars(text);
}

void CZuTextTypeTokenWithGrammar::CollectSubTextTypes(std::vector<CZuTextType*>& types) const
{
    CZuTextType::CollectSubTextTypes(types);
    if (CZuDCCharStrWithGrammarSubtypeable::GetSetCount() > 0)
        types.push_back(const_cast<CZuTextGrammar*>(&GetGrammar()));
}

BOOL CZuTextTypeTokenWithGrammar::GenerateText(CZuCharString& out, ErrorTrace& trace, DWORD creationFlags) const
{
    const CZuTextGrammar& g = GetGrammar();
    DWORD cf = creationFlags;
    for (int32_t attempt = 1;; ++attempt) {
        const int32_t mark = out.GetLength();
        int32_t idx = 0;
        if (!g.EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, nullptr, trace, cf, 0, -1)) return FALSE;
        if (g.IsAllowed(out, mark, -1)) return TRUE;
        out.SetSize(mark);
        if (!(cf & ZU_DV_RANDOM) || attempt >= 5) {
            trace.SetError(ZU_ERR_TXT_CREATES_PROHIBITED, -1);
            return FALSE;
        }
        if (attempt == 4) cf = (cf & ~ZU_DV_RANDOM) | ZU_DV_MBR_DEFAULTS;
    }
}

std::unique_ptr<CZuDV> CZuTextTypeTokenWithGrammar::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v =
        CZuDTDCharStr::CreateDV(creationFlags & ~(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS | ZU_DV_RANDOM), parent, idx);
    // A grammar that refers to itself ends once the type repeats among the ancestors.
    int32_t seen = 0;
    for (const CZuDV* p = parent; p; p = p->GetParent())
        if (p->GetDTD() == static_cast<const CZuDTD*>(this)) ++seen;
    if (seen > 1) return v;
    auto* cv = static_cast<CZuDVCharStr*>(v.get());
    if (!WantsDefault(creationFlags)) return v;
    if (m_pDefault && m_pDefault->GetChars().GetLength() > 0) {
        cv->SetChars(m_pDefault->GetChars());
        if (!GetGrammar().IsAllowed(cv->GetChars(), 0, -1)) {
            cv->SetChars(CZuCharString());
            throw CZuExceptionDV(cv, ZU_ERR_TXT_PROHIBITED);
        }
        return v;
    }
    if ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE)) {
        CZuCharString text;
        ErrorTrace trace;
        if (!GenerateText(text, trace, creationFlags)) {
            trace.Commit();
            const int32_t code = trace.items.empty() ? ZU_ERR_TXT_CREATES_PROHIBITED : trace.items.front().nCode;
            throw ZuTextCodeException(cv, code,
                                      trace.items.empty() ? "" : static_cast<const char*>(trace.items.front().strText));
        }
        cv->SetChars(text);
    }
    return v;
}

BOOL CZuTextTypeTokenWithGrammar::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    return EncodeCharStrText(this, val, out, trace, flags, true);
}

BOOL CZuTextTypeTokenWithGrammar::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace,
                                             int32_t, DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const CZuTextGrammar& g = GetGrammar();
    const int32_t start = pos;
    if (!g.MatchRules(text, pos, trace, flags & ZU_TXT_STRICT)) {
        pos = start;
        return FALSE;
    }
    if (!g.IsAllowed(text, start, pos)) {
        trace.SetError(ZU_ERR_TXT_PROHIBITED, pos);
        pos = start;
        return FALSE;
    }
    SetCharsFrom(val, text, start, pos);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

// Integers.

CZuTextTypeInteger::CZuTextTypeInteger(BOOL confined, uint32_t maxDigits, int32_t minDigits, int32_t base,
                                       BOOL isUnsigned, BOOL spacePadding, int32_t width, BOOL signMandatory)
    : CZuDTDInteger(confined, width, isUnsigned, 0), CZuTextType(8), m_nMaxDigits(maxDigits), m_nMinDigits(minDigits),
      m_nBase(base), m_nSpacePadding(spacePadding), m_nSignMandatory(signMandatory)
{
    const uint64_t b = base == -1 ? 10 : static_cast<uint64_t>(base);
    uint64_t power = 1;
    bool small = b >= 2;
    for (uint32_t i = 0; small && i < maxDigits; ++i) {
        power *= b;
        if (power - 1 >= 4294967295ull) small = false;
    }
    if (small && maxDigits > 0) {
        const int64_t top = static_cast<int64_t>(power - 1);
        GetLastEntry()->AddRange(CZuRangeInt(isUnsigned ? 0 : -top, top));
    }
}

void CZuTextTypeInteger::SetDefaultVal(int64_t number)
{
    if (!m_pDefault)
        m_pDefault = std::make_shared<CZuDVInteger>(number, this);
    else
        m_pDefault->SetVal(number);
}

std::unique_ptr<CZuDV> CZuTextTypeInteger::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDInteger::CreateDV(creationFlags, parent, idx);
    if (m_pDefault && WantsDefault(creationFlags)) v->CopyValFrom(m_pDefault.get(), 0);
    return v;
}

namespace {

int32_t DigitValue(int32_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

BOOL CZuTextTypeInteger::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                    DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t start = pos;
    const int32_t n = text.GetLength();
    int32_t p = pos;
    bool neg = false;
    bool signRead = false;
    if (m_nSignMandatory) {
        const int32_t c = p < n ? text.GetAt(p) : -1;
        if (c != '+' && c != '-') {
            trace.SetError(ZU_ERR_TXT_INTEGER, p);
            return FALSE;
        }
        neg = c == '-';
        signRead = true;
        ++p;
    }
    if (m_nMaxDigits == 0 || p >= n) {
        trace.SetError(ZU_ERR_TXT_INTEGER, start);
        return FALSE;
    }
    int32_t b = m_nBase;
    if (b == -1) {
        if (n - p >= 3 && text.GetAt(p) == '0' && (text.GetAt(p + 1) == 'x' || text.GetAt(p + 1) == 'X')) {
            b = 16;
            p += 2;
        } else {
            b = 10;
        }
    }
    uint64_t num = 0;
    uint32_t digits = 0;
    bool overflow = false;
    bool firstZero = false;
    bool lower = false, upper = false;
    const bool signedDTD = !IsUnsigned();
    while (p < n && digits < m_nMaxDigits) {
        const int32_t c = text.GetAt(p);
        const int32_t d = DigitValue(c);
        if (c >= 'a' && c <= 'z') lower = true;
        if (c >= 'A' && c <= 'Z') upper = true;
        if (d >= 0 && d < b) {
            if (digits == 0) firstZero = d == 0;
            if (num > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(b)) overflow = true;
            num = num * static_cast<uint64_t>(b) + static_cast<uint64_t>(d);
            ++digits;
            ++p;
            continue;
        }
        if (digits == 0) {
            if (c == '-' && signedDTD && !m_nSignMandatory && !signRead) {
                neg = true;
                signRead = true;
                ++p;
                continue;
            }
            if (c == ' ' && m_nSpacePadding) {
                ++p;
                continue;
            }
        }
        break;
    }
    if (digits == 0) {
        trace.SetError(ZU_ERR_TXT_INTEGER, start);
        return FALSE;
    }
    // A digit run past the 64-bit range is refused rather than wrapped to a wrong number.
    if (!overflow) {
        const uint64_t limit =
            neg ? (uint64_t(1) << 63) : (b == 16 || !signedDTD ? UINT64_MAX : (uint64_t(1) << 63) - 1);
        overflow = num > limit;
    }
    if (overflow) {
        trace.SetError(ZU_ERR_TXT_INTEGER, start);
        return FALSE;
    }
    pos = p;
    if (CZuDVInteger* iv = val && val->GetDTD()->AsInteger() ? static_cast<CZuDVInteger*>(val) : nullptr)
        iv->SetVal(static_cast<int64_t>(neg ? uint64_t(0) - num : num));
    if ((flags & ZU_TXT_KEEP_FORM) && val) {
        const bool zeros = firstZero && digits == m_nMaxDigits && static_cast<uint32_t>(m_nMinDigits) < m_nMaxDigits &&
                           !m_nSpacePadding;
        const bool negZero = m_nSignMandatory && num == 0 && neg;
        auto* o = dynamic_cast<CXSenderOpts*>(ZuGetTextSenderOpts(val));
        if (!o && (zeros || negZero)) o = dynamic_cast<CXSenderOpts*>(ZuGetOrMakeTextSenderOpts(val));
        if (o) {
            o->m_nLeadingZeros = zeros;
            o->m_nNegativeZero = negZero;
        }
    }
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1)) return FALSE;
    if ((flags & ZU_TXT_KEEP_FORM) && val && m_nBase == 16) {
        DWORD f = (val->GetSenderFlags() << 4) & ~(ZU_TXT_HEX_CASE_FIXED | ZU_TXT_HEX_LOWER);
        if (lower && !upper) f |= ZU_TXT_HEX_CASE_FIXED | ZU_TXT_HEX_LOWER;
        if (upper && !lower) f |= ZU_TXT_HEX_CASE_FIXED;
        val->SetOptFlags(f);
    }
    return TRUE;
}

BOOL CZuTextTypeInteger::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    const CZuDVInteger* iv = val && val->GetDTD()->AsInteger() ? static_cast<const CZuDVInteger*>(val) : nullptr;
    if (!iv) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVInteger");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    const int64_t v = iv->GetVal();
    const bool keep = (flags & ZU_TXT_KEEP_FORM) != 0;
    const DWORD display = keep ? (val->GetSenderFlags() << 4) : (flags & ZU_TXT_DISPLAY_MASK);
    char buf[80];
    if (m_nBase == 10 || m_nBase == -1) {
        // An unsigned type writes its whole 64-bit range as unsigned, never as a negative number.
        if (IsUnsigned())
            snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
        else
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else if (m_nBase == 16) {
        const bool up = (display & ZU_TXT_HEX_CASE_FIXED) && !(display & ZU_TXT_HEX_LOWER);
        snprintf(buf, sizeof buf, up ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    } else {
        // Other bases write the unsigned two's complement: of the low 32 bits while the number
        // fits them, else of all 64 bits (no digits are lost).
        uint64_t u = v >= INT32_MIN && v <= INT32_MAX ? static_cast<uint32_t>(static_cast<int32_t>(v))
                                                      : static_cast<uint64_t>(v);
        const uint64_t b = m_nBase >= 2 && m_nBase <= 36 ? static_cast<uint64_t>(m_nBase) : 10;
        char tmp[72];
        int32_t k = 0;
        do {
            const uint64_t d = u % b;
            tmp[k++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            u /= b;
        } while (u);
        for (int32_t i = 0; i < k; ++i)
            buf[i] = tmp[k - 1 - i];
        buf[k] = 0;
    }
    CString digits(buf);
    bool minus = false;
    while (!digits.IsEmpty() && digits[0] == '-') {
        digits = digits.Mid(1);
        minus = true;
    }
    const auto* o = keep ? dynamic_cast<const CXSenderOpts*>(ZuGetTextSenderOpts(val)) : nullptr;
    const bool padSpaces = m_nSpacePadding != 0;
    CString pad;
    int32_t want = m_nMinDigits;
    if (o && o->m_nLeadingZeros && static_cast<uint32_t>(want) < m_nMaxDigits)
        want = static_cast<int32_t>(m_nMaxDigits);
    const int32_t missing = want - digits.GetLength() - ((minus && !m_nSignMandatory && padSpaces) ? 1 : 0);
    CString text;
    if (m_nSignMandatory) {
        const bool negSign = v < 0 || (v == 0 && o && o->m_nNegativeZero);
        text = negSign ? "-" : "+";
        for (int32_t i = 0; i < missing; ++i)
            text += (padSpaces && !(o && o->m_nLeadingZeros)) ? ' ' : '0';
        text += digits;
    } else if (padSpaces && !(o && o->m_nLeadingZeros)) {
        for (int32_t i = 0; i < missing; ++i)
            text += ' ';
        if (minus) text += '-';
        text += digits;
    } else {
        if (minus) text += '-';
        for (int32_t i = 0; i < missing; ++i)
            text += '0';
        text += digits;
    }
    out += CZuCharString(text);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}

// Reals.

CZuTextTypeReal::CZuTextTypeReal() : CZuTextType(8) {}

std::unique_ptr<CZuDV> CZuTextTypeReal::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDReal::CreateDV(creationFlags, parent, idx);
    if (m_pDefault && WantsDefault(creationFlags)) v->CopyValFrom(m_pDefault, 0);
    return v;
}

BOOL CZuTextTypeReal::DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t,
                                 DWORD flags) const
{
    int32_t idx = 0;
    if (!DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, val, trace, flags, -1)) return FALSE;
    const int32_t start = pos;
    const int32_t n = text.GetLength();
    int32_t p = pos;
    while (p < n) {
        const int32_t c = text.GetAt(p);
        if ((c >= '0' && c <= '9') || c == '.' || ((c == '+' || c == '-') && p == start))
            ++p;
        else
            break;
    }
    if (p == start) {
        trace.SetError(ZU_ERR_TXT_INTEGER, start);
        return FALSE;
    }
    CZuCharString part;
    part.AssignMid(text, start, p - start);
    const CString s = part.GetStr();
    // Without a value the text is checked through a scratch value.
    std::unique_ptr<CZuDV> scratch;
    CZuDV* target = val;
    if (!target) {
        scratch = ZuNewTextDV(static_cast<const CZuDTDReal*>(this), 0);
        target = scratch.get();
    }
    CString error;
    BOOL ok = FALSE;
    try {
        ok = target->FromStr(s, &error);
    } catch (CException&) {
        ok = FALSE;
    }
    if (!ok) {
        trace.SetError(ZU_ERR_TXT_INTEGER, start);
        return FALSE;
    }
    pos = p;
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return DecodeElems(text, pos, ZU_TXT_ELEM_TRAILING, idx, val, trace, flags, -1);
}

BOOL CZuTextTypeReal::EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const
{
    if (!ZuAsRealDV(val)) {
        trace.SetError(ZU_ERR_TXT_INVALID_CLASS, -1, "DVReal");
        return FALSE;
    }
    int32_t idx = 0;
    if (!EncodeElems(out, ZU_TXT_ELEM_LEADING, idx, val, trace, ZU_DV_SAMPLE, flags, -1)) return FALSE;
    CString s;
    val->ToStr(s, 0);
    out += CZuCharString(s);
    SkipElems(ZU_TXT_ELEM_POSITIONED, idx);
    return EncodeElems(out, ZU_TXT_ELEM_TRAILING, idx, val, trace, ZU_DV_SAMPLE, flags, -1);
}
