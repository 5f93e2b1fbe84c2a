// The body of HTTP/2 DATA frames: its header fields from the connection record of the frame's
// stream (content type, content coding, multipart boundary), and, without a decoding context, the
// multipart boundary found in its own first line.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/compression/Compression.h"
#include "protocols/http/HTTP2MIMEBody.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

using namespace h2test;

namespace {

int64_t Int(const CZuDV* v, const char* name)
{
    const CZuDV* m = ZuMbr(v, name);
    return m ? ZuIntOf(m) : -1;
}

const CZuDV* Chosen(const CZuDV* v)
{
    const auto* u = ZuAsUnionDV(const_cast<CZuDV*>(v));
    return u ? u->GetChosenVal() : nullptr;
}

std::string OctetText(const CZuDV* v)
{
    const auto* o = ZuAsOctetStrDV(const_cast<CZuDV*>(v));
    return o ? std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes()) : std::string("<none>");
}

const CZuDV* Body(const CDecodedFrame& d)
{
    return ZuMbr(d.value.get(), "Message-Body");
}

std::string Boundary(const CZuDV* body)
{
    const CZuDV* b = ZuMbr(body, "boundary");
    return b ? TextOf(b) : std::string("<none>");
}

// The body text of each part of a multipart body; empty when the body is not multipart.
std::vector<std::string> Parts(const CZuDV* body)
{
    std::vector<std::string> texts;
    const CZuDV* data = ZuMbr(body, "data");
    const auto* u = ZuAsUnionDV(const_cast<CZuDV*>(data));
    if (!u || u->GetDTD()->AsMembered()->GetMbr(u->GetChosen()).GetId() != "multipart") return texts;
    const auto* parts = ZuAsArrayDV(ZuMbr(u->GetChosenVal(), "parts"));
    for (int32_t i = 0; parts && i < parts->GetSize(); ++i)
        texts.push_back(OctetText(Chosen(ZuMbr(ZuMbr(parts->GetElement(i), "Message-Body"), "data"))));
    return texts;
}

std::string MultipartText(const std::string& boundary, const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts)
        text += "--" + boundary + "\r\n\r\n" + p + "\r\n";
    return text + "--" + boundary + "--\r\n";
}

TEST(HTTP2MIMEBody, BoundaryWithoutContextUpToRFC2046Length)
{
    struct Case
    {
        size_t length;
        bool found;
    };
    // The shortest boundary taken is 3 characters, the longest RFC 2046's 70.
    for (const Case& c :
         {Case{2, false}, Case{3, true}, Case{10, true}, Case{30, true}, Case{70, true}, Case{71, false}}) {
        SCOPED_TRACE(c.length);
        std::string boundary;
        for (size_t i = 0; i < c.length; ++i)
            boundary += static_cast<char>('a' + i % 26);
        const std::string text = MultipartText(boundary, {"first", "second"});
        const CDecodedFrame d = DecodeRegistered(nullptr, nullptr, "DATA", H2Frame(0, 1, 1, Raw(text)));
        EXPECT_EQ(d.errors, 0);
        EXPECT_EQ(Boundary(Body(d)), c.found ? boundary : "<none>");
        if (c.found) {
            EXPECT_EQ(Parts(Body(d)), (std::vector<std::string>{"first", "second"}));
        } else {
            EXPECT_TRUE(Parts(Body(d)).empty());
            EXPECT_EQ(OctetText(Chosen(ZuMbr(Body(d), "data"))), text);
        }
    }
    // No line end within the window, and data that does not start with two hyphens.
    EXPECT_EQ(CHTTP2TopLevelMIMEBody::DetectBoundary(CZuCharString(CString("--abcdef")), 0), "");
    EXPECT_EQ(CHTTP2TopLevelMIMEBody::DetectBoundary(CZuCharString(CString("-xabc\r\n")), 0), "");
    EXPECT_EQ(CHTTP2TopLevelMIMEBody::DetectBoundary(CZuCharString(CString("--xyz\n")), 0), "xyz");
}

// Two streams interleave on one connection, each with its own content type and coding; the DATA
// of each decodes to its source.
TEST(HTTP2MIMEBody, StreamHeadersDecideTheDecoding)
{
    std::string plain;
    for (int i = 0; i < 2000; ++i)
        plain += "line " + std::to_string(i) + "\n";
    CZuOctetString gz, br;
    const CZuBitString source = Bits(Raw(plain));
    ASSERT_TRUE(ZlibCompress(TRUE, source, gz, nullptr, nullptr, 0, 0, 0));
    ASSERT_TRUE(BrotliCompress(source, br, 0));
    const std::string boundary(30, 'q');
    const std::string multipart = MultipartText(boundary, {"one", "two", "three"});

    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 443, 2, 50000);
    struct Stream
    {
        uint32_t id;
        Fields headers;
        Bytes body;
    };
    const Stream streams[] = {
        {1, {{"content-type", "text/plain"}, {"content-encoding", "gzip"}}, OctetsOf(gz)},
        {3, {{"content-type", "text/plain"}, {"content-encoding", "br"}}, OctetsOf(br)},
        {5, {{"content-type", "multipart/mixed; boundary=\"" + boundary + "\""}}, Raw(multipart)},
        // Starts with two hyphens but is plain text: the headers decide.
        {7, {{"content-type", "text/plain"}}, Raw("--abc\r\nnot a part")},
    };
    for (const Stream& s : streams) {
        const CDecodedFrame h = DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 4, s.id, Block(s.headers)));
        EXPECT_EQ(h.errors, 0);
    }
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.id);
        const CDecodedFrame d = DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 1, s.id, s.body));
        EXPECT_EQ(d.errors, 0);
        const CZuDV* body = Body(d);
        if (s.id == 5) {
            EXPECT_EQ(Parts(body), (std::vector<std::string>{"one", "two", "three"}));
        } else if (s.id == 7) {
            EXPECT_EQ(OctetText(Chosen(ZuMbr(body, "data"))), "--abc\r\nnot a part");
            // The detected boundary is still kept.
            EXPECT_EQ(Boundary(body), "abc");
        } else {
            EXPECT_EQ(OctetText(Chosen(ZuMbr(body, "data"))), plain);
            EXPECT_NE(ZuMbr(body, "compressed"), nullptr);
        }
    }
}

// A body that claims a coding it does not have gives an error on its frame; the next frame decodes.
TEST(HTTP2MIMEBody, BadCompressedBodyKeepsItsErrorToItsFrame)
{
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 443, 2, 50001);
    DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 4, 1, Block({{"content-encoding", "gzip"}})));
    const CDecodedFrame bad = DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 0, 1, Raw("\x1f\x8b not gzip")));
    ASSERT_EQ(bad.errors, 1);
    EXPECT_EQ(Int(bad.value.get(), "Length"), 11);
    const CDecodedFrame next = DecodeRegistered(context.get(), &seg, "PING", H2Frame(6, 0, 0, Bytes(8, 7)));
    EXPECT_EQ(next.errors, 0);
}

// A gzip body over two DATA frames: the first inflates to a prefix of the source without error,
// the second (no gzip header of its own) to the rest, with the stream's inflater.
TEST(HTTP2MIMEBody, GzipBodyGoingOnInLaterFrames)
{
    std::string plain;
    for (int i = 0; i < 3000; ++i)
        plain += "row " + std::to_string(i) + "\n";
    CZuOctetString gz;
    ASSERT_TRUE(ZlibCompress(TRUE, Bits(Raw(plain)), gz, nullptr, nullptr, 0, 0, 0));
    const Bytes all = OctetsOf(gz);
    const size_t half = all.size() / 2;
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 443, 2, 50002);
    DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, 4, 1, Block({{"content-encoding", "gzip"}})));
    const CDecodedFrame first =
        DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 0, 1, Bytes(all.begin(), all.begin() + half)));
    EXPECT_EQ(first.errors, 0);
    const std::string prefix = OctetText(Chosen(ZuMbr(Body(first), "data")));
    EXPECT_GT(prefix.size(), 100u);
    EXPECT_EQ(plain.compare(0, prefix.size(), prefix), 0);
    const Bytes rest(all.begin() + half, all.end());
    const CDecodedFrame second = DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 1, 1, rest));
    EXPECT_EQ(second.errors, 0);
    EXPECT_EQ(prefix + OctetText(Chosen(ZuMbr(Body(second), "data"))), plain);
}

TEST(HTTP2MIMEBody, SampleValues)
{
    const auto* dtd = FrameType("DATA")->AsMembered();
    const CZuDTD* bodyType = dtd->GetMbr(dtd->GetMbrIdxByName("Message-Body")).pDTD;
    ASSERT_NE(dynamic_cast<const CHTTP2TopLevelMIMEBody*>(ZuAsTextType(const_cast<CZuDTD*>(bodyType))), nullptr);
    const std::unique_ptr<CZuDV> frame = FrameType("DATA")->CreateDV(3, nullptr, -1);
    const std::unique_ptr<CZuDV> body = bodyType->CreateDV(3 | ZU_DV_SAMPLE, frame.get(), -1);
    EXPECT_EQ(ZuMbr(body.get(), "boundary"), nullptr);
    // Clones keep the flavour.
    const std::unique_ptr<CZuDTD> copy = bodyType->Clone(TRUE);
    const auto* cloned = dynamic_cast<const CHTTP2TopLevelMIMEBody*>(ZuAsTextType(copy.get()));
    ASSERT_NE(cloned, nullptr);
    EXPECT_FALSE(cloned->IsHTTP3());
}

} // namespace
