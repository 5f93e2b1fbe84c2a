// Checks of the time and TLV field types against independent tools: time texts against Python's
// datetime, NTP time stamps of a scapy packet against tshark, a ClientHello of openssl s_client
// (captured on loopback) against tshark's extension list, and IPv6 options made with scapy
// against tshark's option types.
#include "TLVTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

std::string Oracle()
{
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    return std::string(dir ? dir : "data") + "/time_tlv_oracle.py";
}

bool HaveOracle()
{
    if (access(kPython, X_OK) != 0 || !ZuTestToolAvailable("tshark")) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", "import scapy.all"}, "", out) == 0;
}

#define REQUIRE_ORACLE()                                                                                               \
    do {                                                                                                               \
        if (!HaveOracle()) GTEST_SKIP() << "python3-scapy or tshark is not installed";                                 \
    } while (0)

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<int64_t> Numbers(const std::string& line)
{
    std::vector<int64_t> out;
    std::istringstream in(line);
    for (int64_t n; in >> n;)
        out.push_back(n);
    return out;
}

std::string TempPcap()
{
    char path[] = "/tmp/fieldtypes-oracle-XXXXXX.pcap";
    const int fd = mkstemps(path, 5);
    if (fd >= 0) close(fd);
    return path;
}

std::string Hex(const std::vector<int>& octets)
{
    std::string s;
    char buf[3];
    for (int o : octets) {
        snprintf(buf, sizeof buf, "%02x", o);
        s += buf;
    }
    return s;
}

// A small deterministic generator of test values.
uint64_t Next(uint64_t& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
}

} // namespace

TEST(TimeOracle, TextsEqualPythonDatetime)
{
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
    CNTPTimeStamp ntp;
    CPOSIX_Time p32(32);
    CPOSIX_Time p48(48);
    std::vector<std::pair<std::string, int64_t>> cases{{"ntp", 1},
                                                       {"ntp", 0xFFFFFFFFLL},
                                                       {"ntp", 2208988800LL},
                                                       {"ntp", 2208988799LL},
                                                       {"ntp", 3160771200LL},
                                                       {"ntp", 3160857600LL},
                                                       {"posix32", 0},
                                                       {"posix32", 0x7FFFFFFF},
                                                       {"posix32", 0x80000000LL},
                                                       {"posix32", 4107456000LL}, // 2100-02-28
                                                       {"posix48", 253402300799LL}};
    uint64_t state = 20261217;
    for (int i = 0; i < 150; ++i) {
        cases.emplace_back("ntp", static_cast<int64_t>(Next(state) & 0xFFFFFFFF)); // era 0 and 1
        cases.emplace_back("posix32", static_cast<int64_t>(Next(state) & 0xFFFFFFFF));
        cases.emplace_back("posix48", static_cast<int64_t>(Next(state) % 253402300800ull));
    }
    std::string input;
    for (const auto& c : cases)
        input += (c.first == "ntp" ? "ntp " : "posix ") + std::to_string(c.second) + "\n";
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {Oracle(), "times"}, input, out), 0);
    const auto expected = Lines(out);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const CIntegerWithFormula& t =
            c.first == "ntp" ? static_cast<const CIntegerWithFormula&>(ntp)
                             : (c.first == "posix32" ? static_cast<const CIntegerWithFormula&>(p32) : p48);
        EXPECT_EQ(std::string(t.FormatFormula(c.second)), expected[i]) << c.first << " " << c.second;
    }
}

TEST(TimeOracle, NTPTimeStampsEqualTshark)
{
    REQUIRE_ORACLE();
    // The NTP header with the shared time-stamp structure.
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u32(FALSE, 32, TRUE, 0);
    CZuDTDStruct header;
    for (const char* n : {"Flags", "Stratum", "Poll", "Precision"})
        header.AddMbr(CZuIdentified(n), &u8, FALSE, nullptr);
    for (const char* n : {"Root Delay", "Root Dispersion", "Reference ID"})
        header.AddMbr(CZuIdentified(n), &u32, FALSE, nullptr);
    for (const char* n : {"Reference Timestamp", "Originate Timestamp", "Receive Timestamp", "Transmit Timestamp"})
        header.AddMbr(CZuIdentified(n), CNTPTimeStamp::GetSharedStruct(), FALSE, nullptr);
    uint64_t state = 4242;
    const std::vector<std::pair<int64_t, int64_t>> stamps{
        {3913056000LL, 0x1000}, {3160771200LL, 0xFFFFFFFFLL}, {static_cast<int64_t>(Next(state) & 0xFFFFFFFF), 1}};
    for (const auto& [ref, xmt] : stamps) {
        const std::string pcap = TempPcap();
        std::string out;
        ASSERT_EQ(ZuTestRunTool(kPython, {Oracle(), "ntp", pcap, std::to_string(ref), std::to_string(xmt)}, "", out),
                  0);
        unlink(pcap.c_str());
        const auto lines = Lines(out);
        ASSERT_EQ(lines.size(), 3u);
        auto v = NewDV(header);
        ASSERT_TRUE(Decode(v.get(), FromOctets(FromHex(lines[0]))).empty());
        CZuDV* refSecs = St(St(v.get())->GetSubValByName("Reference Timestamp"))->GetSubValByName("Seconds");
        CZuDV* xmtSecs = St(St(v.get())->GetSubValByName("Transmit Timestamp"))->GetSubValByName("Seconds");
        EXPECT_EQ(std::string(Text(refSecs)), std::to_string(ref) + " (" + lines[1] + ")");
        EXPECT_EQ(std::string(Text(xmtSecs)), std::to_string(xmt) + " (" + lines[2] + ")");
    }
}

namespace {

// Accepts one connection on a loopback port and reads the first TLS record that openssl
// s_client sends.
std::vector<int> CaptureClientHello()
{
    const int srv = socket(AF_INET, SOCK_STREAM, 0);
    if (srv < 0) return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(srv, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(srv, 1) != 0 ||
        getsockname(srv, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(srv);
        return {};
    }
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    std::thread client([target] {
        std::string out;
        ZuTestRunTool("timeout", {"10", "openssl", "s_client", "-connect", target, "-servername", "marlowin.test"}, "",
                      out);
    });
    std::vector<int> record;
    pollfd p{srv, POLLIN, 0};
    if (poll(&p, 1, 10000) == 1) {
        const int conn = accept(srv, nullptr, nullptr);
        if (conn >= 0) {
            pollfd q{conn, POLLIN, 0};
            size_t want = 5;
            while (record.size() < want && poll(&q, 1, 10000) == 1) {
                unsigned char buf[4096];
                const ssize_t n = recv(conn, buf, sizeof buf, 0);
                if (n <= 0) break;
                record.insert(record.end(), buf, buf + n);
                if (record.size() >= 5) want = 5 + static_cast<size_t>(record[3] << 8 | record[4]);
            }
            if (record.size() > want) record.resize(want);
            close(conn);
        }
    }
    close(srv);
    client.join();
    return record;
}

int32_t IEIOfListed(const fieldtypes::CListedPlace& p)
{
    const CZuDTDMembered* m = p.pVal->GetDTD()->AsMembered();
    const int32_t idx = m->GetMbrIdxByName(m->GetMbrCount() > 0 ? m->GetMbr(0).GetId() : "");
    return static_cast<int32_t>(
        static_cast<const CZuDVInteger*>(St(const_cast<CZuDV*>(p.pVal))->GetSubVal(idx))->GetVal());
}

} // namespace

TEST(TLVOracle, ClientHelloExtensionsEqualTshark)
{
    REQUIRE_ORACLE();
    ZU_REQUIRE_TOOL("openssl");
    ZU_REQUIRE_TOOL("timeout");
    const std::vector<int> record = CaptureClientHello();
    ASSERT_GT(record.size(), 50u);
    ASSERT_EQ(record[0], 0x16);
    ASSERT_EQ(record[5], 1); // ClientHello
    size_t at = 5 + 4 + 2 + 32;
    at += 1 + static_cast<size_t>(record[at]);                       // session id
    at += 2 + static_cast<size_t>(record[at] << 8 | record[at + 1]); // cipher suites
    at += 1 + static_cast<size_t>(record[at]);                       // compression methods
    ASSERT_LT(at + 2, record.size());
    const std::vector<int> extensions(record.begin() + static_cast<std::ptrdiff_t>(at), record.end());

    CTLVKit kit;
    CWrapInLen<CTLVPDU> list;
    list.SetFlags(list.GetFlags() | 0xF0000);
    list.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
    list.AddOptionalIE(CZuIdentified("server_name"), kit.IE(0, "server_name", 16, 16));
    list.AddOptionalIE(CZuIdentified("supported_groups"), kit.IE(10, "supported_groups", 16, 16));
    list.AddOptionalIE(CZuIdentified("signature_algorithms"), kit.IE(13, "signature_algorithms", 16, 16));
    list.AddOptionalIE(CZuIdentified("supported_versions"), kit.IE(43, "supported_versions", 16, 16));
    list.AddOptionalIE(CZuIdentified("key_share"), kit.IE(51, "key_share", 16, 16));
    list.AllowUnrecognizedIEs();
    auto v = NewDV(list);
    ASSERT_TRUE(Decode(v.get(), FromOctets(extensions), ZU_CODE_PRESERVE).empty());

    const std::string pcap = TempPcap();
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {Oracle(), "tls", pcap, Hex(record)}, "", out), 0);
    unlink(pcap.c_str());
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 1u);
    const auto expected = Numbers(lines[0]);
    ASSERT_GT(expected.size(), 5u);

    std::vector<int64_t> ours;
    int32_t unrecognized = 0;
    for (const auto& p : fieldtypes::ListingOrder(static_cast<CZuDVStruct*>(v.get()))) {
        if (p.nMbrIdx == 0) continue; // the length
        ours.push_back(IEIOfListed(p));
        if (p.nElem >= 0) ++unrecognized;
    }
    EXPECT_EQ(ours, expected);
    int32_t known = 0;
    for (int64_t t : expected)
        if (t == 0 || t == 10 || t == 13 || t == 43 || t == 51) ++known;
    EXPECT_EQ(unrecognized, static_cast<int32_t>(expected.size()) - known);
    EXPECT_EQ(Octets(Encode(v.get(), ZU_CODE_PRESERVE)), extensions);
}

TEST(TLVOracle, IPv6OptionsChooseTsharksTypes)
{
    REQUIRE_ORACLE();
    const std::string pcap = TempPcap();
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {Oracle(), "ipv6opts", pcap}, "", out), 0);
    unlink(pcap.c_str());
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u);
    const auto expected = Numbers(lines[1]);

    CTLVKit kit;
    CTLVOneOfIEs opts(ZU_TLV_IEI_MAP);
    auto* pad1 = kit.Keep(new CWrapInId<CZuDTDStruct>());
    pad1->AddIdMember(CZuIdentified("Type"), 0, 8, CZuIdentified("Pad1"));
    opts.AddIEAlt(CZuIdentified("Pad1"), pad1);
    opts.AddIEAlt(CZuIdentified("PadN"), kit.IE(1, "PadN"));
    opts.AddIEAlt(CZuIdentified("Router Alert"), kit.IE(5, "Router Alert"));
    auto* generic = kit.Keep(new CWrapInLen<CZuDTDStruct>());
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    generic->AddMbr(CZuIdentified("Type"), &u8, FALSE, nullptr);
    generic->AddLenMember(CZuIdentified("Opt Data Len"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
    generic->AddMbr(CZuIdentified("Opt Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
    opts.AllowUnrecognizedIEs(generic);
    CSpreadArray options(&opts);
    auto v = NewDV(options);
    const auto input = FromHex(lines[0]);
    ASSERT_TRUE(Decode(v.get(), FromOctets(input)).empty());
    auto* av = static_cast<CZuDVArray*>(v.get());
    std::vector<int64_t> ours;
    std::vector<CString> names;
    for (int32_t i = 0; i < av->GetSize(); ++i) {
        auto* u = static_cast<CZuDVUnion*>(av->GetElement(i));
        ours.push_back(GetInt(u->GetChosenVal(), "Type"));
        names.push_back(u->GetChosen() >= 0 ? opts.GetMbr(u->GetChosen()).GetId() : CString("...extension"));
    }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(names, (std::vector<CString>{"Pad1", "PadN", "Pad1", "Router Alert", "...extension", "PadN"}));
    EXPECT_EQ(Octets(Encode(v.get())), input);
}
