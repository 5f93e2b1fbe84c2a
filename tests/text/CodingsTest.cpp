// Content and transfer codings against Python's gzip, zlib, brotli and base64.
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

// Runs a script that prints "name hex" lines; answers them by name.
std::map<std::string, std::string> RunPython(const std::string& script)
{
    std::string out;
    EXPECT_EQ(0, ZuTestRunTool(kPython, {"-c", script}, "", out));
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    std::string name, hex;
    while (in >> name >> hex)
        m[name] = hex == "-" ? std::string() : Unhex(hex);
    return m;
}

} // namespace

TEST(TextCodings, PythonBodiesDecodeAndReencode)
{
    ZU_REQUIRE_TOOL(kPython);
    const auto m = RunPython(R"(
import gzip, zlib, base64, brotli
data = (b'{"name": "value", "list": [1, 2, 3]}\n' * 300) + bytes(range(256))
def out(n, b): print(n, b.hex() if b else '-')
out('data', data)
out('gzip9', gzip.compress(data, compresslevel=9, mtime=0))
out('gzip1', gzip.compress(data, compresslevel=1, mtime=0))
out('zlib', zlib.compress(data))
for w in (10, 16, 22, 24):
    out('br%d' % w, brotli.compress(data, quality=5, lgwin=w))
out('b64', base64.encodebytes(data).replace(b'\n', b'\r\n'))
)");
    ASSERT_EQ(9u, m.size());
    const std::string& data = m.at("data");
    for (const char* name : {"gzip9", "gzip1"}) {
        std::string plain;
        BYTE xfl = 0, os = 0;
        ASSERT_TRUE(ZuZlibDecompress(TRUE, m.at(name), plain, &xfl, &os)) << name;
        EXPECT_EQ(data, plain) << name;
        std::string again;
        ASSERT_TRUE(ZuZlibCompress(TRUE, plain, again, xfl, os));
        EXPECT_EQ(m.at(name), again) << name << ": our gzip equals Python's";
    }
    std::string plain, again;
    ASSERT_TRUE(ZuZlibDecompress(FALSE, m.at("zlib"), plain));
    EXPECT_EQ(data, plain);
    ASSERT_TRUE(ZuZlibCompress(FALSE, plain, again));
    EXPECT_EQ(m.at("zlib"), again);
    for (int w : {10, 16, 22, 24}) {
        const std::string& br = m.at("br" + std::to_string(w));
        BYTE wbits = 0;
        ASSERT_TRUE(ZuBrotliDecompress(br, plain, &wbits)) << w;
        EXPECT_EQ(data, plain);
        EXPECT_EQ(w, wbits);
        ASSERT_TRUE(ZuBrotliCompress(plain, again, wbits));
        std::string back;
        ASSERT_TRUE(ZuBrotliDecompress(again, back));
        EXPECT_EQ(data, back);
    }
    CMIMEBodyXSenderOpts rec;
    ASSERT_TRUE(ZuDecodeBase64Body(m.at("b64"), plain, &rec));
    EXPECT_EQ(data, plain);
    ASSERT_GE(rec.m_lineBreaks.size(), 2u);
    EXPECT_EQ(76, rec.m_lineBreaks[0]);
    EXPECT_EQ(152, rec.m_lineBreaks[1]);
    ZuEncodeBase64Body(plain, again, &rec);
    EXPECT_EQ(m.at("b64"), again);
    ZuEncodeBase64Body(plain, again, nullptr);
    EXPECT_EQ(std::string::npos, again.find('\r'));
}

TEST(TextCodings, BombsFailAndHighRatiosDecode)
{
    // 200-fold Brotli expansion decodes; content past the size limit fails.
    const std::string big(2 * 1024 * 1024, 'a');
    std::string br, gz, out;
    ASSERT_TRUE(ZuBrotliCompress(big, br));
    ASSERT_LT(br.size() * 64, big.size());
    ASSERT_TRUE(ZuBrotliDecompress(br, out));
    EXPECT_EQ(big, out);
    const std::string huge(size_t{ZU_MAX_DECOMPRESSED_OCTETS} + 1, '\0');
    ASSERT_TRUE(ZuZlibCompress(TRUE, huge, gz));
    EXPECT_FALSE(ZuZlibDecompress(TRUE, gz, out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(ZuBrotliCompress(huge, br));
    EXPECT_FALSE(ZuBrotliDecompress(br, out));
    EXPECT_FALSE(ZuZlibDecompress(TRUE, "\x1F\x8B garbage", out));
}

TEST(TextCodings, Chunked)
{
    struct
    {
        const char* in;
        const char* out;
        bool terminated;
    } cases[] = {
        {"5\r\nhello\r\n0\r\n\r\n", "hello", true},
        {"5\r\nhello\r\n", "hello", false},
        {"5;name=value\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world", true},
        {"A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", "0123456789", true},
        {"ffffffffffffffffff\r\nab", "", false},
        {"8000000000000000\r\nabcdef", "abcd", false},
        {"5 \r\nhello\r\n", "", false},
    };
    for (const auto& c : cases) {
        std::string out;
        CMIMEBodyXSenderOpts rec;
        EXPECT_EQ(c.terminated, ZuUnchunk(c.in, out, &rec, nullptr) != FALSE) << c.in;
        EXPECT_EQ(c.out, out) << c.in;
        EXPECT_EQ(!c.terminated, rec.m_nChunkedUnterminated != 0) << c.in;
    }
    std::string out, again;
    CMIMEBodyXSenderOpts rec;
    DWORD caseFlags = 0;
    ZuUnchunk("A\r\n0123456789\r\n3\r\nabc\r\n", out, &rec, &caseFlags);
    EXPECT_EQ(0x200u, caseFlags);
    ZuChunk(out, again, &rec, TRUE);
    EXPECT_EQ("A\r\n0123456789\r\n3\r\nabc\r\n", again);
    ZuChunk(out, again, nullptr, FALSE);
    EXPECT_EQ("d\r\n0123456789abc\r\n0\r\n\r\n", again);
    ZuChunk("", again, nullptr, FALSE);
    EXPECT_EQ("0\r\n\r\n", again);
}

TEST(TextCodings, ContentCodingList)
{
    EXPECT_EQ(ZU_CODING_GZIP, ZuContentCodingOf({"identity", "GZIP"}));
    EXPECT_EQ(ZU_CODING_BR, ZuContentCodingOf({"br"}));
    EXPECT_EQ(ZU_CODING_NONE, ZuContentCodingOf({"identity"}));
    EXPECT_EQ(-1, ZuContentCodingOf({"gzip", "br"}));
    EXPECT_TRUE(ZuHasCodingSignature("\x1F\x8B", ZU_CODING_GZIP));
    EXPECT_FALSE(ZuHasCodingSignature("\x78", ZU_CODING_DEFLATE));
}

TEST(TextEncodedOctets, CodecsAgainstPythonBase64)
{
    ZU_REQUIRE_TOOL(kPython);
    const auto m = RunPython(R"(
import base64
for i, d in enumerate([b'', b'a', b'ab', b'abc', bytes(range(256))]):
    print('d%d' % i, d.hex() if d else '-')
    print('e%d' % i, base64.b64encode(d).hex() if d else '-')
)");
    CBase64EncodedOctetStr& b64 = *CBase64EncodedOctetStr::Shared();
    for (int i = 0; i < 5; ++i) {
        const std::string& d = m.at("d" + std::to_string(i));
        const std::string& e = m.at("e" + std::to_string(i));
        auto v = NewVal(b64);
        static_cast<CZuDVOctetStr*>(v.get())->SetData(d.data(), static_cast<UINT>(d.size()));
        EXPECT_EQ(e, Encode(b64, v.get())) << i;
        auto back = NewVal(b64);
        CDirect r = DecodeDirect(b64, back.get(), e);
        EXPECT_TRUE(r.ok);
        const auto* o = static_cast<const CZuDVOctetStr*>(back.get());
        EXPECT_EQ(d, std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes())) << i;
    }
    auto v = NewVal(b64);
    CDirect r = DecodeDirect(b64, v.get(), "YW Jj");
    EXPECT_EQ(2, r.pos);
    EXPECT_EQ(1u, static_cast<const CZuDVOctetStr*>(v.get())->GetLengthInBytes());
    r = DecodeDirect(b64, v.get(), "QQ==x");
    EXPECT_EQ(4, r.pos);
    EXPECT_EQ(0x41, static_cast<const CZuDVOctetStr*>(v.get())->GetData()[0]);
    C1B2IEncodedOctetStr& hex = *C1B2IEncodedOctetStr::Shared();
    auto h = NewVal(hex);
    r = DecodeDirect(hex, h.get(), "eJ");
    EXPECT_EQ(0x5A, static_cast<const CZuDVOctetStr*>(h.get())->GetData()[0]);
    EXPECT_EQ("EJ", Encode(hex, h.get()));
    C3B4IEncodedOctetStr& q = *C3B4IEncodedOctetStr::Shared();
    auto z = NewVal(q);
    const BYTE zeros[3] = {};
    static_cast<CZuDVOctetStr*>(z.get())->SetData(zeros, 3);
    EXPECT_EQ("@@@@", Encode(q, z.get()));
    CBase64EncodedTextStr& t = *CBase64EncodedTextStr::Shared();
    auto tv = NewVal(t);
    static_cast<CZuDVCharStr*>(tv.get())->SetChars(CZuCharString(CString("\xE9", 1)));
    EXPECT_EQ("6Q==", Encode(t, tv.get()));
    CBase64EncodedOctetStr sized;
    sized.AddSize(4);
    EXPECT_FALSE(DecodeDirect(sized, nullptr, "YWJj").ok);
    CBinaryOctetsInTextProtocol& raw = *CBinaryOctetsInTextProtocol::Shared();
    auto rv = NewVal(raw);
    EXPECT_TRUE(DecodeDirect(raw, rv.get(), std::string("a\0\xFF", 3)).ok);
    EXPECT_EQ(std::string("a\0\xFF", 3), Encode(raw, rv.get()));
    CBinaryOctetsInTextProtocol four(4);
    EXPECT_FALSE(DecodeDirect(four, nullptr, "abc").ok);
}

TEST(TextAddresses, AgainstPythonIpaddress)
{
    ZU_REQUIRE_TOOL(kPython);
    const char* texts[] = {
        "0.0.0.0",   "255.255.255.255",      "192.168.001.1",   "1.2.3.4.5", "300.1.1.1", "::",         "::1",
        "fe80::1:2", "2001:db8:0:0:1:0:0:1", "1:2:3:4:5:6:7:8", "1::2::3",   "12345::",   "abcd:EF01::"};
    std::string script = "import ipaddress\nfor t in [";
    for (const char* t : texts)
        script += std::string("'") + t + "',";
    script += "]:\n    try:\n        print(t, ipaddress.ip_address(t).packed.hex())\n    except ValueError:\n"
              "        print(t, '-')\n";
    const auto m = RunPython(script);
    for (const char* t : texts) {
        const bool v6 = strchr(t, ':') != nullptr;
        CTextAddressBase& type = v6 ? static_cast<CTextAddressBase&>(*CTextIPv6Address::Shared())
                                    : static_cast<CTextAddressBase&>(*CTextIPv4Address::Shared());
        auto v = NewVal(type);
        CDirect d = DecodeDirect(type, v.get(), t);
        const bool whole = d.ok && d.pos == static_cast<int32_t>(strlen(t));
        const std::string& expect = m.at(t);
        EXPECT_EQ(!expect.empty(), whole) << t;
        if (whole && !expect.empty()) {
            const auto* o = dynamic_cast<const CZuOctetString*>(v.get());
            EXPECT_EQ(expect, std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes())) << t;
        }
    }
}
