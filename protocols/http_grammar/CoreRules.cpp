// The ABNF core rules and the basic rules of HTTP/1.1: character classes, line ends, numbers,
// linear white space, addresses, tokens, quoted strings, comments and "HTTP-Version".
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// A one-character class over ranges of codes (inclusive), registered with its ABNF text.
CZuTextTypeStr* CharClass(CBuilder& b, const char* name, std::initializer_list<std::pair<int, int>> ranges,
                          const char* abnf = nullptr)
{
    auto* s = b.Add(name, b.Char(), abnf);
    for (const auto& r : ranges)
        s->AddCharRange(static_cast<DWORD>(r.first), static_cast<DWORD>(r.second));
    return s;
}

// "NUMBER": up to 19 digits, into 64 bits. The whole digit run is read, so a longer run fails as
// an integer instead of being cut after a fixed count of digits (sizes and lengths of a gigabyte
// and more are read whole).
class CNumber : public CZuTextTypeInteger
{
public:
    static constexpr int32_t kMaxDigits = 19;
    CNumber() : CZuTextTypeInteger(FALSE, 0x7FFFFFFF, 1, 10, TRUE, FALSE, 64, FALSE) {}
    CNumber(const CNumber& src) = default;
    BOOL DecodeText(CZuDV* val, const CZuCharString& text, int32_t& pos, ErrorTrace& trace, int32_t base,
                    DWORD flags) const override
    {
        // The digits start after the leading elements (the ":" of a port); the integer kind reads
        // those elements again.
        int32_t idx = 0;
        int32_t start = pos;
        if (!DecodeElems(text, start, ZU_TXT_ELEM_LEADING, idx, nullptr, trace, flags, -1)) return FALSE;
        int32_t end = start;
        while (end < text.GetLength() && text.GetAt(end) >= '0' && text.GetAt(end) <= '9')
            ++end;
        if (end - start > kMaxDigits) {
            trace.SetError(ZU_ERR_TXT_INTEGER, start);
            return FALSE;
        }
        return CZuTextTypeInteger::DecodeText(val, text, pos, trace, base, flags);
    }
    ZU_TEXT_KIND_COMMON(CNumber, CZuDTDInteger)
};

void AddWhiteSpace(CBuilder& b, const char* name, BOOL mayBeEmpty, BOOL folding)
{
    auto* w = b.New<CTextFastLWS>(mayBeEmpty, folding, FALSE);
    w->SetCharBits(b.Width());
    b.Add(name, w);
}

} // namespace

void AddAbnfCoreRules(CBuilder& b)
{
    CharClass(b, "ALPHA", {{65, 90}, {97, 122}});
    CharClass(b, "CHAR", {{1, 127}});
    CharClass(b, "CR", {{13, 13}});
    {
        auto* crlf = b.New<CTextPermissiveCRLF>();
        crlf->SetCharBits(b.Width());
        b.Add("CRLF", crlf);
    }
    CharClass(b, "CTL", {{0, 31}, {127, 127}});
    CharClass(b, "DIGIT", {{48, 57}});
    CharClass(b, "DQUOTE", {{34, 34}});
    {
        auto* s = b.Add("HEXDIG", b.Char(), "= DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F'");
        b.CopyAlphabet(s, "DIGIT");
        for (DWORD c = 65; c <= 70; ++c)
            s->AddChar(c);
        for (DWORD c = 97; c <= 102; ++c)
            s->AddChar(c);
    }
    b.Add("HT", CharClass(b, "HTAB", {{9, 9}}));
    CharClass(b, "LF", {{10, 10}});
    b.Add("SPACE", CharClass(b, "SP", {{32, 32}}));
    CharClass(b, "VCHAR", {{33, 126}});
    {
        auto* s = b.Add("WSP", b.Char(), "= SP / HTAB");
        b.CopyAlphabet(s, "SP");
        b.CopyAlphabet(s, "HTAB");
        s->SetDefaultValue(CZuCharString(" "));
    }
}

void AddCoreRules(CBuilder& b)
{
    AddAbnfCoreRules(b);
    CharClass(b, "LOALPHA", {{97, 122}}, "a...z");
    CharClass(b, "UPALPHA", {{65, 90}}, "A...Z");
    CharClass(b, "CTL_NO_LWS", {{0, 8}, {11, 12}, {14, 31}, {127, 127}}, "<CTLs except LWS>");
    b.Add("NUMBER", b.New<CNumber>(), "= 1*DIGIT");
    AddWhiteSpace(b, "LWS", FALSE, TRUE);
    AddWhiteSpace(b, "SWS", TRUE, TRUE);
    AddWhiteSpace(b, "WSP-arr", TRUE, FALSE);
    b.Add("IPv4address", ZuGetTextIPv4Address());
    b.Add("IPv6address", ZuGetTextIPv6Address());
    // The classes of all characters except some: the excluded codes, inverted within 0 to 255.
    {
        auto* s = b.Add("TEXT", b.Char(), "= <any OCTET except CTLs, but including LWS>");
        b.CopyAlphabet(s, "CTL_NO_LWS");
        s->InvertAlphabet();
    }
    {
        // The backslash starts a "quoted-pair".
        auto* s = b.Add("qdtext", b.Char(), "= <any TEXT except <\">>");
        b.CopyAlphabet(s, "CTL_NO_LWS");
        s->AddChar(34);
        s->AddChar(92);
        s->InvertAlphabet();
    }
    {
        auto* s = b.Add("ctext", b.Char(), "= <any TEXT excluding '(' and ')'>");
        b.CopyAlphabet(s, "CTL_NO_LWS");
        s->AddChar(40);
        s->AddChar(41);
        s->AddChar(92);
        s->InvertAlphabet();
    }
    {
        auto* s = b.Add("HEX", b.Char(), "=( DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F' )");
        b.CopyAlphabet(s, "DIGIT");
        s->AddCharRange(65, 70);
        s->AddCharRange(97, 102);
    }
    {
        auto* s = b.Add("separators", b.Char());
        for (DWORD c : {40, 41, 60, 62, 64, 44, 59, 58, 92, 34, 47, 91, 93, 63, 61, 123, 125})
            s->AddChar(c);
        b.CopyAlphabet(s, "HT");
        b.CopyAlphabet(s, "SP");
    }
    {
        auto* token = b.Add("token", b.TokWG(), "= 1*<any CHAR except CTLs or separators>");
        auto* body = b.Grammar(token, b.Str(1, -1));
        b.CopyAlphabet(body, "CTL");
        b.CopyAlphabet(body, "separators");
        body->InvertAlphabet();
    }
    {
        auto* s = b.Add("quoted-pair", b.Char(TRUE), "= '' CHAR");
        b.LeadLit(s, "\\");
        b.CopyAlphabet(s, "CHAR");
    }
    {
        auto* qs = b.Add("quoted-string", b.TokWG(), "= ( <\"> *(qdtext | quoted-pair ) <\"> )");
        auto* part = b.Union();
        b.Alt(part, "qdtext");
        b.Alt(part, "quoted-pair");
        auto* parts = b.Grammar(qs, b.Arr(part));
        b.LeadLit(parts, "\"");
        b.TrailLit(parts, "\"");
    }
    {
        // Registered before it is filled: a comment nests comments.
        auto* comment = b.Add("comment", b.TokWG(), "= '(' *( ctext | quoted-pair | comment ) ')'");
        b.LeadLit(comment, "(");
        b.TrailLit(comment, ")");
        auto* part = b.Union();
        b.Alt(part, "ctext");
        b.Alt(part, "quoted-pair");
        b.Alt(part, "comment");
        b.Grammar(comment, b.Arr(part));
    }
    {
        auto* v = b.Add("HTTP-Version", b.Struct(), "= 'HTTP' '/' 1*DIGIT '.' 1*DIGIT");
        b.LeadLit(v, "HTTP/");
        auto* major = b.Int(9, 1);
        major->SetDefaultVal(1);
        b.MemberOf(v, "major", major);
        b.BetweenLit(v, ".");
        auto* minor = b.Int(9, 1);
        minor->SetDefaultVal(1);
        b.MemberOf(v, "minor", minor);
    }
}

} // namespace httpgrammar
