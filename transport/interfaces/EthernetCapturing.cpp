#include "transport/interfaces/EthernetCapturing.h"

#include "foundation/system/LibraryLoader.h"
#include "foundation/trace/Trace.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace {

std::atomic<ZuAdapterListHook> g_adapterHook{nullptr};
ZuInterfaceShellHooks g_shell{};
bool g_shellInstalled = false;

// The cache of the last list read with success.
std::mutex g_cacheLock;
CArrayEx<CEthernetCapturing::CDevice> g_cachedList;
CArrayEx<CSockAddr> g_cachedAddresses;
bool g_cached = false;

void AddUnique(CArrayEx<CSockAddr>& list, const CSockAddr& a)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
        if (list[i] == a) return;
    list.Add(a);
}

std::string ReadSysFile(const std::string& name, const char* leaf)
{
    std::ifstream in("/sys/class/net/" + name + "/" + leaf);
    std::string s;
    std::getline(in, s);
    return s;
}

int32_t AdapterTypeOf(int arphrd)
{
    switch (arphrd) {
    case 512: return 23;    // ARPHRD_PPP
    case 772: return 24;    // ARPHRD_LOOPBACK
    case 768:               // ARPHRD_TUNNEL
    case 769:               // ARPHRD_TUNNEL6
    case 776:               // ARPHRD_SIT
    case 778:               // ARPHRD_IPGRE
    case 823:               // ARPHRD_IP6GRE
    case 65534: return 131; // ARPHRD_NONE (tun)
    default: return 6;
    }
}

bool ContainsNoCase(const CString& text, const char* word)
{
    CString a = text;
    a.MakeLower();
    CString b = word;
    b.MakeLower();
    return a.Find(static_cast<const char*>(b)) >= 0;
}

} // namespace

void ZuSetAdapterListHook(ZuAdapterListHook hook)
{
    g_adapterHook.store(hook);
}

void ZuSetInterfaceShellHooks(const ZuInterfaceShellHooks* hooks)
{
    g_shellInstalled = hooks != nullptr;
    g_shell = hooks ? *hooks : ZuInterfaceShellHooks{};
}

bool ZuReadSystemAdapters(std::vector<CZuAdapterInfo>& adapters)
{
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    auto find = [&](const char* name) -> CZuAdapterInfo& {
        for (CZuAdapterInfo& a : adapters)
            if (a.name == name) return a;
        CZuAdapterInfo a;
        a.name = name;
        a.friendlyName = name;
        const std::string type = ReadSysFile(name, "type");
        if (!type.empty()) a.ifType = AdapterTypeOf(std::atoi(type.c_str()));
        a.ifIndex = static_cast<int32_t>(if_nametoindex(name));
        if (a.ifIndex == 0) a.ifIndex = -1;
        adapters.push_back(a);
        return adapters.back();
    };
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        if (!p->ifa_name) continue;
        CZuAdapterInfo& a = find(p->ifa_name);
        a.operUp = (p->ifa_flags & IFF_UP) && (p->ifa_flags & IFF_RUNNING);
        if (!p->ifa_addr) continue;
        const int fam = p->ifa_addr->sa_family;
        if (fam == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
            a.macLength = ll->sll_halen;
            for (int i = 0; i < ll->sll_halen && i < 8; ++i)
                a.mac[i] = ll->sll_addr[i];
        } else if (fam == AF_INET || fam == AF_INET6) {
            a.unicast.push_back(CSockAddr::FromNative(p->ifa_addr, FALSE));
        }
    }
    freeifaddrs(list);
    return true;
}

// ---- libpcap entry points

struct CEthernetCapturing::CPcapApi
{
    int (*findalldevs)(pcap_if_t**, char*) = nullptr;
    void (*freealldevs)(pcap_if_t*) = nullptr;
    int (*lookupnet)(const char*, bpf_u_int32*, bpf_u_int32*, char*) = nullptr;
    void (*close)(pcap_t*) = nullptr;
};

namespace {
// The entry points a usable libpcap exports (the Windows-only buffer and statistics calls are
// not among them on this system).
const char* const kPcapRequired[] = {
    "pcap_lookupdev",  "pcap_lookupnet",   "pcap_findalldevs", "pcap_freealldevs",  "pcap_open_live", "pcap_open_dead",
    "pcap_close",      "pcap_setnonblock", "pcap_next",        "pcap_next_ex",      "pcap_setfilter", "pcap_compile",
    "pcap_sendpacket", "pcap_geterr",      "pcap_datalink",    "pcap_set_datalink",
};
} // namespace

CEthernetCapturing::~CEthernetCapturing()
{
    for (int32_t i = 0; i < m_devices.GetSize(); ++i)
        CloseHandle(m_devices[i].captureHandle);
    Unload();
}

void CEthernetCapturing::CloseHandle(void* handle)
{
    if (handle && m_api && m_api->close) m_api->close(static_cast<pcap_t*>(handle));
}

void CEthernetCapturing::Unload()
{
    if (m_library) ZuFreeLibrary(m_library);
    m_library = nullptr;
    delete m_api;
    m_api = nullptr;
}

bool CEthernetCapturing::Load(bool readList)
{
    if (!m_library) {
        if (void* lib = ZuLoadLibraryNextToExe("libpcap.so.0.8")) {
            ZuTrace("libpcap or WinPCAP is loaded");
            bool complete = true;
            for (const char* name : kPcapRequired)
                if (!ZuGetLibraryProc(lib, name)) complete = false;
            if (!complete) {
                ZuTrace("WARNING: failed to use libpcap or WinPCAP, some required exports from it are missing");
                ZuFreeLibrary(lib);
            } else {
                m_library = lib;
                m_api = new CPcapApi;
                m_api->findalldevs =
                    reinterpret_cast<decltype(m_api->findalldevs)>(ZuGetLibraryProc(lib, "pcap_findalldevs"));
                m_api->freealldevs =
                    reinterpret_cast<decltype(m_api->freealldevs)>(ZuGetLibraryProc(lib, "pcap_freealldevs"));
                m_api->lookupnet =
                    reinterpret_cast<decltype(m_api->lookupnet)>(ZuGetLibraryProc(lib, "pcap_lookupnet"));
                m_api->close = reinterpret_cast<decltype(m_api->close)>(ZuGetLibraryProc(lib, "pcap_close"));
            }
        }
    }
    const bool loaded = m_library != nullptr;
    if (!readList) return loaded;
    const int32_t listed = ReadDeviceList(false);
    return loaded && listed != 0;
}

void CEthernetCapturing::UpdateFromAdapter(CDevice& d, const CZuAdapterInfo& a)
{
    d.interfaceIndex = a.ifIndex;
    if (a.macLength == 6) {
        for (int i = 0; i < 6; ++i)
            d.MAC[i] = a.mac[i];
        d.hasMAC = 1;
    }
    d.up = a.operUp ? 1 : 0;
    for (const CSockAddr& u : a.unicast) {
        const CString text = u.ToString(false);
        if (u.GetFamily() == ZU_AF_INET && u.GetAddrPtr()[0] == 169 && u.GetAddrPtr()[1] == 254) {
            ZuTrace("CEthernetCapturing::ReadDeviceList(), skipping link-local address %s",
                    static_cast<const char*>(text));
            continue;
        }
        bool known = false;
        for (int32_t i = 0; i < d.addresses.GetSize() && !known; ++i)
            known = d.addresses[i] == u;
        if (known) {
            ZuTrace("CEthernetCapturing::ReadDeviceList(), addr %s already known", static_cast<const char*>(text));
        } else {
            d.addresses.Add(u);
            ZuTrace("CEthernetCapturing::ReadDeviceList(), added another addr %s", static_cast<const char*>(text));
        }
    }
}

void CEthernetCapturing::MergeAdapter(const CZuAdapterInfo& a, bool onlyTruePCAP, bool pcapFound)
{
    for (int32_t i = 0; i < m_devices.GetSize(); ++i) {
        if (m_devices[i].name == a.name) {
            ZuTrace("CEthernetCapturing::ReadDeviceList(), dev already known, updating");
            UpdateFromAdapter(m_devices[i], a);
            ZuTrace("CEthernetCapturing::ReadDeviceList(), dev updated");
            return;
        }
    }
    if (onlyTruePCAP) return;
    if (a.ifType == 24 || a.ifType == 131) {
        ZuTrace("CEthernetCapturing::ReadDeviceList(), dev is soft loop or tunnel, skipping");
        return;
    }
    if (ContainsNoCase(a.friendlyName, "dialup")) {
        ZuTrace("CEthernetCapturing::ReadDeviceList(), dev is dialup, skipping");
        return;
    }
    if (pcapFound && a.ifType != 23) {
        ZuTrace("CEthernetCapturing::ReadDeviceList(), dev is not VPN, skipping");
        return;
    }
    ZuTrace("CEthernetCapturing::ReadDeviceList(), adding new dev");
    CDevice d;
    d.name = a.name;
    d.description = a.friendlyName;
    d.PPP = a.ifType == 23 ? 1 : 0;
    UpdateFromAdapter(d, a);
    m_devices.Add(d);
    ZuTrace("CEthernetCapturing::ReadDeviceList(), another dev added");
}

int32_t CEthernetCapturing::ReadDeviceList(bool onlyTruePCAP)
{
    // 1. Only the main thread reads the interfaces; others get the cached list.
    if (g_shellInstalled && g_shell.isMainThread && !g_shell.isMainThread()) {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (g_cached) {
            m_devices = g_cachedList;
            for (int32_t i = 0; i < m_devices.GetSize(); ++i)
                m_devices[i].captureHandle = nullptr;
            ZuTrace("CEthernetCapturing::ReadDeviceList() called from the secondary thread, returning cached list");
            return 1;
        }
        ZuTrace("WARNING: CEthernetCapturing::ReadDeviceList() called from the secondary thread, but not previously "
                "cached");
        return 0;
    }

    // 2. The current list is set aside (its capture handles are carried over).
    CArrayEx<CDevice> aside = m_devices;
    m_devices.RemoveAll();

    // 3. libpcap's devices.
    bool pcapFound = false;
    if (!m_api || !m_api->findalldevs) {
        ZuTrace("WARNING: CEthernetCapturing::ReadDeviceList(), !pcap_findalldevs");
    } else {
        pcap_if_t* all = nullptr;
        char err[PCAP_ERRBUF_SIZE] = {};
        if (m_api->findalldevs(&all, err) != 0) {
            ZuTrace("WARNING: pcap_findalldevs() failed, %s", err);
        } else {
            ZuTrace("CEthernetCapturing::ReadDeviceList(), pcap_findalldevs() succeeded");
            pcapFound = true;
            int32_t guard = 0;
            for (pcap_if_t* p = all; p && guard < 65536; p = p->next, ++guard) {
                const CString desc = p->description ? p->description : "";
                if (desc.Find("AsyncMac Adapter") >= 0) {
                    ZuTrace("CEthernetCapturing::ReadDeviceList(), pcap_findalldevs(), skipping AsyncMac Adapter");
                    continue;
                }
                CDevice d;
                d.name = p->name ? p->name : "";
                d.description = desc.IsEmpty() ? d.name : desc;
                d.description.TrimRight();
                d.loopback = (p->flags & PCAP_IF_LOOPBACK) ? 1 : 0;
                for (int pass = 0; pass < 2; ++pass) {
                    const int fam = pass == 0 ? AF_INET : AF_INET6;
                    int32_t guard2 = 0;
                    for (pcap_addr_t* a = p->addresses; a && guard2 < 4096; a = a->next, ++guard2) {
                        if (!a->addr || a->addr->sa_family != fam) continue;
                        const CSockAddr addr = CSockAddr::FromNative(a->addr, FALSE);
                        AddUnique(d.addresses, addr);
                        if (a->netmask && a->netmask->sa_family == fam)
                            AddUnique(d.broadcastAddresses,
                                      addr.GetBroadcast(CSockAddr::FromNative(a->netmask, FALSE)));
                    }
                }
                m_devices.Add(d);
            }
            if (m_api->freealldevs) m_api->freealldevs(all);
        }
    }

    // 4.
    ZuTrace("CEthernetCapturing::ReadDeviceList(onlyTruePCAP=%d), pcapFoundDevices=%d", onlyTruePCAP ? 1 : 0,
            pcapFound ? 1 : 0);

    // 5-6. The system's adapters.
    int32_t answer = 0;
    std::vector<CZuAdapterInfo> adapters;
    const ZuAdapterListHook hook = g_adapterHook.load();
    const bool listed = hook ? hook(adapters) : ZuReadSystemAdapters(adapters);
    ZuTrace("CEthernetCapturing::ReadDeviceList(), main GetAdaptersAddresses()=%d", listed ? 0 : 1);
    if (listed) {
        answer = 1;
        for (const CZuAdapterInfo& a : adapters)
            MergeAdapter(a, onlyTruePCAP, pcapFound);
    }

    // 7. Connection names; devices that libpcap cannot look up.
    for (int32_t i = 0; i < m_devices.GetSize();) {
        CDevice& d = m_devices[i];
        if (m_api && m_api->lookupnet) {
            bpf_u_int32 net = 0, mask = 0;
            char err[PCAP_ERRBUF_SIZE] = {};
            // A device without an IPv4 network still counts when it has addresses (an IPv6-only
            // interface stays local); only devices without any address are dropped.
            if (m_api->lookupnet(d.name, &net, &mask, err) != 0 && d.addresses.GetSize() == 0) {
                ZuTrace("ReadDeviceList(), removed device %d", i);
                m_devices.RemoveAt(i);
                continue;
            }
        }
        d.kind = d.PPP ? 0 : 3;
        for (int n = 1;; ++n) {
            CString candidate;
            candidate.Format(d.PPP ? "VPN connection #%d" : "Local connection #%d", n);
            bool used = false;
            for (int32_t j = 0; j < m_devices.GetSize() && !used; ++j)
                used = j != i && m_devices[j].connectionName == candidate;
            if (!used) {
                d.connectionName = candidate;
                break;
            }
        }
        if (g_shellInstalled && g_shell.getProfileString) {
            const CString stored = g_shell.getProfileString("Network", d.name, "");
            if (stored.GetLength() >= 3 && stored[0] >= '0' && stored[0] <= '3' && stored[1] == ':') {
                d.kind = static_cast<BYTE>(stored[0] - '0');
                d.connectionName = stored.Mid(2);
            }
        }
        for (int32_t j = 0; j < aside.GetSize(); ++j) {
            if (aside[j].name == d.name) {
                d.captureHandle = aside[j].captureHandle;
                aside.RemoveAt(j);
                break;
            }
        }
        ++i;
    }

    // 8.
    for (int32_t j = 0; j < aside.GetSize(); ++j)
        CloseHandle(aside[j].captureHandle);
    if (g_shellInstalled && g_shell.getProfileInt) {
        m_showDeviceNameInIPSetup = g_shell.getProfileInt("Network", "ShowDeviceNameInIPSetup", 1);
        m_winPCAPBufSize = g_shell.getProfileInt("Network", "WinPCAPBufSize", -1);
    }

    // 9.
    if (answer == 1) {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        g_cachedList = m_devices;
        g_cachedAddresses.RemoveAll();
        for (int pass = 0; pass < 2; ++pass)
            for (int32_t i = 0; i < m_devices.GetSize(); ++i)
                if ((m_devices[i].up != 0) == (pass == 0))
                    for (int32_t k = 0; k < m_devices[i].addresses.GetSize(); ++k)
                        g_cachedAddresses.Add(m_devices[i].addresses[k]);
        g_cached = true;
    }
    return answer;
}

CArrayEx<CSockAddr> GetLocalAddresses()
{
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (g_cached) return g_cachedAddresses;
    }
    {
        CEthernetCapturing temp;
        temp.Load(true);
    }
    std::lock_guard<std::mutex> lock(g_cacheLock);
    return g_cachedAddresses;
}

void ForgetDeviceList()
{
    std::lock_guard<std::mutex> lock(g_cacheLock);
    g_cachedList.RemoveAll();
    g_cachedAddresses.RemoveAll();
    g_cached = false;
}

CString GetLinkTypeName(int32_t linkType, CString* description)
{
    struct Row
    {
        int32_t type;
        const char* name;
        const char* descr;
    };
    static const Row rows[] = {
        {0, "Null", "No link-layer encapsulation"},
        {1, "Ethernet", nullptr},
        {12, "Raw IP", "IP only, no Ethernet"},
        {101, "Raw IP", "IP only, no Ethernet"},
        {105, "802.11", nullptr},
        {107, "Frame Relay", "IP over Frame Relay"},
        {108, "Loopback", "Loopback pseudo-device"},
        {109, "Enc IP", "OpenBSD encapsulating interface"},
        {113, "SLL", "Linux coked sockets"},
        {123, "ATM", nullptr},
        {127, "Radiotap", "802.11 over Radiotap"},
        {139, "MTP2 with pseudo-header", nullptr},
        {140, "MTP2", nullptr},
        {141, "MTP3", nullptr},
        {143, "DOCSIS", "DOCSIS MAC frames"},
        {192, "PPI", "Per-Packet Information header"},
        {201, "Bluetooth", "Bluetooth HCI UART"},
        {203, "LAPD", nullptr},
        {228, "Raw IPv4", "IPv4 only, no Ethernet"},
        {229, "Raw IPv6", "IPv6 only, no Ethernet"},
        {272, "Bluetooth NRF", "Bluetooth NRF"},
        {274, "IEEE 802.3br Frame Preemption Protocol", nullptr},
    };
    for (const Row& r : rows) {
        if (r.type != linkType) continue;
        if (r.descr && description) *description = r.descr;
        return r.name;
    }
    return CString();
}

bool IsLinkTypeSupported(int32_t linkType)
{
    switch (linkType) {
    case 0:
    case 1:
    case 12:
    case 101:
    case 105:
    case 107:
    case 108:
    case 109:
    case 113:
    case 127:
    case 143:
    case 192:
    case 201:
    case 228:
    case 229:
    case 272:
    case 274: return true;
    default: return false;
    }
}
