// CEthernetCapturing: the machine's network interfaces, each with its names, state, MAC address
// and IP addresses, from libpcap's device list (loaded at run time by soname, only its
// enumeration is used) merged with the system's adapter list (getifaddrs and /sys/class/net) and
// the connection names that the user stored in the profile section "Network".
//
// Device and adapter names are matched exactly ("eth1" is not "eth10" or "veth1").
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/net/SockAddr.h"

#include <vector>

// One adapter of the system's list (the fields the device list takes from it).
struct CZuAdapterInfo
{
    CString name;         // the interface name
    CString friendlyName; // the interface name on this system
    int32_t ifType = 6;   // 6 Ethernet, 23 PPP, 24 software loopback, 131 tunnel
    bool operUp = true;
    int32_t macLength = 0;
    BYTE mac[8] = {};
    int32_t ifIndex = -1;
    std::vector<CSockAddr> unicast;
};

// The system's adapter list; false when it cannot be read. Tests install their own source.
using ZuAdapterListHook = bool (*)(std::vector<CZuAdapterInfo>& adapters);
void ZuSetAdapterListHook(ZuAdapterListHook hook);
// The default source: getifaddrs (addresses, MAC) and /sys/class/net (type, state, index).
bool ZuReadSystemAdapters(std::vector<CZuAdapterInfo>& adapters);

// What the interface list asks of the application shell. Without installed hooks there is no
// application object: any thread reads the list and the profile is not consulted.
struct ZuInterfaceShellHooks
{
    bool (*isMainThread)();
    CString (*getProfileString)(const char* section, const char* entry, const char* defaultValue);
    int32_t (*getProfileInt)(const char* section, const char* entry, int32_t defaultValue);
};
void ZuSetInterfaceShellHooks(const ZuInterfaceShellHooks* hooks);

class CEthernetCapturing
{
public:
    struct CDevice
    {
        int32_t up = 1;
        int32_t PPP = 0;
        int32_t hasMAC = 0;
        int32_t loopback = 0;
        CString name;
        CString description;
        CString connectionName;
        CArrayEx<CSockAddr> addresses;
        CArrayEx<CSockAddr> broadcastAddresses;
        BYTE MAC[6] = {};
        BYTE kind = 3;
        void* captureHandle = nullptr;
        int32_t interfaceIndex = -1;
    };

    CEthernetCapturing() = default;
    ~CEthernetCapturing();
    CEthernetCapturing(const CEthernetCapturing&) = delete;
    CEthernetCapturing& operator=(const CEthernetCapturing&) = delete;

    // Loads libpcap once; with readList also reads the device list (onlyTruePCAP off), whether
    // or not the library loaded, and answers both results together.
    bool Load(bool readList);
    // 1 when a list was built, else 0.
    int32_t ReadDeviceList(bool onlyTruePCAP);
    bool IsLibraryLoaded() const { return m_library != nullptr; }

    const CArrayEx<CDevice>& GetDevices() const { return m_devices; }
    int32_t GetShowDeviceNameInIPSetup() const { return m_showDeviceNameInIPSetup; }
    int32_t GetWinPCAPBufSize() const { return m_winPCAPBufSize; }

private:
    struct CPcapApi;
    void Unload();
    void MergeAdapter(const CZuAdapterInfo& a, bool onlyTruePCAP, bool pcapFound);
    static void UpdateFromAdapter(CDevice& d, const CZuAdapterInfo& a);
    void CloseHandle(void* handle);

    CArrayEx<CDevice> m_devices;
    void* m_library = nullptr;
    CPcapApi* m_api = nullptr;
    int32_t m_showDeviceNameInIPSetup = 1;
    int32_t m_winPCAPBufSize = -1;
};

// The local addresses of the last list read with success (the addresses of the devices that are
// up, in device order, then those of the devices that are down); reads the list when nothing is
// cached.
CArrayEx<CSockAddr> GetLocalAddresses();
// Clears the cache (a run calls it at its start, so that it reads the interfaces anew).
void ForgetDeviceList();

// The short name of a pcap link type ("" when unknown); the description is set only for the
// types that have one.
CString GetLinkTypeName(int32_t linkType, CString* description);
// Whether capture import can use frames of the link type.
bool IsLinkTypeSupported(int32_t linkType);
