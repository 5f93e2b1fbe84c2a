// Small helpers of the MIME grammar builders: every type they make is kept by the provider, every
// rule gets the table's document reference, and literals follow the table's case rule.
#pragma once

#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "text/RuleTableBuilder.h"

#include <bitset>
#include <initializer_list>

namespace mimegrammar {

using CCodes = std::bitset<256>;

// Codes from-to (inclusive) as a set.
inline CCodes Codes(int from, int to)
{
    CCodes c;
    for (int i = from; i <= to; ++i)
        c.set(static_cast<size_t>(i));
    return c;
}
inline CCodes Codes(std::initializer_list<int> list)
{
    CCodes c;
    for (int i : list)
        c.set(static_cast<size_t>(i));
    return c;
}

class CBuilder : public CZuRuleTableBuilder
{
public:
    CBuilder(CPr_MIME& keeper, CZuTextRuleTable& table) : CZuRuleTableBuilder(table), m_keeper(keeper) {}

    CZuTextType* Rule(const char* name) const { return m_table.FindRule(name); }
    template <class T, class... A> T* New(A&&... args) { return m_keeper.Keep<T>(std::forward<A>(args)...); }

    // A string type over the codes of the set, of minSize to maxSize characters (minSize < 0: no
    // size; maxSize < 0: unbounded). The size goes in a first constraint set and the alphabet in
    // the last one, where later alphabet operations (and copies of the alphabet) find it.
    CZuTextTypeStr* Str(const CCodes& codes, int32_t minSize = -1, int32_t maxSize = -1)
    {
        auto* s = New<CZuTextTypeStr>(Width(), FALSE);
        if (minSize >= 0) {
            s->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(minSize, maxSize < 0 ? 0x7FFFFFFF : maxSize));
            s->GetNewSetTyped();
        }
        AddCodes(s, codes);
        return s;
    }
    CZuTextTypeStr* Char(const CCodes& codes) { return Str(codes, 1, 1); }
    static void AddCodes(CZuTextTypeStr* s, const CCodes& codes)
    {
        for (int i = 0; i < 256;) {
            if (!codes.test(static_cast<size_t>(i))) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < 256 && codes.test(static_cast<size_t>(j + 1)))
                ++j;
            s->AddCharRange(static_cast<DWORD>(i), static_cast<DWORD>(j));
            i = j + 1;
        }
    }

    // A token of literal texts (the first is the default), compared by the table's case rule.
    CZuTextTypeToken* Lit(std::initializer_list<const char*> texts)
    {
        auto* t = New<CZuTextTypeToken>(Width(), CaseSensitive());
        bool first = true;
        for (const char* x : texts) {
            t->AddLiteral(nullptr, CZuCharString(x), first ? TRUE : FALSE);
            first = false;
        }
        return t;
    }
    // A token with grammar whose grammar is the body.
    CZuTextTypeTokenWithGrammar* Tok(CZuTextType* body)
    {
        auto* t = New<CZuTextTypeTokenWithGrammar>(Width(), CaseSensitive());
        t->GetBuildGrammar().AddLeadingElem(body, 0);
        return t;
    }
    CZuTextTypeInteger* Int(uint32_t maxDigits, int32_t minDigits, BOOL isUnsigned = TRUE, BOOL sign = FALSE)
    {
        return New<CZuTextTypeInteger>(FALSE, maxDigits, minDigits, 10, isUnsigned, FALSE, 64, sign);
    }
    CZuTextTypeArray* Arr(CZuTextType* elem, int32_t minCount)
    {
        auto* a = New<CZuTextTypeArray>(elem);
        if (minCount > 0) a->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(minCount, 0x7FFFFFFF));
        return a;
    }
    CZuTextTypeUnion* Union() { return New<CZuTextTypeUnion>(); }
    CZuTextTypeStruct* Struct() { return New<CZuTextTypeStruct>(); }
    // A copy sharing the sub-types (no deep copy).
    template <class T> T* Copy(const CZuTextType* src)
    {
        auto copy = src->CloneText(FALSE);
        auto* raw = dynamic_cast<T*>(copy.get());
        m_keeper.Keep(std::move(copy));
        return raw;
    }

    // Elements, each named by its rule (a literal by its text).
    void Elem(CZuTextType* on, const char* name, CZuTextType* rule, int32_t optional, int32_t kind)
    {
        on->AddElem(CZuIdentified(name), rule, optional, kind, m_table.m_nElemOption);
    }
    void Lead(CZuTextType* on, const char* ruleName, int32_t optional = 0)
    {
        Elem(on, ruleName, Rule(ruleName), optional, ZU_TXT_ELEM_LEADING);
    }
    void Trail(CZuTextType* on, const char* ruleName, int32_t optional = 0)
    {
        Elem(on, ruleName, Rule(ruleName), optional, ZU_TXT_ELEM_TRAILING);
    }
    void Between(CZuTextType* on, const char* ruleName, int32_t optional = 0)
    {
        Elem(on, ruleName, Rule(ruleName), optional, ZU_TXT_ELEM_POSITIONED);
    }
    void LeadLit(CZuTextType* on, const char* text, int32_t optional = 0)
    {
        Elem(on, text, Lit({text}), optional, ZU_TXT_ELEM_LEADING);
    }
    void TrailLit(CZuTextType* on, const char* text, int32_t optional = 0)
    {
        Elem(on, text, Lit({text}), optional, ZU_TXT_ELEM_TRAILING);
    }
    void BetweenLit(CZuTextType* on, const char* text, int32_t optional = 0)
    {
        Elem(on, text, Lit({text}), optional, ZU_TXT_ELEM_POSITIONED);
    }

    // Leading elements added by the function go ahead of those the copy already has.
    template <class F> void Prepending(CZuTextType* copy, F&& add)
    {
        const int32_t was = m_table.m_nElemOption;
        m_table.m_nElemOption = 1;
        add();
        m_table.m_nElemOption = was;
        copy->ResetElemPositions();
    }

private:
    CPr_MIME& m_keeper;
};

} // namespace mimegrammar
