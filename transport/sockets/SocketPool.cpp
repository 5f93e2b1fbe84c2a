#include "transport/sockets/SocketPool.h"

#include "foundation/trace/DbgStats.h"
#include "foundation/trace/Trace.h"
#include "platform/Exceptions.h"
#include "platform/HResult.h"
#include "transport/interfaces/EthernetCapturing.h"
#include "transport/tls/TLSWrapper.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<ZuInstanceExecutingHook> g_instanceHook{nullptr};

constexpr int kBacklog = 512;
constexpr int kRcvBuf = 655360;
constexpr uint32_t kMaxRead = 65536;

bool IsTcp(int32_t protocol)
{
    return protocol == 6;
}

bool IsTcpOrUdp(int32_t protocol)
{
    return protocol == 6 || protocol == 17;
}

// The any-address of the family with the port of the address (unspecified stays unspecified).
CSockAddr AnyOf(const CSockAddr& a)
{
    CSockAddr any(a.GetFamily(), FALSE);
    if (a.IsPortSpecified()) any.SetPort(a.GetPort());
    return any;
}

bool IsAnyOrNone(const CSockAddr& a)
{
    return a.GetFamily() == ZU_AF_UNSPEC || a.IsAnyAddr();
}

int PortOrZero(const CSockAddr& a)
{
    const int p = a.GetPort();
    return p < 0 ? 0 : p;
}

bool IsLoopbackDestination(const CSockAddr& a)
{
    const BYTE* p = a.GetAddrPtr();
    if (a.GetFamily() == ZU_AF_INET) return p[0] == 127 && p[1] == 0 && p[2] == 0 && p[3] != 0;
    if (a.GetFamily() == ZU_AF_INET6) {
        for (int i = 0; i < 15; ++i)
            if (p[i] != 0) return false;
        return p[15] == 1;
    }
    return false;
}

bool IsThisMachine(const CSockAddr& a)
{
    if (a.IsLoopback() || IsLoopbackDestination(a)) return true;
    const CArrayEx<CSockAddr> local = GetLocalAddresses();
    for (int32_t i = 0; i < local.GetSize(); ++i)
        if (local[i].IsSameAddress(a)) return true;
    return false;
}

int32_t SocketErrorOf(int err)
{
    errno = err;
    return ZuWSASetLastErrorFromErrno();
}

} // namespace

void ZuSetInstanceExecutingHook(ZuInstanceExecutingHook hook)
{
    g_instanceHook.store(hook);
}

bool ZuIsInstanceExecuting()
{
    const ZuInstanceExecutingHook hook = g_instanceHook.load();
    return hook && hook();
}

void ZuCheckInterrupted(CZuInterrupter* interrupter)
{
    if (interrupter && interrupter->CheckInterrupt()) AfxThrowOleException(E_FAIL);
}

// ---- construction

CIPSocketPool::CIPSocketPool(CTLSWrapper* tls) : TLSWrapper(tls)
{
    Sockets.reserve(65536);
    Index.reserve(65536);
    ConnEvent = epoll_create1(EPOLL_CLOEXEC);
    DataEvent = epoll_create1(EPOLL_CLOEXEC);
    if (ConnEvent < 0 || DataEvent < 0) ZuTrace("WARNING: WSACreateEvent() failed, WSAGetLastError()=%d", errno);
    RecvBuffer.SetStorageSize(kMaxRead);
}

CIPSocketPool::~CIPSocketPool()
{
    if (TLSReady && TLSWrapper) TLSWrapper->FreeCredentials(Credentials);
    if (ConnEvent >= 0 && close(ConnEvent) != 0)
        ZuTrace("WARNING: WSACloseEvent(1) failed, WSAGetLastError()=%d", errno);
    if (DataEvent >= 0 && close(DataEvent) != 0)
        ZuTrace("WARNING: WSACloseEvent(2) failed, WSAGetLastError()=%d", errno);
    // The sockets were closed by the transceiver's Off; the descriptors go with the array.
}

void CIPSocketPool::Enter(std::unique_ptr<CDescr> d)
{
    CDescr* raw = d.get();
    Index[raw->Parms] = static_cast<int32_t>(Sockets.size());
    Handles[raw->Socket] = raw;
    Sockets.push_back(std::move(d));
    UpdateInterest(raw);
}

CIPSocketDefs::CDescr* CIPSocketPool::FindByHandle(int socket) const
{
    auto it = Handles.find(socket);
    return it == Handles.end() ? nullptr : it->second;
}

void CIPSocketPool::UpdateInterest(CDescr* d)
{
    // Idle, connecting and listening sockets belong to ConnEvent, all others to DataEvent.
    const bool connPhase = d->State == ssIDLE || d->State == ssCONNECTING || d->State == ssLISTENING;
    uint32_t events = 0;
    if (d->State == ssCONNECTING)
        events = EPOLLOUT;
    else if (d->State != ssIDLE)
        events = EPOLLIN | EPOLLRDHUP;
    const int set = connPhase ? ConnEvent : DataEvent;
    const int other = connPhase ? DataEvent : ConnEvent;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = d->Socket;
    epoll_ctl(other, EPOLL_CTL_DEL, d->Socket, nullptr);
    if (epoll_ctl(set, EPOLL_CTL_MOD, d->Socket, &ev) != 0 && epoll_ctl(set, EPOLL_CTL_ADD, d->Socket, &ev) != 0)
        ZuTrace("WARNING: WSAEventSelect(initial) failed, WSAGetLastError()=%d", errno);
}

[[noreturn]] void CIPSocketPool::FailClosing(int socket, const CParms& key, const char* action)
{
    ZuWSASetLastErrorFromErrno();
    close(socket);
    throw MakeSocketError(key, action);
}

// ---- opening

CIPSocketDefs::CDescr* CIPSocketPool::OpenSocket(int family, CParms& key, bool bind)
{
    const int type = key.Protocol == 17 ? SOCK_DGRAM : key.Protocol == 6 ? SOCK_STREAM : SOCK_RAW;
    const int s = socket(ZuFamilyToNative(family), type | SOCK_NONBLOCK | SOCK_CLOEXEC, key.Protocol);
    if (s < 0) {
        const int err = errno;
        const int32_t code = ZuWSASetLastErrorFromErrno();
        CZuExceptionDV e = MakeSocketError(key, "create", code);
        if (type == SOCK_RAW && (err == EPERM || err == EACCES)) {
            CString text = e.GetPlainMessage();
            text += " (raw sockets need the capability CAP_NET_RAW)";
            e.SetMessageText(text);
        }
        throw e;
    }
    if (family == ZU_AF_INET6) {
        const int on = 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (bind) {
        CSockAddr local = key.Local;
        if (!local.IsPortSpecified() && IsTcpOrUdp(key.Protocol)) local.SetPort(0);
        sockaddr_storage ss{};
        const socklen_t len = local.ToNative(ss);
        if (::bind(s, reinterpret_cast<sockaddr*>(&ss), len) != 0) FailClosing(s, key, "bind");
        if (key.Protocol == 17) {
            int size = 0;
            socklen_t sl = sizeof size;
            if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &sl) != 0) {
                ZuTrace("WARNING: CIPSocketPool::OpenSocket(), getsockopt(SO_RCVBUF) failed, WSAGetLastError()=%d",
                        SocketErrorOf(errno));
            } else {
                ZuTrace("CIPSocketPool::OpenSocket(), SO_RCVBUF=%d", size);
                if (size < kRcvBuf) {
                    const int want = kRcvBuf;
                    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &want, sizeof want) != 0)
                        ZuTrace("WARNING: CIPSocketPool::OpenSocket(), setsockopt(SO_RCVBUF=%d) failed, "
                                "WSAGetLastError()=%d",
                                want, SocketErrorOf(errno));
                    else
                        ZuTrace("CIPSocketPool::OpenSocket(), SO_RCVBUF:=%d", want);
                }
            }
        }
        sockaddr_storage bound{};
        socklen_t blen = sizeof bound;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &blen) != 0)
            FailClosing(s, key, "get local address for");
        CSockAddr result = CSockAddr::FromNative(reinterpret_cast<sockaddr*>(&bound), IsTcpOrUdp(key.Protocol));
        if (!IsTcpOrUdp(key.Protocol)) {
            result.ClearPort();
            if (key.Local.IsPortSpecified()) result.SetPort(key.Local.GetPort());
        }
        key.Local = result;
    }
    auto d = std::make_unique<CDescr>();
    d->Parms = key;
    d->Socket = s;
    if (IsTcp(key.Protocol)) {
        const linger l{1, 0};
        if (setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
            FailClosing(s, key, "set zero-timeout linger option for");
    } else if (IsAnyOrNone(key.Local)) {
        const int on = 1;
        const int rc = family == ZU_AF_INET6 ? setsockopt(s, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on)
                                             : setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        if (rc != 0) FailClosing(s, key, "set the IP_PKTINFO option for");
    }
    if (key.Protocol == 17) {
        const int on = 1;
        if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            FailClosing(s, key, "set the SO_BROADCAST option for");
    }
    if (Index.count(key)) {
        close(s);
        CString text;
        text.Format("failed to open socket %s, socket with such address/port/protocol was already opened",
                    static_cast<const char*>(key.GetText()));
        throw CZuExceptionDV(nullptr, ZuErr::sendFailed, static_cast<const char*>(text));
    }
    d->State = IsTcp(key.Protocol) ? ssIDLE : ssCONNECTED;
    CDescr* raw = d.get();
    Enter(std::move(d));
    return raw;
}

CIPSocketDefs::CDescr* CIPSocketPool::PrepareSocket4TX(CParms& key, int family, CZuInterrupter* interrupter)
{
    const bool tcp = IsTcp(key.Protocol);
    const bool bind = !(tcp && IsAnyOrNone(key.Local) && PortOrZero(key.Local) == 0 && !Explicit);
    if (auto it = Index.find(key); it != Index.end()) return GetSocketAt(it->second);
    if (!tcp && !IsAnyOrNone(key.Local)) {
        CParms any = key;
        any.Local = AnyOf(key.Local);
        if (auto it = Index.find(any); it != Index.end()) return GetSocketAt(it->second);
    }
    if (Explicit)
        throw CZuExceptionDV(nullptr, ZuErr::sendFailed,
                             "no socket was opened with corresponding IP address/port/protocol; use 'TCP/IP Control' "
                             "primitives 'Open Request' / 'Open Confirm';\nfrom the moment of the first Send on "
                             "'TCP/IP Control' you should open all the rest sockets explicitly");
    CParms open(key.Local, CSockAddr(), key.Protocol, -1);
    CDescr* d = OpenSocket(family, open, bind);
    if (!tcp) return d;

    const CSockAddr& dest = key.Remote;
    if (ZuIsInstanceExecuting() && IsThisMachine(dest)) {
        bool listening = false;
        for (const auto& s : Sockets)
            if (IsTcp(s->Parms.Protocol) && s->State == ssLISTENING && s->Parms.Local == dest) listening = true;
        if (!listening) {
            CParms lkey(dest, CSockAddr(), 6, -1);
            OpenSocket(dest.GetFamily(), lkey, true);
            CDescr* l = FindSocket(lkey);
            if (listen(l->Socket, kBacklog) != 0) {
                ZuWSASetLastErrorFromErrno();
                throw MakeSocketError(l->Parms, "set listen state for");
            }
            l->State = ssLISTENING;
            Listening = 1;
            AutoListeners.push_back(l->Socket);
            UpdateInterest(l);
        }
    }
    int32_t err = 0;
    if (!ConnectSocket(d, dest, err, interrupter)) {
        if (err == 0) ZuTrace("WARNING: PrepareSocket4TX(), err==0 after failed ConnectSocket()");
        throw MakeSocketError(d->Parms, "connect", err);
    }
    return d;
}

bool CIPSocketPool::ConnectSocket(CDescr* d, const CSockAddr& remote, int32_t& error, CZuInterrupter* interrupter)
{
    d->ReportRequestId = d->Parms.RequestId;
    error = 0;
    sockaddr_storage ss{};
    const socklen_t len = remote.ToNative(ss);
    if (connect(d->Socket, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
        d->ConnectResultDue = 1;
        d->ConnectError = 0;
    } else if (errno != EINPROGRESS && errno != EAGAIN) {
        error = ZuWSASetLastErrorFromErrno();
        return false;
    } else if (!interrupter) {
        d->PendingRemote = remote;
        d->State = ssCONNECTING;
        UpdateInterest(d);
        return true;
    } else {
        for (;;) {
            ZuCheckInterrupted(interrupter);
            pollfd p{d->Socket, POLLOUT, 0};
            const int n = poll(&p, 1, 50);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = ZuWSASetLastErrorFromErrno();
                return false;
            }
            if (n == 0) continue;
            int soError = 0;
            socklen_t sl = sizeof soError;
            getsockopt(d->Socket, SOL_SOCKET, SO_ERROR, &soError, &sl);
            if (soError != 0) {
                error = SocketErrorOf(soError);
                return false;
            }
            break;
        }
    }
    d->State = ssCONNECTED;
    d->ConnectedOut = 1;
    UpdateSocketAddresses(d, remote, true);
    UpdateInterest(d);
    return true;
}

void CIPSocketPool::UpdateSocketAddresses(CDescr* d, const CSockAddr& remote, bool clearRequestId)
{
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
    if (getsockname(d->Socket, reinterpret_cast<sockaddr*>(&bound), &blen) != 0) {
        ZuWSASetLastErrorFromErrno();
        throw MakeSocketError(d->Parms, "get local address for");
    }
    CParms key = d->Parms;
    key.Local = CSockAddr::FromNative(reinterpret_cast<sockaddr*>(&bound), TRUE);
    key.Remote = remote;
    if (clearRequestId) key.RequestId = -1;
    Rekey(d, key);
}

void CIPSocketPool::Rekey(CDescr* d, const CParms& newKey)
{
    auto it = Index.find(d->Parms);
    int32_t pos = -1;
    if (it != Index.end()) {
        pos = it->second;
        Index.erase(it);
    } else {
        for (size_t i = 0; i < Sockets.size(); ++i)
            if (Sockets[i].get() == d) pos = static_cast<int32_t>(i);
    }
    d->Parms = newKey;
    Index[newKey] = pos;
}

void CIPSocketPool::CloseSocket(CDescr* d)
{
    if (d->TLSSession && TLSWrapper) TLSWrapper->DeinitSession(d->TLSSession);
    d->TLSSession = nullptr;
    epoll_ctl(ConnEvent, EPOLL_CTL_DEL, d->Socket, nullptr);
    epoll_ctl(DataEvent, EPOLL_CTL_DEL, d->Socket, nullptr);
    close(d->Socket);
    Handles.erase(d->Socket);
    if (LastAccepted == d->Socket) LastAccepted = -1;
    size_t pos = 0;
    while (pos < Sockets.size() && Sockets[pos].get() != d)
        ++pos;
    if (auto it = Index.find(d->Parms); it != Index.end() && it->second == static_cast<int32_t>(pos)) Index.erase(it);
    if (pos == Sockets.size()) return;
    Sockets.erase(Sockets.begin() + static_cast<std::ptrdiff_t>(pos)); // deletes the descriptor
    for (size_t i = pos; i < Sockets.size(); ++i)
        Index[Sockets[i]->Parms] = static_cast<int32_t>(i);
}

CIPSocketDefs::CDescr* CIPSocketPool::FindSocket(const CParms& key)
{
    auto it = Index.find(key);
    if (it == Index.end()) throw MakeSocketError(key, "find");
    return GetSocketAt(it->second);
}

CIPSocketDefs::CDescr* CIPSocketPool::FindSocketToClose(const CParms& key)
{
    if (auto it = Index.find(key); it != Index.end()) return GetSocketAt(it->second);
    if (IsTcp(key.Protocol)) {
        CParms bare = key;
        bare.Remote = CSockAddr();
        bare.RequestId = -1;
        if (auto it = Index.find(bare); it != Index.end()) {
            CDescr* d = GetSocketAt(it->second);
            if (!(d->State == ssCONNECTED && !d->ConnectedOut)) return d;
        }
    }
    throw MakeSocketError(key, "find");
}

void CIPSocketPool::ListenSocket(const CParms& key)
{
    CDescr* d = FindSocket(key);
    if (listen(d->Socket, kBacklog) != 0) {
        ZuWSASetLastErrorFromErrno();
        throw MakeSocketError(d->Parms, "set listen state for");
    }
    d->State = ssLISTENING;
    Listening = 1;
    UpdateInterest(d);
}

CTLSWrapper* CIPSocketPool::GetTLS()
{
    if (!TLSReady) {
        if (!TLSWrapper || !TLSWrapper->Init())
            throw CZuExceptionDV(nullptr, ZuErr::genericEncoding,
                                 "failed to initialize TLS, GnuTLS library ('libgnutls.so.30') not found or has "
                                 "incompatible version");
        TLSWrapper->AllocateCredentials(&Credentials);
        TLSReady = 1;
    }
    return TLSWrapper;
}

int32_t CIPSocketPool::StepTLSHandshake(CDescr* d)
{
    CString text;
    const int32_t res = TLSWrapper->Handshake(d->TLSSession, text);
    if (res == CTLSWrapper::E_AGAIN || res == CTLSWrapper::E_INTERRUPTED) return 2;
    if (res == 0 || res == CTLSWrapper::E_WARNING_ALERT_RECEIVED || res == CTLSWrapper::E_GOT_APPLICATION_DATA) {
        d->State = ssCONNECTED;
        UpdateInterest(d);
        return 0;
    }
    // A failed handshake is reported once: the broken session is released and the socket is a
    // plain connected socket again (the script may close it).
    TLSWrapper->DeinitSession(d->TLSSession);
    d->TLSSession = nullptr;
    d->State = ssCONNECTED;
    UpdateInterest(d);
    return 1;
}

CDbgStats* ZuGetUDPReceiveStats()
{
    // Made once with the parameters of the Part: kind 3, running averages, a report every 1,000
    // hits and a final report.
    static CDbgStats* s_stats =
        CDbgStats::CreateRegistered("CIPSocketPool::RX UDP", CDbgStats::kindVolume, true, 1000, true);
    return s_stats;
}

bool CIPSocketPool::RX(CDescr* d, CSockAddr& from, CSockAddr& to, CZuOctetString& buffer, BOOL* activity)
{
    if (buffer.GetAvailableOctets() < kMaxRead) buffer.SetStorageSize(kMaxRead);
    buffer.SetSize(kMaxRead);
    BYTE* data = buffer.GetData();
    const bool tcp = IsTcp(d->Parms.Protocol);
    sockaddr_storage src{};
    socklen_t srcLen = sizeof src;
    ssize_t n = -1;
    int err = 0;
    int32_t tlsErr = 0;
    to = CSockAddr();
    if (d->TLSSession) {
        const int32_t r = TLSWrapper->RecordRecv(d->TLSSession, data, kMaxRead);
        if (r >= 0)
            n = r;
        else
            tlsErr = r;
    } else if (tcp) {
        n = recv(d->Socket, data, kMaxRead, 0);
        if (n < 0) err = errno;
    } else if (!IsAnyOrNone(d->Parms.Local)) {
        n = recvfrom(d->Socket, data, kMaxRead, 0, reinterpret_cast<sockaddr*>(&src), &srcLen);
        if (n < 0) err = errno;
    } else {
        iovec iov{data, kMaxRead};
        alignas(cmsghdr) char control[128];
        msghdr msg{};
        msg.msg_name = &src;
        msg.msg_namelen = sizeof src;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        n = recvmsg(d->Socket, &msg, 0);
        if (n < 0) {
            err = errno;
            if (err != EAGAIN && err != EWOULDBLOCK)
                ZuTrace("WARNING: WSARecvMsg() failed, WSAGetLastError()=%d", SocketErrorOf(err));
        } else {
            srcLen = msg.msg_namelen;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO &&
                    c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    to.SetAddress(&info.ipi_addr, ZU_AF_INET);
                } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO &&
                           c->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
                    in6_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    to.SetAddress(&info.ipi6_addr, ZU_AF_INET6);
                }
            }
        }
    }
    if (n > 0) {
        buffer.SetSize(static_cast<UINT>(n));
        if (d->Parms.Protocol == 17) {
            CDbgStats* stats = ZuGetUDPReceiveStats();
            stats->HitBlock(CDbgStats::MakeTimeRecord(true, false), static_cast<int32_t>(n));
        }
        if (activity) *activity = TRUE;
        from = tcp ? d->Parms.Remote
                   : CSockAddr::FromNative(reinterpret_cast<sockaddr*>(&src), IsTcpOrUdp(d->Parms.Protocol));
        return true;
    }
    buffer.SetSize(0);
    if (!tcp) {
        if (n < 0 && err != EAGAIN && err != EWOULDBLOCK) {
            // An ICMP error recorded on the socket: take it so that the socket stops reporting.
            int soError = 0;
            socklen_t sl = sizeof soError;
            getsockopt(d->Socket, SOL_SOCKET, SO_ERROR, &soError, &sl);
        }
        return false;
    }
    bool ended;
    if (d->TLSSession && n < 0)
        ended = TLSWrapper->IsFatalError(tlsErr);
    else
        ended = n == 0 || err == ECONNRESET;
    if (!ended) {
        if (n < 0 && err != 0) ZuWSASetLastError(SocketErrorOf(err));
        return false;
    }
    if (d->State == ssCONNECTED) {
        if (n == 0) shutdown(d->Socket, SHUT_WR);
        d->State = ssREMOTELYCLOSED;
        if (activity) *activity = TRUE;
    } else if (d->State == ssCLOSING) {
        d->State = ssCLOSED;
        if (activity) *activity = TRUE;
    }
    return false;
}

void CIPSocketPool::MoveSocketTo(CDescr* d, CIPSocketPool& other)
{
    size_t pos = 0;
    while (pos < Sockets.size() && Sockets[pos].get() != d)
        ++pos;
    if (pos == Sockets.size()) return;
    std::unique_ptr<CDescr> owned = std::move(Sockets[pos]);
    epoll_ctl(ConnEvent, EPOLL_CTL_DEL, d->Socket, nullptr);
    epoll_ctl(DataEvent, EPOLL_CTL_DEL, d->Socket, nullptr);
    Handles.erase(d->Socket);
    if (auto it = Index.find(d->Parms); it != Index.end() && it->second == static_cast<int32_t>(pos)) Index.erase(it);
    Sockets.erase(Sockets.begin() + static_cast<std::ptrdiff_t>(pos));
    for (size_t i = pos; i < Sockets.size(); ++i)
        Index[Sockets[i]->Parms] = static_cast<int32_t>(i);
    other.Enter(std::move(owned));
}

// ---- the sender

int32_t CIPTransceiver::TX(CIPSocketPool& pool, CIPSocketDefs::CDescr* d, const CSockAddr& to, const BYTE* data,
                           uint32_t length, CZuInterrupter* interrupter, DWORD flags)
{
    const bool tcp = d->Parms.Protocol == 6;
    const bool tls = d->TLSSession != nullptr;
    uint32_t offset = 0;
    sockaddr_storage ss{};
    const socklen_t toLen = to.ToNative(ss);
    for (;;) {
        d->SendPending = 0;
        int64_t sent;
        int err = 0;
        if (!tcp) {
            sent = sendto(d->Socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&ss), toLen);
            if (sent < 0) err = errno;
        } else if (tls) {
            sent = pool.TLSWrapper->RecordSend(d->TLSSession, data + offset, length - offset);
        } else {
            sent = send(d->Socket, data + offset, length - offset, MSG_NOSIGNAL);
            if (sent < 0) err = errno;
        }
        bool wouldBlock = false;
        if (sent == 0 && length > 0) {
            // Nothing went out of data that is not empty: that is a failure, never a success.
            ZuTrace("WARNING: CIPTransceiver::TX(), offs=%d, data.GetLength()=%d, sent=%d", static_cast<int>(offset),
                    static_cast<int>(length), static_cast<int>(sent));
            ZuWSASetLastError(0);
            throw MakeSocketError(d->Parms, "send via");
        }
        if (sent < 0) {
            if (tls)
                wouldBlock = sent == CTLSWrapper::E_AGAIN || sent == CTLSWrapper::E_INTERRUPTED;
            else
                wouldBlock = err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ENOBUFS;
            if (!wouldBlock) {
                if (!tls) errno = err;
                const int32_t code = tls ? 0 : ZuWSASetLastErrorFromErrno();
                throw MakeSocketError(d->Parms, "send via", code);
            }
        } else {
            offset += static_cast<uint32_t>(sent);
            if (offset == length) return 1;
            if (offset > length) {
                ZuTrace("WARNING: CIPTransceiver::TX(), offs=%d > data.GetLength()=%d, sent=%d",
                        static_cast<int>(offset), static_cast<int>(length), static_cast<int>(sent));
                return 1;
            }
            if (!tcp) {
                ZuWSASetLastError(0);
                throw MakeSocketError(d->Parms, "send whole datagram via");
            }
            continue;
        }
        // Wait until the socket can take more.
        pollfd p{d->Socket, POLLOUT, 0};
        const int n = poll(&p, 1, 50);
        if (!tls && n == 0 && offset == 0 && (flags & 8)) {
            d->SendPending = 1;
            return 0;
        }
        ZuCheckInterrupted(interrupter);
    }
}
