// URIs after RFC 2396 as HTTP/1.1 uses them: absolute and relative URIs with their path, query
// and authority parts, and the http URL with its host (a name or an IPv4 or IPv6 address) and
// port. Beyond RFC 2396, "uric" also takes | [ ] { } unescaped, "reg-name" takes [ and ],
// "reg-name2" the double quote, and "label" a hyphen anywhere.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// A choice of rules, then literals under short names.
CZuTextTypeUnion* Choice(CBuilder& b, const char* name, const char* abnf, std::initializer_list<const char*> rulesFirst,
                         std::initializer_list<std::pair<const char*, const char*>> literals,
                         std::initializer_list<const char*> rulesAfter = {})
{
    auto* u = b.Add(name, b.Union(), abnf);
    for (const char* r : rulesFirst)
        b.Alt(u, r);
    for (const auto& l : literals)
        b.AltLit(u, l.first, l.second);
    for (const char* r : rulesAfter)
        b.Alt(u, r);
    return u;
}

} // namespace

void AddUriRules(CBuilder& b)
{
    {
        // The first letter is the leading element; the value is the rest of the scheme.
        auto* scheme = b.Add("scheme", b.TokWG(), "= alpha *( alpha / digit / \"+\" / \"-\" / \".\" )");
        b.Lead(scheme, "ALPHA");
        auto* rest = b.Grammar(scheme, b.Str(-1, -1));
        b.CopyAlphabet(rest, "ALPHA");
        b.CopyAlphabet(rest, "DIGIT");
        rest->AddChar(43);
        rest->AddChar(45);
        rest->AddChar(46);
    }
    {
        auto* s = b.Add("reserved", b.Char(), "= ';' / '/' / '?' / ':' / '@' / '&' / '=' / '+' / '$' / ',' ");
        for (DWORD c : {59, 47, 63, 58, 64, 38, 61, 43, 36, 44})
            s->AddChar(c);
    }
    {
        auto* s = b.Add("mark", b.Char(), "= '-' / '_' / '.' / '!' / '~' / '*' / ''' / '(' / ')' ");
        for (DWORD c : {45, 95, 46, 33, 126, 42, 39, 40, 41})
            s->AddChar(c);
    }
    {
        auto* s = b.Add("unreserved", b.Char(), "= ALPHA / DIGITS / mark ");
        b.CopyAlphabet(s, "ALPHA");
        b.CopyAlphabet(s, "DIGIT");
        b.CopyAlphabet(s, "mark");
    }
    {
        auto* e = b.Add("escaped", b.Struct(), "= '%' hex hex");
        b.LeadLit(e, "%");
        b.Member(e, "HEX");
        b.MemberAs(e, "HEX2", "HEX");
    }
    Choice(b, "uric", "= reserved / unreserved / escaped", {"reserved", "unreserved", "escaped"},
           {{"c1", "|"}, {"c2", "["}, {"c3", "]"}, {"c4", "{"}, {"c5", "}"}});
    Choice(b, "uric-no-slash",
           "= unreserved / escaped / \";\" / \"?\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"$\" / \",\"", {},
           {{"a1", ":"},
            {"a2", ";"},
            {"a3", "@"},
            {"a4", "?"},
            {"a5", "&"},
            {"a6", "="},
            {"a7", "+"},
            {"a8", "$"},
            {"a9", ","}},
           {"unreserved", "escaped"});
    {
        auto* opaque = b.Add("opaque-part", b.Arr("uric"), "= uric-no-slash *uric");
        b.Lead(opaque, "uric-no-slash");
    }
    Choice(b, "pchar", "= unreserved / escaped / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / \"$\" / \",\"",
           {"unreserved", "escaped"},
           {{"b1", ":"}, {"b2", "@"}, {"b3", "&"}, {"b4", "="}, {"b5", "+"}, {"b6", "$"}, {"b7", ","}});
    b.Add("param", b.Arr("pchar"), "= *pchar ");
    {
        auto* segment = b.Add("segment", b.Arr("param", 1), "= *pchar *( \";\" param )");
        b.BetweenLit(segment, ";");
    }
    {
        auto* segments = b.Add("path-segments", b.Arr("segment", 1), "= segment *( '/' segment )");
        b.BetweenLit(segments, "/");
    }
    Choice(b, "reg-char", "= unreserved | escaped | '$' | ',' | ';' | ':' | '@' | '&' | '=' | '+' ",
           {"unreserved", "escaped"},
           {{"c1", "$"},
            {"c2", ","},
            {"c3", ";"},
            {"c4", ":"},
            {"c5", "@"},
            {"c6", "&"},
            {"c7", "="},
            {"c8", "+"},
            {"c9", "["},
            {"c10", "]"}});
    Choice(b, "reg-char2", "= unreserved | escaped | '$' | ',' | ';' | ':' | '@' | '&' | '=' | '+' ",
           {"unreserved", "escaped"},
           {{"c1", "$"},
            {"c2", ","},
            {"c3", ";"},
            {"c4", ":"},
            {"c5", "@"},
            {"c6", "&"},
            {"c7", "="},
            {"c8", "+"},
            {"c9", "\""}});
    {
        auto* name =
            b.Add("reg-name", b.TokWG(),
                  "= 1*( unreserved / escaped / \"$\" / \",\" / \";\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" / "
                  "\"[\" / \"]\" ) ");
        b.Grammar(name, b.Arr("reg-char", 1));
    }
    {
        auto* name =
            b.Add("reg-name2", b.TokWG(),
                  "= 1*( unreserved / escaped / \"$\" / \",\" / \";\" / \":\" / \"@\" / \"&\" / \"=\" / \"+\" ) ");
        b.Grammar(name, b.Arr("reg-char2", 1));
    }
    b.Add("authority", b.Rule("reg-name"));
    {
        auto* abs = b.Decorated<CZuTextTypeArray>("path-segments", [&](CZuTextType* c) { b.LeadLit(c, "/"); });
        b.Add("abs-path", abs, "= '/' path-segments");
    }
    {
        auto* net = b.Add("net-path", b.Struct(), "= '//' authority [ abs_path ]");
        b.LeadLit(net, "//");
        b.Member(net, "authority");
        b.Member(net, "abs-path", TRUE);
    }
    {
        auto* query = b.Add("query", b.TokWG(), "= *uric ");
        b.Grammar(query, b.Arr("uric"));
    }
    {
        auto* hier = b.Add("hier-part", b.Struct(), "= ( net_path | abs_path ) [ '?' query ]");
        auto* path = b.Union();
        b.Alt(path, "net-path");
        b.Alt(path, "abs-path");
        b.MemberOf(hier, "path", path);
        b.OptionalQuery(hier);
    }
    {
        auto* apq = b.Add("abs-path-and-query", b.TokWG(), "= abs_path [ '?' query ]");
        auto* seq = b.Grammar(apq, b.Struct());
        b.Member(seq, "abs-path");
        b.OptionalQuery(seq);
    }
    {
        auto* uri = b.Add("absoluteURI", b.TokWG(), " = scheme \":\" ( hier-part / opaque-part ) ");
        auto* seq = b.Grammar(uri, b.Struct());
        b.Member(seq, "scheme");
        b.BetweenLit(seq, ":");
        auto* part = b.Union();
        b.Alt(part, "hier-part");
        b.Alt(part, "opaque-part");
        b.MemberOf(seq, "part", part);
    }
    Choice(b, "rel_segment_char", " = unreserved | escaped | ';' | '@' | '&' | '=' | '+' | '$' | ','",
           {"unreserved", "escaped"},
           {{"c1", ";"}, {"c2", "@"}, {"c3", "&"}, {"c4", "="}, {"c5", "+"}, {"c6", "$"}, {"c7", ","}});
    {
        auto* seg =
            b.Add("rel_segment", b.TokWG(), " = 1*(unreserved | escaped | ';' | '@' | '&' | '=' | '+' | '$' | ',')");
        b.Grammar(seg, b.Arr("rel_segment_char", 1));
    }
    {
        auto* rel = b.Add("rel-path", b.Struct(), " = rel_segment [ abs_path ]");
        b.Member(rel, "rel_segment");
        b.Member(rel, "abs-path", TRUE);
    }
    {
        auto* uri = b.Add("relativeURI", b.TokWG(), " = ( net_path | abs_path | rel_path ) [ '?' query ] ");
        auto* seq = b.Grammar(uri, b.Struct());
        auto* path = b.Union();
        b.Alt(path, "net-path");
        b.Alt(path, "abs-path");
        b.Alt(path, "rel-path");
        b.MemberOf(seq, "Path", path);
        b.OptionalQuery(seq);
    }
}

void AddHostRules(CBuilder& b)
{
    b.Add("port", b.Rule("NUMBER"));
    {
        auto* label = b.Add("label", b.Str(1, -1, TRUE), "= 1*(alphanum / ...) ");
        b.CopyAlphabet(label, "ALPHA");
        b.CopyAlphabet(label, "DIGIT");
        label->AddChar(45);
        label->SetDefaultValue(CZuCharString("a"));
    }
    {
        auto* host = b.Add("hostname", b.Arr("label", 1), "=  *( domainlabel '.' ) toplabel [ '.' ]");
        b.BetweenLit(host, ".");
        b.TrailLit(host, ".", 1);
    }
    b.Add("DIGIT3", b.Int(3, 1));
    {
        // The brackets are the token's own elements: the value is the address alone.
        auto* ref = b.Add("IPv6reference", b.TokWG(), " '[' IPv6address ']'");
        b.LeadLit(ref, "[");
        b.TrailLit(ref, "]");
        auto* seq = b.Grammar(ref, b.Struct());
        b.Member(seq, "IPv6address");
    }
    {
        auto* host = b.Add("_host", b.TokWG(), "=  hostname | IPv4address | IPv6reference");
        auto* choice = b.Grammar(host, b.Union());
        b.Alt(choice, "hostname");
        b.Alt(choice, "IPv4address");
        b.Alt(choice, "IPv6reference");
        host->SetDefaultText(CZuCharString("localhost"));
    }
    {
        auto* url = b.Add("http_URL", b.Struct(), "= 'http:' '//' host [ ':' port ] [ abs_path [ '?' query ]]");
        b.LeadLit(url, "http:");
        b.LeadLit(url, "//");
        b.MemberAs(url, "host", "_host");
        auto* port = b.Decorated<CZuTextTypeInteger>("port", [&](CZuTextType* c) { b.LeadLit(c, ":"); });
        url->AddMember(b.Entry("port").ident, port, TRUE, nullptr);
        auto* path = b.Struct();
        b.Member(path, "abs-path");
        b.OptionalQuery(path);
        b.MemberOf(url, "path", path, TRUE);
    }
}

} // namespace httpgrammar
