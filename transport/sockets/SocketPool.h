// CIPSocketPool: every operating-system socket that one run opened through the 'TCP/IP Control'
// transceiver, with the state of each socket and the reports due on it. It is the transceiver's
// per-run state, made at On and deleted at Off.
//
// Sockets are non-blocking. The pool's two wait descriptors (ConnEvent for sockets that are idle,
// connecting or listening, DataEvent for all others) are epoll sets in which each socket is
// registered for what its state waits for, so that a descriptor becomes readable exactly when a
// socket of its phase has something to report.
#pragma once

#include "stack/model/Transceiver.h"
#include "transport/net/Dscp.h"
#include "transport/sockets/SocketDefs.h"

#include <memory>
#include <poll.h>
#include <unordered_map>
#include <vector>

class CTLSWrapper;
class CDbgStats;

// What the pool asks of the script engine: whether a script instance is executing on the current
// engine (the engine installs it when it registers its script functions; tests install fakes).
using ZuInstanceExecutingHook = bool (*)();
void ZuSetInstanceExecutingHook(ZuInstanceExecutingHook hook);
bool ZuIsInstanceExecuting();

// Raises the framework's OLE exception with E_FAIL when the interrupter reports a stop.
void ZuCheckInterrupted(CZuInterrupter* interrupter);

class CIPSocketPool : public CZuPCO::CTransceiver::CState, public CIPSocketDefs
{
public:
    explicit CIPSocketPool(CTLSWrapper* tls);
    ~CIPSocketPool() override;
    CIPSocketPool(const CIPSocketPool&) = delete;
    CIPSocketPool& operator=(const CIPSocketPool&) = delete;

    // Opens a socket for the key's protocol (17 datagram, 6 stream, any other raw), binds it when
    // asked, stores the bound address back into the key, applies the options and enters it.
    CDescr* OpenSocket(int family, CParms& key, bool bind);
    // Finds or opens the socket that sends data for a key (implicit opening, listening and
    // connecting where the pool is not explicit).
    CDescr* PrepareSocket4TX(CParms& key, int family, CZuInterrupter* interrupter);
    // Starts (no interrupter) or completes (with one) a TCP connect; false with the socket error.
    bool ConnectSocket(CDescr* d, const CSockAddr& remote, int32_t& error, CZuInterrupter* interrupter);
    void CloseSocket(CDescr* d);
    CDescr* FindSocket(const CParms& key);
    CDescr* FindSocketToClose(const CParms& key);
    void ListenSocket(const CParms& key);
    // Re-reads the local address and re-keys the socket.
    void UpdateSocketAddresses(CDescr* d, const CSockAddr& remote, bool clearRequestId);
    // The TLS wrapper, initialised and with credentials (62023 when the library is missing).
    CTLSWrapper* GetTLS();
    // 0 handshake succeeded, 1 failed, 2 still in progress.
    int32_t StepTLSHandshake(CDescr* d);
    // Reads what one socket has (at most one datagram or one stream read) into the buffer;
    // from/to receive the source and, for sockets on the any-address, the destination.
    bool RX(CDescr* d, CSockAddr& from, CSockAddr& to, CZuOctetString& buffer, BOOL* activity);
    // Registers the socket in the wait set of its state for what that state waits for.
    void UpdateInterest(CDescr* d);
    // The socket at a handle, or null.
    CDescr* FindByHandle(int socket) const;

    int32_t GetSocketCount() const { return static_cast<int32_t>(Sockets.size()); }
    CDescr* GetSocketAt(int32_t i) const { return Sockets[static_cast<size_t>(i)].get(); }
    // Moves a socket into another pool (its wait registration moves too).
    void MoveSocketTo(CDescr* d, CIPSocketPool& other);

    std::vector<std::unique_ptr<CDescr>> Sockets;
    std::unordered_map<CParms, int32_t, CParmsHash> Index;
    std::unordered_map<int, CDescr*> Handles;
    int32_t Explicit = 0;
    int32_t TLSReady = 0;
    int32_t Listening = 0;
    void* Credentials = nullptr;
    int ConnEvent = -1;
    int DataEvent = -1;
    ZuQoSHandle QoSHandle = 0;
    std::unique_ptr<CZuDV> CachedDataInd;
    int LastAccepted = -1;
    CTLSWrapper* TLSWrapper;
    // Sockets that the automatic listener opened: they accept only peers from this machine.
    std::vector<int> AutoListeners;
    // The receive buffer (64 KiB) and the receive pass's scratch lists, kept so that receiving
    // allocates nothing per datagram.
    CZuOctetString RecvBuffer;
    std::vector<CDescr*> PhaseSockets;
    std::vector<struct pollfd> PhasePoll;

private:
    void Enter(std::unique_ptr<CDescr> d);
    void Rekey(CDescr* d, const CParms& newKey);
    [[noreturn]] void FailClosing(int socket, const CParms& key, const char* action);
};

// The receive statistics counter "CIPSocketPool::RX UDP" (a volume counter: one hit per UDP
// datagram read, its length the count), made on first use.
CDbgStats* ZuGetUDPReceiveStats();

// The sender: sends the data on a socket of the pool, repeating until all is sent; 1 sent, 0
// postponed (flags bit 8 and the socket not writable for 50 ms with nothing sent yet).
namespace CIPTransceiver {
int32_t TX(CIPSocketPool& pool, CIPSocketDefs::CDescr* d, const CSockAddr& to, const BYTE* data, uint32_t length,
           CZuInterrupter* interrupter, DWORD flags);
}
