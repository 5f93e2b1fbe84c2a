// HTTP/1.1 over TLS: curl --http1.1 through nghttpx's TLS frontend, which chooses http/1.1 by
// ALPN, to python3 http.server (tests/http/data/h1_tls_capture.py), captured with curl's key log.
// Our TLS decoding of the capture with the key log gives each direction's clear data; cut by the
// HTTP length callback, the request and the answer decode at the "HTTP" PCO as the types, method,
// URI and status that tshark reads with the same key log, and the answer's body is the file.
#include "tests/http/HTTPProviderSet.h"
#include "tests/http/HTTPSegCutter.h"
#include "tests/http/TLSClearStreams.h"
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/text/TextValueTestUtil.h"

#include "capture/tls/TLSKeyLog.h"
#include "transport/tls/TLSRecordBodies.h"

#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class HTTP1TLSLive : public TempFolderTest
{
};

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct CDecoded
{
    std::string type;
    std::unique_ptr<CZuDV> val;
    int errors = 0;
};

// Each message of a direction's clear data, decoded as the type the PCO's discriminator chooses.
std::vector<CDecoded> DecodeAll(CZuPCO& pco, const std::string& stream)
{
    std::vector<CDecoded> out;
    for (const httpseg::CUnit& u : httpseg::CutWhole(stream)) {
        if (u.result != 2) continue;
        const std::string unit = stream.substr(u.from, u.to - u.from);
        const CZuBitString bits(unit.data(), static_cast<int>(unit.size()));
        CDecoded d;
        const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
        if (idx >= 0) {
            d.type = pco.GetRegisteredType(idx)->GetIdText();
            CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
            d.val = ZuNewTextDV(type, 0);
            CZuExceptions errors;
            int32_t pos = 0;
            type->Decode(d.val.get(), bits, pos, &errors, 0);
            d.errors = errors.GetSize();
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::string Chars(const CZuDV* v)
{
    const auto* c = v ? ZuAsCharStrDV(v) : nullptr;
    return c ? textvaluetest::Text(c->GetChars()) : "<none>";
}

TEST_F(HTTP1TLSLive, DecryptedMessagesEqualTshark)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    std::string output;
    const int rc = ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("h1_tls_capture.py"), m_dir}, "", output);
    if (rc == 77) GTEST_SKIP() << "a peer or the capture is not available here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << output;
    std::string alpn;
    std::vector<std::vector<std::string>> shark;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string tag;
        f >> tag;
        if (tag == "V") f >> alpn;
        if (tag == "T") {
            std::vector<std::string> cols(5);
            for (std::string& c : cols)
                f >> c;
            shark.push_back(cols);
        }
    }
    EXPECT_EQ(alpn, "http/1.1");
    ASSERT_EQ(shark.size(), 2u) << output;
    std::vector<std::string> errors;
    std::map<char, iptest::Bytes> clear =
        httptest::DecryptCapturedSession(m_dir + "/cap.pcap", m_dir + "/keys.log", errors);
    EXPECT_EQ(errors, std::vector<std::string>());
    httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    const auto text = [&](char d) { return std::string(clear[d].begin(), clear[d].end()); };
    const std::vector<CDecoded> requests = DecodeAll(*http->m_pcoHTTP, text('c'));
    const std::vector<CDecoded> answers = DecodeAll(*http->m_pcoHTTP, text('s'));
    ASSERT_EQ(requests.size(), 1u) << text('c');
    ASSERT_EQ(answers.size(), 1u) << text('s');
    EXPECT_EQ(requests[0].errors, 0) << text('c');
    EXPECT_EQ(answers[0].errors, 0) << text('s');
    EXPECT_EQ(requests[0].type, shark[0][2]);
    EXPECT_EQ(Chars(textvaluetest::At(requests[0].val.get(), "Request-Line/Request-URI")), FromHex(shark[0][3]));
    EXPECT_EQ(answers[0].type.substr(0, 3), shark[1][4]);
    // The answer's body ends with the served text.
    const std::string answer = text('s');
    EXPECT_EQ(answer.substr(answer.size() - 15), "hello over TLS\n");
}

// A capture of the same exchange whose first two segments are the tail of the connection that
// probed the frontend's port (the proxy's alert to it, the probe's reset) before curl connected:
// the server is still the side curl opened its connection to, so each direction holds one message.
TEST_F(HTTP1TLSLive, AProbedPortBeforeTheSessionKeepsTheDirectionsApart)
{
    if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    std::vector<std::string> errors;
    std::map<char, iptest::Bytes> clear = httptest::DecryptCapturedSession(
        httpseg::DataScript("h1_tls_probe_first.pcap"), httpseg::DataScript("h1_tls_probe_first.keys"), errors);
    EXPECT_EQ(errors, std::vector<std::string>());
    const auto text = [&](char d) { return std::string(clear[d].begin(), clear[d].end()); };
    EXPECT_EQ(text('c').rfind("GET /page.txt?a=1&b HTTP/1.1\r\n", 0), 0u) << text('c');
    EXPECT_EQ(text('c').find("HTTP/1.1 200"), std::string::npos) << text('c');
    EXPECT_EQ(text('s').rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text('s');
    httptest::CHTTPProviderSet defs;
    CPr_HTTP* http = ZuGetHTTPProvider();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(DecodeAll(*http->m_pcoHTTP, text('c')).size(), 1u);
    EXPECT_EQ(DecodeAll(*http->m_pcoHTTP, text('s')).size(), 1u);
}

} // namespace
