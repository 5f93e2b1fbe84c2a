// Bodies whose content coding runs over many DATA frames of their stream: every frame inflates
// its own part with the stream's inflater, streams interleave, the parts joined are the source,
// a coded body cut short fails on its last frame, and a stored frame decoded again read-only
// leaves the inflater alone.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/compression/Compression.h"
#include "protocols/http/HTTP2BodyInflaters.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <map>

using namespace h2test;

namespace {

std::string DataOf(const CDecodedFrame& d)
{
    const CZuDV* data = ZuMbr(ZuMbr(d.value.get(), "Message-Body"), "data");
    const auto* u = ZuAsUnionDV(const_cast<CZuDV*>(data));
    const auto* o = u ? ZuAsOctetStrDV(u->GetChosenVal()) : nullptr;
    return o ? std::string(reinterpret_cast<const char*>(o->GetData()), o->GetLengthInBytes()) : "<none>";
}

std::string Source(int rows)
{
    std::string plain;
    for (int i = 0; i < rows; ++i)
        plain += "row " + std::to_string(i) + " of the body, " + std::to_string(i * 7919 % 1000) + "\n";
    return plain;
}

Bytes Coded(const std::string& coding, const std::string& plain)
{
    CZuOctetString out;
    const CZuBitString source = Bits(Raw(plain));
    if (coding == "gzip")
        EXPECT_TRUE(ZlibCompress(TRUE, source, out, nullptr, nullptr, 0, 0, 0));
    else
        EXPECT_TRUE(BrotliCompress(source, out, 0));
    return OctetsOf(out);
}

// The coded body cut into frames of the given size (the first at least 3 octets, so that it
// shows its coding's signature).
std::vector<Bytes> Cut(const Bytes& coded, size_t size)
{
    std::vector<Bytes> parts;
    for (size_t at = 0; at < coded.size(); at += size)
        parts.emplace_back(coded.begin() + static_cast<std::ptrdiff_t>(at),
                           coded.begin() + static_cast<std::ptrdiff_t>(std::min(coded.size(), at + size)));
    return parts;
}

TEST(HTTP2BodyAcrossFrames, InterleavedCodedStreamsInflateWhole)
{
    struct Stream
    {
        uint32_t id;
        std::string coding;
        std::string plain;
        size_t frameSize;
    };
    const Stream streams[] = {
        {1, "gzip", Source(4000), 1000},
        {3, "br", Source(3000), 700},
        {5, "gzip", Source(50), 3},
        {7, "br", Source(9000), 16384},
    };
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 443, 2, 50100);
    std::map<uint32_t, std::vector<Bytes>> frames;
    for (const Stream& s : streams) {
        const CDecodedFrame h = DecodeRegistered(
            context.get(), &seg, "HEADERS",
            H2Frame(1, kEndHeaders, s.id, Block({{"content-type", "text/plain"}, {"content-encoding", s.coding}})));
        ASSERT_EQ(h.errors, 0);
        frames[s.id] = Cut(Coded(s.coding, s.plain), s.frameSize);
    }
    const size_t before = CHTTP2BodyInflaters::Shared().GetCount();
    std::map<uint32_t, std::string> joined;
    // Round robin over the streams, one frame each, until every stream has ended.
    for (size_t k = 0;; ++k) {
        bool any = false;
        for (const Stream& s : streams) {
            const std::vector<Bytes>& parts = frames[s.id];
            if (k >= parts.size()) continue;
            any = true;
            const bool last = k + 1 == parts.size();
            const CDecodedFrame d =
                DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, last ? kEndStream : 0, s.id, parts[k]));
            ASSERT_EQ(d.errors, 0) << s.id << " frame " << k;
            joined[s.id] += DataOf(d);
        }
        if (!any) break;
    }
    for (const Stream& s : streams)
        EXPECT_EQ(joined[s.id], s.plain) << s.id;
    // The inflaters ended with their streams.
    EXPECT_EQ(CHTTP2BodyInflaters::Shared().GetCount(), before);
}

TEST(HTTP2BodyAcrossFrames, CodedBodyCutShortFailsOnItsLastFrame)
{
    for (const char* coding : {"gzip", "br"}) {
        SCOPED_TRACE(coding);
        const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
        CSegment seg(1, 443, 2, 50101);
        DecodeRegistered(context.get(), &seg, "HEADERS",
                         H2Frame(1, kEndHeaders, 1, Block({{"content-encoding", coding}})));
        const std::string plain = Source(2000);
        const Bytes coded = Coded(coding, plain);
        const size_t half = coded.size() / 2;
        const CDecodedFrame first =
            DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 0, 1, Bytes(coded.begin(), coded.begin() + half)));
        EXPECT_EQ(first.errors, 0);
        // The stream ends before the coded data do.
        const CDecodedFrame last = DecodeRegistered(
            context.get(), &seg, "DATA", H2Frame(0, kEndStream, 1, Bytes(coded.begin() + half, coded.end() - 8)));
        EXPECT_EQ(last.errors, 1);
        // The connection goes on.
        const CDecodedFrame ping = DecodeRegistered(context.get(), &seg, "PING", H2Frame(6, 0, 0, Bytes(8, 1)));
        EXPECT_EQ(ping.errors, 0);
    }
}

// A stored DATA frame decoded again read-only (per-PCO context) shows its octets and does not move
// the stream's inflater on: the live frames after it still join to the source.
TEST(HTTP2BodyAcrossFrames, ReadOnlyDecodingLeavesTheInflaterAlone)
{
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 443, 2, 50102);
    DecodeRegistered(context.get(), &seg, "HEADERS", H2Frame(1, kEndHeaders, 1, Block({{"content-encoding", "gzip"}})));
    const std::string plain = Source(3000);
    const std::vector<Bytes> parts = Cut(Coded("gzip", plain), 2000);
    ASSERT_GE(parts.size(), 3u);
    std::string joined = DataOf(DecodeRegistered(context.get(), &seg, "DATA", H2Frame(0, 0, 1, parts[0])));
    {
        const CZuDTD* t = FrameType("DATA");
        std::unique_ptr<CZuDV> again = t->CreateDV(3, nullptr, -1);
        CZuCurrentEncocoScope scope(context.get(), 1);
        CZuCurrentPDUNodeScope node(seg.tcpNode);
        CZuExceptions errors;
        int32_t pos = 0;
        t->Decode(again.get(), Bits(H2Frame(0, 0, 1, parts[1])), pos, &errors, 0);
    }
    for (size_t k = 1; k < parts.size(); ++k)
        joined += DataOf(DecodeRegistered(context.get(), &seg, "DATA",
                                          H2Frame(0, k + 1 == parts.size() ? kEndStream : 0, 1, parts[k])));
    EXPECT_EQ(joined, plain);
}

} // namespace
