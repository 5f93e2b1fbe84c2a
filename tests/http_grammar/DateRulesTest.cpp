// The HTTP dates: the three formats and the pseudo-dates decode into their members and write back
// the received text; the dates of RFC 7231's examples and of the headers that python3's
// http.server sends (directly, and through nghttpx when it is installed), fetched with curl, come
// to the same instant as email.utils.parsedate_to_datetime; malformed dates fail with the
// engine's error and position.
#include "GrammarTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <sstream>
#include <vector>

using namespace grammartest;

namespace {

const char* kPython = "/usr/bin/python3";

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t MonthNumber(const std::string& name)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 12; ++i)
        if (lower == names[i]) return i + 1;
    return -1;
}

// The instant (seconds since 1970, UTC) of a decoded "HTTP-date" in GMT; two-digit years as
// python reads them (69 to 99 in the 1900s, else the 2000s).
int64_t Instant(const CZuDV* date)
{
    const std::string form = Chosen(date);
    const CZuDV* d = Sub(date, form.c_str());
    const CZuDV* day = nullptr;
    const CZuDV* month = nullptr;
    int64_t year = 0;
    if (form == "RFC 1123-date") {
        day = At(d, "date1/day");
        month = At(d, "date1/month");
        year = Number(At(d, "date1/year"));
    } else if (form == "RFC 850-date") {
        day = At(d, "date2/day");
        month = At(d, "date2/month");
        year = Number(At(d, "date2/year"));
        year += year > 68 ? 1900 : 2000;
    } else if (form == "asctime-date") {
        day = At(d, "date3/day");
        month = At(d, "date3/month");
        year = Number(Sub(d, "year"));
    } else {
        return -1;
    }
    const int64_t days = DaysFromCivil(year, MonthNumber(Chars(month)), Number(day));
    return days * 86400 + Number(At(d, "time/h")) * 3600 + Number(At(d, "time/m")) * 60 + Number(At(d, "time/s"));
}

TEST(HttpDateRules, TheThreeFormats)
{
    struct CRow
    {
        const char* text;
        const char* form;
        int64_t day;
        const char* month;
        int64_t year;
    };
    const CRow rows[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", "RFC 1123-date", 6, "Nov", 1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "RFC 850-date", 6, "Nov", 94},
        {"Sun Nov  6 08:49:37 1994", "asctime-date", 6, "Nov", 1994},
        {"Sun Nov 16 08:49:37 1994", "asctime-date", 16, "Nov", 1994},
        {"sun, 06 NOV 1994 08:49:37 gmt", "RFC 1123-date", 6, "NOV", 1994},
        {"Sun, 06 Nov 1994 08:49:37 +0000", "RFC 1123-date", 6, "Nov", 1994},
        {"Sun, 06 Nov 1994 08:49:37 UTC", "RFC 1123-date", 6, "Nov", 1994},
        {"Sun, 06 Nov 1994 08:49:37 EST", "RFC 1123-date", 6, "Nov", 1994},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.text);
        auto r = Parse("HTTP-date", row.text, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.pos, static_cast<int32_t>(strlen(row.text)));
        ASSERT_EQ(Chosen(r.val.get()), row.form);
        // The received form (letter case, zone, padding) is written back.
        EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), row.text);
        const CZuDV* d = Sub(r.val.get(), row.form);
        const char* dateName = std::string(row.form) == "RFC 1123-date"  ? "date1"
                               : std::string(row.form) == "RFC 850-date" ? "date2"
                                                                         : "date3";
        EXPECT_EQ(Number(At(d, std::string(dateName) + "/day")), row.day);
        EXPECT_EQ(Chars(At(d, std::string(dateName) + "/month")), row.month);
        const CZuDV* year =
            std::string(row.form) == "asctime-date" ? Sub(d, "year") : At(d, std::string(dateName) + "/year");
        EXPECT_EQ(Number(year), row.year);
        EXPECT_EQ(Number(At(d, "time/h")), 8);
        EXPECT_EQ(Number(At(d, "time/m")), 49);
        EXPECT_EQ(Number(At(d, "time/s")), 37);
    }
    auto r = Parse("HTTP-date", "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(Chars(At(r.val.get(), "RFC 1123-date/wkday")), "Sun");
}

TEST(HttpDateRules, WeekdayOptionalButConstrained)
{
    auto r = Parse("HTTP-date", "06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Chosen(r.val.get()), "RFC 1123-date");
    const CZuDV* d = Sub(r.val.get(), "RFC 1123-date");
    EXPECT_EQ(Sub(d, "wkday"), nullptr);
    // The constraint checking reports the missing weekday; with it, the date passes.
    EXPECT_FALSE(d->GetDTD()->Check(d, 0, nullptr));
    auto full = Parse("HTTP-date", "Sun, 06 Nov 1994 08:49:37 GMT");
    const CZuDV* fd = Sub(full.val.get(), "RFC 1123-date");
    EXPECT_TRUE(fd->GetDTD()->Check(fd, 0, nullptr));
}

TEST(HttpDateRules, PseudoDatesAndDefaults)
{
    auto r = Parse("HTTP-date", "0");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(r.val.get()), "zero-date");
    r = Parse("HTTP-date", "-1");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Chosen(r.val.get()), "minus-one-date");
    EXPECT_EQ(WriteNew("zero-date"), "0");
    EXPECT_EQ(WriteNew("HTTP-date"), "01 Jan 2000 00:00:00 GMT");
    EXPECT_EQ(WriteNew("asctime-date"), "Mon Jan  1 00:00:00 0000");
    EXPECT_EQ(WriteNew("minus-one-date"), "-1");
    // Default members of the date parts.
    auto d1 = NewVal(Rule("date1"), ZU_DV_SAMPLE);
    EXPECT_EQ(Number(Sub(d1.get(), "day")), 1);
    EXPECT_EQ(Number(Sub(d1.get(), "year")), 2000);
    auto d2 = NewVal(Rule("date2"), ZU_DV_SAMPLE);
    EXPECT_EQ(Number(Sub(d2.get(), "day")), 1);
    EXPECT_EQ(Number(Sub(d2.get(), "year")), 0);
    auto d3 = NewVal(Rule("date3"), ZU_DV_SAMPLE);
    EXPECT_EQ(Number(Sub(d3.get(), "day")), 1);
}

TEST(HttpDateRules, MalformedDatesFailWithTheEnginesError)
{
    struct CRow
    {
        const char* rule;
        const char* text;
    };
    // Each fails as a whole: nothing, or not the whole text, is read.
    const CRow rows[] = {
        {"HTTP-date", "Sun, 32 Nov 1994 08:49:37 GMT"},  {"HTTP-date", "Sun, 06 Nov 94 08:49:37 GMT"},
        {"HTTP-date", "Sun, 06 Xyz 1994 08:49:37 GMT"},  {"HTTP-date", "Sun, 06 Nov 1994 08:49 GMT"},
        {"HTTP-date", "Sunday, 06-Nov-94 08:49:37 UTC"}, {"HTTP-date", "Sun, 06 Nov 1994 24:00:00 GMT"},
        {"HTTP-date", "Sun, 06 Nov 1994 08:49:37 CET"},  {"HTTP-date", "yesterday"},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.text);
        auto r = Parse(row.rule, row.text);
        const bool whole = r.ok && r.pos == static_cast<int32_t>(strlen(row.text));
        if (r.ok) {
            // Read partly (for example "-1"-like prefixes): the rest is left to what follows.
            EXPECT_FALSE(whole);
            continue;
        }
        EXPECT_NE(r.code, 0);
        EXPECT_GE(r.errPos, 0);
    }
    // "HTTP-date" reports its union error at its start; the date form itself names the number
    // that is wrong and where it starts.
    auto u = Parse("HTTP-date", "Sun, 32 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(u.code, 62006);
    EXPECT_EQ(u.errPos, 0);
    const std::pair<const char*, int32_t> numbers[] = {{"Sun, 32 Nov 1994 08:49:37 GMT", 5},
                                                       {"Sun, 06 Nov 94 08:49:37 GMT", 12},
                                                       {"Sun, 06 Nov 1994 24:00:00 GMT", 17}};
    for (const auto& [text, at] : numbers) {
        auto d = Parse("RFC 1123-date", text);
        EXPECT_FALSE(d.ok) << text;
        EXPECT_EQ(d.code, 62007) << text;
        EXPECT_EQ(d.errPos, at) << text;
    }
    // Through the decoding frame the error is a value error naming the rule's value.
    CZuBitString bits;
    for (const char* c = "Sun, 32 Nov 1994 08:49:37 GMT"; *c; ++c)
        bits.AppendBits(static_cast<uint8_t>(*c), 8, 0);
    auto v = NewVal(Rule("HTTP-date"));
    CZuExceptions errors;
    int32_t pos = 0;
    Rule("HTTP-date")->Decode(v.get(), bits, pos, &errors, ZU_TXT_METHOD_TEXT);
    EXPECT_GT(errors.GetSize(), 0);
}

// One date per line: "<source> <hex of the text> <seconds since 1970>".
const char kDateScript[] = R"PY(
import email.utils, http.server, os, shutil, socket, subprocess, sys, tempfile, threading, time

def emit(src, text):
    try:
        t = int(email.utils.parsedate_to_datetime(text).timestamp())
    except Exception:
        t = 'x'
    print(src, text.encode('latin-1').hex(), t)

for d in ('Sun, 06 Nov 1994 08:49:37 GMT', 'Sunday, 06-Nov-94 08:49:37 GMT', 'Sun Nov  6 08:49:37 1994'):
    emit('rfc7231', d)

root = tempfile.mkdtemp()
with open(os.path.join(root, 'f.txt'), 'w') as f:
    f.write('hello\n')
os.utime(os.path.join(root, 'f.txt'), (784111777, 784111777))

class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass

srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
threading.Thread(target=srv.serve_forever, daemon=True).start()
port = srv.server_address[1]

def fetch(src, url):
    out = subprocess.run(['curl', '-s', '-v', '-o', '/dev/null', url], capture_output=True, timeout=20)
    for line in out.stderr.decode('latin-1').splitlines():
        if line.startswith('< '):
            name, _, value = line[2:].partition(':')
            if name.lower() in ('date', 'last-modified', 'expires'):
                emit(src, value.strip())

if shutil.which('curl'):
    fetch('http.server', 'http://127.0.0.1:%d/f.txt' % port)
    nghttpx = shutil.which('nghttpx') or ('/usr/sbin/nghttpx' if os.access('/usr/sbin/nghttpx', os.X_OK) else None)
    if nghttpx:
        s = socket.socket(); s.bind(('127.0.0.1', 0)); front = s.getsockname()[1]; s.close()
        p = subprocess.Popen([nghttpx, '--frontend=127.0.0.1,%d;no-tls' % front,
                              '--backend=127.0.0.1,%d' % port, '--workers=1', '--conf=/dev/null',
                              '--pid-file=' + os.path.join(root, 'pid')],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                try:
                    socket.create_connection(('127.0.0.1', front), 0.2).close(); break
                except OSError:
                    time.sleep(0.05)
            fetch('nghttpx', 'http://127.0.0.1:%d/f.txt' % front)
        finally:
            p.terminate(); p.wait()
srv.shutdown()
shutil.rmtree(root)
)PY";

TEST(HttpDateRules, SameInstantsAsPythonOnRfcAndCapturedDates)
{
    ZU_REQUIRE_TOOL(kPython);
    std::string output;
    ASSERT_EQ(ZuTestRunTool(kPython, {"-c", kDateScript}, "", output), 0) << output;
    std::istringstream lines(output);
    std::string source, hex, instant;
    int rfc = 0, captured = 0;
    while (lines >> source >> hex >> instant) {
        const std::string text = FromHex(hex);
        SCOPED_TRACE(source + ": " + text);
        ASSERT_NE(instant, "x");
        auto r = Parse("HTTP-date", text, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.pos, static_cast<int32_t>(text.size()));
        EXPECT_EQ(Instant(r.val.get()), std::stoll(instant));
        // Written back, the value gives the received text.
        EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), text);
        (source == "rfc7231" ? rfc : captured) += 1;
    }
    EXPECT_EQ(rfc, 3);
    if (ZuTestToolAvailable("curl")) {
        EXPECT_GE(captured, 2);
    }
}

} // namespace
