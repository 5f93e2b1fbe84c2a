// CIPSocketDefs: the records of the IP socket pool: the key that identifies a socket (CParms)
// and one socket with its state and the reports due on it (CDescr); the socket failure that a
// script sees (MakeSocketError) and the last socket error of the calling thread.
#pragma once

#include "datatypes/model/DV.h"
#include "foundation/net/SockAddr.h"

// The Winsock numbers that the pool tests for.
constexpr int32_t ZU_WSAEINTR = 10004;
constexpr int32_t ZU_WSAEWOULDBLOCK = 10035;
constexpr int32_t ZU_WSAEINPROGRESS = 10036;
constexpr int32_t ZU_WSAEADDRINUSE = 10048;
constexpr int32_t ZU_WSAECONNRESET = 10054;
constexpr int32_t ZU_WSAECONNREFUSED = 10061;

// The socket error of the last failed socket call of this thread (0 when none), as a Winsock
// number; the pool sets it from errno where a call fails.
int32_t ZuWSAGetLastError();
void ZuWSASetLastError(int32_t code);
// Maps the current errno, stores it as the thread's last socket error and answers it.
int32_t ZuWSASetLastErrorFromErrno();

class CIPSocketDefs
{
public:
    // Socket states (compared by number).
    enum
    {
        ssCONNECTED = 0,
        ssIDLE = 1,
        ssCONNECTING = 2,
        ssLISTENING = 3,
        ssCLOSING = 4,
        ssCLOSED = 5,
        ssREMOTELYCLOSED = 6,
        ssTLSHANDSHAKE = 7,
    };

    // The key of a socket: local and remote address, IP protocol number and the request id of a
    // pending 'Connect Request' (-1 none).
    struct CParms
    {
        CSockAddr Local;
        CSockAddr Remote;
        int32_t Protocol = 0;
        int32_t RequestId = -1;

        CParms() = default;
        CParms(const CSockAddr& local, const CSockAddr& remote, int32_t protocol, int32_t requestId = -1)
            : Local(local), Remote(remote), Protocol(protocol), RequestId(requestId)
        {
        }
        bool operator==(const CParms& o) const
        {
            return Local == o.Local && Remote == o.Remote && Protocol == o.Protocol && RequestId == o.RequestId;
        }
        // The local address's hash, the protocol, the request id and 1, summed (the remote
        // address is compared but not hashed).
        uint32_t GetHash() const
        {
            return Local.GetHash() + static_cast<uint32_t>(Protocol) + static_cast<uint32_t>(RequestId) + 1u;
        }
        // "local:port", followed by " -> remote:port" when the remote address has a family.
        CString GetText() const;
    };

    struct CParmsHash
    {
        size_t operator()(const CParms& p) const { return p.GetHash(); }
    };

    // One socket of a run's pool.
    struct CDescr
    {
        CParms Parms;
        int Socket = -1;
        void* TLSSession = nullptr;
        int32_t State = ssIDLE;
        int32_t ConnectedOut = 0;
        int32_t OpenConfirmDue = 0;
        int32_t ConnectResultDue = 0;
        int32_t ConnectError = 0;
        int32_t ReportRequestId = -1;
        int32_t HandshakeResultDue = 0;
        int32_t HandshakeSuccess = 0;
        int32_t VerifyResultDue = 0;
        int32_t VerifySuccess = 0;
        int32_t SendPending = 0;
        CSockAddr PendingRemote;
        CString VerifyText;
        // The peer's end of the stream (or a reset) was seen while the data before it was still
        // being reported: the close is reported on a later pass, after the data.
        int32_t ClosePending = 0;
        // Events that the receive pass has latched for this socket (ZU_FD_* bits).
        uint32_t LatchedEvents = 0;
        int32_t ConnectEventError = 0;
    };
};

// CIPSocketDefs::CParms::GetText as a free helper for callers that only hold addresses.
CString ZuSocketKeyText(const CSockAddr& local, const CSockAddr& remote);

// The socket failure: "failed to %s socket %s" with the action word and the key text, then,
// when the error code is not 0, ", " and the socket error text; raised as CZuExceptionDV code
// 62010 without a value, so that its message reads "could not send: " and the text.
CZuExceptionDV MakeSocketError(const CIPSocketDefs::CParms& key, const char* action, int32_t error);
// The same with the thread's last socket error.
CZuExceptionDV MakeSocketError(const CIPSocketDefs::CParms& key, const char* action);
