#include "foundation/net/SockAddr.h"

#include "tests/support/ExternalTool.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <sstream>

namespace {

struct TextCase
{
    const char* text;
    bool ok;
    int family;
    int port;             // GetPort after parsing
    const char* withPort; // ToString(true), when ok
    const char* bare;     // ToString(false), when ok
};

TEST(SockAddrText, ParsesAndPrintsTable)
{
    const TextCase cases[] = {
        {"192.168.1.10:8080", true, ZU_AF_INET, 8080, "192.168.1.10:8080", "192.168.1.10"},
        {"10.0.0.1", true, ZU_AF_INET, -1, "10.0.0.1", "10.0.0.1"},
        {"1.2.3.4:", true, ZU_AF_INET, 0, "1.2.3.4:0", "1.2.3.4"},
        {"1.2.3.4:65535", true, ZU_AF_INET, 65535, "1.2.3.4:65535", "1.2.3.4"},
        {"::1", true, ZU_AF_INET6, -1, "::1", "::1"},
        {"::", true, ZU_AF_INET6, -1, "::", "::"},
        {"2001:db8::1", true, ZU_AF_INET6, -1, "2001:db8::1", "2001:db8::1"},
        {"::ffff:1.2.3.4", true, ZU_AF_INET6, -1, "::ffff:1.2.3.4", "::ffff:1.2.3.4"},
        // The bracketed form that ToString writes for IPv6 with a port reads back.
        {"[::1]:80", true, ZU_AF_INET6, 80, "[::1]:80", "::1"},
        {"[2001:db8::5]:5060", true, ZU_AF_INET6, 5060, "[2001:db8::5]:5060", "2001:db8::5"},
        {"[2001:db8::5]", true, ZU_AF_INET6, -1, "2001:db8::5", "2001:db8::5"},
        {"[::1]:", true, ZU_AF_INET6, 0, "[::1]:0", "::1"},
        {"fe80::1%3", true, ZU_AF_INET6, -1, "fe80::1%3", "fe80::1%3"},
        {"1.2.3.4:65536", false, 0, 0, nullptr, nullptr},
        {"1.2.3.4:-1", false, 0, 0, nullptr, nullptr},
        {"1.2.3.4:80:90", false, 0, 0, nullptr, nullptr},
        {"1.2.3.4:8a", false, 0, 0, nullptr, nullptr},
        {"localhost", false, 0, 0, nullptr, nullptr},
        {"", false, 0, 0, nullptr, nullptr},
        {"/tmp/socket", false, 0, 0, nullptr, nullptr},
        {"1.2.3", false, 0, 0, nullptr, nullptr},
        {"[1.2.3.4]:80", false, 0, 0, nullptr, nullptr},
        {"[::1", false, 0, 0, nullptr, nullptr},
        {"[::1]x", false, 0, 0, nullptr, nullptr},
        {"[::1]:99999", false, 0, 0, nullptr, nullptr},
        {"[]:80", false, 0, 0, nullptr, nullptr},
        {"::1:80:", false, 0, 0, nullptr, nullptr},
        {"fe80::1%", false, 0, 0, nullptr, nullptr},
        {"fe80::1%eth0", false, 0, 0, nullptr, nullptr},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        CSockAddr a;
        EXPECT_EQ(c.ok, a.FromString(c.text));
        if (!c.ok) continue;
        EXPECT_EQ(c.family, a.GetFamily());
        EXPECT_EQ(c.port, a.GetPort());
        EXPECT_STREQ(c.withPort, a.ToString(true));
        EXPECT_STREQ(c.bare, a.ToString(false));
        // What ToString writes reads back to an equal address.
        CSockAddr back;
        ASSERT_TRUE(back.FromString(a.ToString(true)));
        EXPECT_TRUE(back == a);
        EXPECT_EQ(a.GetScopeId(), back.GetScopeId());
    }
}

TEST(SockAddrText, FailedTextKeepsTheFamilyOfItsBranch)
{
    // A word without a dot is taken for IPv6 and fails there; callers test the answer.
    CSockAddr a("10.0.0.1", 80);
    EXPECT_FALSE(a.FromString("localhost"));
    EXPECT_EQ(ZU_AF_INET6, a.GetFamily());
    EXPECT_FALSE(a.FromString("/run/x.sock"));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a.FromString("300.1.1.1"));
    EXPECT_EQ(ZU_AF_INET, a.GetFamily());
}

TEST(SockAddrText, Ipv4WithoutPortKeepsThePortItHad)
{
    CSockAddr a("10.0.0.1", 80);
    ASSERT_TRUE(a.FromString("10.0.0.2"));
    EXPECT_EQ(80, a.GetPort());
    EXPECT_STREQ("10.0.0.2:80", a.ToString());
    // The IPv6 form clears the port.
    ASSERT_TRUE(a.FromString("::2"));
    EXPECT_EQ(-1, a.GetPort());
}

TEST(SockAddrText, ConstructorFromTextAndPort)
{
    CSockAddr a("::1", 80);
    EXPECT_STREQ("[::1]:80", a.ToString());
    EXPECT_STREQ("::1", a.ToString(false));
    CSockAddr b("192.168.1.10", 8080);
    EXPECT_STREQ("192.168.1.10:8080", b.ToString());
}

TEST(SockAddrText, FallbackGroupsCompressTheFirstZeroRun)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"fe80:0:0:0:1:2:3:4", "fe80::1:2:3:4"},
        {"1:0:0:0:0:0:0:0", "1::"},
        {"1:0:2:0:0:3:0:0", "1::2:0:0:3:0:0"},
        {"0:0:0:0:0:0:0:0", "::"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"abcd:ef01:0:0:0:0:0:0", "abcd:ef01::"},
    };
    for (const auto& c : cases) {
        BYTE bytes[16];
        ASSERT_EQ(1, inet_pton(AF_INET6, c.in, bytes)) << c.in;
        EXPECT_STREQ(c.out, ZuIPv6GroupsText(bytes)) << c.in;
    }
}

TEST(SockAddrText, PrintingKeepsErrno)
{
    CSockAddr a;
    ASSERT_TRUE(a.FromString("2001:db8::7"));
    errno = 10054;
    (void)a.ToString();
    EXPECT_EQ(10054, errno);
}

TEST(SockAddrLayout, ThirtyTwoBytesWithFamily23AndNativeTranslation)
{
    CSockAddr a;
    ASSERT_TRUE(a.FromString("[2001:db8::1]:5060"));
    a.SetScopeId(7);
    const BYTE* raw = a.GetRawBytes();
    EXPECT_EQ(23, raw[0]);
    EXPECT_EQ(0, raw[1]);
    EXPECT_EQ(0x13, raw[2]); // 5060 = 0x13C4, network order
    EXPECT_EQ(0xC4, raw[3]);
    EXPECT_EQ(0x20, raw[8]);
    EXPECT_EQ(0x01, raw[23]);
    EXPECT_EQ(7, raw[24]);
    EXPECT_EQ(1, raw[28]);

    sockaddr_storage native;
    ASSERT_EQ(sizeof(sockaddr_in6), a.ToNative(native));
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&native);
    EXPECT_EQ(AF_INET6, in6->sin6_family);
    EXPECT_EQ(5060, ntohs(in6->sin6_port));
    EXPECT_EQ(7u, in6->sin6_scope_id);

    const CSockAddr back = CSockAddr::FromNative(reinterpret_cast<const sockaddr*>(&native), TRUE);
    EXPECT_EQ(ZU_AF_INET6, back.GetFamily());
    EXPECT_TRUE(back == a);

    CSockAddr v4("10.1.2.3", 53);
    ASSERT_EQ(sizeof(sockaddr_in), v4.ToNative(native));
    EXPECT_EQ(AF_INET, native.ss_family);
    EXPECT_EQ(0, CSockAddr().ToNative(native));
}

TEST(SockAddrLayout, FieldAccessors)
{
    CSockAddr a(ZU_AF_INET6, FALSE);
    EXPECT_EQ(16, a.GetAddrLen());
    EXPECT_EQ(28, a.GetSockAddrLen());
    EXPECT_EQ(-1, a.GetPort());
    a.SetPort(443);
    EXPECT_EQ(443, a.GetPort());
    a.ClearPort();
    EXPECT_EQ(-1, a.GetPort());
    EXPECT_FALSE(a.IsPortSpecified());

    CSockAddr v4(ZU_AF_INET, FALSE);
    *v4.GetPortPtr() = htons(8080);
    EXPECT_EQ(8080, v4.GetPort());
    CSockAddr h(ZU_AF_INET, FALSE);
    *h.GetPortPtr() = 8080; // host order, then turned
    h.PortToNetworkOrder();
    EXPECT_EQ(8080, h.GetPort());

    CSockAddr other(99, TRUE);
    EXPECT_EQ(0, other.GetAddrLen());
    EXPECT_EQ(nullptr, other.GetAddrPtr());
    EXPECT_EQ(nullptr, other.GetPortPtr());
    EXPECT_EQ(-1, other.GetPort());
    EXPECT_EQ(0u, CSockAddr("10.0.0.1", 1).GetScopeId());
}

TEST(SockAddrTests, LoopbackAndAny)
{
    const struct
    {
        const char* text;
        bool loopback;
        bool any;
    } cases[] = {
        {"127.0.0.1", true, false},  {"127.0.0.9", true, false}, {"127.0.0.0", false, false},
        {"127.0.1.1", false, false}, {"0.0.0.0", false, true},   {"::1", true, false},
        {"::", false, true},         {"::2", false, false},
    };
    for (const auto& c : cases) {
        CSockAddr a;
        ASSERT_TRUE(a.FromString(c.text));
        EXPECT_EQ(c.loopback, a.IsLoopback()) << c.text;
        EXPECT_EQ(c.any, a.IsAnyAddr()) << c.text;
    }
    EXPECT_TRUE(CSockAddr().IsAnyAddr());

    CSockAddr s("10.0.0.1", 99);
    s.SetLoopback();
    EXPECT_STREQ("127.0.0.1:99", s.ToString());
    s.SetLoopback(ZU_AF_INET6);
    EXPECT_STREQ("[::1]:99", s.ToString());
}

TEST(SockAddrCompare, EqualityFlagsAndSameAddress)
{
    CSockAddr withPort("10.0.0.1", 80);
    CSockAddr noPort;
    ASSERT_TRUE(noPort.FromString("10.0.0.1"));
    EXPECT_FALSE(withPort == noPort);
    EXPECT_TRUE(withPort.IsSameAddress(noPort));
    EXPECT_TRUE(withPort == CSockAddr("10.0.0.1", 80));
    EXPECT_FALSE(withPort == CSockAddr("10.0.0.1", 81));

    // Flow information and scope do not count.
    CSockAddr a("fe80::1", 5);
    CSockAddr b("fe80::1", 5);
    b.SetScopeId(4);
    EXPECT_TRUE(a == b);

    CSockAddr any;
    ASSERT_TRUE(any.FromString("0.0.0.0"));
    EXPECT_FALSE(any.IsSameAddress(noPort));
    EXPECT_TRUE(any.IsSameAddress(noPort, true));
    EXPECT_FALSE(CSockAddr(99, FALSE) == CSockAddr(99, FALSE));
    EXPECT_TRUE(CSockAddr(99, FALSE).IsSameAddress(CSockAddr(99, TRUE)));
    EXPECT_TRUE(CSockAddr() == CSockAddr());
}

uint32_t ParkMiller(int32_t k)
{
    // 16807 * k mod (2^31 - 1) for the values used here, done in 64 bits.
    int64_t v = (16807LL * k) % 2147483647LL;
    if (v < 0) v += 2147483647LL;
    return static_cast<uint32_t>(v);
}

TEST(SockAddrCompare, HashFollowsTheMapHash)
{
    CSockAddr a("10.0.0.1", 5060);
    const uint32_t words = 0x0100000Au; // 10.0.0.1 taken little-endian
    EXPECT_EQ(ParkMiller(2) ^ ParkMiller(5060) ^ words, a.GetHash());
    CSockAddr noPort;
    ASSERT_TRUE(noPort.FromString("10.0.0.1"));
    EXPECT_EQ(ParkMiller(2) ^ (2147483647u - 16807u) ^ words, noPort.GetHash()); // P(-1)
    // Equal addresses hash equally whatever their unused bytes.
    CSockAddr x("fe80::1", 9);
    CSockAddr y("fe80::1", 9);
    y.SetScopeId(3);
    EXPECT_EQ(x.GetHash(), y.GetHash());
}

TEST(SockAddrBytes, PackedForm)
{
    BYTE buffer[20];
    CSockAddr a("10.0.0.1", 5060);
    ASSERT_EQ(8, a.ToBytes(buffer));
    const BYTE expected[] = {1, 0xA0, 10, 0, 0, 1, 0xC4, 0x13};
    EXPECT_EQ(0, std::memcmp(expected, buffer, sizeof expected));

    CSockAddr b;
    ASSERT_TRUE(b.FromString("10.0.0.1"));
    ASSERT_EQ(6, b.ToBytes(buffer));
    const BYTE expectedNoPort[] = {1, 0x80, 10, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(expectedNoPort, buffer, sizeof expectedNoPort));

    EXPECT_EQ(2, CSockAddr().ToBytes(buffer));
    EXPECT_EQ(0, buffer[1]);

    const char* texts[] = {"[2001:db8::1]:443", "2001:db8::1", "10.0.0.1:5060", "10.0.0.1"};
    const int lengths[] = {20, 18, 8, 6};
    for (int i = 0; i < 4; ++i) {
        CSockAddr x;
        ASSERT_TRUE(x.FromString(texts[i]));
        ASSERT_EQ(lengths[i], x.ToBytes(buffer)) << texts[i];
        CSockAddr y("1.1.1.1", 1);
        EXPECT_EQ(lengths[i], y.FromBytes(buffer));
        EXPECT_TRUE(x == y) << texts[i];
    }
    const BYTE empty[] = {7, 0};
    CSockAddr z("1.1.1.1", 1);
    EXPECT_EQ(2, z.FromBytes(empty));
    EXPECT_TRUE(z.IsEmpty());
}

TEST(SockAddrTests, Broadcast)
{
    CSockAddr a;
    CSockAddr mask;
    ASSERT_TRUE(a.FromString("192.168.1.10"));
    ASSERT_TRUE(mask.FromString("255.255.255.0"));
    EXPECT_STREQ("192.168.1.255", a.GetBroadcast(mask).ToString());
}

const CArrayEx<CSockAddr>* g_fakeList = nullptr;
const CArrayEx<CSockAddr>& FakeLocalList()
{
    return *g_fakeList;
}

class LocalAddressTest : public ::testing::Test
{
protected:
    void SetList(std::initializer_list<const char*> texts)
    {
        m_list.RemoveAll();
        for (const char* t : texts) {
            CSockAddr a;
            EXPECT_TRUE(a.FromString(t));
            m_list.Add(a);
        }
        g_fakeList = &m_list;
        ZuSetLocalAddressListHook(&FakeLocalList);
    }
    void TearDown() override { ZuSetLocalAddressListHook(nullptr); }
    CArrayEx<CSockAddr> m_list;
};

TEST_F(LocalAddressTest, PicksFirstNonLoopbackOfTheFamily)
{
    SetList({"127.0.0.1", "::1", "fe80::5", "192.168.7.2", "10.9.9.9"});
    CSockAddr a("1.2.3.4", 5000);
    ASSERT_TRUE(a.SetToLocalAddress(ZU_AF_INET));
    EXPECT_STREQ("192.168.7.2", a.ToString());
    CSockAddr k("1.2.3.4", 5000);
    ASSERT_TRUE(k.SetToLocalAddress(ZU_AF_INET, true));
    EXPECT_STREQ("192.168.7.2:5000", k.ToString());
    // A local non-loopback address with keepPort stays as it is.
    CSockAddr stay("10.9.9.9", 7);
    ASSERT_TRUE(stay.SetToLocalAddress(ZU_AF_INET, true));
    EXPECT_STREQ("10.9.9.9:7", stay.ToString());
    CSockAddr v6;
    ASSERT_TRUE(v6.SetToLocalAddress(ZU_AF_INET6));
    EXPECT_STREQ("fe80::5", v6.ToString());
}

TEST_F(LocalAddressTest, LoopbackOnlyTakesTheLastAndMissingFamilyFails)
{
    SetList({"127.0.0.1", "127.0.0.2"});
    CSockAddr a("127.0.0.1", 9);
    ASSERT_TRUE(a.SetToLocalAddress(ZU_AF_INET, true));
    EXPECT_STREQ("127.0.0.2:9", a.ToString());
    CSockAddr b("10.0.0.1", 9);
    EXPECT_FALSE(b.SetToLocalAddress(ZU_AF_INET6));
    EXPECT_STREQ("10.0.0.1:9", b.ToString());
}

TEST(SockAddrSystem, InterfaceListHasNoPorts)
{
    const CArrayEx<CSockAddr>& list = ZuReadInterfaceAddresses();
    EXPECT_EQ(&list, &ZuReadInterfaceAddresses()); // read once
    for (const CSockAddr& a : list) {
        EXPECT_TRUE(a.GetFamily() == ZU_AF_INET || a.GetFamily() == ZU_AF_INET6);
        EXPECT_EQ(-1, a.GetPort());
    }
}

TEST(SockAddrSystem, ResolvesLocalhost)
{
    CArrayEx<CSockAddr> list;
    list.Add(CSockAddr("1.1.1.1", 1));
    if (!ZuResolveHost(ZU_AF_INET, "localhost", list)) GTEST_SKIP() << "no resolver for localhost";
    ASSERT_FALSE(list.IsEmpty());
    for (const CSockAddr& a : list) {
        EXPECT_EQ(ZU_AF_INET, a.GetFamily());
        EXPECT_TRUE(a.IsLoopback()) << a.ToString().GetString();
        EXPECT_EQ(-1, a.GetPort());
    }
    ASSERT_TRUE(ZuResolveHost(ZU_AF_INET, "127.0.0.5", list));
    ASSERT_EQ(1, list.GetSize());
    EXPECT_STREQ("127.0.0.5", list[0].ToString());
    ASSERT_TRUE(ZuResolveHost(0, "::1", list));
    EXPECT_EQ(ZU_AF_INET6, list[0].GetFamily());
}

// Address texts judged by Python's ipaddress module: validity and the compressed form.
TEST(SockAddrOracle, AgreesWithPythonIpaddress)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const char* texts[] = {
        "0.0.0.0",
        "255.255.255.255",
        "192.168.001.1",
        "256.1.1.1",
        "1.2.3",
        "1.2.3.4.5",
        "1..2.3",
        "10.0.0.1",
        "::",
        "::1",
        "1::",
        "2001:db8::1",
        "2001:0db8:0000:0000:0000:0000:0000:0001",
        "fe80:0:0:0:1:2:3:4",
        "1:0:2:0:0:3:0:0",
        "1:0:0:2:0:0:0:3",
        "1:2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7::",
        "::2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7:8:9",
        "1:::2",
        "12345::1",
        "g::1",
        "ABCD:EF::1",
        "::1:2:3:4:5:6:7",
        "0:0:0:0:0:0:0:0",
    };
    std::string input;
    for (const char* t : texts)
        input += std::string(t) + "\n";
    const std::string script = "import sys, ipaddress\n"
                               "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                               "    try:\n"
                               "        print('OK ' + ipaddress.ip_address(line).compressed)\n"
                               "    except ValueError:\n"
                               "        print('BAD')\n";
    std::string output;
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3", {"-c", script}, input, output));
    std::istringstream lines(output);
    for (const char* t : texts) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << t;
        CSockAddr a;
        const bool ok = a.FromString(t);
        const std::string ours = ok ? "OK " + a.ToString(false).str() : "BAD";
        EXPECT_EQ(expected, ours) << t;
    }
}

} // namespace
