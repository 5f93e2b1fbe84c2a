// CSockAddr: the value type of every network endpoint (transceiver addresses, decoding settings,
// socket-table keys). A plain value of 32 bytes:
//
//   offset size  IPv4                          IPv6
//   0      2     family 2                      family 23
//   2      2     port, network order           port, network order
//   4      4     address, network order        flow information
//   8      16    zero                          address, network order
//   24     4     zero                          scope identifier
//   28     4     port specified (nonzero = the port is meaningful)
//
// IPv6 is family 23 everywhere inside the program (values, archives, hashes, texts); it becomes
// the system's AF_INET6 only when an address is handed to a system call (ToNative/FromNative).
// An address without a specified port compares, hashes and prints without one.
#pragma once

#include "platform/Exceptions.h"

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

#include <sys/socket.h>

// The program's family codes (IPv6 keeps its Winsock number inside the program).
constexpr int ZU_AF_UNSPEC = 0;
constexpr int ZU_AF_INET = 2;
constexpr int ZU_AF_INET6 = 23;

// The system family of one of the program's family codes, and back (other values unchanged).
int ZuFamilyToNative(int family);
int ZuFamilyFromNative(int nativeFamily);

class CSockAddr
{
public:
    // All zero: the empty address.
    CSockAddr() = default;
    // All zero, then the family and the port-specified flag.
    CSockAddr(int family, BOOL portSpecified);
    // From a system socket address: the family is the given one or, when 0, that of the
    // structure; 16 bytes are taken for IPv4, 28 for IPv6, none for other families.
    CSockAddr(const sockaddr* address, BOOL portSpecified, int family = 0);
    // FromString of the text (its answer ignored), then the port (host order), marked specified.
    CSockAddr(const char* text, int port);

    void Empty();
    // All zero, the family, then 4 or 16 address bytes; no port.
    void SetAddress(const void* bytes, int family);
    void SetFamily(int family) { m_family = static_cast<WORD>(family); }
    int GetFamily() const { return m_family; }

    int GetAddrLen() const { return GetAddrLenOf(m_family); }
    static int GetAddrLenOf(int family);
    BYTE* GetAddrPtr();
    const BYTE* GetAddrPtr() const;
    // The structure length for system calls: 16 for IPv4, 28 for IPv6, 0 otherwise.
    int GetSockAddrLen() const;

    // The port in host order when specified and the family is IP, else -1.
    int GetPort() const;
    // Stores the port (network order) for IP families and marks it specified.
    void SetPort(int port);
    void ClearPort();
    bool IsPortSpecified() const { return m_portSpecified != 0; }
    // Marks the port specified and answers the port field (null for other families), for
    // callers that fill it in network order.
    WORD* GetPortPtr();
    // Marks the port specified and turns a port stored in host order into network order.
    void PortToNetworkOrder();

    uint32_t GetScopeId() const;
    void SetScopeId(uint32_t scopeId);

    bool IsEmpty() const { return m_family == ZU_AF_UNSPEC; }
    bool IsAnyAddr() const;
    bool IsLoopback() const;
    // Sets the family (the current one by default); IPv4 gets 127.0.0.1, any other family ::1.
    // The port and its flag stay.
    void SetLoopback(int family = -1);
    // This address with (address AND mask) OR (NOT mask), byte by byte.
    CSockAddr GetBroadcast(const CSockAddr& mask) const;

    bool operator==(const CSockAddr& other) const;
    bool operator!=(const CSockAddr& other) const { return !(*this == other); }
    // Same family and address bytes, ports ignored; with anyMatches an any-address matches all.
    bool IsSameAddress(const CSockAddr& other, bool anyMatches = false) const;
    uint32_t GetHash() const;

    // Parses an address text: dotted IPv4 with an optional ":port", or IPv6, optionally as
    // "[address]" or "[address]:port". Host names are not resolved. True on success.
    bool FromString(const char* text);
    // The address text; with withPort and a specified port, "a.b.c.d:port" or "[v6]:port".
    CString ToString(bool withPort = true) const;

    // The packed byte form: 1, flags (0 = empty; 0x80, 0x40 IPv6, 0x20 port follows), the
    // address bytes, the port low byte first. ToBytes needs room for 20 bytes and answers the
    // length written; FromBytes answers the number of bytes read (byte 0 is not examined).
    int ToBytes(BYTE* buffer) const;
    int FromBytes(const BYTE* bytes);

    // Picks a local address of the machine of the given family; with keepPort the current
    // address stays when it is a non-loopback local one, and the port is kept. False when the
    // machine has no address of that family.
    bool SetToLocalAddress(int family, bool keepPort = false);

    // The system form for system calls (AF_INET6 for family 23); answers its length, 0 for
    // other families.
    socklen_t ToNative(sockaddr_storage& out) const;
    // From a system structure (family translated); the port is marked specified when asked.
    static CSockAddr FromNative(const sockaddr* address, BOOL portSpecified);

    // The 32 bytes as they travel in archives.
    const BYTE* GetRawBytes() const { return reinterpret_cast<const BYTE*>(this); }

private:
    WORD m_family = 0;
    WORD m_port = 0;         // network order
    uint32_t m_v4OrFlow = 0; // IPv4 address (network order) or IPv6 flow information
    BYTE m_v6[16] = {};      // IPv6 address
    uint32_t m_scopeId = 0;
    uint32_t m_portSpecified = 0;
};

static_assert(sizeof(CSockAddr) == 32, "CSockAddr keeps its 32-byte layout");

// The text of an IPv6 address built from its eight 16-bit groups (lower-case hex, no leading
// zeros, the first run of zero groups written "::"); used when the system gives no text.
CString ZuIPv6GroupsText(const BYTE address[16]);

// Resolves a host name (family 0 for both families); the array is emptied first and receives
// every address found, without port. True when the lookup found at least one address; when it
// found none, reason (when given) gets the resolver's text (gai_strerror).
bool ZuResolveHost(int family, const char* host, CArrayEx<CSockAddr>& addresses, CString* reason = nullptr);

// The error of a host name that the system's resolver did not resolve to an address of the
// family asked for; its text names the host and gives the resolver's reason.
class CZuHostNotResolvedException : public COleDispatchException
{
public:
    ZU_DECLARE_EXCEPTION(CZuHostNotResolvedException)
    explicit CZuHostNotResolvedException(const char* host = nullptr, const char* reason = nullptr);
    CString m_strHost;
};

// The machine's own interface addresses (IPv4 and IPv6, no port), read once on first use.
// The network-access layer installs its own list (read with the capture devices); the default
// reads the interfaces with getifaddrs. A null hook restores the default.
using ZuLocalAddressListHook = const CArrayEx<CSockAddr>& (*)();
void ZuSetLocalAddressListHook(ZuLocalAddressListHook hook);
const CArrayEx<CSockAddr>& ZuGetLocalAddressList();
const CArrayEx<CSockAddr>& ZuReadInterfaceAddresses();
