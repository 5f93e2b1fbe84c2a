// Helpers of the HTTP grammar builders: the provider keeps every type they make, every rule gets
// the table's document reference and width, and literals follow the table's case rule.
#pragma once

#include "protocols/http_grammar/HttpGrammar.h"

#include "datatypes/model/ValueCasts.h"
#include "text/RuleTableBuilder.h"
#include "text/TextPDU.h"

#include <bitset>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace httpgrammar {

// A number of exactly its count of characters (digits, or spaces before the digits where the
// type pads with spaces) and within its bounds: a date part such as "32" in "32 Nov", a two-digit
// year where four are due, or a status code of two digits fails as an integer.
class CExactNumber : public CZuTextTypeInteger
{
public:
    CExactNumber(uint32_t count, BOOL spacePadding, int64_t low, int64_t high)
        : CZuTextTypeInteger(FALSE, count, static_cast<int32_t>(count), 10, TRUE, spacePadding, 64, FALSE), m_nLow(low),
          m_nHigh(high)
    {
    }
    CExactNumber(const CExactNumber& src) = default;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override
    {
        const int32_t start = pos;
        if (!CZuTextTypeInteger::DecodeText(val, text, pos, trace, base, flags)) return FALSE;
        const auto* iv = val ? ZuAsIntegerDV(val) : nullptr;
        const int64_t number = iv ? iv->GetVal() : m_nLow;
        if (pos - start != GetMinDigits() || number < m_nLow || number > m_nHigh) {
            pos = start;
            trace.SetError(ZU_ERR_TXT_INTEGER, start);
            return FALSE;
        }
        return TRUE;
    }
    ZU_TEXT_KIND_COMMON(CExactNumber, CZuDTDInteger)

private:
    int64_t m_nLow;
    int64_t m_nHigh;
};

class CBuilder : public CZuRuleTableBuilder
{
public:
    CBuilder(CPr_HTTP& http, CZuTextRuleTable& table) : CZuRuleTableBuilder(table), m_http(http) {}

    using CZuRuleTableBuilder::Add;
    // Registers, then sets the ABNF text (null: none).
    template <class T> T* Add(const char* name, T* type, const char* abnf)
    {
        Add(name, type);
        if (abnf) type->SetAbnfText(abnf);
        return type;
    }
    // A rule registered earlier; a missing one is a fault of the construction order.
    CZuTextType* Rule(const char* name) const
    {
        CZuTextType* t = m_table.FindRule(name);
        if (!t) throw std::logic_error(std::string("HTTP grammar: the rule \"") + name + "\" is not built yet");
        return t;
    }
    template <class T> T* RuleAs(const char* name) const
    {
        auto* t = dynamic_cast<T*>(Rule(name));
        if (!t) throw std::logic_error(std::string("HTTP grammar: the rule \"") + name + "\" has another kind");
        return t;
    }
    const CZuTextRuleTable::CEntry& Entry(const char* name) const
    {
        const CZuTextRuleTable::CEntry* e = nullptr;
        if (!m_table.FindRuleEntry(name, &e) || !e)
            throw std::logic_error(std::string("HTTP grammar: the rule \"") + name + "\" is not built yet");
        return *e;
    }
    template <class T, class... A> T* New(A&&... args) { return m_http.Own(new T(std::forward<A>(args)...)); }

    // A string of one character (size 1); the alphabet goes in the last constraint set, where
    // later alphabet operations and copies of the alphabet find it.
    CZuTextTypeStr* Char(BOOL ownElems = FALSE) { return Str(1, 1, ownElems); }
    // A string of minSize to maxSize characters (maxSize < 0: unbounded; minSize < 0: no size).
    CZuTextTypeStr* Str(int32_t minSize, int32_t maxSize, BOOL ownElems = FALSE)
    {
        auto* s = New<CZuTextTypeStr>(Width(), ownElems);
        if (minSize >= 0) {
            s->GetLastEntry()->GetPart1().AddSizeRange(CZuRangeSize(
                static_cast<uint32_t>(minSize), maxSize < 0 ? 0x7FFFFFFFu : static_cast<uint32_t>(maxSize)));
            s->GetNewSetTyped();
        }
        return s;
    }
    CZuTextTypeStr* CopyAlphabet(CZuTextTypeStr* s, const char* ruleName)
    {
        s->CopyAlphabet(RuleAs<CZuTextTypeStr>(ruleName));
        return s;
    }

    // A literal set (no default literal).
    CZuTextTypeToken* Literals(std::initializer_list<const char*> texts)
    {
        auto* t = New<CZuTextTypeToken>(Width(), CaseSensitive());
        for (const char* x : texts)
            t->AddLiteral(nullptr, CZuCharString(x), FALSE);
        return t;
    }
    // A literal of an element or an alternative: one text, which is also what a new value writes.
    CZuTextTypeToken* Lit(const char* text)
    {
        auto* t = New<CZuTextTypeToken>(Width(), CaseSensitive());
        t->AddLiteral(nullptr, CZuCharString(text), TRUE);
        return t;
    }
    // A token with grammar: the part becomes the leading element of its grammar and carries the
    // token's ABNF text and width.
    CZuTextTypeTokenWithGrammar* TokWG() { return New<CZuTextTypeTokenWithGrammar>(Width(), CaseSensitive()); }
    template <class T> T* Grammar(CZuTextTypeTokenWithGrammar* tok, T* part)
    {
        part->SetCharBits(Width());
        part->SetAbnfText(tok->GetAbnfText());
        tok->GetGrammarDC().GetGrammar().AddLeadingElem(part, 0);
        return part;
    }
    CZuTextTypeInteger* Int(uint32_t maxDigits, int32_t minDigits, BOOL spacePadding = FALSE)
    {
        return New<CZuTextTypeInteger>(FALSE, maxDigits, minDigits, 10, TRUE, spacePadding, 64, FALSE);
    }
    CZuTextTypeArray* Arr(CZuTextType* elem, uint32_t minCount = 0, uint32_t maxCount = 0xFFFFFFFFu)
    {
        auto* a = New<CZuTextTypeArray>(elem);
        a->SetCharBits(Width());
        if (minCount > 0 || maxCount != 0xFFFFFFFFu) a->AddSizeRange(minCount, maxCount);
        return a;
    }
    CZuTextTypeArray* Arr(const char* elemRule, uint32_t minCount = 0, uint32_t maxCount = 0xFFFFFFFFu)
    {
        return Arr(Rule(elemRule), minCount, maxCount);
    }
    CZuTextTypeUnion* Union()
    {
        auto* u = New<CZuTextTypeUnion>();
        u->SetCharBits(Width());
        return u;
    }
    CZuTextTypeStruct* Struct()
    {
        auto* s = New<CZuTextTypeStruct>();
        s->SetCharBits(Width());
        return s;
    }
    // A copy sharing the sub-types (not deep).
    template <class T> T* Copy(const CZuTextType* src)
    {
        auto* raw = dynamic_cast<T*>(src->CloneText(FALSE).release());
        if (!raw) throw std::logic_error("HTTP grammar: a copy changed its kind");
        return m_http.Own(raw);
    }

    // Members: a rule under its own name, a rule under another name, a type made on the spot.
    void Member(CZuTextTypeStruct* s, const char* ruleName, BOOL optional = FALSE)
    {
        const auto& e = Entry(ruleName);
        s->AddMember(e.ident, e.pType, optional, nullptr);
    }
    void MemberAs(CZuTextTypeStruct* s, const char* name, const char* ruleName, BOOL optional = FALSE)
    {
        const auto& e = Entry(ruleName);
        s->AddMember(CZuIdentified(CString(name), CString(), e.ident.GetDescription(), m_table.m_docRef), e.pType,
                     optional, nullptr);
    }
    void MemberOf(CZuTextTypeStruct* s, const char* name, CZuTextType* type, BOOL optional = FALSE)
    {
        s->AddMember(Id(name), type, optional, nullptr);
    }
    // Alternatives: a rule under its own name, or a literal under a short name.
    void Alt(CZuTextTypeUnion* u, const char* ruleName)
    {
        const auto& e = Entry(ruleName);
        u->AddAlternative(e.ident, e.pType);
    }
    void AltLit(CZuTextTypeUnion* u, const char* shortName, const char* text)
    {
        u->AddAlternative(Id(shortName), Lit(text));
    }
    void AltOf(CZuTextTypeUnion* u, const char* name, CZuTextType* type) { u->AddAlternative(Id(name), type); }

    // Elements: a rule, named by the rule, or a literal, named by its text.
    void Elem(CZuTextType* on, const char* ruleName, int32_t kind, int32_t optional = 0)
    {
        const auto& e = Entry(ruleName);
        on->AddElem(e.ident, e.pType, optional, kind, m_table.m_nElemOption);
    }
    void ElemLit(CZuTextType* on, const char* text, int32_t kind, int32_t optional = 0)
    {
        on->AddElem(Id(text), Lit(text), optional, kind, m_table.m_nElemOption);
    }
    void Lead(CZuTextType* on, const char* ruleName) { Elem(on, ruleName, ZU_TXT_ELEM_LEADING); }
    void Between(CZuTextType* on, const char* ruleName) { Elem(on, ruleName, ZU_TXT_ELEM_POSITIONED); }
    void Trail(CZuTextType* on, const char* ruleName, int32_t optional = 0)
    {
        Elem(on, ruleName, ZU_TXT_ELEM_TRAILING, optional);
    }
    void LeadLit(CZuTextType* on, const char* text) { ElemLit(on, text, ZU_TXT_ELEM_LEADING); }
    void BetweenLit(CZuTextType* on, const char* text) { ElemLit(on, text, ZU_TXT_ELEM_POSITIONED); }
    void TrailLit(CZuTextType* on, const char* text, int32_t optional = 0)
    {
        ElemLit(on, text, ZU_TXT_ELEM_TRAILING, optional);
    }

    // A decorated copy: the elements that add() gives go ahead of those the copy already has;
    // the prepend switch is back to its earlier value afterwards.
    template <class T, class F> T* Decorated(const char* ruleName, F&& add)
    {
        const int32_t was = m_table.m_nElemOption;
        m_table.m_nElemOption = 1;
        T* copy = Copy<T>(Rule(ruleName));
        add(copy);
        m_table.m_nElemOption = was;
        copy->ResetElemPositions();
        return copy;
    }
    // A copy of "token" registered under the name; the names it must not take, in any letter case
    // (the table's case rule), fail it as prohibited values.
    CZuTextTypeTokenWithGrammar* RestrictedToken(const char* name, std::initializer_list<const char*> prohibited)
    {
        return Prepended(name, [&](CZuTextTypeTokenWithGrammar* copy) {
            for (const char* p : prohibited)
                copy->GetGrammarDC().GetGrammar().AddProhibitedValue(CZuCharString(p), ZuIsCaseSensitive(copy));
        });
    }
    // A copy of "token" registered under the name that refuses, in any letter case (the table's
    // case rule), every text beginning with one of the prefixes.
    CZuTextTypeTokenWithGrammar* PrefixRestrictedToken(const char* name, std::initializer_list<const char*> prefixes)
    {
        return Prepended(name, [&](CZuTextTypeTokenWithGrammar* copy) {
            for (const char* p : prefixes)
                copy->GetGrammarDC().GetGrammar().AddProhibitedAffix(CZuCharString(p), 1, ZuIsCaseSensitive(copy));
        });
    }
    // A copy of "token" registered under the name, with named values (they name the known values
    // and restrict nothing) and the text of a new value.
    CZuTextTypeTokenWithGrammar* NamedValueToken(const char* name, std::initializer_list<const char*> values,
                                                 const char* defaultText)
    {
        return Prepended(name, [&](CZuTextTypeTokenWithGrammar* copy) {
            for (const char* v : values) {
                auto named = ZuDowncast<CZuDVCharStr>(copy->CZuDTDCharStr::CreateDV(0, nullptr, -1));
                named->SetChars(CZuCharString(v));
                copy->AddNamedValDV(std::move(named), Id(v));
            }
            copy->SetDefaultText(CZuCharString(defaultText));
        });
    }
    // "type '/' subtype *( ';' parameter )": the type read by typeRule, the subtype a token, and
    // a list of parameters each of which brings its own ";".
    CZuTextTypeStruct* MediaType(const char* name, const char* typeRule, const char* parameterRule)
    {
        auto* m = Add(name, Struct(), "= type '/' subtype *( ';' parameter )");
        MemberAs(m, "type", typeRule);
        BetweenLit(m, "/");
        MemberAs(m, "subtype", "token");
        MemberOf(m, "parameter", Arr(parameterRule));
        return m;
    }
    // A union of rules under their own names, tried in this order.
    CZuTextTypeUnion* Choice(std::initializer_list<const char*> ruleNames)
    {
        auto* u = Union();
        for (const char* r : ruleNames)
            Alt(u, r);
        return u;
    }
    // "[ '=' ( token | quoted-string ) ]": a union led by "EQUAL".
    CZuTextTypeUnion* EqualTokenOrQuoted()
    {
        auto* u = Union();
        Lead(u, "EQUAL");
        Alt(u, "token");
        Alt(u, "quoted-string");
        return u;
    }

    // A header rule: the header object registered under the rule name with its ABNF text, the
    // header name (any letter case) and "HCOLON" as leading elements. The caller adds the value
    // members and ends the rule with EndHeader.
    template <class H> H* Header(const char* ruleName, const char* abnf, const char* headerName = nullptr)
    {
        auto* h = New<H>();
        h->SetCharBits(Width());
        Add(ruleName, h, abnf);
        const char* name = headerName ? headerName : ruleName;
        h->AddElem(Id(name), Literals({name}), 0, ZU_TXT_ELEM_LEADING, m_table.m_nElemOption);
        Lead(h, "HCOLON");
        return h;
    }
    // Trailing blanks and the line end.
    void EndHeader(CZuTextType* h)
    {
        Trail(h, "WSP-arr");
        Trail(h, "CRLF");
    }
    // A list header: one member, a list of the item type separated by "COMMA", of at least
    // minCount items; further lines of the header in a message add to the same list.
    CTextRepeatedHeaderIE2* ListHeader(const char* ruleName, const char* abnf, const char* member, CZuTextType* item,
                                       uint32_t minCount, const char* listAbnf = nullptr)
    {
        auto* h = Header<CTextRepeatedHeaderIE2>(ruleName, abnf);
        auto* list = Arr(item, minCount);
        if (listAbnf) list->SetAbnfText(listAbnf);
        Between(list, "COMMA");
        MemberOf(h, member, list);
        EndHeader(h);
        return h;
    }
    CTextRepeatedHeaderIE2* ListHeader(const char* ruleName, const char* abnf, const char* member, const char* itemRule,
                                       uint32_t minCount)
    {
        return ListHeader(ruleName, abnf, member, Rule(itemRule), minCount);
    }
    // A single-value header whose one member is a rule under its own name.
    CTextIEStruct* RuleHeader(const char* ruleName, const char* abnf, const char* memberRule)
    {
        auto* h = Header<CTextIEStruct>(ruleName, abnf);
        Member(h, memberRule);
        EndHeader(h);
        return h;
    }
    // A member holding a decorated copy of a rule, named after that rule.
    template <class F> void DecoratedMember(CZuTextTypeStruct* s, const char* ruleName, BOOL optional, F&& add)
    {
        s->AddMember(Entry(ruleName).ident, Decorated<CZuTextType>(ruleName, add), optional, nullptr);
    }

    // "[ '?' query ]": a copy of "query" led by "QUESTION", as an optional member.
    void OptionalQuery(CZuTextTypeStruct* s)
    {
        auto* q = Decorated<CZuTextTypeTokenWithGrammar>("query", [&](CZuTextType* c) { Lead(c, "QUESTION"); });
        s->AddMember(Entry("query").ident, q, TRUE, nullptr);
    }

private:
    // A copy of "token" registered under the name and changed by edit() with the prepend switch
    // set; the switch is back to its earlier value afterwards.
    template <class F> CZuTextTypeTokenWithGrammar* Prepended(const char* name, F&& edit)
    {
        const int32_t was = m_table.m_nElemOption;
        m_table.m_nElemOption = 1;
        auto* copy = Copy<CZuTextTypeTokenWithGrammar>(Rule("token"));
        Add(name, copy);
        edit(copy);
        m_table.m_nElemOption = was;
        copy->ResetElemPositions();
        return copy;
    }

    CPr_HTTP& m_http;

public:
    CPr_HTTP& Http() const { return m_http; }
};

// The parts of the basic-rule builder, in the order of registration.
// The ABNF core rules "ALPHA" to "WSP" (with "HT" and "SPACE"), which the form-content grammar
// has too; the basic-rule builder goes on with the HTTP basic rules.
void AddAbnfCoreRules(CBuilder& b);
void AddCoreRules(CBuilder& b);
void AddDateRules(CBuilder& b);
void AddSeparatorRules(CBuilder& b);
void AddUriRules(CBuilder& b);
void AddSharedValueRules(CBuilder& b);
void AddHostRules(CBuilder& b);
void AddParameterRules(CBuilder& b);

// The parts of the header-rule builder, in the order of registration.
void AddNegotiationHeaderRules(CBuilder& b);
void AddCredentialHeaderRules(CBuilder& b);
void AddEntityHeaderRules(CBuilder& b);
void AddConditionalHeaderRules(CBuilder& b);
void AddResponseHeaderRules(CBuilder& b);
void AddTransferHeaderRules(CBuilder& b);
void AddConnectionHeaderRules(CBuilder& b);
void AddCookieHeaderRules(CBuilder& b);

// The parts of the message builder, in the order of registration.
void AddRequestUriRule(CBuilder& b);
void AddRequestMessages(CBuilder& b);
void AddResponseMessages(CBuilder& b);
void AddExtensionResponse(CBuilder& b);
void AddExtensionRequest(CBuilder& b);

} // namespace httpgrammar
