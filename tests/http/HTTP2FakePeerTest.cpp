// What a python3-h2 server on loopback sends and the tools rarely do (a 20 KB header over
// CONTINUATION, PRIORITY, a table size update to 0, padded DATA, gzip and br bodies and multipart
// bodies with 10-, 30- and 70-character boundaries on interleaved streams) decodes frame by frame
// at the HTTP/2 PCO: every header list equals what h2's client decoded and every body its source.
#include "tests/http/HTTP2LiveDecode.h"
#include "tests/support/ExternalTool.h"

#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace h2test;

namespace {

// A content-type value is typed by the HTTP grammar, whose text form writes parameters without
// the optional space after ";".
Fields Normalised(Fields fields)
{
    for (auto& [name, value] : fields)
        for (size_t at = value.find("; "); at != std::string::npos; at = value.find("; ", at))
            value.erase(at + 1, 1);
    return fields;
}

TEST(HTTP2FakePeer, FramesHeadersAndBodiesEqualTheSources)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h2_fake_peer.py")}, "", output);
    if (rc == 77) GTEST_SKIP() << "python3-h2 or brotli is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << output;
    std::string stream;
    std::map<int64_t, std::string> sources;
    std::map<int64_t, int> partCounts;
    std::map<int64_t, Fields> logged, tsharkFields;
    std::vector<std::pair<int, int64_t>> tsharkFrames, frames;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag, a, b;
        int64_t sid = 0;
        f >> tag;
        if (tag == "S") {
            f >> a;
            stream = httpseg::FromHex(a);
        } else if (tag == "B") {
            f >> sid >> a;
            sources[sid] = httpseg::FromHex(a);
        } else if (tag == "M") {
            f >> sid >> partCounts[sid];
        } else if (tag == "H" || tag == "TH") {
            f >> sid >> a >> b;
            (tag == "H" ? logged : tsharkFields)[sid].push_back({httpseg::FromHex(a), httpseg::FromHex(b)});
        } else if (tag == "T") {
            int t = 0;
            f >> t >> sid;
            tsharkFrames.push_back({t, sid});
        }
    }
    ASSERT_FALSE(stream.empty());
    ASSERT_EQ(sources.size(), 5u);

    const CZuPCO* pco = CDefinitions::Get().http->m_pcoHTTP2;
    const std::unique_ptr<CZuDV> context = CDefinitions::Get().NewContext();
    CSegment seg(1, 8080, 2, 50000);
    std::map<int64_t, Fields> decoded;
    std::map<int64_t, std::string> bodies;
    std::map<int64_t, int> parts;
    std::set<std::string> kinds;
    bool padded = false;
    for (size_t at = 0; at + 9 <= stream.size();) {
        const size_t len = (static_cast<uint8_t>(stream[at]) << 16) | (static_cast<uint8_t>(stream[at + 1]) << 8) |
                           static_cast<uint8_t>(stream[at + 2]);
        ASSERT_LE(at + 9 + len, stream.size());
        const std::string unit = stream.substr(at, 9 + len);
        at += 9 + len;
        const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
        const int32_t idx = pco->GetTypeDiscrs()[0]->Get(bits, nullptr);
        ASSERT_GE(idx, 0);
        const CZuPCO::CRegisteredType* type = pco->GetRegisteredType(idx);
        const std::string kind = Str(type->GetIdentified()->GetId());
        kinds.insert(kind);
        const CDecodedFrame d = DecodeRegistered(context.get(), &seg, kind.c_str(), Bytes(unit.begin(), unit.end()));
        EXPECT_EQ(d.errors, 0) << kind << " at " << at;
        const int64_t sid = IntOf(ZuMbr(d.value.get(), "Stream Identifier"));
        const int flags = static_cast<uint8_t>(unit[4]);
        frames.push_back({static_cast<uint8_t>(unit[3]), sid});
        if (kind == "DATA") {
            padded = padded || (flags & 0x08);
            bodies[sid] += BodyContent(d.value.get(), &parts[sid]);
        } else if ((kind == "HEADERS" || kind == "CONTINUATION") && (flags & 0x04)) {
            decoded[sid] = HeaderList(d.value.get());
        }
    }
    for (const char* k : {"SETTINGS", "HEADERS", "CONTINUATION", "PRIORITY", "DATA", "GOAWAY"})
        EXPECT_TRUE(kinds.count(k)) << k;
    EXPECT_TRUE(padded);
    // tshark, when it is there, sees the same frames; it lists a split block's fields frame by
    // frame, so its fields of a stream are compared as one list.
    if (!tsharkFrames.empty()) {
        EXPECT_EQ(frames, tsharkFrames);
    }
    for (const auto& [sid, source] : sources) {
        SCOPED_TRACE(sid);
        EXPECT_EQ(Normalised(decoded[sid]), Normalised(logged[sid]));
        if (!tsharkFrames.empty()) {
            EXPECT_EQ(Normalised(decoded[sid]), Normalised(tsharkFields[sid]));
        }
        EXPECT_EQ(bodies[sid], source);
        EXPECT_EQ(parts[sid], partCounts.count(sid) ? partCounts[sid] : 0);
    }
}

} // namespace
