#include "foundation/net/SockAddr.h"

#include "foundation/containers/MapHash.h"
#include "foundation/trace/Trace.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>

namespace {

uint32_t LoadLittleEndian32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool IsIpFamily(int family)
{
    return family == ZU_AF_INET || family == ZU_AF_INET6;
}

// A port text: decimal digits only, the whole text, at most 65535; empty counts as 0.
bool ParsePort(const char* text, int& port)
{
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 65535) return false;
    }
    port = value;
    return true;
}

const BYTE kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

} // namespace

int ZuFamilyToNative(int family)
{
    if (family == ZU_AF_INET6) return AF_INET6;
    if (family == ZU_AF_INET) return AF_INET;
    return family;
}

int ZuFamilyFromNative(int nativeFamily)
{
    if (nativeFamily == AF_INET6) return ZU_AF_INET6;
    if (nativeFamily == AF_INET) return ZU_AF_INET;
    return nativeFamily;
}

CSockAddr::CSockAddr(int family, BOOL portSpecified)
{
    m_family = static_cast<WORD>(family);
    m_portSpecified = static_cast<uint32_t>(portSpecified);
}

CSockAddr::CSockAddr(const sockaddr* address, BOOL portSpecified, int family)
{
    if (family == 0 && address) family = ZuFamilyFromNative(address->sa_family);
    if (address) {
        if (family == ZU_AF_INET)
            std::memcpy(static_cast<void*>(this), address, sizeof(sockaddr_in));
        else if (family == ZU_AF_INET6)
            std::memcpy(static_cast<void*>(this), address, sizeof(sockaddr_in6));
    }
    m_family = static_cast<WORD>(family);
    m_portSpecified = static_cast<uint32_t>(portSpecified);
}

CSockAddr::CSockAddr(const char* text, int port)
{
    FromString(text);
    SetPort(port);
}

void CSockAddr::Empty()
{
    *this = CSockAddr();
}

void CSockAddr::SetAddress(const void* bytes, int family)
{
    Empty();
    m_family = static_cast<WORD>(family);
    if (BYTE* p = GetAddrPtr(); p && bytes) std::memcpy(p, bytes, static_cast<size_t>(GetAddrLen()));
}

int CSockAddr::GetAddrLenOf(int family)
{
    if (family == ZU_AF_INET) return 4;
    if (family == ZU_AF_INET6) return 16;
    return 0;
}

BYTE* CSockAddr::GetAddrPtr()
{
    if (m_family == ZU_AF_INET) return reinterpret_cast<BYTE*>(&m_v4OrFlow);
    if (m_family == ZU_AF_INET6) return m_v6;
    return nullptr;
}

const BYTE* CSockAddr::GetAddrPtr() const
{
    return const_cast<CSockAddr*>(this)->GetAddrPtr();
}

int CSockAddr::GetSockAddrLen() const
{
    if (m_family == ZU_AF_INET) return 16;
    if (m_family == ZU_AF_INET6) return 28;
    return 0;
}

int CSockAddr::GetPort() const
{
    if (!m_portSpecified || !IsIpFamily(m_family)) return -1;
    return ntohs(m_port);
}

void CSockAddr::SetPort(int port)
{
    if (IsIpFamily(m_family)) m_port = htons(static_cast<uint16_t>(port));
    m_portSpecified = 1;
}

void CSockAddr::ClearPort()
{
    if (IsIpFamily(m_family)) m_port = 0;
    m_portSpecified = 0;
}

WORD* CSockAddr::GetPortPtr()
{
    m_portSpecified = 1;
    return IsIpFamily(m_family) ? &m_port : nullptr;
}

void CSockAddr::PortToNetworkOrder()
{
    m_portSpecified = 1;
    if (IsIpFamily(m_family)) m_port = htons(m_port);
}

uint32_t CSockAddr::GetScopeId() const
{
    return m_family == ZU_AF_INET6 ? m_scopeId : 0;
}

void CSockAddr::SetScopeId(uint32_t scopeId)
{
    if (m_family == ZU_AF_INET6) m_scopeId = scopeId;
}

bool CSockAddr::IsAnyAddr() const
{
    if (m_family == ZU_AF_UNSPEC) return true;
    const BYTE* p = GetAddrPtr();
    for (int i = 0; p && i < GetAddrLen(); ++i)
        if (p[i] != 0) return false;
    return true;
}

bool CSockAddr::IsLoopback() const
{
    const BYTE* p = GetAddrPtr();
    if (m_family == ZU_AF_INET) return p[0] == 127 && p[1] == 0 && p[2] == 0 && p[3] != 0;
    if (m_family == ZU_AF_INET6) return std::memcmp(p, kLoopback6, 16) == 0;
    return false;
}

void CSockAddr::SetLoopback(int family)
{
    if (family != -1) m_family = static_cast<WORD>(family);
    if (m_family == ZU_AF_INET) {
        const BYTE loop4[4] = {127, 0, 0, 1};
        std::memcpy(&m_v4OrFlow, loop4, 4);
        return;
    }
    std::memcpy(m_v6, kLoopback6, 16);
}

CSockAddr CSockAddr::GetBroadcast(const CSockAddr& mask) const
{
    CSockAddr result(*this);
    BYTE* p = result.GetAddrPtr();
    const BYTE* m = mask.GetAddrPtr();
    const int n = std::min(GetAddrLen(), mask.GetAddrLen());
    for (int i = 0; p && m && i < n; ++i)
        p[i] = static_cast<BYTE>((p[i] & m[i]) | ~m[i]);
    return result;
}

bool CSockAddr::operator==(const CSockAddr& other) const
{
    if (m_family != other.m_family || (m_portSpecified != 0) != (other.m_portSpecified != 0)) return false;
    if (m_family == ZU_AF_UNSPEC) return true;
    if (!IsIpFamily(m_family)) return false;
    if (m_portSpecified && m_port != other.m_port) return false;
    return std::memcmp(GetAddrPtr(), other.GetAddrPtr(), static_cast<size_t>(GetAddrLen())) == 0;
}

bool CSockAddr::IsSameAddress(const CSockAddr& other, bool anyMatches) const
{
    if (anyMatches && (IsAnyAddr() || other.IsAnyAddr())) return true;
    if (m_family != other.m_family) return false;
    if (!IsIpFamily(m_family)) return true;
    return std::memcmp(GetAddrPtr(), other.GetAddrPtr(), static_cast<size_t>(GetAddrLen())) == 0;
}

uint32_t CSockAddr::GetHash() const
{
    uint32_t h = ZuHashInt32(m_family);
    h ^= ZuHashInt32(GetPort());
    const BYTE* p = GetAddrPtr();
    for (int i = 0; p && i < GetAddrLen(); i += 4)
        h ^= LoadLittleEndian32(p + i);
    return h;
}

bool CSockAddr::FromString(const char* text)
{
    m_family = ZU_AF_UNSPEC;
    if (!text) return false;
    if (text[0] == '/') {
        ZuTrace("WARNING: CSockAddr::FromString(), AF_UNIX-looking socket '%s' on windows", text);
        return false;
    }

    // "[address]" and "[address]:port": the form ToString writes for IPv6 with a port.
    if (text[0] == '[') {
        const char* close = std::strchr(text, ']');
        if (!close) return false;
        int port = -1;
        if (close[1] == ':') {
            if (!ParsePort(close + 2, port)) return false;
        } else if (close[1] != '\0') {
            return false;
        }
        const CString inner(text + 1, static_cast<int>(close - text - 1));
        if (inner.IsEmpty() || inner.Find('[') >= 0) return false;
        if (!FromString(inner) || m_family != ZU_AF_INET6) {
            m_family = ZU_AF_UNSPEC;
            return false;
        }
        if (port >= 0) SetPort(port);
        return true;
    }

    const char* dot = std::strchr(text, '.');
    const char* colon = std::strchr(text, ':');
    if (!dot || (colon && colon < dot)) {
        if (!*text) return false;
        m_family = ZU_AF_INET6;
        ClearPort();
        // A numeric scope suffix ("%3"), as ToString writes it for scoped addresses.
        CString address(text);
        uint32_t scope = 0;
        if (const int percent = address.Find('%'); percent >= 0) {
            const CString digits = address.Mid(percent + 1);
            if (digits.IsEmpty() || digits.GetLength() > 10) return false;
            uint64_t value = 0;
            for (int i = 0; i < digits.GetLength(); ++i) {
                if (digits[i] < '0' || digits[i] > '9') return false;
                value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
            }
            if (value > 0xFFFFFFFFu) return false;
            scope = static_cast<uint32_t>(value);
            address.Truncate(percent);
        }
        BYTE bytes[16];
        if (inet_pton(AF_INET6, address, bytes) != 1) return false;
        std::memcpy(m_v6, bytes, 16);
        m_v4OrFlow = 0;
        m_scopeId = scope;
        return true;
    }

    m_family = ZU_AF_INET;
    CString address(text);
    int port = -1;
    if (colon) {
        if (!ParsePort(colon + 1, port)) return false;
        address.Truncate(static_cast<int>(colon - text));
    }
    if (address.GetLength() > 255) return false;
    in_addr v4;
    if (inet_pton(AF_INET, address, &v4) != 1) return false;
    std::memcpy(&m_v4OrFlow, &v4, 4);
    std::memset(m_v6, 0, sizeof m_v6);
    m_scopeId = 0;
    if (port >= 0) SetPort(port);
    return true;
}

CString ZuIPv6GroupsText(const BYTE address[16])
{
    WORD groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<WORD>(address[2 * i] << 8 | address[2 * i + 1]);
    int runStart = -1;
    int runEnd = -1;
    for (int i = 0; i < 8; ++i) {
        if (groups[i] != 0) continue;
        runStart = i;
        runEnd = i;
        while (runEnd + 1 < 8 && groups[runEnd + 1] == 0)
            ++runEnd;
        break;
    }
    CString text;
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            text += "::";
            i = runEnd;
            continue;
        }
        if (!text.IsEmpty() && text[text.GetLength() - 1] != ':') text += ':';
        text.AppendFormat("%x", groups[i]);
    }
    return text;
}

CString CSockAddr::ToString(bool withPort) const
{
    const int savedErrno = errno;
    CString text;
    if (m_family == ZU_AF_INET) {
        char buffer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &m_v4OrFlow, buffer, sizeof buffer);
        text = buffer;
    } else if (m_family == ZU_AF_INET6) {
        static const BYTE zero[16] = {};
        if (std::memcmp(m_v6, zero, 16) == 0) {
            text = "::";
        } else if (std::memcmp(m_v6, kLoopback6, 16) == 0) {
            text = "::1";
        } else {
            // The numeric text of the whole address: the scope takes part as "%<number>".
            char host[INET6_ADDRSTRLEN] = {};
            if (inet_ntop(AF_INET6, m_v6, host, sizeof host)) {
                text = host;
                if (m_scopeId != 0) text.AppendFormat("%%%u", m_scopeId);
            } else {
                text = ZuIPv6GroupsText(m_v6);
            }
        }
    }
    if (withPort && m_portSpecified && IsIpFamily(m_family)) {
        if (m_family == ZU_AF_INET6) text = "[" + text + "]";
        text.AppendFormat(":%d", ntohs(m_port));
    }
    errno = savedErrno;
    return text;
}

int CSockAddr::ToBytes(BYTE* buffer) const
{
    buffer[0] = 1;
    if (m_family == ZU_AF_UNSPEC || !IsIpFamily(m_family)) {
        buffer[1] = 0;
        return 2;
    }
    const bool withPort = m_portSpecified != 0;
    buffer[1] = static_cast<BYTE>(0x80 | (m_family == ZU_AF_INET6 ? 0x40 : 0) | (withPort ? 0x20 : 0));
    const int n = GetAddrLen();
    std::memcpy(buffer + 2, GetAddrPtr(), static_cast<size_t>(n));
    int length = 2 + n;
    if (withPort) {
        const uint16_t port = ntohs(m_port);
        buffer[length++] = static_cast<BYTE>(port & 0xFF);
        buffer[length++] = static_cast<BYTE>(port >> 8);
    }
    return length;
}

int CSockAddr::FromBytes(const BYTE* bytes)
{
    Empty();
    const BYTE flags = bytes[1];
    if (flags == 0) return 2;
    const int family = (flags & 0x40) ? ZU_AF_INET6 : ZU_AF_INET;
    SetAddress(bytes + 2, family);
    int length = 2 + GetAddrLen();
    if (flags & 0x20) {
        SetPort(bytes[length] | bytes[length + 1] << 8);
        length += 2;
    }
    return length;
}

socklen_t CSockAddr::ToNative(sockaddr_storage& out) const
{
    std::memset(&out, 0, sizeof out);
    const int length = GetSockAddrLen();
    if (length == 0) return 0;
    std::memcpy(&out, this, static_cast<size_t>(length));
    out.ss_family = static_cast<sa_family_t>(ZuFamilyToNative(m_family));
    return static_cast<socklen_t>(length);
}

CSockAddr CSockAddr::FromNative(const sockaddr* address, BOOL portSpecified)
{
    return CSockAddr(address, portSpecified, 0);
}

bool CSockAddr::SetToLocalAddress(int family, bool keepPort)
{
    const CArrayEx<CSockAddr>& all = ZuGetLocalAddressList();
    CArrayEx<CSockAddr> own;
    for (const CSockAddr& a : all)
        if (a.GetFamily() == family) own.Add(a);
    if (own.IsEmpty()) return false;

    if (keepPort && !IsLoopback()) {
        for (const CSockAddr& a : own)
            if (IsSameAddress(a)) return true;
    }
    const CSockAddr* chosen = nullptr;
    for (const CSockAddr& a : own) {
        if (!a.IsLoopback()) {
            chosen = &a;
            break;
        }
    }
    if (!chosen) chosen = &own[own.GetSize() - 1];

    const WORD oldPort = m_port;
    const uint32_t oldSpecified = m_portSpecified;
    const int oldFamily = m_family;
    *this = *chosen;
    if (keepPort) {
        m_portSpecified = oldSpecified;
        m_port = IsIpFamily(oldFamily) ? oldPort : 0;
    }
    return true;
}

IMPLEMENT_DYNAMIC(CZuHostNotResolvedException, COleDispatchException)

CZuHostNotResolvedException::CZuHostNotResolvedException(const char* host, const char* reason)
    : COleDispatchException(nullptr, 0, 0), m_strHost(host)
{
    m_strDescription.Format("the host name \"%s\" did not resolve: %s", host ? host : "",
                            reason && *reason ? reason : "no address found");
}

bool ZuResolveHost(int family, const char* host, CArrayEx<CSockAddr>& addresses, CString* reason)
{
    addresses.RemoveAll();
    if (!host) return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = family == 0 ? AF_UNSPEC : ZuFamilyToNative(family);
    hints.ai_flags = AI_CANONNAME;
    // One answer per address (without a socket type the system repeats each per type).
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int failed = getaddrinfo(host, nullptr, &hints, &list);
    if (reason) *reason = failed == 0 ? CString("no address of the family") : CString(gai_strerror(failed));
    if (failed == 0) {
        for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
            if (!ai->ai_addr) continue;
            // At most the first 32 bytes of the system structure; the rest stays zero.
            CSockAddr address;
            const int ourFamily = ZuFamilyFromNative(ai->ai_addr->sa_family);
            if (ourFamily == ZU_AF_INET || ourFamily == ZU_AF_INET6) {
                address = CSockAddr(ai->ai_addr, FALSE, ourFamily);
            } else {
                std::memcpy(static_cast<void*>(&address), ai->ai_addr, std::min<size_t>(ai->ai_addrlen, 28));
                address.SetFamily(ourFamily);
            }
            address.ClearPort();
            addresses.Add(address);
        }
        freeaddrinfo(list);
        if (!addresses.IsEmpty()) return true;
    }
    if (family != ZU_AF_INET) return false;

    // The older host-by-name look-up, IPv4 only.
    hostent entry;
    hostent* result = nullptr;
    char buffer[8192];
    int error = 0;
    if (gethostbyname_r(host, &entry, buffer, sizeof buffer, &result, &error) != 0 || !result) return false;
    if (result->h_addrtype != AF_INET || result->h_length != 4 || !result->h_addr_list || !result->h_addr_list[0])
        return false;
    if (reason) reason->Empty();
    CSockAddr address;
    address.SetAddress(result->h_addr_list[0], ZU_AF_INET);
    addresses.Add(address);
    return true;
}

namespace {

std::atomic<ZuLocalAddressListHook> g_localAddressHook{nullptr};

} // namespace

const CArrayEx<CSockAddr>& ZuReadInterfaceAddresses()
{
    static CArrayEx<CSockAddr> s_list;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return;
        for (const ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr) continue;
            const int family = i->ifa_addr->sa_family;
            if (family != AF_INET && family != AF_INET6) continue;
            CSockAddr address(i->ifa_addr, FALSE, 0);
            address.ClearPort();
            s_list.Add(address);
        }
        freeifaddrs(list);
    });
    return s_list;
}

void ZuSetLocalAddressListHook(ZuLocalAddressListHook hook)
{
    g_localAddressHook = hook;
}

const CArrayEx<CSockAddr>& ZuGetLocalAddressList()
{
    if (const ZuLocalAddressListHook hook = g_localAddressHook) return hook();
    return ZuReadInterfaceAddresses();
}
