// CAtZuDataIfaceClient: the client of one external network emulator. It connects the control
// link, learns from the emulator's answer which links (0 to 63) it offers and which hosts it
// serves, opens one traffic link per run, counts unacknowledged data sends for flow control and
// turns the emulator's error events into texts.
//
// Event handles are descriptors here: the control event is the control socket and a traffic
// event the traffic socket (readable when the emulator sent something); -1 when there is none.
#pragma once

#include "foundation/sync/AutoDelete.h"
#include "foundation/sync/SRWLock.h"
#include "platform/String.h"
#include "transport/emulator/EmulatorLink.h"

#include <atomic>

// What is left of a wait of timeoutMs milliseconds begun at the tick count start (0 once spent);
// a timeout of 0 or below is answered as given.
int32_t ZuAtZuRemainingMs(int32_t timeoutMs, DWORD start);

class CAtZuDataIfaceClient : public CAtZuDataIface, public CAutoDeletable
{
public:
    // Connection states.
    enum
    {
        csNotTried = 0,
        csUsable = 1,
        csNoWantedLink = 2,
        csNoAnswer = 3,
        csNotConnected = 4
    };
    // The counters of one traffic link (same index as its channel).
    class CTraffCtrl
    {
    public:
        int32_t TrafficUID = -1;
        std::atomic<int64_t> Unack{0};
        CZuCriticalSection SendLock;
        CZuCriticalSection ReceiveLock;
        int TrafficEvent = -1;
    };

    CAtZuDataIfaceClient(const CSockAddr& address, uint64_t wantedLinks);
    ~CAtZuDataIfaceClient() override;

    // Connects the control link and reads the emulator's answer; the new connection state.
    int32_t Connect(CZuInterrupter* interrupter);
    // Opens a traffic link: its index, or -1.
    int32_t OpenTraffic(const SAtZuTrafficFilterRecords& filter);
    // The error code of the first error event read on the control link (its text goes to
    // text, at most textLength octets; textLength receives the length), or 0. Acknowledgements
    // met on the way are applied. Time-out in ms, -1 without limit.
    int32_t CheckError(char* text, int32_t& textLength, int32_t timeoutMs, CZuInterrupter* interrupter);
    // 1 when no error was found; 0 after an error text was made (it goes to text). An error
    // event of code 7 carries a text that goes to text unchanged, with 1.
    int32_t ReportErrors(CString* text, BOOL wait, CZuInterrupter* interrupter);
    // Applies an acknowledgement event: the index and the new count go out.
    bool HandleDataAck(const CAtZuEvent& event, int32_t* index, int64_t* count);
    // 0 when the link may take more data, else twice its unacknowledged count.
    int32_t CheckServerAvailability(int32_t index);
    // Sends one data event on a traffic link; with wait, first waits for acknowledgements while
    // the link is flooded.
    bool Send(int32_t index, const void* data, uint32_t length, BOOL wait);
    // True when a data event with data is at hand on the traffic link (copied into event).
    bool Receive(int32_t index, CAtZuEvent& event, int32_t timeoutMs, CZuInterrupter* interrupter, BOOL consume);
    // Drops the event at hand on the traffic link.
    void Remove(int32_t index);
    void CloseTraffic(int32_t index);
    void CloseControl();
    void Close();
    // Switches the client and traffic locks, and with on == flag those of every traffic link.
    void SetMultiThreaded(BOOL on, BOOL flag);

    int32_t GetState() const { return m_nState; }
    uint64_t GetAvailableLinks() const { return m_qwAvailableLinks; }
    uint64_t GetSendingLinks() const { return m_qwSendingLinks; }
    uint64_t GetWantedLinks() const { return m_qwWantedLinks; }
    const CSockAddr& GetAddress() const { return m_address; }
    const CArrayEx<int32_t>& GetHosts() const { return m_hosts; }
    int GetControlEvent() const { return m_nControlEvent; }
    int32_t GetTraffCtrlCount() const { return m_traffCtrls.GetSize(); }
    CTraffCtrl& GetTraffCtrl(int32_t index) { return *m_traffCtrls[index]; }
    CZuSRWLock& GetTrafficLock() { return m_trafficLock; }
    bool IsMultiThreaded() const { return m_clientLock.IsEnabled(); }

private:
    uint64_t m_qwAvailableLinks = 0;
    uint64_t m_qwSendingLinks = 0;
    CSockAddr m_address;
    CArrayEx<std::unique_ptr<CTraffCtrl>> m_traffCtrls;
    CZuCriticalSection m_clientLock;
    CZuSRWLock m_trafficLock;
    CArrayEx<int32_t> m_hosts;
    uint32_t m_nNextTrafficId = 0;
    int m_nControlEvent = -1;
    const uint64_t m_qwWantedLinks;
    int32_t m_nState = csNotTried;
};
