// Separators with the implied linear white space of HTTP/1.1 around them, and the shared value
// rules of the header fields: quality values, language tags, entity tags, products, parameters,
// the fallback rules for unknown header lines, methods and status codes, and the legacy
// media-type rules.
#include "protocols/http_grammar/GrammarBuilder.h"

#include "foundation/bits/TextStyle.h"

namespace httpgrammar {

namespace {

// A separator: optional white space, folded lines included, on both sides of the literal; a new
// value writes the default text.
void Separator(CBuilder& b, const char* name, const char* literal, const char* defaultText, const char* abnf)
{
    auto* sep = b.Add(name, b.TokWG(), abnf);
    auto* lit = b.Grammar(sep, b.Literals({literal}));
    b.Lead(lit, "SWS");
    b.Trail(lit, "SWS");
    sep->SetDefaultText(CZuCharString(defaultText));
}

// "value": a token, else a quoted string.
CZuTextTypeUnion* TokenOrQuotedString(CBuilder& b)
{
    auto* u = b.Union();
    b.Alt(u, "token");
    b.Alt(u, "quoted-string");
    return u;
}

// A literal element of one character, identified by a string.
void LeadChar(CBuilder& b, CZuTextType* on, char c)
{
    auto* t = b.New<CZuTextTypeToken>(b.Width(), b.CaseSensitive());
    t->AddLiteralChar(nullptr, c);
    const char text[2] = {c, 0};
    on->AddElem(CZuIdentified(CString(text), CString(), CString(), b.Table().m_docRef), t, 0, ZU_TXT_ELEM_LEADING,
                b.Table().m_nElemOption);
}

// A quality value after "0" or "1": a dot and up to three characters of the class.
CZuTextTypeStruct* QValueBranch(CBuilder& b, const char* first, const char* digitRule)
{
    auto* s = b.Struct();
    b.LeadLit(s, first);
    auto* value = b.Str(0, 3, TRUE);
    b.CopyAlphabet(value, digitRule);
    b.LeadLit(value, ".");
    b.MemberOf(s, "value", value, TRUE);
    return s;
}

} // namespace

void AddSeparatorRules(CBuilder& b)
{
    Separator(b, "HCOLON", ":", ": ", "= [LWS] ':' [LWS] ");
    Separator(b, "HCOLON1", ":", ":", "= [LWS] ':' [LWS] ");
    Separator(b, "COMMA", ",", ", ", "= [LWS] ',' [LWS]");
    Separator(b, "SEMI", ";", ";", "= [LWS] ';' [LWS]");
    Separator(b, "MINUS", "-", "-", "= [LWS] '-' [LWS]");
    Separator(b, "EQUAL", "=", "=", "= [LWS] '=' [LWS]");
    // No white space around the question mark.
    b.Add("QUESTION", b.Lit("?"), "= '?'");
    Separator(b, "SLASH", "/", "/", "= [LWS] '/' [LWS]");
}

void AddSharedValueRules(CBuilder& b)
{
    {
        auto* q = b.Add("qvalue", b.TokWG(), "= ( '0' [ '.' 0*3DIGIT ] ) /  ( '1' [ '.' 0*3('0') ] )");
        auto* choice = b.Grammar(q, b.Union());
        b.AltOf(choice, "qvalue0", QValueBranch(b, "0", "DIGIT"));
        // The digits after "1." are zeros only.
        auto* one = b.Struct();
        b.LeadLit(one, "1");
        auto* zeros = b.Str(0, 3, TRUE);
        zeros->AddChar(48);
        b.LeadLit(zeros, ".");
        b.MemberOf(one, "value", zeros, TRUE);
        b.AltOf(choice, "qvalue1", one);
    }
    {
        // A whole quality parameter: ";", "q" and "=" with white space around each.
        auto* qq = b.Decorated<CZuTextTypeTokenWithGrammar>("qvalue", [&](CZuTextType* c) {
            b.Lead(c, "SWS");
            LeadChar(b, c, ';');
            b.Lead(c, "SWS");
            LeadChar(b, c, 'q');
            b.Lead(c, "SWS");
            LeadChar(b, c, '=');
            b.Lead(c, "SWS");
        });
        b.Add("qqvalue", qq);
    }
    b.Add("delta-seconds", b.Rule("NUMBER"));
    {
        auto* tag = b.Add("l-tag", b.TokWG(), "= 1*8ALPHA ");
        b.Grammar(tag, b.Arr("ALPHA", 1, 8));
    }
    {
        auto* tag = b.Add("language-tag", b.Arr("l-tag", 1), "= ( 1*8ALPHA *( '-' 1*8ALPHA ) )");
        b.Between(tag, "MINUS");
    }
    if (!ZuIsLowercaseTextStyle()) {
        {
            auto* p = b.Add("parameter-obsolete", b.Struct(), "attribute '=' value )");
            b.MemberAs(p, "attribute", "token");
            b.BetweenLit(p, "=");
            b.MemberOf(p, "value", TokenOrQuotedString(b));
        }
        b.Add("parameter-prefixed-obsolete",
              b.Decorated<CZuTextTypeStruct>("parameter-obsolete", [&](CZuTextType* c) { b.Lead(c, "SEMI"); }));
        {
            auto* t = b.Add("token-mtype", b.TokWG(), "= 1*<any CHAR except CTLs or separators>");
            auto* body = b.Grammar(t, b.Str(1, -1));
            b.CopyAlphabet(body, "CTL");
            b.CopyAlphabet(body, "separators");
            body->InvertAlphabet();
            t->SetDefaultText(CZuCharString("application"));
        }
        b.MediaType("media-type-obsolete", "token-mtype", "parameter-prefixed-obsolete");
    }
    {
        auto* tag = b.Add("entity-tag", b.Struct(), "= [ weak ] opaque-tag");
        b.MemberOf(tag, "weak", b.Literals({"W/"}), TRUE);
        b.MemberAs(tag, "opaque-tag", "quoted-string");
    }
    b.Add("field-name", b.Rule("token"));
    {
        auto* v = b.Decorated<CZuTextTypeTokenWithGrammar>("token", [&](CZuTextType* c) { b.Lead(c, "SLASH"); });
        b.Add("product-version", v, "= SLASH product-version");
    }
    {
        auto* p = b.Add("product", b.Struct(), "= token [SLASH product-version]");
        b.MemberAs(p, "product-name", "token");
        b.Member(p, "product-version", TRUE);
    }
}

void AddParameterRules(CBuilder& b)
{
    // "token" without the value q, in any letter case.
    b.RestrictedToken("parameter-without-q-attribute", {"q"});
    {
        auto* p = b.Add("parameter-without-q", b.Struct(), "= ';' attribute '=' value )");
        b.Lead(p, "SEMI");
        b.MemberAs(p, "attribute", "parameter-without-q-attribute");
        b.BetweenLit(p, "=");
        b.MemberOf(p, "value", TokenOrQuotedString(b));
    }
    {
        auto* v = b.New<CTextFastAny>(FALSE, FALSE, TRUE);
        v->SetCharBits(b.Width());
        b.Add("extensionValue", v);
    }
    {
        auto* v = b.New<CTextFastAny>(FALSE, FALSE, FALSE);
        v->SetCharBits(b.Width());
        b.Add("extensionStringNoCRLF", v, "= 1* (anyChar2) CRLF ");
    }
    {
        auto* line = b.Add("extensionString", b.Struct(), "= header-name HCOLON extensionValue");
        b.MemberAs(line, "header-name", "token");
        b.Between(line, "HCOLON");
        b.MemberAs(line, "header-value", "extensionValue", TRUE);
        b.Between(line, "CRLF");
    }
    b.Add("Arbitrary-Method", b.New<CZuTextTypeToken>(b.Width(), b.CaseSensitive()));
    b.Add("Arbitrary-Status-Code", b.New<CExactNumber>(3, FALSE, 0, 999), "= 3*DIGIT");
}

} // namespace httpgrammar
