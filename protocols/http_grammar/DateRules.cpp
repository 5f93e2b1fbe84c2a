// The dates of HTTP/1.1 (RFC 1123, RFC 850 and asctime forms) and the pseudo-dates "0" and "-1".
// Each date decodes into members that hold its numbers and names; numbers are written with their
// full count of digits.
#include "protocols/http_grammar/GrammarBuilder.h"

namespace httpgrammar {

namespace {

// A number of exactly the count of digits (padded with zeros, or spaces, when written).
CZuTextTypeInteger* Digits(CBuilder& b, uint32_t count, int64_t low, int64_t high, BOOL spacePadding = FALSE)
{
    return b.New<CExactNumber>(count, spacePadding, low, high);
}

void PseudoDate(CBuilder& b, const char* name, const char* literal, const char* abnf)
{
    auto* date = b.Add(name, b.TokWG(), abnf);
    b.Grammar(date, b.Literals({literal}));
    date->SetDefaultText(CZuCharString(literal));
}

} // namespace

void AddDateRules(CBuilder& b)
{
    auto* month = b.Add(
        "month", b.Literals({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    month->SetAbnfText("= 'Jan' | 'Feb' | 'Mar' | 'Apr'| 'May' | 'Jun' | 'Jul' | 'Aug'| 'Sep' | 'Oct' | 'Nov' | "
                       "'Dec'");
    b.Add("weekday", b.Literals({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}),
          "= 'Monday' | 'Tuesday' | 'Wednesday'| 'Thursday' | 'Friday' | 'Saturday' | 'Sunday'");
    b.Add("wkday", b.Literals({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}),
          "= 'Mon' | 'Tue' | 'Wed'| 'Thu' | 'Fri' | 'Sat' | 'Sun'");
    {
        auto* t = b.Add("time", b.Struct(), "= 2DIGIT ':' 2DIGIT ':' 2DIGIT");
        b.MemberOf(t, "h", Digits(b, 2, 0, 23));
        b.BetweenLit(t, ":");
        b.MemberOf(t, "m", Digits(b, 2, 0, 59));
        b.BetweenLit(t, ":");
        b.MemberOf(t, "s", Digits(b, 2, 0, 60));
    }
    {
        auto* d = b.Add("date1", b.Struct(), "= 2DIGIT SP month SP 4DIGIT");
        auto* day = Digits(b, 2, 1, 31);
        b.MemberOf(d, "day", day);
        day->SetDefaultVal(1);
        b.Between(d, "SP");
        b.Member(d, "month");
        b.Between(d, "SP");
        auto* year = Digits(b, 4, 0, 9999);
        b.MemberOf(d, "year", year);
        year->SetDefaultVal(2000);
    }
    {
        auto* d = b.Add("date2", b.Struct(), "= 2DIGIT '-' month '-' 2DIGIT");
        auto* day = Digits(b, 2, 1, 31);
        b.MemberOf(d, "day", day);
        day->SetDefaultVal(1);
        b.BetweenLit(d, "-");
        b.Member(d, "month");
        b.BetweenLit(d, "-");
        auto* year = Digits(b, 2, 0, 99);
        year->SetDefaultVal(0);
        b.MemberOf(d, "year", year);
    }
    {
        // The day accepts a space in place of its first digit ("Nov  6").
        auto* d = b.Add("date3", b.Struct(), "month SP ( 2DIGIT | ( SP 1DIGIT ))");
        b.Member(d, "month");
        b.Between(d, "SP");
        auto* day = Digits(b, 2, 1, 31, TRUE);
        b.MemberOf(d, "day", day);
        day->SetDefaultVal(1);
    }
    {
        auto* d = b.Add("asctime-date", b.Struct(), "= wkday SP date3 SP time SP 4DIGIT");
        b.Member(d, "wkday");
        b.Between(d, "SP");
        b.Member(d, "date3");
        b.Between(d, "SP");
        b.Member(d, "time");
        b.Between(d, "SP");
        b.MemberOf(d, "year", Digits(b, 4, 0, 9999));
    }
    {
        auto* d = b.Add("RFC 850-date", b.Struct(), "= weekday ',' SP date2 SP time SP 'GMT'");
        b.Member(d, "weekday");
        b.BetweenLit(d, ",");
        b.Between(d, "SP");
        b.Member(d, "date2");
        b.Between(d, "SP");
        b.Member(d, "time");
        b.Trail(d, "SP");
        b.TrailLit(d, "GMT");
    }
    {
        auto* zone = b.Add("GMT or non-standard timezone",
                           b.Literals({"GMT", "+0000", "+00:00", "EST", "EDT", "PST", "PDT", "MST", "MDT", "CST", "CDT",
                                       "AST", "ADT", "AKST", "AKDT", "HST", "HDT", "UTC"}));
        zone->SetAbnfText("=  GMT | +0000");
    }
    {
        auto* d = b.Add("RFC 1123-date", b.Struct(), "= wkday ',' SP date1 SP time SP 'GMT'");
        // The weekday with its comma and space is optional when decoding; a value without it
        // breaks the constraint that asks for it.
        const int32_t was = b.Table().m_nElemOption;
        b.Table().m_nElemOption = 1;
        auto* wkday = b.Copy<CZuTextTypeToken>(b.Rule("wkday"));
        d->AddMember(b.Entry("wkday").ident, wkday, TRUE, nullptr);
        static_cast<CZuDCStructSubtypeable*>(d)->GetLastEntry()->GetPart1().AddComponent(
            1, CZuDCInnerMultiple::CComponents("wkday"));
        b.TrailLit(wkday, ",");
        b.Trail(wkday, "SP");
        b.Table().m_nElemOption = was;
        wkday->ResetElemPositions();
        b.Member(d, "date1");
        b.Between(d, "SP");
        b.Member(d, "time");
        b.Trail(d, "SP");
        b.Trail(d, "GMT or non-standard timezone");
    }
    PseudoDate(b, "zero-date", "0", "= 0");
    PseudoDate(b, "minus-one-date", "-1", "= -1");
    {
        auto* d = b.Add("HTTP-date", b.Union(), "= RFC 1123-date | RFC 850-date | asctime-date");
        for (const char* alt : {"RFC 1123-date", "RFC 850-date", "asctime-date", "zero-date", "minus-one-date"})
            b.Alt(d, alt);
    }
}

} // namespace httpgrammar
