// Header lines and multipart messages that Python's email package writes (policy.default) decode
// with the MIME rules to what email.headerregistry reads, and re-encode to the same octets.
#include "MIMEGrammarTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <cctype>
#include <map>
#include <sstream>

using namespace mimetest;

namespace {

const char* kPython = "/usr/bin/python3";

// Each case: "H rule line expectation" (hex texts) or "M wire" followed by "L leaf" lines.
const char kScript[] = R"PY(
import datetime, email, email.utils
from email import policy
from email.message import EmailMessage
from email.headerregistry import Address, Group
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.application import MIMEApplication

def hx(b):
    return (b if isinstance(b, bytes) else b.encode()).hex() or '-'

def lines_of(msg):
    raw = msg.as_bytes(policy=policy.SMTP)
    head = raw.split(b'\r\n\r\n', 1)[0] + b'\r\n'
    out, cur = [], b''
    for l in head.split(b'\r\n')[:-1]:
        if l[:1] in (b' ', b'\t'):
            cur += l + b'\r\n'
        else:
            if cur: out.append(cur)
            cur = l + b'\r\n'
    if cur: out.append(cur)
    return out

def params(h):
    return ''.join('%s=%s;' % (k.lower(), v) for k, v in h.params.items())

def expect(line):
    m = email.message_from_bytes(line + b'\r\n', policy=policy.default)
    name = line.split(b':', 1)[0].decode().lower()
    h = m[name]
    if name == 'content-type':
        return h.maintype + '/' + h.subtype + ';' + params(h)
    if name == 'content-transfer-encoding':
        return h.cte
    if name == 'content-disposition':
        return h.content_disposition + ';' + params(h)
    if name == 'mime-version':
        return '%d.%d' % (h.major, h.minor)
    if name in ('content-id', 'content-description'):
        return str(h)
    if name == 'date':
        d = h.datetime
        off = int(d.utcoffset().total_seconds() // 60)
        return d.strftime('%Y-%m-%d %H:%M:%S') + ' %+d' % off
    s = ''
    for g in h.groups:
        mb = ''.join('%s|%s@%s,' % (a.display_name, a.username, a.domain) for a in g.addresses)
        s += mb if g.display_name is None else 'group:%s[%s]' % (g.display_name, mb)
    return s

RULES = {'content-type': 'Content-Type', 'content-transfer-encoding': 'Content-Transfer-Encoding',
         'content-disposition': 'Content-Disposition', 'mime-version': 'MIME-Version',
         'content-id': 'Content-ID', 'content-description': 'Content-Description',
         'date': 'date-time', 'to': 'address-list', 'from': 'address-list', 'cc': 'address-list'}

def emit(line):
    name = line.split(b':', 1)[0].decode().lower()
    print('H', RULES[name], hx(line), hx(expect(line)))

m = EmailMessage()
m['To'] = [Address('Joe Doe', 'joe', 'example.com'), Address('Doe, Jane', 'jane', 'example.org'),
           Group('Friends', [Address('', 'a', 'b.example'), Address('Ann', 'ann', 'c.example')]),
           Group('Nobody', [])]
m['From'] = Address('Sender', 'sender', 'mail.example.net')
m['Cc'] = 'plain@example.com'
dates = []
for z in (0, 60, -300, 330):
    tz = datetime.timezone(datetime.timedelta(minutes=z))
    dates.append(email.utils.format_datetime(datetime.datetime(2026, 12, 18, 1, 45, 7, tzinfo=tz)))
dates.append(email.utils.format_datetime(datetime.datetime(1999, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc), usegmt=True))
for d in dates:
    dm = EmailMessage()
    dm['Date'] = d
    for line in lines_of(dm):
        emit(line)
m.set_content('hello', subtype='plain', charset='utf-8', cte='quoted-printable')
m.add_header('Content-Disposition', 'attachment', filename='report 2026.txt')
m['Content-ID'] = email.utils.make_msgid(domain='example.com')
m['Content-Description'] = 'A short report'
for line in lines_of(m):
    if line.split(b':', 1)[0].decode().lower() in RULES:
        emit(line)
a = EmailMessage()
a.set_content(b'\x00\x01', maintype='application', subtype='octet-stream', cte='base64')
a.set_param('name', 'x y.bin')
mp = MIMEMultipart('mixed', boundary='==b==')
for line in lines_of(a) + lines_of(mp):
    if line.split(b':', 1)[0].decode().lower() in RULES:
        emit(line)
# Hard cases written by hand, read by Python.
for line in (b'content-type: TEXT/plain; CHARSET="us-ascii"\r\n',
             b'Content-Type: multipart/alternative;\r\n boundary="a b"\r\n',
             b'Content-Type: multipart/mixed; boundary=bare\r\n',
             b'Content-Type: x-custom/thing\r\n',
             b'CONTENT-TRANSFER-ENCODING: Base64\r\n',
             b'Date: Fri, 18 Dec 2026 01:45:00 EST\r\n',
             b'Date: 18 Dec 2026 01:45 +0100 (Central (European) Time)\r\n',
             b'Date: Fri, 18 Dec 2026 01:45:00\r\n +0200\r\n',
             b'MIME-Version: 1.0\r\n'):
    emit(line)
# A nested multipart message with a preamble and a binary attachment.
outer = MIMEMultipart('mixed', boundary='outer==')
outer.preamble = 'This is a multi-part message.'
outer.attach(MIMEText('first part\nwith two lines', 'plain', 'utf-8'))
inner = MIMEMultipart('alternative', boundary='inner==')
inner.attach(MIMEText('plain inner'))
inner.attach(MIMEText('<b>html</b>', 'html'))
outer.attach(inner)
outer.attach(MIMEApplication(bytes(range(64)), Name='x.bin'))
wire = outer.as_bytes(policy=policy.SMTP)
print('M', hx(wire))
for part in email.message_from_bytes(wire, policy=policy.default).walk():
    if not part.is_multipart():
        print('L', hx(part.get_payload(decode=True)))
)PY";

std::string Unhex(const std::string& h)
{
    if (h == "-") return {};
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string CharsOf(const CZuDV* v)
{
    const auto* c = v ? ZuAsCharStrDV(v) : nullptr;
    return c ? Text(c->GetChars()) : Write(v);
}

// A quoted string's content with its quoted pairs undone (other texts as they are).
std::string Unquote(const std::string& s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\\' && i + 2 < s.size()) ++i;
        if (s[i] == '\r' || s[i] == '\n') continue;
        out += s[i];
    }
    return out;
}

// The alternative's literal, or the text of an open alternative.
std::string ChoiceText(const CZuDV* u)
{
    return Lower(CharsOf(Sub(u, ".*")));
}

std::string Params(const CZuDV* list)
{
    std::string s;
    const auto* a = ZuAsArrayDV(list);
    for (int32_t i = 0; a && i < a->GetSize(); ++i) {
        const CZuDV* p = a->GetElement(i);
        const std::string alt = Chosen(p);
        const CZuDV* v = Sub(p, ".*");
        if (alt == "parameter")
            s += Lower(CharsOf(Sub(v, "attribute"))) + "=" + Unquote(CharsOf(Sub(v, "value"))) + ";";
        else if (alt == "generic-param")
            s += Lower(CharsOf(Sub(v, "name"))) + "=" + Unquote(CharsOf(Sub(v, "value"))) + ";";
        else if (alt == "handling-param")
            s += "handling=" + ChoiceText(v) + ";";
        else
            s += alt + "=" + Unquote(CharsOf(v)) + ";";
    }
    return s;
}

std::string Mailbox(const CZuDV* mb)
{
    const std::string alt = Chosen(mb);
    const CZuDV* v = Sub(mb, ".*");
    std::string name, spec;
    if (alt == "addr-spec") {
        spec = CharsOf(v);
    } else if (alt == "name-addr") {
        if (const CZuDV* d = Sub(v, "display-name")) {
            // Each word of the phrase unquoted; words joined by one blank.
            std::string raw = CharsOf(d), word;
            std::istringstream in(raw);
            name = Unquote(raw);
            if (raw.find('"') == std::string::npos) {
                name.clear();
                while (in >> word)
                    name += (name.empty() ? "" : " ") + word;
            }
        }
        spec = CharsOf(At(v, "route-addr/addr-spec"));
    } else {
        spec = CharsOf(v);
    }
    return name + "|" + spec + ",";
}

std::string Canonical(const std::string& rule, const CZuDV* v)
{
    if (rule == "Content-Type") {
        const CZuDV* m = Sub(v, "media-type");
        return ChoiceText(Sub(m, "type")) + "/" + Lower(CharsOf(Sub(m, "subtype"))) + ";" + Params(Sub(m, "parameter"));
    }
    if (rule == "Content-Transfer-Encoding") return ChoiceText(Sub(v, "mechanism"));
    if (rule == "Content-Disposition") return ChoiceText(Sub(v, "disp-type")) + ";" + Params(Sub(v, "disp-param"));
    if (rule == "MIME-Version") {
        std::string t = CharsOf(Sub(v, "version"));
        return std::to_string(std::stoll(t.substr(0, t.find('.')))) + "." +
               std::to_string(std::stoll(t.substr(t.find('.') + 1)));
    }
    if (rule == "Content-ID") return CharsOf(Sub(v, "msg-id"));
    if (rule == "Content-Description") return CharsOf(Sub(v, "text"));
    if (rule == "date-time") {
        static const std::map<std::string, int> kMonths = {{"jan", 1}, {"feb", 2},  {"mar", 3},  {"apr", 4},
                                                           {"may", 5}, {"jun", 6},  {"jul", 7},  {"aug", 8},
                                                           {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12}};
        static const std::map<std::string, int> kZones = {{"ut", 0},     {"gmt", 0},    {"est", -300}, {"edt", -240},
                                                          {"cst", -360}, {"cdt", -300}, {"mst", -420}, {"mdt", -360},
                                                          {"pst", -480}, {"pdt", -420}};
        auto num = [&](const char* path) { return ZuAsIntegerDV(At(v, path))->GetVal(); };
        char buf[64];
        int64_t zone = 0;
        const CZuDV* z = At(v, "time/zone");
        if (Chosen(z) == "offset") {
            const int64_t o = ZuAsIntegerDV(Sub(z, "offset"))->GetVal();
            zone = (o / 100) * 60 + (o % 100);
        } else {
            auto it = kZones.find(Lower(CharsOf(Sub(z, "standard"))));
            zone = it == kZones.end() ? 0 : it->second;
        }
        const CZuDV* sec = At(v, "time/time-of-day/second");
        snprintf(buf, sizeof buf, "%04lld-%02d-%02lld %02lld:%02lld:%02lld %+lld", (long long)num("date/year"),
                 kMonths.at(Lower(CharsOf(At(v, "date/month")))), (long long)num("date/day"),
                 (long long)num("time/time-of-day/hour"), (long long)num("time/time-of-day/minute"),
                 (long long)(sec ? ZuAsIntegerDV(sec)->GetVal() : 0), (long long)zone);
        return buf;
    }
    // Address lists.
    std::string s;
    const auto* a = ZuAsArrayDV(v);
    for (int32_t i = 0; a && i < a->GetSize(); ++i) {
        const CZuDV* addr = a->GetElement(i);
        if (Chosen(addr) == "group") {
            const CZuDV* g = Sub(addr, "group");
            std::string mbs;
            const auto* list = ZuAsArrayDV(Sub(g, "groups"));
            for (int32_t k = 0; list && k < list->GetSize(); ++k)
                mbs += Mailbox(list->GetElement(k));
            s += "group:" + Unquote(CharsOf(Sub(g, "display-name"))) + "[" + mbs + "]";
        } else {
            s += Mailbox(Sub(addr, "mailbox"));
        }
    }
    return s;
}

} // namespace

TEST(MIMEPythonEmail, HeaderLinesDecodeAsPythonReadsThemAndReencode)
{
    ZU_REQUIRE_TOOL(kPython);
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool(kPython, {"-c", kScript}, "", out));
    std::istringstream in(out);
    std::string kind;
    int checked = 0;
    std::vector<std::string> leaves;
    std::string wire;
    while (in >> kind) {
        if (kind == "M") {
            in >> wire;
            wire = Unhex(wire);
            continue;
        }
        if (kind == "L") {
            std::string leaf;
            in >> leaf;
            leaves.push_back(Unhex(leaf));
            continue;
        }
        std::string rule, hexLine, hexExpect;
        in >> rule >> hexLine >> hexExpect;
        std::string line = Unhex(hexLine);
        const std::string expect = Unhex(hexExpect);
        std::string text = line;
        // Address lists and dates are read after the field name; their line end stays out.
        const bool valueOnly = rule == "address-list" || rule == "date-time";
        if (valueOnly) {
            const size_t colon = text.find(':');
            text = text.substr(colon + 1);
            text = text.substr(text.find_first_not_of(" \t"));
            text = text.substr(0, text.size() - 2);
        }
        CResult r = Parse(Rule(rule.c_str()), text, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(r.ok) << rule << " [" << line << "]: " << r.code << " " << r.error;
        EXPECT_EQ(r.pos, static_cast<int32_t>(text.size())) << line;
        EXPECT_EQ(Canonical(rule, r.val.get()), expect) << line;
        EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), text) << line;
        ++checked;
    }
    EXPECT_GE(checked, 25);

    // The multipart message splits into the parts Python finds.
    ASSERT_FALSE(wire.empty());
    CIMFMessage* entity = Built().m_BodyType->GetEntityType();
    auto v = ZuNewTextDV(entity->AsDTD(), 0);
    CZuBitString bits(wire.data(), static_cast<int>(wire.size()));
    int32_t pos = 0;
    CZuExceptions errors;
    entity->AsDTD()->Decode(v.get(), bits, pos, &errors, ZU_TXT_KEEP_FORM);
    for (int i = 0; i < errors.GetSize(); ++i)
        ADD_FAILURE() << errors[i]->GetDescription();
    std::vector<std::string> ours;
    std::function<void(const CZuDV*)> walk = [&](const CZuDV* body) {
        const CZuDV* data = Sub(body, "data");
        if (Chosen(data) == "octets") {
            const auto* o = dynamic_cast<const CZuDVOctetStr*>(Sub(data, "octets"));
            ours.emplace_back(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes());
            return;
        }
        const auto* parts = ZuAsArrayDV(At(data, "multipart/parts"));
        for (int32_t i = 0; parts && i < parts->GetSize(); ++i)
            walk(Sub(parts->GetElement(i), "Message-Body"));
    };
    walk(Sub(v.get(), "Message-Body"));
    ASSERT_EQ(ours.size(), leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
        // Line ends of text parts as written may differ from the decoded ones; compare without.
        auto strip = [](std::string s) {
            std::string o;
            for (char c : s)
                if (c != '\r' && c != '\n') o += c;
            return o;
        };
        EXPECT_EQ(strip(ours[i]), strip(leaves[i])) << i;
    }
    CZuBitString again;
    entity->AsDTD()->Encode(v.get(), again, ZU_TXT_KEEP_FORM);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetData()), again.GetLengthInBits() / 8), wire);
}
