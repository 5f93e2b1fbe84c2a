// Text grammars with prohibited entries, the grammar constraint with its result cache, and the
// grammar context of the definition builders.
#include "text/TextGrammar.h"
#include "text/TextPDU.h"

// Grammar.

CZuTextGrammar::CZuTextGrammar() : CZuDTDCharStr(8, FALSE, 0, FALSE), CZuTextType(8) {}

CZuTextGrammar::CZuTextGrammar(const CZuTextGrammar& src)
    : CZuDCMultiple(src), CZuDTD(src), CZuDTDSized(src), CZuDTDField(src), CZuDTDComplexField(src), CZuDTDCharStr(src),
      CZuTextType(src), m_prohibited(src.m_prohibited)
{
}

BOOL CZuTextGrammar::EncodeText(const CZuDV*, CZuCharString&, ErrorTrace& trace, DWORD) const
{
    trace.SetError(ZU_ERR_TXT_PARSER, -1);
    return FALSE;
}

BOOL CZuTextGrammar::DecodeText(CZuDV*, const CZuCharString&, int32_t& pos, ErrorTrace& trace, int32_t, DWORD) const
{
    trace.SetError(ZU_ERR_TXT_PARSER, pos);
    return FALSE;
}

void CZuTextGrammar::AddProhibitedValue(const CZuCharString& text, int32_t caseSensitive)
{
    m_prohibited.push_back(CProhibitedValue{text, 2, caseSensitive});
}

void CZuTextGrammar::AddProhibitedAffix(const CZuCharString& text, int32_t isPrefix, int32_t caseSensitive)
{
    m_prohibited.push_back(CProhibitedValue{text, isPrefix ? 0 : 1, caseSensitive});
}

int32_t CZuTextGrammar::IsAllowed(const CZuCharString& text, int32_t from, int32_t to) const
{
    const int32_t len = text.GetLength();
    const int32_t end = (to < 0 || to > len) ? len : to;
    for (const CProhibitedValue& e : m_prohibited) {
        const int32_t l = e.text.GetLength();
        const bool cs = e.nCaseSensitive != 0;
        if (e.nKind == 2) {
            if (end < from) continue;
            if (end - from == l && text.CompareMid(e.text, cs, from, l)) return 0;
        } else {
            if (end - from < l) continue;
            const int32_t at = e.nKind == 0 ? from : end - l;
            if (text.CompareMid(e.text, cs, at, l)) return 0;
        }
    }
    return 1;
}

BOOL CZuTextGrammar::MatchRules(const CZuCharString& text, int32_t& pos, ErrorTrace& trace, DWORD flags) const
{
    int32_t idx = 0;
    return DecodeElems(text, pos, ZU_TXT_ELEM_LEADING, idx, nullptr, trace, flags, -1);
}

void CZuTextGrammar::DescribeGrammar(CZuFormatted& out) const
{
    if (m_elems.empty()) return;
    CZuFormatted g("Grammar");
    if (m_elems.size() == 1) {
        g.SetText(m_elems[0].pRule->GetAbnfText());
    } else {
        for (const CTextElem& e : m_elems)
            g += CZuFormatted(e.pRule->GetAbnfText());
    }
    if (!m_prohibited.empty()) {
        CZuFormatted p("Prohibited Values");
        for (const CProhibitedValue& e : m_prohibited) {
            const char* label = e.nKind == 0   ? "Prohibited prefix: "
                                : e.nKind == 1 ? "Prohibited postfix: "
                                               : "Prohibited value: ";
            p += CZuFormatted(CString(label) + ToText(e.text, 0));
        }
        g += p;
    }
    out += g;
}

// Grammar constraint.

CZuDCGrammar::CZuDCGrammar(const CZuDCGrammar& src) : m_grammar(src.m_grammar)
{
    std::lock_guard<std::mutex> lock(src.m_cacheLock);
    m_cache = src.m_cache;
}

size_t CZuDCGrammar::GetCacheSize() const
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_cache.size();
}

void CZuDCGrammar::ClearCache()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_cache.clear();
}

BOOL CZuDCGrammar::CheckGrammar(const CZuCharString& chars) const
{
    const bool narrow = !chars.IsWide();
    std::string key;
    if (narrow) {
        key.assign(chars.GetNarrowData(), static_cast<size_t>(chars.GetLength()));
        std::lock_guard<std::mutex> lock(m_cacheLock);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) return it->second;
    }
    CZuTextType::ErrorTrace trace;
    int32_t pos = 0;
    const int32_t n = m_grammar.GetElemCount();
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i) {
        const CZuTextType::CTextElem& e = m_grammar.GetElem(i);
        if (e.nKind != ZU_TXT_ELEM_LEADING) continue;
        const int32_t start = pos;
        if (!e.pRule->DecodeText(nullptr, chars, pos, trace, -1, ZU_TXT_STRICT)) {
            pos = start;
            if (!e.nOptional) ok = false;
        }
    }
    if (ok && !m_grammar.IsAllowed(chars, 0, pos)) {
        trace.SetError(ZU_ERR_TXT_PROHIBITED, pos);
        ok = false;
    }
    const int32_t result = ok && pos >= chars.GetLength() ? 1 : 0;
    if (narrow) {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        if (m_cache.size() >= kCacheLimit) m_cache.clear();
        m_cache.emplace(std::move(key), result);
        if (m_cache.load_factor() > 5.0f) m_cache.rehash(m_cache.size());
    }
    return result;
}

CZuDCCharStrWithGrammar::CZuDCCharStrWithGrammar(const CZuDCCharStrWithGrammar& src)
    : CZuDC(src), CZuDCCharStr(src), CZuDCGrammar(src), m_ruleIdx(src.m_ruleIdx)
{
}

BOOL CZuDCCharStrWithGrammar::IsEmpty() const
{
    return CZuDCCharStr::IsEmptySet() && m_grammar.GetElemCount() == 0;
}

BOOL CZuDCCharStrWithGrammar::Check(const CZuDV* val, DWORD flags) const
{
    if (IsEmpty()) return TRUE;
    if (!CZuDCCharStr::IsEmptySet() && !CZuDCCharStr::Check(val, flags)) return FALSE;
    if (m_grammar.GetElemCount() == 0 && m_grammar.GetProhibitedCount() == 0) return TRUE;
    const CZuDVCharStr* cv = ZuAsCharStrDV(val);
    if (!cv) return FALSE;
    return CheckGrammar(cv->GetChars());
}

void CZuDCCharStrWithGrammar::Describe(CZuFormattedList& out) const
{
    CZuFormatted piece;
    Describe(piece);
    for (int32_t i = 0; i < piece.GetSubItemCount(); ++i)
        out.Add(piece.GetSubItem(i));
}

void CZuDCCharStrWithGrammar::Describe(CZuFormatted& out) const
{
    if (!CZuDCCharStr::IsEmptySet()) {
        CZuFormattedList parts;
        CZuDCCharStr::Describe(parts);
        for (int32_t i = 0; i < parts.GetSize(); ++i)
            out += parts[i];
    }
    m_grammar.DescribeGrammar(out);
}

// Grammar context.

CZuTextRuleTable::CZuTextRuleTable(uint32_t width, uint32_t caseSensitive)
    : m_nWidth(width), m_nCaseSensitive(caseSensitive),
      m_pIndex(std::make_unique<std::unordered_map<std::string, int32_t, CNoCaseHash, CNoCaseEq>>())
{
}

CZuTextRuleTable::CZuTextRuleTable(const CZuTextRuleTable& src)
    : m_nWidth(src.m_nWidth), m_nCaseSensitive(src.m_nCaseSensitive),
      m_pIndex(std::make_unique<std::unordered_map<std::string, int32_t, CNoCaseHash, CNoCaseEq>>())
{
    *this = src;
}

CZuTextRuleTable& CZuTextRuleTable::operator=(const CZuTextRuleTable& src)
{
    if (this == &src) return *this;
    m_nWidth = src.m_nWidth;
    m_nCaseSensitive = src.m_nCaseSensitive;
    m_nElemOption = src.m_nElemOption;
    m_dwFlags = src.m_dwFlags;
    m_nFurther = src.m_nFurther;
    m_docRef = src.m_docRef;
    m_pIntDC = std::make_unique<CZuDCInteger>(*src.m_pIntDC);
    m_rules = src.m_rules;
    RebuildIndex();
    return *this;
}

void CZuTextRuleTable::RebuildIndex()
{
    if (!m_pIndex) return;
    m_pIndex->clear();
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const CString id = m_rules[i].ident.GetId();
        (*m_pIndex)[std::string(id.GetString())] = static_cast<int32_t>(i);
    }
}

void CZuTextRuleTable::AddRule(const CZuIdentified& ident, CZuTextType* type)
{
    if (!type) return;
    m_rules.push_back(CEntry{ident, type});
    if (m_pIndex) {
        const CString id = ident.GetId();
        (*m_pIndex)[std::string(id.GetString())] = static_cast<int32_t>(m_rules.size() - 1);
    }
}

int32_t CZuTextRuleTable::AppendRules(const CZuTextRuleTable& src, int32_t n)
{
    const int32_t first = GetRuleCount();
    const int32_t count = n < 0 || n > src.GetRuleCount() ? src.GetRuleCount() : n;
    // Copied first: the source may be this table.
    std::vector<CEntry> added(src.m_rules.begin(), src.m_rules.begin() + count);
    for (CEntry& e : added)
        AddRule(e.ident, e.pType);
    return first;
}

void CZuTextRuleTable::CopyHeaderRules(CZuTextRuleTable& target) const
{
    for (const CEntry& e : m_rules)
        if (dynamic_cast<const CTextIE*>(e.pType)) target.AddRule(e.ident, e.pType);
}

int32_t CZuTextRuleTable::FindRuleIndex(const char* name) const
{
    if (!name) return -1;
    if (m_pIndex) {
        auto it = m_pIndex->find(std::string(name));
        return it == m_pIndex->end() ? -1 : it->second;
    }
    for (size_t i = 0; i < m_rules.size(); ++i)
        if (ZuStrICmp(m_rules[i].ident.GetId().GetString(), name) == 0) return static_cast<int32_t>(i);
    return -1;
}

CZuTextType* CZuTextRuleTable::FindRule(const char* name) const
{
    const int32_t i = FindRuleIndex(name);
    return i < 0 ? nullptr : m_rules[static_cast<size_t>(i)].pType;
}

CZuTextType* CZuTextRuleTable::FindRuleEntry(const char* name, const CEntry** entry) const
{
    const int32_t i = FindRuleIndex(name);
    if (entry) *entry = i < 0 ? nullptr : &m_rules[static_cast<size_t>(i)];
    return i < 0 ? nullptr : m_rules[static_cast<size_t>(i)].pType;
}
