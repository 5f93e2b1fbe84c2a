// The link to an external network emulator: one control link and any number of traffic links,
// each a TCP connection to the same emulator address. A connection (SBaseChan) opens its socket
// with fixed options, sends a greeting that says what kind of link it is, and then exchanges
// events (an 8-octet header and data, little-endian) through a receive buffer that reassembles
// events from the stream.
//
// The emulator is an outside peer: an event header whose length passes kAtZuMaxEventLength
// closes the link before the receive buffer grows for it.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/net/SockAddr.h"
#include "foundation/sync/CriticalSection.h"
#include "foundation/sync/Interrupter.h"

#include <array>
#include <memory>

// The most data octets an event delivered to a caller holds, and the most a client sends.
constexpr int32_t kAtZuEventDataMax = 16384;
// The longest event the receive buffer takes in; a longer one closes the link.
constexpr uint32_t kAtZuMaxEventLength = 1u << 20;
// The most traffic-filter records a greeting's one-octet length admits.
constexpr int32_t kAtZuMaxGreetingFilterElems = 7;

// One event: its header and at most kAtZuEventDataMax data octets.
struct CAtZuEvent
{
    enum
    {
        etControlAnswer = 17,
        etData = 20,
        etError = 21,
        etDataAck = 22
    };
    uint32_t type = 0;
    uint32_t data_length = 0;
    BYTE data[kAtZuEventDataMax] = {};
};

// One 32-octet traffic-filter record as a traffic greeting carries it.
using SAtZuTrafficFilterRecord = std::array<BYTE, 32>;
using SAtZuTrafficFilterRecords = CArrayEx<SAtZuTrafficFilterRecord>;

// The first octets a client sends on a new connection: 0x5A 0x51, the link kind (3 control,
// 4 traffic), the instance, two zero octets, the data length and the data.
class CAtZuGreeting
{
public:
    enum
    {
        kindControl = 3,
        kindTraffic = 4
    };
    // A greeting without data.
    CAtZuGreeting(int32_t kind, int32_t instance);
    // Appends data; false (nothing appended) when the one-octet length would overflow.
    bool AppendData(const void* data, int32_t length);
    int32_t GetType() const { return m_bytes[2]; }
    int32_t GetInstanceId() const { return m_bytes[3]; }
    int32_t GetLength() const { return 7 + m_bytes[6]; }
    const BYTE* GetBytes() const { return m_bytes; }

private:
    BYTE m_bytes[7 + 255] = {};
};

// Enters a lock for the life of the guard; a disabled lock is not entered.
class CAtZuLockGuard
{
public:
    explicit CAtZuLockGuard(CZuCriticalSection& lock) : m_lock(lock.IsEnabled() ? &lock : nullptr)
    {
        if (m_lock) m_lock->Enter();
    }
    ~CAtZuLockGuard() { Release(); }
    CAtZuLockGuard(const CAtZuLockGuard&) = delete;
    CAtZuLockGuard& operator=(const CAtZuLockGuard&) = delete;
    void Release()
    {
        if (m_lock) m_lock->Leave();
        m_lock = nullptr;
    }
    void Retake(CZuCriticalSection& lock)
    {
        if (!m_lock && lock.IsEnabled()) {
            m_lock = &lock;
            m_lock->Enter();
        }
    }

private:
    CZuCriticalSection* m_lock;
};

class SBaseChan
{
public:
    SBaseChan(int32_t sendBufferSize, int32_t receiveBufferSize, BOOL withLocks);
    virtual ~SBaseChan();
    SBaseChan(const SBaseChan&) = delete;
    SBaseChan& operator=(const SBaseChan&) = delete;

    // Connects to an IPv4 address and sends the greeting; true when connected and greeted.
    bool OpenAndConnect(const CAtZuGreeting& greeting, const CSockAddr& address);
    // Sets the buffer sizes and the receive time-out on the open socket.
    bool PrepareSocket();
    // Sends one event; true when header and data went out whole.
    bool SendEvent(uint32_t type, const void* data, uint32_t length);
    // True when an event of the wanted type (0: any) stands at the start of the receive buffer;
    // its header and at most kAtZuEventDataMax data octets are copied out. Time-out in ms: 0
    // looks once, -1 waits without limit. Consuming drops events of other types on the way and
    // the delivered one at the next look; peeking stops at the first event of another type.
    bool ReceiveEvent(CAtZuEvent& event, int32_t timeoutMs, CZuInterrupter* interrupter, uint32_t wantedType,
                      BOOL consume);
    // Marks the event at the start of the buffer consumed.
    void DropEvent();
    // True when the peer closed the connection or the socket failed.
    bool CheckForDisconnect(int32_t timeoutMs, CZuInterrupter* interrupter);
    // Shuts the sending side down.
    void Shutdown();
    // Closes the socket and forgets the buffered octets.
    void Close();

    bool IsOpen() const { return m_socket != 0; }
    // The socket's descriptor (readable when the emulator sent something), -1 when closed.
    int GetDescriptor() const { return m_socket != 0 ? m_socket : -1; }
    int32_t GetSendFailures() const { return m_nSendFailures; }
    int32_t GetUsed() const { return m_nUsed; }
    int32_t GetCapacity() const { return m_nCapacity; }
    BOOL IsSendingClosed() const { return m_bSendingClosed; }
    // Switches the send and receive locks.
    void EnableLocks(BOOL on);

private:
    bool LookAtBuffer(BOOL consume);
    bool ReceiveRaw(int32_t timeoutMs, CZuInterrupter* interrupter, uint32_t wantedType, BOOL consume);
    bool SendAll(const void* data, int32_t length, int32_t& result);
    void CountSendFailure(int32_t result, int32_t error);

    int32_t m_nSendBufferSize;
    int32_t m_nReceiveBufferSize;
    int m_socket = 0; // 0 when closed
    std::unique_ptr<BYTE[]> m_pBuffer;
    int32_t m_nCapacity = 0;
    int32_t m_nUsed = 0;
    uint32_t m_dwLastSendError = 0;
    int32_t m_nSendFailures = 0;
    uint32_t m_bConsume = 0;
    uint32_t m_bSendingClosed = 0;
    CZuCriticalSection m_sendLock;
    CZuCriticalSection m_receiveLock;
};

class CAtZuDataIface
{
public:
    CAtZuDataIface();
    virtual ~CAtZuDataIface() = default;

    // Opens Control with a control greeting; on failure traces and closes it.
    bool OpenControl(int32_t instance, const CSockAddr& address);
    // Opens a new traffic link: its index in Traffics, or -1 (also when the filter holds more
    // records than a greeting admits).
    int32_t OpenAndConnectTraffic(int32_t instance, const CSockAddr& address, int32_t trafficId,
                                  const SAtZuTrafficFilterRecords& filter);

    SBaseChan Control;
    // The traffic channels; elements are removed only from the end.
    CArrayEx<std::unique_ptr<SBaseChan>> Traffics;
};
