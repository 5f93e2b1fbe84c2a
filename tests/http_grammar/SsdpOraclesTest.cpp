// SSDP datagrams of python3 peers on loopback (NOTIFY ssdp:alive and ssdp:byebye, M-SEARCH for
// ssdp:all and a urn, the device's 200 OK answers), captured and read by tshark's SSDP dissector
// (data/ssdp_oracle.py): each decodes at the "SSDP" PCO as the type of its method or status code
// with tshark's Request-URI and header lines, each line held by its header member or as an
// extension line, and writes back as received. Messages built from the types' defaults are read
// by python3's email header parser.
#include "MessageTestUtil.h"

#include "tests/support/ExternalTool.h"
#include "text/TextPDU.h"

#include <algorithm>
#include <sstream>

using namespace grammartest;

namespace {

CZuPCO& SsdpPCO()
{
    return *Http().m_pcoSSDP;
}

// The lines of a text, each with its CRLF.
std::vector<std::string> CrlfLines(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        const size_t next = end == std::string::npos ? text.size() : end + 2;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

std::vector<std::string> SplitLf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The header lines of a decoded message as its members and extension lines write them with
// their received form, sorted.
std::vector<std::string> DecodedLines(const CZuDV* message)
{
    std::vector<std::string> out;
    const auto* pdu = dynamic_cast<const CTextPDU*>(ZuAsTextType(message->GetDTD()));
    const std::vector<std::string> names = MemberNames(message->GetDTD());
    for (int32_t i = pdu->GetFirstHeader(); i < pdu->GetHeaderEnd(); ++i)
        if (const CZuDV* header = At(message, names[static_cast<size_t>(i)]))
            out.push_back(Write(header, ZU_TXT_KEEP_FORM));
    if (const CZuDVArray* ext = CTextPDU::GetExtList(message))
        for (int32_t i = 0; i < ext->GetSize(); ++i)
            out.push_back(Write(ext->GetElement(i), ZU_TXT_KEEP_FORM));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SsdpOracles, CapturedDatagramsDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/ssdp_oracle.py"}, "", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    std::map<std::string, int> byType;
    int extensions = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, payload, method, uri, code, lines;
        words >> word >> payload >> method >> uri >> code >> lines;
        if (word != "DGRAM") continue;
        const std::string datagram = FromHex(payload);
        SCOPED_TRACE(datagram.substr(0, datagram.find("\r\n")));
        CMessage m = DecodeAtPco(SsdpPCO(), datagram, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(m.ok()) << m.messages;
        EXPECT_EQ(m.endBit, static_cast<int32_t>(datagram.size() * 8));
        EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM), datagram);
        if (method != "-") {
            EXPECT_EQ(m.type, method);
            EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Method")), method);
            EXPECT_EQ(Chars(At(m.val.get(), "Request-Line/Request-URI")), FromHex(uri));
        } else {
            EXPECT_EQ(code, "200");
            EXPECT_EQ(m.type, "200 OK");
            EXPECT_EQ(Number(At(m.val.get(), "Status-Line/Status-Code")), 200);
        }
        std::vector<std::string> shark = CrlfLines(lines == "-" ? "" : FromHex(lines));
        std::sort(shark.begin(), shark.end());
        EXPECT_EQ(DecodedLines(m.val.get()), shark);
        if (const CZuDVArray* ext = CTextPDU::GetExtList(m.val.get())) extensions += ext->GetSize();
        ++byType[m.type];
    }
    EXPECT_EQ(byType["NOTIFY"], 2);
    EXPECT_EQ(byType["M-SEARCH"], 2);
    EXPECT_EQ(byType["200 OK"], 2);
    // BOOTID.UPNP.ORG and CONFIGID.UPNP.ORG of each NOTIFY, EXT and BOOTID.UPNP.ORG of each answer.
    EXPECT_EQ(extensions, 8);
}

// Each type built from its defaults, and an M-SEARCH with its SSDP headers set, as python3's
// email header parser reads them.
TEST(SsdpOracles, DefaultMessagesAsPythonHeaderParserReadsThem)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::vector<std::string> sent;
    for (const char* type : {"NOTIFY", "M-SEARCH", "200 OK"})
        sent.push_back(EncodeMessage(ZuNewTextDV(PcoType(SsdpPCO(), type), ZU_DV_SAMPLE).get()));
    CMessage search = DecodeAtPco(SsdpPCO(), "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                             "MAN: \"ssdp:discover\"\r\nMX: 3\r\nST: ssdp:all\r\n\r\n");
    ASSERT_TRUE(search.ok()) << search.messages;
    sent.push_back(EncodeMessage(search.val.get()));
    std::string input;
    for (const std::string& s : sent)
        input += Hex(s) + "\n";
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/ssdp_oracle.py", "client"}, input, out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    const std::vector<std::string> read = SplitLf(out);
    ASSERT_EQ(read.size(), sent.size()) << out;
    const char* starts[] = {"NOTIFY * HTTP/1.1", "M-SEARCH * HTTP/1.1", "HTTP/1.1 200 OK", "M-SEARCH * HTTP/1.1"};
    for (size_t i = 0; i < sent.size(); ++i) {
        std::istringstream words(read[i]);
        std::string word, start, lines;
        words >> word >> start >> lines;
        ASSERT_EQ(word, "READ") << read[i];
        EXPECT_EQ(FromHex(start), starts[i]);
        // The parser's lines are the message's header lines.
        const std::string head = sent[i].substr(0, sent[i].find("\r\n\r\n"));
        std::string expected;
        for (size_t at = head.find("\r\n"); at != std::string::npos;) {
            const size_t next = head.find("\r\n", at + 2);
            expected +=
                (expected.empty() ? "" : "\n") + head.substr(at + 2, next == std::string::npos ? next : next - at - 2);
            at = next;
        }
        EXPECT_EQ(FromHex(lines), expected) << sent[i];
    }
    EXPECT_NE(sent[3].find("MAN: \"ssdp:discover\"\r\nMX: 3\r\nST: ssdp:all\r\n"), std::string::npos) << sent[3];
}

// minissdpd in a network namespace of its own (data/ssdp_minissdpd.py) answers our M-SEARCH for
// a service registered through its socket; the answer decodes as "200 OK" with that service.
TEST(SsdpOracles, MinissdpdAnswersOurSearch)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::string st = "urn:schemas-upnp-org:service:ContentDirectory:1";
    CMessage search = DecodeAtPco(SsdpPCO(), "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                             "MAN: \"ssdp:discover\"\r\nMX: 1\r\nST: " +
                                                 st + "\r\n\r\n");
    ASSERT_TRUE(search.ok()) << search.messages;
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/ssdp_minissdpd.py"},
                                 Hex(EncodeMessage(search.val.get())) + "\n", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    int answers = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, hex;
        words >> word >> hex;
        if (word != "ANSWER") continue;
        const std::string datagram = FromHex(hex);
        SCOPED_TRACE(datagram);
        CMessage m = DecodeAtPco(SsdpPCO(), datagram, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(m.ok()) << m.messages;
        EXPECT_EQ(m.type, "200 OK");
        EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM), datagram);
        EXPECT_EQ(Chars(At(m.val.get(), "ST/serviceType")), st);
        EXPECT_EQ(Write(At(m.val.get(), "USN/uri")), "uuid:2fac1234-31f8-11b4-a222-08002b34c003::" + st);
        EXPECT_NE(At(m.val.get(), "Location"), nullptr);
        EXPECT_NE(At(m.val.get(), "Server"), nullptr);
        ++answers;
    }
    EXPECT_EQ(answers, 1) << out;
}

// The GSSDP library in a network namespace of its own (data/ssdp_gssdp.py): its NOTIFY for the
// resource it announces and its 200 OK to our M-SEARCH decode as "NOTIFY" and "200 OK" with that
// resource and write back as received, and its browser takes our NOTIFY ssdp:alive for the
// device with our USN and location.
TEST(SsdpOracles, GssdpAnnouncesAnswersAndBrowsesOurNotify)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const std::string st = "urn:schemas-upnp-org:service:ContentDirectory:1";
    const std::string usn = "uuid:7a1e0c52-2b0e-4a44-9d1a-5c3f0e8b9a11::" + st;
    const std::string device = "urn:schemas-upnp-org:device:MediaServer:1";
    const std::string ourUsn = "uuid:11111111-2222-3333-4444-555555555555::" + device;
    const std::string ourLocation = "http://127.0.0.1:8080/ours.xml";
    CMessage search = DecodeAtPco(SsdpPCO(), "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                             "MAN: \"ssdp:discover\"\r\nMX: 1\r\nST: " +
                                                 st + "\r\n\r\n");
    ASSERT_TRUE(search.ok()) << search.messages;
    CMessage notify = DecodeAtPco(SsdpPCO(), "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                             "CACHE-CONTROL: max-age=1800\r\nLOCATION: " +
                                                 ourLocation + "\r\nNT: " + device +
                                                 "\r\nNTS: ssdp:alive\r\nSERVER: Linux/6.1 UPnP/1.0 test/1.0\r\n"
                                                 "USN: " +
                                                 ourUsn + "\r\n\r\n");
    ASSERT_TRUE(notify.ok()) << notify.messages;
    EXPECT_EQ(notify.type, "NOTIFY");
    std::string out;
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {DataDir() + "/ssdp_gssdp.py"},
                      Hex(EncodeMessage(search.val.get())) + "\n" + Hex(EncodeMessage(notify.val.get())) + "\n", out);
    if (rc == 77) GTEST_SKIP() << out;
    ASSERT_EQ(rc, 0) << out;
    int announced = 0, answers = 0, available = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, first, second;
        words >> word >> first >> second;
        if (word == "AVAILABLE") {
            EXPECT_EQ(first, ourUsn);
            EXPECT_EQ(second, ourLocation);
            ++available;
            continue;
        }
        if (word != "ANNOUNCED" && word != "ANSWER") continue;
        const std::string datagram = FromHex(first);
        SCOPED_TRACE(datagram);
        CMessage m = DecodeAtPco(SsdpPCO(), datagram, ZU_TXT_KEEP_FORM);
        ASSERT_TRUE(m.ok()) << m.messages;
        EXPECT_EQ(EncodeMessage(m.val.get(), ZU_TXT_KEEP_FORM), datagram);
        EXPECT_EQ(Write(At(m.val.get(), "USN/uri")), usn);
        if (word == "ANNOUNCED") {
            EXPECT_EQ(m.type, "NOTIFY");
            ASSERT_NE(At(m.val.get(), "NT"), nullptr);
            EXPECT_NE(Write(At(m.val.get(), "NT")).find(st), std::string::npos);
            ASSERT_NE(At(m.val.get(), "NTS"), nullptr);
            // The library says byebye for its resource before it says alive.
            if (Write(At(m.val.get(), "NTS")).find("ssdp:alive") == std::string::npos) continue;
            EXPECT_NE(At(m.val.get(), "Location"), nullptr);
            ++announced;
        } else {
            EXPECT_NE(At(m.val.get(), "Location"), nullptr);
            EXPECT_EQ(m.type, "200 OK");
            EXPECT_EQ(Chars(At(m.val.get(), "ST/serviceType")), st);
            ++answers;
        }
    }
    EXPECT_GE(announced, 1) << out;
    EXPECT_EQ(answers, 1) << out;
    EXPECT_EQ(available, 1) << out;
}

} // namespace
