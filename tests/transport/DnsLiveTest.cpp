// Name resolution against dnsmasq on 127.0.0.1:53 inside a private mount and network namespace,
// where /etc/resolv.conf is bind-mounted to point at it; compared with Python's getaddrinfo.
#include "transport/transceivers/DNSServiceTransceiver.h"

#include "../support/ExternalTool.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

std::vector<std::string> Texts(const std::vector<CSockAddr>& list)
{
    std::vector<std::string> out;
    for (const CSockAddr& a : list)
        out.push_back(static_cast<const char*>(a.ToString()));
    return out;
}

TEST(DnsLiveChild, InNamespace)
{
    if (!std::getenv("ZU_DNS_CHILD")) GTEST_SKIP() << "runs inside the namespace made by DnsLive.Namespace";
    EXPECT_EQ(Texts(CDNSServiceTransceiver::Resolve(2, "zu-test.example")), std::vector<std::string>{"192.0.2.77"});
    EXPECT_EQ(Texts(CDNSServiceTransceiver::Resolve(23, "v6only.example")), std::vector<std::string>{"2001:db8::77"});
    EXPECT_TRUE(CDNSServiceTransceiver::Resolve(2, "v6only.example").empty());
    EXPECT_TRUE(CDNSServiceTransceiver::Resolve(2, "missing.example").empty());
    const auto two = Texts(CDNSServiceTransceiver::Resolve(2, "two.example"));
    std::string out;
    // The same resolver call from Python (getent asks with AI_ADDRCONFIG, which hides IPv4 in a
    // namespace that has only loopback addresses).
    ZuTestRunTool("/usr/bin/python3",
                  {"-c", "import socket\n"
                         "for r in socket.getaddrinfo('two.example',None,socket.AF_INET,socket.SOCK_STREAM,0,"
                         "socket.AI_CANONNAME): print(r[4][0])"},
                  "", out);
    std::vector<std::string> oracle;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        oracle.push_back(line);
    // dnsmasq rotates the order of its answers between queries: compare the sets.
    std::sort(oracle.begin(), oracle.end());
    std::vector<std::string> ours = two;
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, oracle) << out;
    EXPECT_EQ(two.size(), 2u);
}

class DnsLive : public TempFolderTest
{
};

TEST_F(DnsLive, Namespace)
{
    if (std::getenv("ZU_DNS_CHILD")) GTEST_SKIP();
    ZU_REQUIRE_TOOL("unshare");
    ZU_REQUIRE_TOOL("dnsmasq");
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string out;
    if (ZuTestRunTool("unshare", {"-mn", "true"}, "", out) != 0) GTEST_SKIP() << "namespaces are not permitted here";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    Write("resolv.conf", "nameserver 127.0.0.1\n");
    const std::string script =
        "set -e; ip link set lo up; mount --bind '" + P("resolv.conf") +
        "' /etc/resolv.conf;"
        " dnsmasq --keep-in-foreground --port=53 --listen-address=127.0.0.1 --bind-interfaces --no-resolv"
        " --no-hosts --user=root --pid-file='" +
        P("dnsmasq.pid") +
        "' --address=/zu-test.example/192.0.2.77 --host-record=v6only.example,2001:db8::77"
        " --host-record=two.example,198.51.100.1 --host-record=two.example,198.51.100.2 &"
        " pid=$!; sleep 0.5; set +e; ZU_DNS_CHILD=1 \"$0\" --gtest_filter=DnsLiveChild.InNamespace; rc=$?; kill $pid; "
        "exit $rc";
    const int rc = ZuTestRunTool("timeout", {"60", "unshare", "-mn", "sh", "-c", script, self}, "", out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace
