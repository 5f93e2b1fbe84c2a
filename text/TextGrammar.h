// Text grammars: an ordered rule sequence that a text must match as a whole, with prohibited
// values, prefixes and postfixes; the character-string constraint that carries a grammar with a
// cache of check results; and the grammar context through which definition builders add and look
// up named rules.
#pragma once

#include "text/TextType.h"

#include <mutex>
#include <string>
#include <unordered_map>

class CZuTextGrammar : public CZuDTDCharStr, public CZuTextType
{
public:
    struct CProhibitedValue
    {
        CZuCharString text;
        int32_t nKind = 2; // 0 prefix, 1 postfix, 2 whole value
        int32_t nCaseSensitive = 0;
    };

    CZuTextGrammar();
    CZuTextGrammar(const CZuTextGrammar& src);

    // A grammar is never a value of its own: both fail with 62005.
    BOOL EncodeText(const CZuDV* val, CZuCharString& out, ErrorTrace& trace, DWORD flags) const override;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override;
    // Elements are added with AddLeadingElem only.
    void AddElem(const CZuIdentified&, CZuTextType*, int32_t, int32_t, int32_t) override {}
    ZU_TEXT_KIND_COMMON(CZuTextGrammar, CZuDTDCharStr)

    void AddProhibitedValue(const CZuCharString& text, int32_t caseSensitive);
    void AddProhibitedAffix(const CZuCharString& text, int32_t isPrefix, int32_t caseSensitive);
    int32_t GetProhibitedCount() const { return static_cast<int32_t>(m_prohibited.size()); }
    const CProhibitedValue& GetProhibited(int32_t i) const { return m_prohibited[static_cast<size_t>(i)]; }
    // 1 when no prohibited entry hits the text between from and to (-1: the end).
    int32_t IsAllowed(const CZuCharString& text, int32_t from, int32_t to) const;
    // Matches the rule sequence from the position (no value); the position moves to the end of
    // the match.
    BOOL MatchRules(const CZuCharString& text, int32_t& pos, ErrorTrace& trace, DWORD flags) const;
    void DescribeGrammar(CZuFormatted& out) const;

protected:
    std::vector<CProhibitedValue> m_prohibited;
};

// A grammar with a cache of check results per narrow text. The cache is bounded: when it reaches
// its limit it starts afresh, so a long run over distinct texts does not grow without end.
class CZuDCGrammar
{
public:
    static constexpr size_t kCacheLimit = 65536;
    CZuDCGrammar() = default;
    CZuDCGrammar(const CZuDCGrammar& src);
    CZuTextGrammar& GetGrammar() { return m_grammar; }
    const CZuTextGrammar& GetGrammar() const { return m_grammar; }
    size_t GetCacheSize() const;
    void ClearCache();

protected:
    // The grammar check (cached for narrow texts).
    BOOL CheckGrammar(const CZuCharString& chars) const;

    CZuTextGrammar m_grammar;
    mutable std::mutex m_cacheLock;
    mutable std::unordered_map<std::string, int32_t> m_cache;
};

class CZuDCCharStrWithGrammar : public CZuDCCharStr, public CZuDCGrammar
{
public:
    CZuDCCharStrWithGrammar() = default;
    CZuDCCharStrWithGrammar(const CZuDCCharStrWithGrammar& src);
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL IsEmpty() const;
    BOOL IsEmptySet() const override { return IsEmpty(); }
    void Describe(CZuFormattedList& out) const override;
    void Describe(CZuFormatted& out) const;
    CZuDCInteger* AsInteger() override { return nullptr; }
    // Rule names of the grammar to their element indexes.
    std::unordered_map<std::string, int32_t> m_ruleIdx;
};

using CZuDCCharStrWithGrammarSubtypeable = CZuSubtypeable<CZuDCCharStrWithGrammar, CZuDVCharStr>;

// The grammar context of the definition builders.
class CZuTextRuleTable
{
public:
    struct CEntry
    {
        CZuIdentified ident;
        CZuTextType* pType = nullptr;
    };

    CZuTextRuleTable(uint32_t width, uint32_t caseSensitive);
    CZuTextRuleTable(const CZuTextRuleTable& src);
    CZuTextRuleTable& operator=(const CZuTextRuleTable& src);
    // Replaces settings, document reference and entries by the source's (types shared).
    void Assign(const CZuTextRuleTable& src) { *this = src; }
    // Appends the first n entries of the source (n < 0: all), indexed; answers the position of
    // the first appended entry.
    int32_t AppendRules(const CZuTextRuleTable& src, int32_t n = -1);
    // Adds to the target, in table order, every entry whose type is a header field (CTextIE).
    void CopyHeaderRules(CZuTextRuleTable& target) const;

    void AddRule(const CZuIdentified& ident, CZuTextType* type);
    int32_t FindRuleIndex(const char* name) const;
    CZuTextType* FindRule(const char* name) const;
    CZuTextType* FindRuleEntry(const char* name, const CEntry** entry) const;
    int32_t GetRuleCount() const { return static_cast<int32_t>(m_rules.size()); }
    const CEntry& GetRule(int32_t i) const { return m_rules[static_cast<size_t>(i)]; }

    uint32_t m_nWidth;
    uint32_t m_nCaseSensitive;
    int32_t m_nElemOption = 0;
    uint32_t m_dwFlags = 0;
    uint64_t m_nFurther = 0;
    CZuDocReference m_docRef;
    std::unique_ptr<CZuDCInteger> m_pIntDC = std::make_unique<CZuDCInteger>();

private:
    struct CNoCaseHash
    {
        size_t operator()(const std::string& s) const { return ZuHashStrNoCase(s.c_str()); }
    };
    struct CNoCaseEq
    {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return ZuStrICmp(a.c_str(), b.c_str()) == 0; // ASCII letters, whatever the locale
        }
    };
    void RebuildIndex();

    std::vector<CEntry> m_rules;
    std::unique_ptr<std::unordered_map<std::string, int32_t, CNoCaseHash, CNoCaseEq>> m_pIndex;
};
