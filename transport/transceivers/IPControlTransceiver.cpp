#include "transport/transceivers/IPControlTransceiver.h"

#include "datatypes/model/ValueCasts.h"
#include "foundation/sync/OnceGuard.h"
#include "foundation/trace/Trace.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/interfaces/EthernetCapturing.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"

#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool IsTcpOrUdp(int32_t protocol)
{
    return protocol == 6 || protocol == 17;
}

// The address member of a primitive; a missing mandatory address is an undefined value.
CSockAddr ReadAddress(const CZuDV* pdu, const char* name, int32_t protocol, bool portRequired)
{
    const CZuDV* v = ZuMbr(pdu, name);
    if (!v) throw CZuExceptionDV(pdu, ZU_ERR_UNDEFINED_VALUE);
    CSockAddr a;
    ZuSockAddrFromDV(a, v, protocol, portRequired, true);
    return a;
}

int32_t ReadInt(const CZuDV* pdu, const char* name, int64_t absent)
{
    const CZuDV* v = ZuMbr(pdu, name);
    return static_cast<int32_t>(v ? ZuIntOf(v) : absent);
}

// Up to this many sockets of a phase, RX polls them directly rather than their phase's
// descriptor first.
constexpr size_t kDirectPollSockets = 8;

bool PollOne(int fd, short events, int timeoutMs, short& revents)
{
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, timeoutMs);
    revents = n > 0 ? p.revents : 0;
    return n > 0;
}

bool IsLocalPeer(const CSockAddr& peer)
{
    if (peer.IsLoopback()) return true;
    const CArrayEx<CSockAddr> local = GetLocalAddresses();
    for (int32_t i = 0; i < local.GetSize(); ++i)
        if (local[i].IsSameAddress(peer)) return true;
    return false;
}

} // namespace

CIPControlTransceiver::CIPControlTransceiver() : CZuPCO::CTransceiver(CZuIdentified("IP sockets control")) {}

CIPControlTransceiver& CIPControlTransceiver::GetShared()
{
    static CIPControlTransceiver* s_shared = nullptr;
    static CZuOnceFlag s_once;
    CZuOnceGuard guard(s_once);
    if (!guard.IsDone()) s_shared = new CIPControlTransceiver(); // lives to process exit
    return *s_shared;
}

CIPSocketPool* CIPControlTransceiver::GetPool(CStateMap& states) const
{
    return static_cast<CIPSocketPool*>(states.Find(this));
}

CZuDTD* CIPControlTransceiver::GetPrimitiveType(int32_t position) const
{
    if (CZuPCO* pco = GetOwnerPCO())
        if (CZuPCO::CRegisteredType* t = pco->FindRegisteredType(kZuIPCtrlPrimitiveNames[position]))
            return t->GetType();
    return CZuIPControlTypes::Get().GetPrimitive(position);
}

int32_t CIPControlTransceiver::GetPrimitivePosition(const CZuDTD* type) const
{
    if (CZuPCO* pco = GetOwnerPCO()) {
        const int32_t i = pco->FindRegisteredTypeIndex(type);
        if (i >= 0) return i;
    }
    for (int32_t i = 0; i < ZU_IPCTRL_PRIMITIVE_COUNT; ++i)
        if (CZuIPControlTypes::Get().GetPrimitive(i) == type) return i;
    return -1;
}

// ---- On, Off, Drain, waits

int32_t CIPControlTransceiver::On(CStateMap& states, CStateMap*, DWORD, CZuInterrupter*)
{
    std::unique_ptr<CState>& slot = states.Slot(this);
    if (!slot) slot = std::make_unique<CIPSocketPool>(this);
    return 1;
}

int32_t CIPControlTransceiver::Off(CStateMap& states, CString*)
{
    CIPSocketPool* pool = GetPool(states);
    if (pool) {
        for (int32_t i = 0; i < pool->GetSocketCount(); ++i) {
            CDescr* d = pool->GetSocketAt(i);
            if (d->Parms.Protocol == 6) {
                const linger l{1, 0};
                if (setsockopt(d->Socket, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
                    ZuTrace("WARNING: CIPControlTransceiver::Off() failed to set zero-timeout linger option for TCP "
                            "socket %s",
                            static_cast<const char*>(d->Parms.GetText()));
            }
            if (d->TLSSession) DeinitSession(d->TLSSession);
            d->TLSSession = nullptr;
            close(d->Socket);
        }
        states.Slot(this).reset();
    }
    // The key-log file belongs to the run that set it.
    CloseKeyLogFile();
    return 1;
}

int32_t CIPControlTransceiver::Drain(CStateMap& states, int32_t, CString*)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool || !pool->Listening || !ZuIsInstanceExecuting()) return 1;
    for (int guard = 0; guard < 100000; ++guard) {
        BOOL kept = FALSE;
        CZuDV* v = RX(states, 0, 0, nullptr, &kept);
        if (!v) break;
        if (!kept) delete v;
    }
    return 1;
}

int32_t CIPControlTransceiver::IsBusy(CStateMap& states)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool || pool->GetSocketCount() != 1) return 0;
    CDescr* d = pool->GetSocketAt(0);
    if (!d->SendPending) return 0;
    short revents = 0;
    return PollOne(d->Socket, POLLOUT, 0, revents) && (revents & POLLOUT) ? 0 : 1;
}

void CIPControlTransceiver::GetWaitHandles(CStateMap& states, CArrayEx<int>& descriptors)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) return;
    for (int fd : {pool->ConnEvent, pool->DataEvent}) {
        if (fd < 0) continue;
        bool present = false;
        for (int32_t i = 0; i < descriptors.GetSize() && !present; ++i)
            present = descriptors[i] == fd;
        if (!present) descriptors.Add(fd);
    }
}

// ---- TX

int32_t CIPControlTransceiver::TX(CStateMap& states, CZuInterrupter* interrupter, CZuDV* pdu, CString*, DWORD flags)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) throw CZuExceptionDV(pdu, ZuErr::sendFailed, "the transceiver 'IP sockets control' is not switched on");
    const int32_t position = GetPrimitivePosition(pdu->GetDTD());
    if (position != ipcDataRequest) pool->Explicit = 1;
    switch (position) {
    case ipcOpenRequest: {
        const int32_t protocol = ReadInt(pdu, "Protocol", 0);
        CParms key(ReadAddress(pdu, "Local Address", protocol, false), CSockAddr(), protocol);
        CDescr* d = pool->OpenSocket(key.Local.GetFamily(), key, true);
        d->OpenConfirmDue = 1;
        return 1;
    }
    case ipcCloseRequest: {
        const int32_t protocol = ReadInt(pdu, "Protocol", 0);
        CParms key(ReadAddress(pdu, "Local Address", protocol, true), CSockAddr(), protocol);
        if (ZuMbr(pdu, "Remote Address")) key.Remote = ReadAddress(pdu, "Remote Address", protocol, true);
        CDescr* d = pool->FindSocketToClose(key);
        if (ReadInt(pdu, "Graceful", 0) != 0) {
            shutdown(d->Socket, SHUT_WR);
            d->State = ssCLOSING;
            pool->UpdateInterest(d);
        } else {
            pool->CloseSocket(d);
        }
        return 1;
    }
    case ipcConnectRequest: {
        CParms key(ReadAddress(pdu, "Local Address", 6, true), CSockAddr(), 6);
        const CSockAddr remote = ReadAddress(pdu, "Remote Address", 6, true);
        key.RequestId = ReadInt(pdu, "Request Id", -1);
        CDescr* d;
        if (key.Local.GetPort() > 0)
            d = pool->FindSocket(key);
        else if (!key.Local.IsAnyAddr()) {
            auto it = pool->Index.find(key);
            d = it != pool->Index.end() ? pool->GetSocketAt(it->second)
                                        : pool->OpenSocket(key.Local.GetFamily(), key, true);
        } else
            d = pool->OpenSocket(key.Local.GetFamily(), key, false);
        int32_t err = 0;
        if (!pool->ConnectSocket(d, remote, err, nullptr)) {
            if (err == 0) ZuTrace("WARNING: err==0 after failed ConnectSocket()");
            d->ConnectResultDue = 1;
            d->ConnectError = err;
            d->PendingRemote = remote;
        }
        return 1;
    }
    case ipcListenRequest: {
        CParms key(ReadAddress(pdu, "Local Address", 6, true), CSockAddr(), 6);
        pool->ListenSocket(key);
        return 1;
    }
    case ipcTLSHandshakeRequest: {
        const CSockAddr remote = ReadAddress(pdu, "Remote Address", 6, true);
        CParms key(ReadAddress(pdu, "Local Address", 6, true), remote, 6);
        const bool requestCert = ReadInt(pdu, "Request Certificate", 0) != 0;
        CDescr* d = pool->FindSocket(key);
        if (d->State != ssCONNECTED || d->TLSSession) throw MakeSocketError(d->Parms, "init TLS session", 0);
        CTLSWrapper* tls = pool->GetTLS();
        const CZuDV* alpn = ZuMbr(pdu, "APLN Protocols");
        const CString alpnText = alpn ? ZuTextOf(alpn) : CString();
        if (!tls->InitSession(pool->Credentials, d->ConnectedOut ? ROLE_CLIENT : ROLE_SERVER, d->Socket, &d->TLSSession,
                              requestCert, alpnText))
            throw MakeSocketError(d->Parms, "init TLS session", 0);
        d->State = ssTLSHANDSHAKE;
        pool->UpdateInterest(d);
        const int32_t step = pool->StepTLSHandshake(d);
        if (step != 2) {
            d->HandshakeResultDue = 1;
            d->HandshakeSuccess = step == 0;
        }
        return 1;
    }
    case ipcTLSCertificateVerifyRequest: {
        const CSockAddr remote = ReadAddress(pdu, "Remote Address", 6, true);
        CParms key(ReadAddress(pdu, "Local Address", 6, true), remote, 6);
        CDescr* d = pool->FindSocket(key);
        if (!d->TLSSession) throw MakeSocketError(d->Parms, "verify TLS session", 0);
        d->VerifyResultDue = 1;
        CTLSWrapper* tls = pool->GetTLS();
        const CZuDV* host = ZuMbr(pdu, "Hostname");
        const CString hostText = host ? ZuTextOf(host) : CString();
        d->VerifyText.Empty();
        d->VerifySuccess = tls->VerifyPeer(d->TLSSession, hostText, d->VerifyText) ? 1 : 0;
        return 1;
    }
    case ipcDataRequest: {
        const int32_t protocol = ReadInt(pdu, "Protocol", 0);
        const CSockAddr remote = ReadAddress(pdu, "Remote Address", protocol, true);
        const CSockAddr local = ReadAddress(pdu, "Local Address", protocol, pool->Explicit != 0);
        CParms key(local, protocol == 6 ? remote : CSockAddr(), protocol);
        const CZuDVOctetStr* data = ZuAsOctetStrDV(ZuMbr(pdu, "Data"));
        if (!data) throw CZuExceptionDV(pdu, ZU_ERR_UNDEFINED_VALUE);
        const int family = local.GetFamily() != ZU_AF_UNSPEC ? local.GetFamily() : remote.GetFamily();
        CDescr* d = pool->PrepareSocket4TX(key, family, interrupter);
        return CIPTransceiver::TX(*pool, d, remote, data->GetData(), static_cast<uint32_t>(data->GetSize()),
                                  interrupter, flags);
    }
    case ipcDSCPSetupRequest: {
        const int32_t protocol = ReadInt(pdu, "Protocol", 0);
        CParms key(ReadAddress(pdu, "Local Address", protocol, true), CSockAddr(), protocol);
        CDescr* d = pool->FindSocket(key);
        if (pool->QoSHandle == 0) pool->QoSHandle = ZuQoSCreateHandle();
        const CSockAddr remote = ReadAddress(pdu, "Remote Address", protocol, true);
        const int32_t dscp = ReadInt(pdu, "DSCP", 0);
        if (!ZuSetSocketDSCP(pool->QoSHandle, d->Socket, remote, static_cast<DWORD>(dscp)))
            throw MakeSocketError(d->Parms, "set DSCP", 0);
        return 1;
    }
    default: return 1;
    }
}

// ---- RX

namespace {
std::atomic<ZuRawIPv4DecodeFn> g_rawIPv4Decode{nullptr};
} // namespace

void ZuSetRawIPv4DecodeHook(ZuRawIPv4DecodeFn fn)
{
    g_rawIPv4Decode.store(fn);
}

ZuRawIPv4DecodeFn ZuGetRawIPv4DecodeHook()
{
    return g_rawIPv4Decode.load();
}

CZuDV* CIPControlTransceiver::NewReport(int32_t position, const CDescr* d) const
{
    CZuDV* v = GetPrimitiveType(position)->CreateDV(0, nullptr, -1).release();
    try {
        ZuSockAddrToDV(d->Parms.Local, ZuMakeMbr(v, "Local Address"));
        if (ZuHasMbrDecl(v, "Remote Address"))
            ZuSockAddrToDV(position == ipcConnectReject ? d->PendingRemote : d->Parms.Remote,
                           ZuMakeMbr(v, "Remote Address"));
        if (ZuHasMbrDecl(v, "Request Id") && d->ReportRequestId != -1) ZuSetMbrInt(v, "Request Id", d->ReportRequestId);
        if (ZuHasMbrDecl(v, "Socket Error"))
            ZuSetMbrInt(v, "Socket Error", position == ipcConnectReject ? d->ConnectError : 0);
    } catch (...) {
        delete v;
        throw;
    }
    return v;
}

CZuDV* CIPControlTransceiver::ReadData(CIPSocketPool& pool, CDescr* d, DWORD flags, BOOL* activity, BOOL* kept)
{
    CSockAddr from, to;
    const bool rawV4 = !IsTcpOrUdp(d->Parms.Protocol) && d->Parms.Local.GetFamily() == ZU_AF_INET;
    CZuOctetString& buffer = pool.RecvBuffer;
    if (!pool.RX(d, from, to, buffer, activity)) return nullptr;
    const BYTE* payload = buffer.GetData();
    uint32_t length = buffer.GetLengthInBytes();
    CZuBitString rawData;
    if (rawV4) {
        // The system hands raw IPv4 datagrams over with their header: the IP family's IPv4 type
        // decodes them.
        CString error("the IPv4 definitions are not built");
        const ZuRawIPv4DecodeFn decode = ZuGetRawIPv4DecodeHook();
        if (!decode || !decode(payload, length, rawData, error)) {
            ZuTrace("WARNING: CIPControlTransceiver::RX(), error decoding IPv4 frame: %s; skipping", error.GetString());
            return nullptr;
        }
        payload = rawData.GetData();
        length = rawData.GetLengthInBytes();
    }
    CZuDV* v;
    if (flags & 0x80) {
        if (!pool.CachedDataInd) {
            pool.CachedDataInd = GetPrimitiveType(ipcDataIndication)->CreateDV(0, nullptr, -1);
            if (CZuDVOctetStr* o = ZuAsOctetStrDV(ZuMakeMbr(pool.CachedDataInd.get(), "Data"))) {
                o->SetStorageSize(65536);
                o->SetSize(0);
            }
        }
        v = pool.CachedDataInd.get();
        if (kept) *kept = TRUE;
    } else {
        v = GetPrimitiveType(ipcDataIndication)->CreateDV(0, nullptr, -1).release();
        if (kept) *kept = FALSE;
    }
    ZuSetMbrInt(v, "Protocol", d->Parms.Protocol);
    CSockAddr local = d->Parms.Local;
    if (d->Parms.Protocol != 6 && (local.GetFamily() == ZU_AF_UNSPEC || local.IsAnyAddr())) {
        const CSockAddr bound = local;
        local = to;
        if (local.GetFamily() != ZU_AF_UNSPEC && bound.IsPortSpecified()) local.SetPort(bound.GetPort());
    }
    ZuSockAddrToDV(local, ZuMakeMbr(v, "Local Address"));
    ZuSockAddrToDV(from, ZuMakeMbr(v, "Remote Address"));
    ZuSetMbrOctets(v, "Data", payload, length);
    return v;
}

CZuDV* CIPControlTransceiver::Accept(CIPSocketPool& pool, CDescr* listener, BOOL* activity)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int s = accept4(listener->Socket, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return nullptr;
        ZuWSASetLastErrorFromErrno();
        throw MakeSocketError(listener->Parms, "accept connection on");
    }
    if (activity) *activity = TRUE;
    const CSockAddr peerAddr = CSockAddr::FromNative(reinterpret_cast<sockaddr*>(&peer), TRUE);
    bool autoListener = false;
    for (int fd : pool.AutoListeners)
        autoListener |= fd == listener->Socket;
    if (autoListener && !IsLocalPeer(peerAddr)) {
        // The automatic listener serves this machine's own connections only.
        ZuTrace("WARNING: CIPControlTransceiver::RX(), connection from %s refused, not from this machine",
                static_cast<const char*>(peerAddr.ToString()));
        close(s);
        return nullptr;
    }
    auto d = std::make_unique<CDescr>(*listener);
    d->Socket = s;
    d->TLSSession = nullptr;
    d->State = ssCONNECTED;
    d->Parms.Remote = peerAddr;
    // Reports still due on the listener stay the listener's.
    d->OpenConfirmDue = d->ConnectResultDue = d->HandshakeResultDue = d->VerifyResultDue = 0;
    d->SendPending = 0;
    CDescr* raw = d.get();
    pool.Index[raw->Parms] = pool.GetSocketCount();
    pool.Handles[s] = raw;
    pool.Sockets.push_back(std::move(d));
    pool.UpdateInterest(raw);
    pool.LastAccepted = s;
    return NewReport(ipcAcceptIndication, raw);
}

CZuDV* CIPControlTransceiver::RX(CStateMap& states, DWORD timeoutMs, DWORD flags, BOOL* activity, BOOL* kept)
{
    if (kept) *kept = FALSE;
    CIPSocketPool* pool = GetPool(states);
    if (!pool || pool->GetSocketCount() == 0) return nullptr;

    // First pass: reports that are due, closed sockets, handshakes in progress.
    for (int32_t i = 0; i < pool->GetSocketCount();) {
        CDescr* d = pool->GetSocketAt(i);
        switch (d->State) {
        case ssCONNECTED:
        case ssIDLE: {
            int32_t position = -1;
            if (d->OpenConfirmDue) {
                d->OpenConfirmDue = 0;
                position = ipcOpenConfirm;
            } else if (d->ConnectResultDue) {
                d->ConnectResultDue = 0;
                position = d->ConnectError ? ipcConnectReject : ipcConnectConfirm;
            } else if (d->HandshakeResultDue) {
                d->HandshakeResultDue = 0;
                CZuDV* v = NewReport(ipcTLSHandshakeConfirm, d);
                ZuSetMbrInt(v, "Success", d->HandshakeSuccess);
                if (activity) *activity = TRUE;
                return v;
            } else if (d->VerifyResultDue) {
                d->VerifyResultDue = 0;
                CZuDV* v = NewReport(ipcTLSCertificateVerifyConfirm, d);
                ZuSetMbrInt(v, "Success", d->VerifySuccess);
                ZuSetMbrText(v, "Error", d->VerifyText);
                if (activity) *activity = TRUE;
                return v;
            }
            if (position >= 0) {
                if (activity) *activity = TRUE;
                return NewReport(position, d);
            }
            break;
        }
        case ssCLOSED: pool->CloseSocket(d); continue;
        case ssREMOTELYCLOSED: {
            CZuDV* v = NewReport(ipcCloseIndication, d);
            pool->CloseSocket(d);
            if (activity) *activity = TRUE;
            return v;
        }
        case ssTLSHANDSHAKE: {
            const int32_t step = pool->StepTLSHandshake(d);
            if (step != 2) {
                CZuDV* v = NewReport(ipcTLSHandshakeConfirm, d);
                ZuSetMbrInt(v, "Success", step == 0);
                if (activity) *activity = TRUE;
                return v;
            }
            break;
        }
        default: break;
        }
        ++i;
    }

    // Second pass, phase 0 (idle, connecting, listening) and phase 1 (all others). A time-out
    // waits on both phases' descriptors at once, so that whichever phase becomes ready first ends
    // the wait (data already waiting is taken at once, not after the time-out); TLS records already
    // deciphered and not yet read need no wait.
    bool tlsPending = false;
    for (int32_t i = 0; i < pool->GetSocketCount() && !tlsPending; ++i)
        tlsPending = pool->GetSocketAt(i)->TLSSession && RecordCheckPending(pool->GetSocketAt(i)->TLSSession) > 0;
    if (timeoutMs > 0 && !tlsPending) {
        pollfd both[2] = {{pool->ConnEvent, POLLIN, 0}, {pool->DataEvent, POLLIN, 0}};
        if (poll(both, 2, static_cast<int>(timeoutMs)) <= 0) return nullptr;
    }
    std::vector<CDescr*>& phase = pool->PhaseSockets;
    std::vector<pollfd>& fds = pool->PhasePoll;
    for (int p = 0; p < 2; ++p) {
        phase.clear();
        fds.clear();
        for (int32_t i = 0; i < pool->GetSocketCount(); ++i) {
            CDescr* d = pool->GetSocketAt(i);
            const bool connPhase = d->State == ssIDLE || d->State == ssCONNECTING || d->State == ssLISTENING;
            // An idle socket waits for nothing (its descriptor interest is empty).
            if (connPhase != (p == 0) || d->State == ssIDLE) continue;
            phase.push_back(d);
            fds.push_back({d->Socket, static_cast<short>(d->State == ssCONNECTING ? POLLOUT : POLLIN), 0});
        }
        if (fds.empty()) continue;
        // Many sockets: the phase's descriptor tells in one call whether any of them is ready. A
        // few are asked directly.
        short ready = 0;
        const int event = p == 0 ? pool->ConnEvent : pool->DataEvent;
        if (fds.size() > kDirectPollSockets && !(p == 1 && tlsPending) && !PollOne(event, POLLIN, 0, ready)) continue;
        if (poll(fds.data(), fds.size(), 0) <= 0 && !(p == 1 && tlsPending)) continue;
        for (size_t k = 0; k < phase.size(); ++k) {
            CDescr* d = phase[k];
            short ev = fds[k].revents;
            if (d->TLSSession && RecordCheckPending(d->TLSSession) > 0) ev |= POLLIN;
            if (ev == 0) continue;
            if (activity) *activity = TRUE;
            switch (d->State) {
            case ssCONNECTED:
            case ssCLOSING: {
                if (CZuDV* v = ReadData(*pool, d, flags, activity, kept)) return v;
                if (d->State == ssREMOTELYCLOSED) {
                    CZuDV* v = NewReport(ipcCloseIndication, d);
                    pool->CloseSocket(d);
                    return v;
                }
                if (d->State == ssCLOSED) {
                    pool->CloseSocket(d);
                    return RX(states, 0, flags, activity, kept);
                }
                break;
            }
            case ssCONNECTING: {
                int soError = 0;
                socklen_t sl = sizeof soError;
                getsockopt(d->Socket, SOL_SOCKET, SO_ERROR, &soError, &sl);
                if (soError != 0) {
                    errno = soError;
                    d->State = ssIDLE;
                    d->ConnectError = ZuWSASetLastErrorFromErrno();
                    pool->UpdateInterest(d);
                    return NewReport(ipcConnectReject, d);
                }
                d->ConnectedOut = 1;
                d->State = ssCONNECTED;
                pool->UpdateSocketAddresses(d, d->PendingRemote, true);
                pool->UpdateInterest(d);
                return NewReport(ipcConnectConfirm, d);
            }
            case ssLISTENING:
                if (CZuDV* v = Accept(*pool, d, activity)) return v;
                break;
            case ssREMOTELYCLOSED: ZuTrace("WARNING: nwk ev in ssREMOTELYCLOSED"); break;
            default: break;
            }
        }
    }
    return nullptr;
}

void CIPControlTransceiver::DetachAcceptedSockets(CStateMap& states, CStateMap& other)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) return;
    if (pool->LastAccepted < 0) {
        ZuTrace("WARNING: CIPControlTransceiver::DetachAcceptedSockets(), pool.LastAccepted == INVALID_SOCKET");
        return;
    }
    CDescr* d = pool->FindByHandle(pool->LastAccepted);
    if (!d) {
        ZuTrace("WARNING: CIPControlTransceiver::DetachAcceptedSockets(), !sd, pool.LastAccepted=%d",
                pool->LastAccepted);
        return;
    }
    auto fresh = std::make_unique<CIPSocketPool>(this);
    CIPSocketPool* target = fresh.get();
    other.Slot(this) = std::move(fresh);
    pool->LastAccepted = -1;
    pool->MoveSocketTo(d, *target);
}

// ---- TLS set-up of a run

BOOL CIPControlTransceiver::TLSSetKeyLogFile(CStateMap& states, const char* path)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) return FALSE;
    return pool->GetTLS()->SetKeyLogFile(path);
}

BOOL CIPControlTransceiver::TLSAddTrustFile(CStateMap& states, const char* path)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) return FALSE;
    return pool->GetTLS()->AddTrustFile(pool->Credentials, path);
}

BOOL CIPControlTransceiver::TLSSetupCredentials(CStateMap& states, const char* certFile, const char* keyFile)
{
    CIPSocketPool* pool = GetPool(states);
    if (!pool) return FALSE;
    return pool->GetTLS()->SetupCredentials(pool->Credentials, certFile, keyFile);
}
