// MIME bodies: codings undone and applied again as received, multipart bodies against Python's
// email package.
#include "MessageGrammar.h"
#include "TextTestUtil.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace txttest;

namespace {

const char* kPython = "/usr/bin/python3";

std::string Unhex(const std::string& h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::pair<std::string, std::string>> RunPython(const std::string& script)
{
    std::string out;
    EXPECT_EQ(0, ZuTestRunTool(kPython, {"-c", script}, "", out));
    std::vector<std::pair<std::string, std::string>> v;
    std::istringstream in(out);
    std::string name, hex;
    while (in >> name >> hex)
        v.emplace_back(name, hex == "-" ? std::string() : Unhex(hex));
    return v;
}

std::string OctetsOf(const CZuDV* v)
{
    const auto* o = dynamic_cast<const CZuDVOctetStr*>(v);
    return o ? std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes()) : "<none>";
}

const CZuDVStructured* Struct(const CZuDV* v)
{
    return dynamic_cast<const CZuDVStructured*>(v);
}

// The leaf contents of a body value, depth first.
void Leaves(const CZuDV* body, std::vector<std::string>& out)
{
    const auto* data = dynamic_cast<const CZuDVUnion*>(Struct(body)->GetSubValByName("data"));
    ASSERT_NE(nullptr, data);
    if (data->GetChosen() == 0) {
        out.push_back(OctetsOf(data->GetChosenVal()));
        return;
    }
    const auto* parts = dynamic_cast<const CZuDVArray*>(Struct(data->GetChosenVal())->GetSubValByName("parts"));
    for (int32_t i = 0; i < parts->GetSize(); ++i)
        Leaves(Struct(parts->GetElement(i))->GetSubValByName("Message-Body"), out);
}

std::string BodyData(const CZuDV* msg)
{
    std::vector<std::string> leaves;
    Leaves(Struct(msg)->GetSubValByName("body"), leaves);
    return leaves.size() == 1 ? leaves[0] : "<multipart>";
}

} // namespace

TEST(TextMIMEBody, CodedBodiesFromPythonReencodeAsReceived)
{
    ZU_REQUIRE_TOOL(kPython);
    const auto cases = RunPython(R"(
import gzip, zlib, brotli, base64
data = b'<html>' + b'<p>hello, world</p>' * 200 + b'</html>'
def chunk(b, sizes, upper):
    out, p = b'', 0
    for s in sizes:
        c = b[p:p+s]; p += s
        out += (b'%X' if upper else b'%x') % len(c) + b'\r\n' + c + b'\r\n'
    if p < len(b):
        out += (b'%X' if upper else b'%x') % (len(b) - p) + b'\r\n' + b[p:] + b'\r\n'
    return out + b'0\r\n\r\n'
def msg(headers, body):
    return b'POST /u HTTP/1.1\r\n' + b''.join(h + b'\r\n' for h in headers) + b'\r\n' + body
print('data', data.hex())
g9 = gzip.compress(data, compresslevel=9, mtime=0)
g1 = gzip.compress(data, compresslevel=1, mtime=0)
print('gzip9', msg([b'Content-Encoding: gzip'], g9).hex())
print('gzip1chunked', msg([b'Content-Encoding: gzip', b'Transfer-Encoding: chunked'], chunk(g1, [10, 26, 300], True)).hex())
print('deflate', msg([b'Content-Encoding: deflate'], zlib.compress(data)).hex())
for w in (10, 18, 24):
    print('br%d' % w, msg([b'Content-Encoding: br'], brotli.compress(data, lgwin=w)).hex())
print('b64', msg([b'Content-Transfer-Encoding: base64'], base64.encodebytes(data).replace(b'\n', b'\r\n')).hex())
print('plainchunked', msg([b'Transfer-Encoding: chunked'], chunk(data, [0x1a, 100], False)).hex())
)");
    ASSERT_EQ(9u, cases.size());
    const std::string& data = cases[0].second;
    CMessageGrammar g(false, true);
    for (size_t i = 1; i < cases.size(); ++i) {
        const auto& [name, wire] = cases[i];
        auto v = NewVal(g.message);
        CZuExceptions errors;
        ASSERT_EQ(0, Decode(g.message, v.get(), wire, errors, ZU_TXT_KEEP_FORM))
            << name << ": " << errors[0]->GetDescription();
        EXPECT_EQ(data, BodyData(v.get())) << name;
        EXPECT_EQ(wire, Encode(g.message, v.get(), ZU_TXT_KEEP_FORM)) << name;
        // Without the kept form the body is coded afresh and still reads back to the data.
        const std::string fresh = Encode(g.message, v.get());
        auto w = NewVal(g.message);
        CZuExceptions e2;
        ASSERT_EQ(0, Decode(g.message, w.get(), fresh, e2)) << name;
        EXPECT_EQ(data, BodyData(w.get())) << name;
        // Changed content is compressed again with the received parameters.
        auto* body = const_cast<CZuDVStructured*>(Struct(Struct(v.get())->GetSubValByName("body")));
        auto* octets = dynamic_cast<CZuDVOctetStr*>(
            dynamic_cast<const CZuDVUnion*>(body->GetSubValByName("data"))->GetChosenVal());
        octets->SetData("changed", 7);
        const std::string again = Encode(g.message, v.get(), ZU_TXT_KEEP_FORM);
        auto x = NewVal(g.message);
        CZuExceptions e3;
        ASSERT_EQ(0, Decode(g.message, x.get(), again, e3)) << name;
        EXPECT_EQ("changed", BodyData(x.get())) << name;
    }
}

TEST(TextMIMEBody, CodingFaults)
{
    CMessageGrammar g(false, true);
    struct
    {
        const char* wire;
        const char* error;
    } cases[] = {
        {"POST / HTTP/1.1\r\nContent-Encoding: gzip, br\r\n\r\n\x1F\x8B\x08", "more than one content coding"},
        {"POST / HTTP/1.1\r\nContent-Encoding: gzip\r\n\r\n\x1F\x8B\x08junk", "gzip decompression failed"},
        {"POST / HTTP/1.1\r\nContent-Transfer-Encoding: base64\r\n\r\nYW Jj", "Failed to decode base64"},
    };
    for (const auto& c : cases) {
        auto v = NewVal(g.message);
        CZuExceptions errors;
        ASSERT_EQ(1, Decode(g.message, v.get(), c.wire, errors)) << c.wire;
        EXPECT_NE(-1, errors[0]->GetDescription().Find(c.error)) << errors[0]->GetDescription();
        EXPECT_EQ(62022, errors[0]->GetCode());
    }
    // A gzip-declared body without the signature is taken as it is.
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0,
              Decode(g.message, v.get(), "POST / HTTP/1.1\r\nContent-Encoding: identity, gzip\r\n\r\nplain", errors));
    EXPECT_EQ("plain", BodyData(v.get()));
}

TEST(TextMIMEBody, MultipartFromPythonEmail)
{
    ZU_REQUIRE_TOOL(kPython);
    const auto out = RunPython(R"(
import email, email.policy
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.application import MIMEApplication
outer = MIMEMultipart('mixed', boundary='b1')
outer.preamble = 'This is a preamble.'
outer.epilogue = 'The epilogue.'
outer.attach(MIMEText('first part\r\nwith two lines'))
inner = MIMEMultipart('alternative', boundary='b2')
inner.attach(MIMEText('plain inner'))
inner.attach(MIMEText('<b>html</b>', 'html'))
outer.attach(inner)
outer.attach(MIMEApplication(bytes(range(40)), Name='x.bin'))
wire = b'POST /u HTTP/1.1\r\n' + outer.as_bytes(policy=email.policy.SMTP)
print('wire', wire.hex())
for part in email.message_from_bytes(wire.split(b'\r\n', 1)[1]).walk():
    if not part.is_multipart():
        print('leaf', (part.get_payload(decode=True) or b'').hex() or '-')
)");
    ASSERT_GE(out.size(), 5u);
    const std::string& wire = out[0].second;
    CMessageGrammar g(false, true);
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, v.get(), wire, errors, ZU_TXT_KEEP_FORM)) << errors[0]->GetDescription();
    std::vector<std::string> leaves;
    Leaves(Struct(v.get())->GetSubValByName("body"), leaves);
    ASSERT_EQ(out.size() - 1, leaves.size());
    for (size_t i = 1; i < out.size(); ++i) {
        // Python decodes the base64 part; ours keeps the transfer coding of parts in the text.
        if (out[i].second.size() == 40) continue;
        EXPECT_EQ(out[i].second, leaves[i - 1]) << i;
    }
    EXPECT_EQ(wire, Encode(g.message, v.get(), ZU_TXT_KEEP_FORM));
}

TEST(TextMIMEBody, LastPartWithoutClosingDelimiterIsKept)
{
    CMessageGrammar g(false, true);
    const char wire[] = "POST / HTTP/1.1\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\none\r\n--b\r\nContent-Type: text/plain\r\n\r\ntwo";
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(1, Decode(g.message, v.get(), wire, errors));
    EXPECT_NE(-1, errors[0]->GetDescription().Find("No trailing '--'"));
    std::vector<std::string> leaves;
    Leaves(Struct(v.get())->GetSubValByName("body"), leaves);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), leaves);
    // A boundary without a parameter is "unique-boundary-0"; a body with no parts is empty.
    auto w = NewVal(g.message);
    CZuExceptions e2;
    Decode(
        g.message, w.get(),
        "POST / HTTP/1.1\r\nContent-Type: multipart/mixed\r\n\r\n--unique-boundary-0\r\nContent-Type: a/b\r\n\r\nx\r\n"
        "--unique-boundary-0--",
        e2);
    EXPECT_EQ(0, e2.GetSize());
    leaves.clear();
    Leaves(Struct(w.get())->GetSubValByName("body"), leaves);
    EXPECT_EQ((std::vector<std::string>{"x"}), leaves);
}

namespace {

CZuDV* PartEntity(const CZuDV* entity, const char* bodyName, int32_t i)
{
    const auto* body = Struct(Struct(entity)->GetSubValByName(bodyName));
    const auto* data = dynamic_cast<const CZuDVUnion*>(body->GetSubValByName("data"));
    const auto* parts = dynamic_cast<const CZuDVArray*>(Struct(data->GetChosenVal())->GetSubValByName("parts"));
    return parts->GetElement(i);
}

std::string BoundaryParam(const CZuDV* entity)
{
    const CZuDV* ct = Struct(entity)->GetSubValByName("Content-Type");
    const auto* media = Struct(Struct(ct)->GetSubValByName("media-type"));
    const auto* params = dynamic_cast<const CZuDVArray*>(media->GetSubValByName("parameter"));
    for (int32_t i = 0; i < params->GetSize(); ++i) {
        const auto* u = dynamic_cast<const CZuDVUnion*>(params->GetElement(i));
        const auto* s = Struct(u->GetChosenVal());
        if (s->FindMbrIdx("boundary") >= 0) return Chars(s->GetSubValByName("boundary"));
    }
    return "<none>";
}

} // namespace

TEST(TextMIMEBody, NewNestedMultipartBodiesGetTheirOwnBoundary)
{
    CMessageGrammar g(false, true);
    const char wire[] = "POST / HTTP/1.1\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                        "--b\r\nContent-Type: multipart/alternative\r\n\r\n\r\n"
                        "--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n"
                        "--c\r\nContent-Type: multipart/related\r\n\r\n\r\n--c--\r\n--b--";
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, v.get(), wire, errors)) << errors[0]->GetDescription();
    CZuDV* first = PartEntity(v.get(), "body", 0);
    CZuDV* inner = PartEntity(PartEntity(v.get(), "body", 1), "Message-Body", 0);
    const int32_t bodyIdx = Struct(first)->FindMbrIdx("Message-Body");
    EXPECT_EQ("<none>", BoundaryParam(first));
    std::unique_ptr<CZuDV> b1 = ZuNewTextDV(g.mime->AsDTD(), ZU_DV_SAMPLE, first, bodyIdx);
    EXPECT_EQ("unique-boundary-64", BoundaryParam(first));
    std::unique_ptr<CZuDV> b2 = ZuNewTextDV(g.mime->AsDTD(), ZU_DV_SAMPLE, inner, bodyIdx);
    EXPECT_EQ("unique-boundary-27d8", BoundaryParam(inner));
    // A new top-level body gets no boundary from the rule.
    std::unique_ptr<CZuDV> top = ZuNewTextDV(g.mime->AsDTD(), ZU_DV_SAMPLE, v.get(), 5);
    EXPECT_EQ("b", BoundaryParam(v.get()));
}

TEST(TextMIMEBody, MutatedMessagesNeverCrash)
{
    CMessageGrammar g(true, true);
    const std::string seeds[] = {
        "POST / HTTP/1.1\r\nContent-Type: multipart/mixed; boundary=b\r\nX-Req: 1\r\n\r\npre\r\n--b\r\nContent-Type: "
        "multipart/alternative; boundary=c\r\n\r\n--c\r\nContent-Type: text/plain\r\n\r\nx\r\n--c--\r\n--b--\r\nepi",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\nVia: a, b\r\n\r\n"
        "14\r\n\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\xCB\x48\xCD\xC9\xC9\x07\x00\x86\xA6\x10\r\n0\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Transfer-Encoding: base64\r\nContent-Encoding: br\r\n\r\nCwKAaGVsbG8D\r\n"};
    uint32_t x = 12345;
    auto rnd = [&]() { return x = x * 1103515245u + 12345u, (x >> 8); };
    for (const std::string& seed : seeds) {
        for (int k = 0; k < 300; ++k) {
            std::string m = seed;
            const int edits = 1 + static_cast<int>(rnd() % 4);
            for (int e = 0; e < edits && !m.empty(); ++e) {
                const size_t at = rnd() % m.size();
                switch (rnd() % 3) {
                case 0: m[at] = static_cast<char>(rnd()); break;
                case 1: m.erase(at, 1 + rnd() % 8); break;
                default: m.insert(at, 1, "\r\n-:;,"[rnd() % 6]); break;
                }
            }
            auto v = NewVal(g.message);
            CZuExceptions errors;
            Decode(g.message, v.get(), m, errors, (k & 1) ? ZU_TXT_KEEP_FORM : 0);
            CZuBitString bits;
            try {
                g.message.AsDTD()->Encode(v.get(), bits, (k & 1) ? ZU_TXT_KEEP_FORM : 0);
            } catch (const CExceptionEx&) {
            }
        }
    }
}

// The MIME entity type takes the grammar context's character width and, when the context has
// flags, the descriptor flag 2.
TEST(TextMIMEBody, EntityTypeTakesTheContextsWidthAndFlags)
{
    CZuTextRuleTable plain(8, 0);
    CMIMEBody a(plain);
    EXPECT_EQ(a.GetEntityType()->GetCharWidth(), 8);
    EXPECT_EQ(a.GetEntityType()->GetFlags() & 2, 0u);
    CZuTextRuleTable wide(16, 0);
    wide.m_dwFlags = 1;
    CMIMEBody b(wide);
    EXPECT_EQ(b.GetEntityType()->GetCharWidth(), 16);
    EXPECT_EQ(b.GetEntityType()->GetFlags() & 2, 2u);
}
