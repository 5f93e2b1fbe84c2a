#include "transport/emulator/EmulatorLink.h"

#include "foundation/system/SystemErrors.h"
#include "foundation/system/TickCount.h"
#include "foundation/trace/Trace.h"
#include "transport/sockets/SocketDefs.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Connecting waits at most this long for the emulator to accept.
constexpr int kConnectTimeoutMs = 10000;
// Receive and send time-outs of the socket.
constexpr int kSocketTimeoutMs = 10000;
// Free space the receive buffer keeps behind the held octets before a recv.
constexpr int32_t kMinFree = 65536;

uint32_t ReadLE32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLE32(BYTE* p, uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

int32_t LastError()
{
    return ZuSocketErrorFromErrno(errno);
}

// Waits for readability: 1 readable (or closed/failed, which the next recv reports), 0 not yet,
// -1 failed with the error in error.
int WaitReadable(int fd, int waitMs, int32_t& error)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, waitMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = LastError();
            return -1;
        }
        return n > 0 ? 1 : 0;
    }
}

// Whether the deadline (a tick count) has passed.
bool Passed(DWORD deadline, CZuInterrupter* interrupter)
{
    return static_cast<int32_t>(ZuGetTickCountOf(interrupter) - deadline) >= 0;
}

} // namespace

CAtZuGreeting::CAtZuGreeting(int32_t kind, int32_t instance)
{
    m_bytes[0] = 0x5A;
    m_bytes[1] = 0x51;
    m_bytes[2] = static_cast<BYTE>(kind);
    m_bytes[3] = static_cast<BYTE>(instance);
}

bool CAtZuGreeting::AppendData(const void* data, int32_t length)
{
    const int32_t held = m_bytes[6];
    if (length < 0 || held + length > 255) return false;
    if (length > 0) std::memcpy(m_bytes + 7 + held, data, static_cast<size_t>(length));
    m_bytes[6] = static_cast<BYTE>(held + length);
    return true;
}

SBaseChan::SBaseChan(int32_t sendBufferSize, int32_t receiveBufferSize, BOOL withLocks)
    : m_nSendBufferSize(sendBufferSize), m_nReceiveBufferSize(receiveBufferSize), m_sendLock(withLocks),
      m_receiveLock(withLocks)
{
}

SBaseChan::~SBaseChan()
{
    Close();
}

void SBaseChan::EnableLocks(BOOL on)
{
    m_sendLock.Enable(on);
    m_receiveLock.Enable(on);
}

void SBaseChan::Close()
{
    if (m_socket != 0) ::close(m_socket);
    m_socket = 0;
    m_nUsed = 0;
    m_bConsume = 0;
}

void SBaseChan::Shutdown()
{
    if (m_socket != 0) ::shutdown(m_socket, SHUT_WR);
    m_bSendingClosed = 1;
}

bool SBaseChan::PrepareSocket()
{
    const int on = 1;
    if (setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        ZuTrace("WARNING: SBaseChan::PrepareSocket(), TCP_NODELAY failed");
    if (setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &m_nReceiveBufferSize, sizeof m_nReceiveBufferSize) != 0 ||
        setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &m_nSendBufferSize, sizeof m_nSendBufferSize) != 0) {
        ZuTrace("WARNING: SBaseChan::PrepareSocket(), setsockopt(SO_RCVBUF/SO_SNDBUF) failed");
        return false;
    }
    timeval tv{kSocketTimeoutMs / 1000, (kSocketTimeoutMs % 1000) * 1000};
    if (setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        ZuTrace("WARNING: SBaseChan::PrepareSocket(), setsockopt(SO_RCVTIMEO) failed");
        return false;
    }
    // A send to an emulator that stopped reading gives up instead of blocking the run forever.
    setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return true;
}

bool SBaseChan::OpenAndConnect(const CAtZuGreeting& greeting, const CSockAddr& address)
{
    m_dwLastSendError = 0;
    if (m_socket != 0) Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ZuTrace("WARNING: SBaseChan::OpenAndConnect(), socket() failed");
        return false;
    }
    // Descriptor 0 stands for "closed": a socket that got it moves to another number.
    m_socket = fd;
    if (fd == 0) {
        m_socket = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        if (m_socket < 0) {
            m_socket = 0;
            ZuTrace("WARNING: SBaseChan::OpenAndConnect(), socket() failed");
            return false;
        }
    }
    m_bSendingClosed = 0;
    m_nUsed = 0;
    m_bConsume = 0;
    if (!PrepareSocket()) {
        Close();
        return false;
    }

    const bool isV4 = address.GetFamily() == ZU_AF_INET;
    const BYTE* a = address.GetAddrPtr();
    const bool usable = isV4 && !(a[0] == 255 && a[1] == 255 && a[2] == 255 && a[3] == 255) && address.GetPort() >= 1 &&
                        address.GetPort() <= 65535;
    const CString text = address.ToString(true);

    // The connect is made without blocking and waited for with a limit.
    int32_t error = 0;
    bool connected = false;
    if (!isV4) {
        error = ZuSocketErrorFromErrno(EAFNOSUPPORT);
    } else {
        sockaddr_storage native{};
        const socklen_t length = address.ToNative(native);
        const int flags = fcntl(m_socket, F_GETFL, 0);
        fcntl(m_socket, F_SETFL, flags | O_NONBLOCK);
        int r = ::connect(m_socket, reinterpret_cast<const sockaddr*>(&native), length);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{m_socket, POLLOUT, 0};
            int n;
            do
                n = poll(&p, 1, kConnectTimeoutMs);
            while (n < 0 && errno == EINTR);
            int soError = 0;
            socklen_t len = sizeof soError;
            if (n == 1 && getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
                r = 0;
            else
                errno = n == 0 ? ETIMEDOUT : (soError ? soError : errno);
        }
        if (r != 0) error = LastError();
        fcntl(m_socket, F_SETFL, flags);
        connected = r == 0;
    }
    if (!connected)
        ZuTrace("WARNING: connect() to %s failed, WSAGetLastError()=%d, greeting.GetType()=%d, "
                "greeting.GetInstanceId()=%d",
                static_cast<const char*>(text), error, greeting.GetType(), greeting.GetInstanceId());

    if (usable && connected) {
        const ssize_t sent =
            ::send(m_socket, greeting.GetBytes(), static_cast<size_t>(greeting.GetLength()), MSG_NOSIGNAL);
        if (sent == greeting.GetLength()) return true;
        ZuTrace("WARNING: failed to send greeting to %s, res=%d", static_cast<const char*>(text),
                static_cast<int>(sent));
    } else {
        ZuTrace("WARNING: failed to send greeting to %s, res=%d", static_cast<const char*>(text), 0);
    }
    Close();
    return false;
}

void SBaseChan::CountSendFailure(int32_t result, int32_t error)
{
    ++m_nSendFailures;
    if (m_nSendFailures <= 10 || m_nSendFailures % 10000 == 0 || static_cast<uint32_t>(error) != m_dwLastSendError)
        ZuTrace("WARNING: SBaseChan::SendEvent(LPCVOID) failed %d times, =%d, WSAGetLastError()=%d", m_nSendFailures,
                result, error);
    m_dwLastSendError = static_cast<uint32_t>(error);
}

bool SBaseChan::SendAll(const void* data, int32_t length, int32_t& result)
{
    ssize_t sent;
    do
        sent = ::send(m_socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    result = static_cast<int32_t>(sent);
    if (sent == length) return true;
    CountSendFailure(result, sent < 0 ? LastError() : 0);
    return false;
}

bool SBaseChan::SendEvent(uint32_t type, const void* data, uint32_t length)
{
    CAtZuLockGuard guard(m_sendLock);
    if (m_socket == 0) return false;
    if (m_bSendingClosed)
        ZuTrace("WARNING: SBaseChan::SendEvent()-2, this=%p, m_SendingClosed=%x", static_cast<void*>(this),
                m_bSendingClosed);
    if (length > static_cast<uint32_t>(kAtZuEventDataMax)) {
        // The emulator takes no longer event; cutting it would send other data than asked.
        ZuTrace("WARNING: SBaseChan::SendEvent(), %u data octets, at most %d", length, kAtZuEventDataMax);
        return false;
    }
    BYTE header[8];
    WriteLE32(header, type);
    WriteLE32(header + 4, length);
    int32_t result = 0;
    if (8 + length <= 4096) {
        BYTE one[4096];
        std::memcpy(one, header, 8);
        if (length > 0) std::memcpy(one + 8, data, length);
        return SendAll(one, static_cast<int32_t>(8 + length), result);
    }
    if (!SendAll(header, 8, result)) return false;
    return SendAll(data, static_cast<int32_t>(length), result);
}

bool SBaseChan::LookAtBuffer(BOOL consume)
{
    if (m_bConsume) {
        const int32_t first = 8 + static_cast<int32_t>(ReadLE32(m_pBuffer.get() + 4));
        std::memmove(m_pBuffer.get(), m_pBuffer.get() + first, static_cast<size_t>(m_nUsed - first));
        m_nUsed -= first;
        m_bConsume = 0;
    }
    if (m_nUsed < 8) return false;
    const uint32_t length = ReadLE32(m_pBuffer.get() + 4);
    if (length > kAtZuMaxEventLength) {
        // Checked before the buffer grows for it: the emulator is not trusted with our memory.
        ZuTrace("WARNING: SBaseChan::ReceiveEvent(), event length %u exceeds %u, closing the link", length,
                kAtZuMaxEventLength);
        Close();
        return false;
    }
    if (static_cast<uint32_t>(m_nUsed) - 8 < length) return false;
    m_bConsume = consume ? 1 : 0;
    return true;
}

bool SBaseChan::ReceiveRaw(int32_t timeoutMs, CZuInterrupter* interrupter, uint32_t wantedType, BOOL consume)
{
    CAtZuLockGuard guard(m_receiveLock);
    if (m_socket == 0) return false;
    const DWORD deadline = ZuGetTickCountOf(interrupter) + static_cast<DWORD>(timeoutMs);
    for (;;) {
        // 2. The events already held.
        while (LookAtBuffer(consume)) {
            if (wantedType == 0 || ReadLE32(m_pBuffer.get()) == wantedType) return true;
            if (!consume) return false;
        }
        if (m_socket == 0) return false;

        // 3. Wait for the socket, outside the lock.
        guard.Release();
        int32_t error = 0;
        const int ready = WaitReadable(m_socket, timeoutMs != 0 ? 100 : 0, error);
        guard.Retake(m_receiveLock);
        if (m_socket == 0) return false;
        if (ready < 0) {
            ZuTrace("WARNING: SBaseChan::ReceiveEvent(), select() returns %d", error);
            Close();
            return false;
        }
        bool skipDeadline = false;
        if (ready > 0) {
            // 4. Room for at least kMinFree more octets, in a power-of-two buffer.
            const bool hadHeader = m_nUsed >= 8;
            if (m_nCapacity - m_nUsed < kMinFree) {
                int32_t capacity = 1;
                while (capacity - m_nUsed < kMinFree)
                    capacity <<= 1;
                std::unique_ptr<BYTE[]> grown(new BYTE[static_cast<size_t>(capacity)]);
                if (m_nUsed > 0) std::memcpy(grown.get(), m_pBuffer.get(), static_cast<size_t>(m_nUsed));
                m_pBuffer = std::move(grown);
                m_nCapacity = capacity;
            }
            const int32_t room = m_nCapacity - m_nUsed;
            ssize_t got;
            do
                got = ::recv(m_socket, m_pBuffer.get() + m_nUsed, static_cast<size_t>(room), MSG_DONTWAIT);
            while (got < 0 && errno == EINTR);
            if (got == 0) {
                Close();
                ZuTrace("SBaseChan::ReceiveEvent(), Close()");
                return false;
            }
            if (got < 0) {
                const int32_t err = LastError();
                if (err != ZU_WSAEWOULDBLOCK) {
                    ZuTrace("WARNING: SBaseChan::ReceiveEvent() failure on close, dataLen=%d, WSAGetLastError()=%d",
                            static_cast<int>(got), err);
                    Close();
                    ZuTrace("SBaseChan::ReceiveEvent(), Close()");
                    return false;
                }
                ZuTrace("WARNING: SBaseChan::ReceiveEvent() rare situation: WSAEWOULDBLOCK after select()=%d > 0",
                        ready);
            } else {
                m_nUsed += static_cast<int32_t>(got);
                while (LookAtBuffer(consume)) {
                    if (wantedType == 0 || ReadLE32(m_pBuffer.get()) == wantedType) return true;
                    if (!consume) return false;
                }
                if (m_socket == 0) return false;
                skipDeadline = !hadHeader && got == room;
            }
        }
        // 5. Time-out and interruption.
        if (skipDeadline) continue;
        if (timeoutMs == 0) return false;
        if (timeoutMs > 0 && Passed(deadline, interrupter)) return false;
        if (interrupter && interrupter->CheckInterrupt()) return false;
    }
}

bool SBaseChan::ReceiveEvent(CAtZuEvent& event, int32_t timeoutMs, CZuInterrupter* interrupter, uint32_t wantedType,
                             BOOL consume)
{
    if (!ReceiveRaw(timeoutMs, interrupter, wantedType, consume)) return false;
    CAtZuLockGuard guard(m_receiveLock);
    event.type = ReadLE32(m_pBuffer.get());
    event.data_length = ReadLE32(m_pBuffer.get() + 4);
    uint32_t copy = event.data_length;
    if (copy > static_cast<uint32_t>(kAtZuEventDataMax)) {
        ZuTrace("WARNING: m_InEvent.data_length=%d > sizeof(event.data)-0", static_cast<int>(event.data_length));
        copy = kAtZuEventDataMax;
    }
    if (copy > 0) std::memcpy(event.data, m_pBuffer.get() + 8, copy);
    return true;
}

void SBaseChan::DropEvent()
{
    CAtZuLockGuard guard(m_receiveLock);
    if (m_socket != 0) LookAtBuffer(TRUE);
}

bool SBaseChan::CheckForDisconnect(int32_t timeoutMs, CZuInterrupter* interrupter)
{
    if (m_socket == 0) return false;
    const DWORD deadline = ZuGetTickCountOf(interrupter) + static_cast<DWORD>(timeoutMs);
    for (;;) {
        int32_t error = 0;
        const int ready = WaitReadable(m_socket, timeoutMs != 0 ? 100 : 0, error);
        if (ready < 0) {
            ZuTrace("WARNING: SBaseChan::CheckForDisconnect(), select() returns %d", error);
            return true;
        }
        if (ready > 0) {
            BYTE octet;
            const ssize_t got = ::recv(m_socket, &octet, 1, MSG_PEEK | MSG_DONTWAIT);
            if (got == 0) return true;
            if (got < 0) {
                const int32_t err = LastError();
                if (err != ZU_WSAEWOULDBLOCK) {
                    ZuTrace("WARNING: SBaseChan::CheckForDisconnect() failure on close, dataLen=%d, "
                            "WSAGetLastError()=%d",
                            static_cast<int>(got), err);
                    return true;
                }
                ZuTrace("WARNING: SBaseChan::CheckForDisconnect() rare situation: WSAEWOULDBLOCK after select()=%d > 0",
                        ready);
            } else if (timeoutMs != 0) {
                // Pending data do not end the check, but they keep the socket readable: the
                // wait goes on in the slice's steps without spinning.
                pollfd p{m_socket, POLLRDHUP, 0};
                poll(&p, 1, 100);
                if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                    // The peer closed after its last data: the data stay unread.
                    return true;
                }
            }
        }
        if (timeoutMs == 0) return false;
        if (timeoutMs > 0 && Passed(deadline, interrupter)) return false;
        if (interrupter && interrupter->CheckInterrupt()) return false;
    }
}

CAtZuDataIface::CAtZuDataIface() : Control(40960, 40960, FALSE) {}

bool CAtZuDataIface::OpenControl(int32_t instance, const CSockAddr& address)
{
    if (Control.OpenAndConnect(CAtZuGreeting(CAtZuGreeting::kindControl, instance), address)) return true;
    ZuTrace("WARNING: failed to open Control link to %s", static_cast<const char*>(address.ToString(true)));
    Control.Close();
    return false;
}

int32_t CAtZuDataIface::OpenAndConnectTraffic(int32_t instance, const CSockAddr& address, int32_t trafficId,
                                              const SAtZuTrafficFilterRecords& filter)
{
    const CString text = address.ToString(true);
    CAtZuGreeting greeting(CAtZuGreeting::kindTraffic, instance);
    BYTE id[4];
    WriteLE32(id, static_cast<uint32_t>(trafficId));
    greeting.AppendData(id, 4);
    if (filter.GetSize() > kAtZuMaxGreetingFilterElems) {
        // The greeting's one-octet length admits 7 records; more would be cut or wrap around.
        ZuTrace("WARNING: CAtZuDataIface::OpenAndConnectTraffic(), %d traffic filter elements, at most %d fit a "
                "greeting: no link to %s",
                static_cast<int>(filter.GetSize()), kAtZuMaxGreetingFilterElems, static_cast<const char*>(text));
        return -1;
    }
    for (const SAtZuTrafficFilterRecord& record : filter)
        greeting.AppendData(record.data(), 32);

    Traffics.Add(std::make_unique<SBaseChan>(262144, 262144, FALSE));
    const int32_t i = Traffics.GetSize() - 1;
    if (Traffics[i]->OpenAndConnect(greeting, address)) {
        ZuTrace("CAtZuDataIface::OpenAndConnectTraffic(), i=%d, %s", i, static_cast<const char*>(text));
        return i;
    }
    ZuTrace("WARNING: CAtZuDataIface::OpenAndConnectTraffic(), failed to open (%d) link to %s", i,
            static_cast<const char*>(text));
    Traffics[i]->Close();
    Traffics.RemoveAt(i);
    return -1;
}
