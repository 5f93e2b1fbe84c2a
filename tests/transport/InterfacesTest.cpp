#include "transport/interfaces/EthernetCapturing.h"

#include "foundation/system/LibraryLoader.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// ---- fakes: the adapter list, libpcap and the shell profile

std::vector<CZuAdapterInfo> g_adapters;
bool FakeAdapters(std::vector<CZuAdapterInfo>& out)
{
    out = g_adapters;
    return true;
}

CZuAdapterInfo Adapter(const char* name, int32_t type, std::vector<const char*> addrs, bool up = true)
{
    CZuAdapterInfo a;
    a.name = name;
    a.friendlyName = name;
    a.ifType = type;
    a.operUp = up;
    a.macLength = 6;
    a.mac[5] = 7;
    for (const char* t : addrs) {
        CSockAddr s;
        EXPECT_TRUE(s.FromString(t)) << t;
        a.unicast.push_back(s);
    }
    return a;
}

// A fake libpcap: one device list built from sockaddr storage kept here.
struct FakePcapDev
{
    std::string name, description;
    std::vector<std::pair<std::string, std::string>> addrs; // address, netmask
    bool lookupFails = false;
};
std::vector<FakePcapDev> g_pcapDevs;
std::vector<pcap_if_t> g_ifs;
std::vector<pcap_addr_t> g_addrs;
std::vector<sockaddr_storage> g_storage;

sockaddr* Store(const std::string& text)
{
    sockaddr_storage ss{};
    if (text.find(':') != std::string::npos) {
        auto* s6 = reinterpret_cast<sockaddr_in6*>(&ss);
        s6->sin6_family = AF_INET6;
        inet_pton(AF_INET6, text.c_str(), &s6->sin6_addr);
    } else {
        auto* s4 = reinterpret_cast<sockaddr_in*>(&ss);
        s4->sin_family = AF_INET;
        inet_pton(AF_INET, text.c_str(), &s4->sin_addr);
    }
    g_storage.push_back(ss);
    return reinterpret_cast<sockaddr*>(&g_storage.back());
}

int FakeFindAll(pcap_if_t** out, char*)
{
    g_ifs.clear();
    g_addrs.clear();
    g_storage.clear();
    g_storage.reserve(256);
    g_addrs.reserve(256);
    g_ifs.reserve(64);
    for (const FakePcapDev& d : g_pcapDevs) {
        pcap_if_t i{};
        i.name = const_cast<char*>(d.name.c_str());
        i.description = d.description.empty() ? nullptr : const_cast<char*>(d.description.c_str());
        pcap_addr_t* prev = nullptr;
        for (const auto& a : d.addrs) {
            pcap_addr_t pa{};
            pa.addr = Store(a.first);
            pa.netmask = a.second.empty() ? nullptr : Store(a.second);
            g_addrs.push_back(pa);
            if (prev)
                prev->next = &g_addrs.back();
            else
                i.addresses = &g_addrs.back();
            prev = &g_addrs.back();
        }
        g_ifs.push_back(i);
    }
    for (size_t k = 0; k + 1 < g_ifs.size(); ++k)
        g_ifs[k].next = &g_ifs[k + 1];
    *out = g_ifs.empty() ? nullptr : &g_ifs[0];
    return 0;
}
void FakeFreeAll(pcap_if_t*) {}
int FakeLookupNet(const char* name, bpf_u_int32*, bpf_u_int32*, char*)
{
    for (const FakePcapDev& d : g_pcapDevs)
        if (d.name == name) return d.lookupFails ? -1 : 0;
    return -1;
}
void FakeAny() {}

bool g_pcapPresent = false;
void* LoaderOpen(const char* soname)
{
    return (g_pcapPresent && std::strcmp(soname, "libpcap.so.0.8") == 0) ? reinterpret_cast<void*>(1) : nullptr;
}
void* LoaderSymbol(void*, const char* name)
{
    if (!std::strcmp(name, "pcap_findalldevs")) return reinterpret_cast<void*>(&FakeFindAll);
    if (!std::strcmp(name, "pcap_freealldevs")) return reinterpret_cast<void*>(&FakeFreeAll);
    if (!std::strcmp(name, "pcap_lookupnet")) return reinterpret_cast<void*>(&FakeLookupNet);
    return reinterpret_cast<void*>(&FakeAny);
}
void LoaderClose(void*) {}
const char* LoaderError()
{
    return "not present";
}
const ZuLibraryLoader kFakeLoader{&LoaderOpen, &LoaderSymbol, &LoaderClose, &LoaderError};

std::map<std::string, std::string> g_profile;
CString FakeProfileString(const char*, const char* entry, const char* def)
{
    auto it = g_profile.find(entry);
    return it == g_profile.end() ? CString(def) : CString(it->second.c_str());
}
int32_t FakeProfileInt(const char*, const char*, int32_t def)
{
    return def;
}
bool MainThread()
{
    return true;
}
const ZuInterfaceShellHooks kShell{&MainThread, &FakeProfileString, &FakeProfileInt};

class InterfacesFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuSetLibraryLoader(&kFakeLoader);
        ZuSetAdapterListHook(&FakeAdapters);
        ZuSetInterfaceShellHooks(&kShell);
        g_profile.clear();
        g_pcapDevs.clear();
        ForgetDeviceList();
    }
    void TearDown() override
    {
        ZuSetLibraryLoader(nullptr);
        ZuSetAdapterListHook(nullptr);
        ZuSetInterfaceShellHooks(nullptr);
        ForgetDeviceList();
    }
    static const CEthernetCapturing::CDevice* Find(const CEthernetCapturing& c, const char* name)
    {
        for (int32_t i = 0; i < c.GetDevices().GetSize(); ++i)
            if (c.GetDevices()[i].name == name) return &c.GetDevices()[i];
        return nullptr;
    }
};

TEST_F(InterfacesFake, WithoutLibpcapEveryAdapterButLoopbackTunnelAndDialup)
{
    g_pcapPresent = false;
    g_adapters = {Adapter("lo", 24, {"127.0.0.1"}),
                  Adapter("eth1", 6, {"192.0.2.1", "169.254.10.20"}),
                  Adapter("tun0", 131, {}),
                  Adapter("MyDialUp", 6, {}),
                  Adapter("eth10", 6, {"2001:db8::10"}),
                  Adapter("ppp0", 23, {"198.51.100.9"})};
    g_profile["eth10"] = "2:Office";
    g_profile["eth1"] = "Office"; // no digit and colon: ignored
    CEthernetCapturing c;
    EXPECT_FALSE(c.Load(true));
    ASSERT_EQ(c.GetDevices().GetSize(), 3);
    const auto* eth1 = Find(c, "eth1");
    ASSERT_NE(eth1, nullptr);
    ASSERT_EQ(eth1->addresses.GetSize(), 1); // the link-local one is skipped
    EXPECT_STREQ(eth1->addresses[0].ToString(), "192.0.2.1");
    EXPECT_STREQ(eth1->connectionName, "Local connection #1");
    EXPECT_EQ(eth1->kind, 3);
    EXPECT_EQ(eth1->hasMAC, 1);
    const auto* eth10 = Find(c, "eth10");
    ASSERT_NE(eth10, nullptr);
    EXPECT_STREQ(eth10->connectionName, "Office");
    EXPECT_EQ(eth10->kind, 2);
    const auto* ppp = Find(c, "ppp0");
    ASSERT_NE(ppp, nullptr);
    EXPECT_EQ(ppp->PPP, 1);
    EXPECT_EQ(ppp->kind, 0);
    EXPECT_STREQ(ppp->connectionName, "VPN connection #1");
}

TEST_F(InterfacesFake, DefaultNamesCountUp)
{
    g_pcapPresent = false;
    g_adapters = {Adapter("a", 6, {}), Adapter("b", 6, {})};
    CEthernetCapturing c;
    c.Load(true);
    ASSERT_EQ(c.GetDevices().GetSize(), 2);
    EXPECT_STREQ(c.GetDevices()[0].connectionName, "Local connection #1");
    EXPECT_STREQ(c.GetDevices()[1].connectionName, "Local connection #2");
}

TEST_F(InterfacesFake, WithLibpcapNamesMatchExactlyAndOnlyPPPIsAdded)
{
    g_pcapPresent = true;
    g_pcapDevs = {{"eth10", "", {{"10.1.1.1", "255.255.255.0"}}, false},
                  {"eth1", "Intel   ", {{"2001:db8::1", ""}, {"192.0.2.1", "255.255.255.0"}}, true},
                  {"any", "Pseudo-device", {}, true},
                  {"dummy", "AsyncMac Adapter", {}, false}};
    g_adapters = {Adapter("eth1", 6, {"192.0.2.1"}), Adapter("veth1", 6, {"203.0.113.5"}),
                  Adapter("ppp0", 23, {"198.51.100.9"}), Adapter("eth10", 6, {"10.1.1.1"}, false)};
    CEthernetCapturing c;
    EXPECT_TRUE(c.Load(true));
    ASSERT_EQ(c.GetDevices().GetSize(), 3) << "eth10, eth1, ppp0";
    EXPECT_STREQ(c.GetDevices()[0].name, "eth10");
    EXPECT_STREQ(c.GetDevices()[0].description, "eth10");
    const auto* eth1 = Find(c, "eth1");
    ASSERT_NE(eth1, nullptr);
    EXPECT_STREQ(eth1->description, "Intel");
    // IPv4 first, then IPv6; the adapter's copy is not added twice. A failing network look-up
    // keeps a device that has addresses.
    ASSERT_EQ(eth1->addresses.GetSize(), 2);
    EXPECT_STREQ(eth1->addresses[0].ToString(), "192.0.2.1");
    EXPECT_STREQ(eth1->addresses[1].ToString(), "2001:db8::1");
    ASSERT_EQ(eth1->broadcastAddresses.GetSize(), 1);
    EXPECT_STREQ(eth1->broadcastAddresses[0].ToString(), "192.0.2.255");
    EXPECT_EQ(Find(c, "veth1"), nullptr);
    EXPECT_EQ(Find(c, "any"), nullptr); // look-up failed and no address
    EXPECT_NE(Find(c, "ppp0"), nullptr);
    // Local addresses: devices that are up first.
    const CArrayEx<CSockAddr> local = GetLocalAddresses();
    ASSERT_GE(local.GetSize(), 4);
    EXPECT_STREQ(local[local.GetSize() - 1].ToString(), "10.1.1.1");
}

TEST_F(InterfacesFake, MissingEntryPointUnloads)
{
    g_pcapPresent = true;
    static const ZuLibraryLoader partial{&LoaderOpen,
                                         [](void* m, const char* n) -> void* {
                                             return std::strcmp(n, "pcap_compile") == 0 ? nullptr : LoaderSymbol(m, n);
                                         },
                                         &LoaderClose, &LoaderError};
    ZuSetLibraryLoader(&partial);
    g_adapters = {Adapter("eth1", 6, {"192.0.2.1"})};
    CEthernetCapturing c;
    EXPECT_FALSE(c.Load(false));
    EXPECT_FALSE(c.IsLibraryLoaded());
    EXPECT_EQ(c.ReadDeviceList(false), 1);
    EXPECT_EQ(c.GetDevices().GetSize(), 1);
}

TEST(LinkTypes, NamesAndSupport)
{
    CString d;
    EXPECT_STREQ(GetLinkTypeName(12, &d), "Raw IP");
    EXPECT_STREQ(d, "IP only, no Ethernet");
    EXPECT_STREQ(GetLinkTypeName(101, nullptr), "Raw IP");
    CString none = "x";
    EXPECT_STREQ(GetLinkTypeName(1, &none), "Ethernet");
    EXPECT_STREQ(none, "x");
    EXPECT_STREQ(GetLinkTypeName(123, nullptr), "ATM");
    EXPECT_FALSE(IsLinkTypeSupported(123));
    EXPECT_TRUE(IsLinkTypeSupported(274));
    EXPECT_STREQ(GetLinkTypeName(9999, nullptr), "");
}

// ---- the real system, in a network namespace with eth1, eth10 and veth1

std::map<std::string, std::set<std::string>> IpAddrByDevice()
{
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3",
                                 {"-c", "import json,subprocess\n"
                                        "for d in json.loads(subprocess.check_output(['ip','-j','addr'])):\n"
                                        "  print(d['ifname'], *[a['local'] for a in d.get('addr_info',[])])"},
                                 "", out);
    EXPECT_EQ(rc, 0);
    std::map<std::string, std::set<std::string>> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string name, a;
        w >> name;
        auto& s = m[name];
        while (w >> a)
            if (a.rfind("169.254.", 0) != 0) s.insert(a);
    }
    return m;
}

TEST(InterfacesLive, NamespaceChild)
{
    if (!std::getenv("ZU_NETNS_CHILD")) GTEST_SKIP() << "runs inside the namespace made by InterfacesLive.Namespace";
    ForgetDeviceList();
    CEthernetCapturing c;
    c.Load(true);
    const auto ip = IpAddrByDevice();
    std::set<std::string> names;
    for (int32_t i = 0; i < c.GetDevices().GetSize(); ++i) {
        const auto& d = c.GetDevices()[i];
        names.insert(static_cast<const char*>(d.name));
        std::set<std::string> ours;
        for (int32_t k = 0; k < d.addresses.GetSize(); ++k) {
            std::string t = static_cast<const char*>(d.addresses[k].ToString());
            ours.insert(t.substr(0, t.find('%'))); // ip shows no scope id
        }
        auto it = ip.find(static_cast<const char*>(d.name));
        if (it != ip.end()) {
            EXPECT_EQ(ours, it->second) << d.name;
        }
    }
    EXPECT_TRUE(names.count("eth1"));
    EXPECT_TRUE(names.count("eth10"));
    const CArrayEx<CSockAddr> local = GetLocalAddresses();
    bool v6only = false;
    for (int32_t k = 0; k < local.GetSize(); ++k)
        v6only |= local[k].ToString() == CString("2001:db8::10");
    EXPECT_TRUE(v6only) << "the IPv6-only interface stays local";
    if (ZuTestToolAvailable("tcpdump")) {
        std::string out;
        ZuTestRunTool("tcpdump", {"-D"}, "", out);
        for (const char* n : {"eth1", "eth10"}) {
            bool listed = false;
            std::istringstream lines(out);
            std::string line;
            while (std::getline(lines, line)) {
                const size_t dot = line.find('.');
                if (dot != std::string::npos && line.compare(dot + 1, std::strlen(n), n) == 0 &&
                    (line.size() == dot + 1 + std::strlen(n) || line[dot + 1 + std::strlen(n)] == ' '))
                    listed = true;
            }
            EXPECT_TRUE(listed) << n << " in " << out;
        }
    }
}

TEST(InterfacesLive, Namespace)
{
    ZU_REQUIRE_TOOL("unshare");
    ZU_REQUIRE_TOOL("ip");
    if (std::getenv("ZU_NETNS_CHILD")) GTEST_SKIP();
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string script =
        "set -e; ip link set lo up; ip link add eth1 type veth peer name p1; ip link add eth10 type veth peer name p10;"
        " ip link add veth1 type veth peer name veth1p;"
        " ip addr add 192.0.2.1/24 dev eth1; ip addr add 2001:db8::10/64 dev eth10 nodad;"
        " ip link set p1 up; ip link set p10 up; ip link set veth1p up;"
        " ip link set eth1 up; ip link set eth10 up; ip link set veth1 up;"
        " ZU_NETNS_CHILD=1 exec \"$0\" --gtest_filter=InterfacesLive.NamespaceChild";
    std::string out;
    const int probe = ZuTestRunTool("unshare", {"-n", "true"}, "", out);
    if (probe != 0) GTEST_SKIP() << "network namespaces are not permitted here";
    const int rc = ZuTestRunTool("timeout", {"60", "unshare", "-n", "sh", "-c", script, self}, "", out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace
