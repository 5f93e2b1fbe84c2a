// The Internet-message rules (RFC 5322 with the RFC 5234 core rules): character classes, folding
// white space and comments, atoms, quoted strings, domains, addresses, free text, dates and times,
// separators and the line of an unrecognised header. Each composite rule keeps its ABNF text; the
// composition below is what the rule accepts and writes.
#include "protocols/ntp_quic_mime/GrammarBuilder.h"

using namespace mimegrammar;

void CPr_MIME::AddMessageRules(CZuTextRuleTable& table)
{
    CBuilder b(*this, table);

    // Character classes.
    b.Add("ALPHA", b.Char(Codes(65, 90) | Codes(97, 122)));
    b.Add("CHAR", b.Char(Codes(1, 127)));
    b.Add("CR", b.Char(Codes({13})));
    b.Add("CRLF", b.New<CTextPermissiveCRLF>());
    b.Add("CTL", b.Char(Codes(0, 31) | Codes({127})));
    b.Add("DIGIT", b.Char(Codes(48, 57)));
    b.Add("DQUOTE", b.Char(Codes({34})));
    {
        auto* hex = b.Str(CCodes(), 1, 1);
        hex->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("DIGIT")));
        hex->AddCharRange(65, 70);
        hex->AddCharRange(97, 102);
        hex->SetAbnfText("= DIGIT / 'A' / 'B' / 'C' / 'D' / 'E' / 'F'");
        b.Add("HEXDIG", hex);
    }
    b.Add("HTAB", b.Char(Codes({9})));
    b.Add("HT", b.Rule("HTAB"));
    b.Add("LF", b.Char(Codes({10})));
    b.Add("SP", b.Char(Codes({32})));
    b.Add("SPACE", b.Rule("SP"));
    b.Add("VCHAR", b.Char(Codes(33, 126)));
    {
        auto* wsp = b.Str(CCodes(), 1, 1);
        wsp->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("SP")));
        wsp->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("HTAB")));
        wsp->SetAbnfText("= SP / HTAB");
        wsp->SetDefaultValue(CZuCharString(" "));
        b.Add("WSP", wsp);
    }
    {
        auto* atext = b.Str(CCodes(), 1, 1);
        atext->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("ALPHA")));
        atext->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("DIGIT")));
        CBuilder::AddCodes(atext,
                           Codes({33, 35, 36, 37, 38, 39, 42, 43, 45, 47, 61, 63, 94, 95, 96}) | Codes(123, 126));
        b.Add("atext", atext);
    }

    // White space and comments.
    b.Add("FWS", b.New<CTextFastLWS>(FALSE, TRUE, FALSE));
    b.Add("ctext", b.Char(Codes(33, 39) | Codes(42, 91) | Codes(93, 126)));
    {
        auto* qp = b.Union();
        qp->SetAbnfText("= (\"\\\" (VCHAR / WSP)) / obs-qp");
        b.LeadLit(qp, "\\");
        qp->AddAlternative(b.Id("VCHAR"), b.Rule("VCHAR"));
        qp->AddAlternative(b.Id("WSP"), b.Rule("WSP"));
        b.Add("quoted-pair", qp);
    }
    {
        static const char* const text = "= \"(\" *([FWS] ccontent) [FWS] \")\"";
        auto* content = b.Union();
        auto* body = b.Arr(content, 0);
        body->SetAbnfText(text);
        auto* comment = b.Tok(body);
        comment->SetAbnfText(text);
        b.Lead(content, "FWS", 1);
        content->AddAlternative(b.Id("ctext"), b.Rule("ctext"));
        content->AddAlternative(b.Id("quoted-pair"), b.Rule("quoted-pair"));
        content->AddAlternative(b.Id("comment"), comment);
        b.LeadLit(comment, "(");
        b.Trail(comment, "FWS", 1);
        b.TrailLit(comment, ")");
        b.Add("comment", comment);
        auto* fwsComment = b.Copy<CZuTextTypeTokenWithGrammar>(comment);
        b.Prepending(fwsComment, [&] { b.Lead(fwsComment, "FWS", 1); });
        b.Add("FWS-comment", fwsComment);
    }
    {
        static const char* const text = "= (1*([FWS] comment) [FWS]) / FWS";
        auto* comments = b.Struct();
        comments->AddMember(b.Id("comments"), b.Arr(b.Rule("FWS-comment"), 1), FALSE, nullptr);
        comments->AddMember(b.Id("FWS"), b.Rule("FWS"), TRUE, nullptr);
        auto* body = b.Union();
        body->SetAbnfText(text);
        body->AddAlternative(b.Id("comment"), comments);
        body->AddAlternative(b.Id("FWS"), b.Rule("FWS"));
        auto* cfws = b.Tok(body);
        cfws->SetAbnfText(text);
        b.Add("CFWS", cfws);
    }

    // Atoms, quoted strings and domains.
    {
        static const char* const text = "= [CFWS] 1*atext [CFWS]";
        auto* body = b.Str(CCodes(), 1, -1);
        body->CopyAlphabet(static_cast<CZuTextTypeStr*>(b.Rule("atext")));
        body->SetAbnfText(text);
        auto* atom = b.Tok(body);
        atom->SetAbnfText(text);
        atom->SetDefaultText(CZuCharString("a"));
        b.Add("atom", atom);
    }
    {
        auto* dtext = b.Char(~(Codes({13}) | Codes({91, 93, 92})));
        dtext->SetAbnfText("= <any CHAR excluding '[', ']', '\\' & CR, & including linear-white-space>");
        b.Add("dtext", dtext);
    }
    {
        static const char* const text = "= '[' *(dtext / quoted-pair) ']'";
        auto* item = b.Union();
        item->AddAlternative(b.Id("dtext"), b.Rule("dtext"));
        item->AddAlternative(b.Id("quoted-pair"), b.Rule("quoted-pair"));
        auto* body = b.Arr(item, 0);
        body->SetAbnfText(text);
        b.LeadLit(body, "[");
        b.TrailLit(body, "]");
        auto* lit = b.Tok(body);
        lit->SetAbnfText(text);
        lit->SetDefaultText(CZuCharString("[]"));
        b.Add("domain-literal", lit);
    }
    {
        auto* sub = b.Union();
        sub->SetAbnfText("= domain-ref / domain-literal");
        sub->AddAlternative(b.Id("domain-ref"), b.Rule("atom"));
        sub->AddAlternative(b.Id("domain-literal"), b.Rule("domain-literal"));
        b.Add("sub-domain", sub);
    }
    {
        auto* qtext = b.Char(Codes({33}) | Codes(35, 91) | Codes(93, 126));
        qtext->AddTolerantCharRange(127, 255);
        b.Add("qtext", qtext);
    }
    {
        static const char* const text = "= ( <\"> *(qtext | quoted-pair ) <\"> )";
        auto* item = b.Union();
        item->AddAlternative(b.Id("qtext"), b.Rule("qtext"));
        item->AddAlternative(b.Id("quoted-pair"), b.Rule("quoted-pair"));
        auto* body = b.Arr(item, 0);
        body->SetAbnfText(text);
        b.Between(body, "FWS", 1);
        auto* qs = b.Tok(body);
        qs->SetAbnfText(text);
        b.LeadLit(qs, "\"");
        b.TrailLit(qs, "\"");
        b.Add("quoted-string", qs);
    }
    {
        auto* word = b.Union();
        word->SetAbnfText("= atom / quoted-string");
        word->AddAlternative(b.Id("atom"), b.Rule("atom"));
        word->AddAlternative(b.Id("quoted-string"), b.Rule("quoted-string"));
        b.Add("word", word);
    }
    {
        auto* domain = b.Arr(b.Rule("sub-domain"), 1);
        domain->SetAbnfText("= sub-domain *('.' sub-domain)");
        b.BetweenLit(domain, ".");
        b.Add("domain", domain);
        auto* local = b.Arr(b.Rule("word"), 1);
        local->SetAbnfText("= word *('.' word)");
        b.BetweenLit(local, ".");
        b.Add("local-part", local);
    }

    // Addresses.
    {
        static const char* const text = "=  local-part '@' domain";
        auto* body = b.Struct();
        body->SetAbnfText(text);
        body->AddMember(b.Id("local-part"), b.Rule("local-part"), FALSE, nullptr);
        b.BetweenLit(body, "@");
        body->AddMember(b.Id("domain"), b.Rule("domain"), FALSE, nullptr);
        auto* spec = b.Tok(body);
        spec->SetAbnfText(text);
        b.Add("addr-spec", spec);
    }
    {
        auto* at = b.Copy<CZuTextTypeArray>(b.Rule("domain"));
        at->SetAbnfText("= '@' domain");
        b.Prepending(at, [&] { b.LeadLit(at, "@"); });
        b.Add("at-prefixed-domain", at);
        auto* route = b.Arr(at, 1);
        route->SetAbnfText("1#('@' domain) ':'");
        b.TrailLit(route, ":");
        b.Add("route", route);
    }
    {
        auto* ra = b.Struct();
        ra->SetAbnfText("=  '<' [route] addr-spec '>'");
        b.LeadLit(ra, "<");
        ra->AddMember(b.Id("route"), b.Rule("route"), TRUE, nullptr);
        ra->AddMember(b.Id("addr-spec"), b.Rule("addr-spec"), FALSE, nullptr);
        b.TrailLit(ra, ">");
        b.Add("route-addr", ra);
    }
    {
        static const char* const text = "= 1*word";
        auto* body = b.Arr(b.Rule("word"), 1);
        body->SetAbnfText(text);
        b.Between(body, "FWS");
        auto* phrase = b.Tok(body);
        phrase->SetAbnfText(text);
        b.Add("phrase", phrase);
    }
    {
        auto* mailbox = b.Union();
        mailbox->SetAbnfText("= addr-spec / [phrase] route-addr");
        mailbox->AddAlternative(b.Id("addr-spec"), b.Rule("addr-spec"));
        auto* display = b.Copy<CZuTextTypeTokenWithGrammar>(b.Rule("phrase"));
        b.Trail(display, "FWS");
        auto* nameAddr = b.Struct();
        nameAddr->AddMember(b.Id("display-name"), display, TRUE, nullptr);
        nameAddr->AddMember(b.Id("route-addr"), b.Rule("route-addr"), FALSE, nullptr);
        mailbox->AddAlternative(b.Id("name-addr"), nameAddr);
        mailbox->AddAlternative(b.Id("local-addr"), b.Tok(b.Rule("local-part")));
        b.Add("mailbox", mailbox);
    }

    // Free text.
    {
        static const char* const text = "= 1* (anyChar2) CRLF";
        auto* any = b.New<CTextFastAny>(FALSE, FALSE, FALSE);
        any->SetAbnfText(text);
        b.Add("anyString2", any);
        auto* multi = b.New<CTextFastAny>(FALSE, FALSE, TRUE);
        multi->SetAbnfText(text);
        b.Add("anyString2multiline", multi);
        b.Add("text", any);
        b.Add("msg-id", any);
        b.Add("msg-id-or-phrase-list", any);
        b.Add("unstructured", multi);
    }
    {
        auto* body = b.Struct();
        body->AddMember(b.Id("first"), b.Char(~Codes({59, 32, 9, 13, 10})), FALSE, nullptr);
        body->AddMember(b.Id("rest"), b.Str(~Codes({59})), FALSE, nullptr);
        b.Add("received-token-list", b.Tok(body));
    }
    b.Add("path", b.Rule("anyString2"));
    b.Add("display-name", b.Rule("phrase"));
    {
        auto* list = b.Arr(b.Rule("mailbox"), 1);
        list->SetAbnfText("= (mailbox *(\",\" mailbox)) / obs-mbox-list");
        b.BetweenLit(list, ",");
        b.Between(list, "CFWS", 1);
        b.Add("mailbox-list", list);
        b.Add("group-list", list);
    }
    {
        auto* group = b.Struct();
        group->SetAbnfText("display-name \":\" [group-list] \";\" [CFWS]");
        group->AddMember(b.Id("display-name"), b.Rule("display-name"), FALSE, nullptr);
        b.BetweenLit(group, ":");
        // Blanks or comments may follow the colon ("Friends: a@b.c;", as mailers write groups).
        b.Between(group, "CFWS", 1);
        group->AddMember(b.Id("groups"), b.Rule("group-list"), TRUE, nullptr);
        b.TrailLit(group, ";");
        b.Trail(group, "CFWS", 1);
        b.Add("group", group);
    }
    {
        auto* address = b.Union();
        address->SetAbnfText("= mailbox / group");
        address->AddAlternative(b.Id("mailbox"), b.Rule("mailbox"));
        address->AddAlternative(b.Id("group"), b.Rule("group"));
        address->SetReverse(1);
        b.Add("address", address);
        auto* list = b.Arr(address, 1);
        list->SetAbnfText("= (address *(\",\" address)) / obs-addr-list");
        b.BetweenLit(list, ",");
        b.Between(list, "CFWS", 1);
        b.Add("address-list", list);
    }

    // Dates and times.
    {
        auto* dayName = b.Lit({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"});
        dayName->SetAbnfText("= \"Mon\" / \"Tue\" / \"Wed\" / \"Thu\" / \"Fri\" / \"Sat\" / \"Sun\"");
        b.Add("day-name", dayName);
        auto* dow = b.Copy<CZuTextTypeToken>(dayName);
        dow->SetAbnfText("= ([FWS] day-name) / obs-day-of-week");
        b.Prepending(dow, [&] { b.Lead(dow, "FWS", 1); });
        b.Add("day-of-week", dow);
        auto* day = b.Int(2, 1);
        day->SetAbnfText("= ([FWS] 1*2DIGIT FWS) / obs-day");
        b.Lead(day, "FWS", 1);
        b.Trail(day, "FWS");
        b.Add("day", day);
        b.Add("month", b.Lit({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
        auto* year = b.Int(4, 4);
        year->SetAbnfText("= (FWS 4*DIGIT FWS) / obs-year");
        b.Lead(year, "FWS");
        b.Trail(year, "FWS");
        b.Add("year", year);
        auto* date = b.Struct();
        date->SetAbnfText("= day month year");
        for (const char* m : {"day", "month", "year"})
            date->AddMember(b.Id(m), b.Rule(m), FALSE, nullptr);
        b.Add("date", date);
    }
    {
        const char* const names[] = {"hour", "minute", "second"};
        const char* const texts[] = {"= 2DIGIT / obs-hour", "= 2DIGIT / obs-minute", "= 2DIGIT / obs-second"};
        for (int i = 0; i < 3; ++i) {
            auto* n = b.Int(2, 2);
            n->SetAbnfText(texts[i]);
            b.Add(names[i], n);
        }
        auto* tod = b.Struct();
        tod->SetAbnfText("= hour \":\" minute [ \":\" second ]");
        tod->AddMember(b.Id("hour"), b.Rule("hour"), FALSE, nullptr);
        b.BetweenLit(tod, ":");
        tod->AddMember(b.Id("minute"), b.Rule("minute"), FALSE, nullptr);
        auto* second = b.Copy<CZuTextTypeInteger>(b.Rule("second"));
        b.Prepending(second, [&] { b.LeadLit(second, ":"); });
        tod->AddMember(b.Id("second"), second, TRUE, nullptr);
        b.Add("time-of-day", tod);
    }
    {
        auto* zone = b.Union();
        zone->SetAbnfText("= (FWS ( \"+\" / \"-\" ) 4DIGIT) / obs-zone");
        b.Lead(zone, "FWS");
        zone->AddAlternative(b.Id("offset"), b.Int(4, 4, FALSE, TRUE));
        zone->AddAlternative(b.Id("standard"),
                             b.Lit({"UT", "GMT", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT", "A", "B",
                                    "C",  "D",   "E",   "F",   "G",   "H",   "I",   "K",   "L",   "M",   "N", "O",
                                    "P",  "Q",   "R",   "S",   "T",   "U",   "V",   "W",   "X",   "Y",   "Z"}));
        b.Add("zone", zone);
        auto* time = b.Struct();
        time->SetAbnfText("= time-of-day zone");
        time->AddMember(b.Id("time-of-day"), b.Rule("time-of-day"), FALSE, nullptr);
        time->AddMember(b.Id("zone"), zone, FALSE, nullptr);
        b.Add("time", time);
        auto* dt = b.Struct();
        dt->SetAbnfText("= [ day-of-week \",\" ] date time [CFWS]");
        auto* dow = b.Copy<CZuTextTypeToken>(b.Rule("day-of-week"));
        b.TrailLit(dow, ",");
        dt->AddMember(b.Id("day-of-week"), dow, TRUE, nullptr);
        dt->AddMember(b.Id("date"), b.Rule("date"), FALSE, nullptr);
        dt->AddMember(b.Id("time"), time, FALSE, nullptr);
        b.Trail(dt, "CFWS", 1);
        b.Add("date-time", dt);
    }

    // Separators and the extension line.
    auto separator = [&](const char* name, const char* lit, const char* text, const char* def) {
        auto* body = b.Lit({lit});
        b.Lead(body, "FWS", 1);
        b.Trail(body, "FWS", 1);
        auto* t = b.Tok(body);
        t->SetAbnfText(text);
        t->SetDefaultText(CZuCharString(def));
        b.Add(name, t);
    };
    separator("HCOLON", ":", "= [SWS] ':' [SWS]", ": ");
    b.Add("WSP-arr", b.New<CTextFastLWS>(TRUE, FALSE, FALSE));
    separator("COMMA", ",", "= [SWS] ',' [SWS]", ", ");
    {
        auto* equal = b.Struct();
        equal->SetAbnfText("= '='");
        b.LeadLit(equal, "=");
        b.Add("EQUAL", equal);
    }
    separator("SEMI", ";", "= ';'", ";");
    {
        auto* slash = b.Struct();
        slash->SetAbnfText("= '/'");
        b.LeadLit(slash, "/");
        b.Add("SLASH", slash);
    }
    {
        auto* ext = b.New<CTextFastAny>(FALSE, TRUE, TRUE);
        ext->SetAbnfText("= 1* (anyChar2) CRLF ");
        b.Add("extensionString", ext);
    }
}
