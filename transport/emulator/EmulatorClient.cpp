#include "transport/emulator/EmulatorClient.h"

#include "foundation/bits/TextStyle.h"
#include "foundation/system/TickCount.h"
#include "foundation/trace/DbgStats.h"
#include "foundation/trace/Trace.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t LE32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t LE64(const BYTE* p)
{
    return static_cast<uint64_t>(LE32(p)) | static_cast<uint64_t>(LE32(p + 4)) << 32;
}

CDbgStats* Stats(const char* name, int kind)
{
    return CDbgStats::CreateRegistered(name, kind);
}

// Waits at most waitMs for the descriptor to become readable.
void WaitFor(int fd, int32_t waitMs)
{
    if (fd < 0 || waitMs <= 0) return;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, waitMs);
}

} // namespace

int32_t ZuAtZuRemainingMs(int32_t timeoutMs, DWORD start)
{
    if (timeoutMs <= 0) return timeoutMs;
    const DWORD used = ZuGetTickCount() - start;
    return used >= static_cast<DWORD>(timeoutMs) ? 0 : timeoutMs - static_cast<int32_t>(used);
}

CAtZuDataIfaceClient::CAtZuDataIfaceClient(const CSockAddr& address, uint64_t wantedLinks)
    : m_address(address), m_qwWantedLinks(wantedLinks)
{
}

CAtZuDataIfaceClient::~CAtZuDataIfaceClient() = default;

int32_t CAtZuDataIfaceClient::Connect(CZuInterrupter* interrupter)
{
    m_hosts.RemoveAll();
    m_nNextTrafficId = 0;
    m_nState = csNotConnected;
    if (!OpenControl(0, m_address)) return m_nState;
    m_qwAvailableLinks = 0;
    m_qwSendingLinks = 0;
    m_nState = csNoAnswer;
    std::unique_ptr<CAtZuEvent> event(new CAtZuEvent);
    if (!Control.ReceiveEvent(*event, 1000, interrupter, CAtZuEvent::etControlAnswer, TRUE) ||
        event->data_length != 1040)
        return m_nState;
    m_qwAvailableLinks = LE64(event->data);
    m_qwSendingLinks = LE64(event->data + 8);
    const uint32_t n = std::min<uint32_t>(LE32(event->data + 16), 255);
    for (uint32_t k = 0; k < n; ++k)
        m_hosts.Add(static_cast<int32_t>(LE32(event->data + 20 + 4 * k)));
    m_nControlEvent = Control.GetDescriptor();
    m_nState = (m_qwAvailableLinks & m_qwWantedLinks) ? csUsable : csNoWantedLink;
    return m_nState;
}

int32_t CAtZuDataIfaceClient::OpenTraffic(const SAtZuTrafficFilterRecords& filter)
{
    CZuSRWLockExclusive lock(&m_trafficLock);
    const int32_t id = static_cast<int32_t>(m_nNextTrafficId++);
    const int32_t i = OpenAndConnectTraffic(0, m_address, id, filter);
    if (i < 0) return -1;
    while (m_traffCtrls.GetSize() <= i)
        m_traffCtrls.Add(std::make_unique<CTraffCtrl>());
    CTraffCtrl& ctrl = *m_traffCtrls[i];
    ctrl.TrafficUID = id;
    ctrl.TrafficEvent = Traffics[i]->GetDescriptor();
    const bool locks = m_traffCtrls[0]->SendLock.IsEnabled();
    ctrl.SendLock.Enable(locks);
    ctrl.ReceiveLock.Enable(locks);
    Traffics[i]->EnableLocks(locks);
    return i;
}

int32_t CAtZuDataIfaceClient::CheckError(char* text, int32_t& textLength, int32_t timeoutMs,
                                         CZuInterrupter* interrupter)
{
    static CDbgStats* s_time = Stats("CAtZuDataIfaceClient::CheckError()", CDbgStats::kindTime);
    static CDbgStats* s_count = Stats("CAtZuDataIfaceClient::CheckError(), n", CDbgStats::kindCount);
    CAtZuLockGuard lock(m_clientLock);
    CDbgStats::CBlockTimer timer(s_time);
    const int32_t bufferLength = std::max(textLength, 0);
    textLength = 0;
    int32_t events = 0;
    const DWORD start = ZuGetTickCount();
    std::unique_ptr<CAtZuEvent> event(new CAtZuEvent);
    for (;;) {
        const int32_t remaining = ZuAtZuRemainingMs(timeoutMs, start);
        if (Control.ReceiveEvent(*event, remaining, interrupter, 0, TRUE)) {
            ++events;
            if (event->type == CAtZuEvent::etError) {
                ZuTrace("CAtZuDataIfaceClient::CheckError(), CAtZuEvent::etError");
                s_count->HitCount(events);
                if (event->data_length == 0) return 0;
                // Only the octets the event delivered count.
                const int32_t held = static_cast<int32_t>(std::min<uint32_t>(event->data_length, kAtZuEventDataMax));
                const int32_t copy = std::min(bufferLength, held - 1);
                if (copy > 0) std::memcpy(text, event->data + 1, static_cast<size_t>(copy));
                textLength = copy;
                return event->data[0];
            }
            if (event->type == CAtZuEvent::etDataAck) {
                CZuSRWLockShared traffic(&m_trafficLock);
                if (!HandleDataAck(*event, nullptr, nullptr))
                    ZuTrace("WARNING: CAtZuDataIfaceClient::CheckError(), HandleDataAck() failed");
            }
        }
        if (!Control.IsOpen() || (timeoutMs != -1 && ZuGetTickCount() - start >= static_cast<DWORD>(timeoutMs)) ||
            (interrupter && interrupter->CheckInterrupt())) {
            s_count->HitCount(events);
            return 0;
        }
    }
}

int32_t CAtZuDataIfaceClient::ReportErrors(CString* text, BOOL wait, CZuInterrupter* interrupter)
{
    if (!Control.IsOpen()) return 1;
    char buffer[256];
    int32_t length = sizeof buffer;
    const int32_t code = CheckError(buffer, length, wait ? 700 : 0, interrupter);
    if (code == 0) return 1;
    if (!text) return 0;
    const CString eventText(buffer, length);
    CString linkText;
    if (length == 1) linkText.Format(" %d", static_cast<BYTE>(buffer[0]));
    CString message;
    switch (code) {
    case 1:
        message.Format("link%s doesn't exist (or is not ready, for old-style emulators)",
                       static_cast<const char*>(linkText));
        break;
    case 2: message = "buffer overflow"; break;
    case 3: message.Format("link%s is not ready", static_cast<const char*>(linkText)); break;
    case 4: message = "script was stopped before transmission occured"; break;
    case 5:
        message = "message contents are invalid or incompatible with the protocol state";
        if (length > 0) message += CString(": ") + eventText;
        break;
    case 6: message = "Unsupported command"; break;
    case 7: *text = eventText; return 1;
    case 8:
        message = "Incorrect or absent entity to process the message, check values of HostId/TerminalId parameters";
        break;
    case 9: message = "Incorrect parameters were specified"; break;
    case 64:
        message = ZuIsLowercaseTextStyle() ? "Emulation Setup" : "System Setup or IP Setup";
        message += " stopped";
        break;
    default:
        message.Format("error #%d (data len=%d)", code, length);
        ZuTrace("WARNING: CAtZuTransceiverBase::CheckError, #%d (data len=%d, data[0]=%.2x, data[1]=%.2x, "
                "data[2]=%.2x)",
                code, length, length > 0 ? static_cast<BYTE>(buffer[0]) : 0,
                length > 1 ? static_cast<BYTE>(buffer[1]) : 0, length > 2 ? static_cast<BYTE>(buffer[2]) : 0);
        break;
    }
    text->Format("Failed to send message: %s (any 'send' above could cause this error)",
                 static_cast<const char*>(message));
    return 0;
}

bool CAtZuDataIfaceClient::HandleDataAck(const CAtZuEvent& event, int32_t* index, int64_t* count)
{
    if (event.data_length != 8) {
        ZuTrace("WARNING: CAtZuDataIfaceClient::HandleDataAck(), wrong event.data_length=%d",
                static_cast<int>(event.data_length));
        return false;
    }
    const int32_t uid = static_cast<int32_t>(LE32(event.data));
    const int32_t acked = static_cast<int32_t>(LE32(event.data + 4));
    for (int32_t i = 0; i < m_traffCtrls.GetSize(); ++i) {
        CTraffCtrl& ctrl = *m_traffCtrls[i];
        if (ctrl.TrafficUID != uid) continue;
        const int64_t now = ctrl.Unack.fetch_add(-static_cast<int64_t>(acked)) - acked;
        if (now == 0 && (i >= Traffics.GetSize() || !Traffics[i]->IsOpen()))
            ZuTrace("HandleDataAck(), last ack for previously closed traff chan %d, uid=%d, gonna be freed soon", i,
                    uid);
        if (now < 0) {
            ZuTrace("WARNING: CAtZuDataIfaceClient::HandleDataAck()-2: unack(=%d) < 0, i=%d", static_cast<int>(now), i);
            return false;
        }
        if (index) *index = i;
        if (count) *count = now;
        return true;
    }
    ZuTrace("WARNING: CAtZuDataIfaceClient::HandleDataAck(), ack.TrafficUID=%d not found", uid);
    return false;
}

int32_t CAtZuDataIfaceClient::CheckServerAvailability(int32_t index)
{
    static CDbgStats* s_time = Stats("CAtZuDataIfaceClient::CheckServerAvailability()", CDbgStats::kindTime);
    static CDbgStats* s_unack = Stats("unack", CDbgStats::kindCount);
    CZuSRWLockShared traffic(&m_trafficLock);
    CDbgStats::CBlockTimer timer(s_time);
    if (index < 0 || index >= m_traffCtrls.GetSize()) return 0;
    int64_t u = m_traffCtrls[index]->Unack.load();
    s_unack->HitCount(static_cast<int32_t>(std::min<int64_t>(u, INT32_MAX)));
    if (u < 0) {
        ZuTrace("WARNING: CAtZuDataIfaceClient::CheckServerAvailability(): unack(=%d) < 0, i=%d", static_cast<int>(u),
                index);
        return 0;
    }
    if (u > 64) {
        CAtZuLockGuard lock(m_clientLock);
        std::unique_ptr<CAtZuEvent> event(new CAtZuEvent);
        while (Control.ReceiveEvent(*event, 0, nullptr, CAtZuEvent::etDataAck, FALSE)) {
            int32_t i = -1;
            int64_t count = 0;
            if (!HandleDataAck(*event, &i, &count))
                ZuTrace("WARNING: CAtZuDataIfaceClient::CheckServerAvailability(), HandleDataAck() failed");
            else if (i == index)
                u = count;
            Control.DropEvent();
        }
    }
    if (u <= 128) return 0;
    return static_cast<int32_t>(std::min<int64_t>(2 * u, INT32_MAX));
}

bool CAtZuDataIfaceClient::Send(int32_t index, const void* data, uint32_t length, BOOL wait)
{
    static CDbgStats* s_time = Stats("Send()", CDbgStats::kindTime);
    CDbgStats::CBlockTimer timer(s_time);
    if (wait) {
        const int32_t m = CheckServerAvailability(index);
        if (m > 0) WaitFor(m_nControlEvent, m);
    }
    CZuSRWLockShared traffic(&m_trafficLock);
    if (index < 0 || index >= m_traffCtrls.GetSize() || index >= Traffics.GetSize()) return false;
    CTraffCtrl& ctrl = *m_traffCtrls[index];
    CAtZuLockGuard lock(ctrl.SendLock);
    if (!Traffics[index]->SendEvent(CAtZuEvent::etData, data, length)) return false;
    ctrl.Unack.fetch_add(1);
    return true;
}

bool CAtZuDataIfaceClient::Receive(int32_t index, CAtZuEvent& event, int32_t timeoutMs, CZuInterrupter* interrupter,
                                   BOOL consume)
{
    static CDbgStats* s_time = Stats("Receive()", CDbgStats::kindTime);
    CDbgStats::CBlockTimer timer(s_time);
    CZuSRWLockShared traffic(&m_trafficLock);
    if (index < 0 || index >= m_traffCtrls.GetSize() || index >= Traffics.GetSize()) return false;
    CAtZuLockGuard lock(m_traffCtrls[index]->ReceiveLock);
    event.type = 0;
    event.data_length = 0;
    return Traffics[index]->ReceiveEvent(event, timeoutMs, interrupter, CAtZuEvent::etData, consume) &&
           event.data_length > 0;
}

void CAtZuDataIfaceClient::Remove(int32_t index)
{
    static CDbgStats* s_time = Stats("Remove()", CDbgStats::kindTime);
    CDbgStats::CBlockTimer timer(s_time);
    CZuSRWLockShared traffic(&m_trafficLock);
    if (index < 0 || index >= m_traffCtrls.GetSize() || index >= Traffics.GetSize()) return;
    CAtZuLockGuard lock(m_traffCtrls[index]->ReceiveLock);
    Traffics[index]->DropEvent();
}

void CAtZuDataIfaceClient::CloseTraffic(int32_t index)
{
    CZuSRWLockExclusive traffic(&m_trafficLock);
    if (index < 0 || index >= Traffics.GetSize()) {
        ZuTrace("WARNING: CloseTraffic(), i=%d, i < 0 || i >= Traffics.GetSize()(=%d)", index,
                static_cast<int>(Traffics.GetSize()));
        return;
    }
    Traffics[index]->Shutdown();
    Traffics[index]->Close();
    if (index < m_traffCtrls.GetSize()) m_traffCtrls[index]->TrafficEvent = -1;
    while (Traffics.GetSize() > 0 && !Traffics[Traffics.GetSize() - 1]->IsOpen()) {
        const int32_t last = Traffics.GetSize() - 1;
        const int32_t uid = last < m_traffCtrls.GetSize() ? m_traffCtrls[last]->TrafficUID : -1;
        const int64_t unack = last < m_traffCtrls.GetSize() ? m_traffCtrls[last]->Unack.load() : 0;
        if (unack != 0) {
            ZuTrace("CloseTraffic(), closed %d, considering last at %d, uid=%d, unack=%d, not freeing yet", index, last,
                    uid, static_cast<int>(unack));
            break;
        }
        ZuTrace("CloseTraffic(), closed %d, considering last at %d, uid=%d, unack=0, freeing now", index, last, uid);
        Traffics.RemoveAt(last);
        ZuTrace("CloseTraffic()-1");
        if (last < m_traffCtrls.GetSize()) m_traffCtrls.RemoveAt(last);
        ZuTrace("CloseTraffic()-2");
    }
}

void CAtZuDataIfaceClient::CloseControl()
{
    Control.Close();
    m_hosts.RemoveAll();
    m_nControlEvent = -1;
    m_nState = csNotTried;
}

void CAtZuDataIfaceClient::Close()
{
    CloseControl();
    for (int32_t i = 0; i < m_traffCtrls.GetSize(); ++i) {
        const int64_t unack = m_traffCtrls[i]->Unack.load();
        if (unack != 0) ZuTrace("WARNING: CAtZuDataIfaceClient::Close(), i=%d, unack=%d", i, static_cast<int>(unack));
    }
    for (int32_t i = 0; i < Traffics.GetSize(); ++i)
        CloseTraffic(i);
    {
        CZuSRWLockExclusive traffic(&m_trafficLock);
        Traffics.RemoveAll();
        m_traffCtrls.RemoveAll();
    }
    ZuTrace("CAtZuDataIfaceClient::Close()-1");
}

void CAtZuDataIfaceClient::SetMultiThreaded(BOOL on, BOOL flag)
{
    m_clientLock.Enable(on);
    m_trafficLock.Enable(on);
    Control.EnableLocks(on);
    if ((on != 0) == (flag != 0)) {
        for (auto& ctrl : m_traffCtrls) {
            ctrl->SendLock.Enable(on);
            ctrl->ReceiveLock.Enable(on);
        }
        for (auto& chan : Traffics)
            chan->EnableLocks(on);
    }
}
