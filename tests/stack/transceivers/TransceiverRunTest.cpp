// The run rules of transceivers with fake transceivers: switching on and off (also after a failed
// switch-on), draining, the receive and send choices with their error texts, waits on
// descriptors, and handing accepted connections to a nested run.
#include "datatypes/model/DVStrings.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace stacktest;

namespace {

class CRunState : public CZuPCO::CTransceiver::CState
{
public:
    int accepted = 0;
};

// A transceiver whose answers the test sets; it counts and logs its calls.
class CFake : public CZuPCO::CTransceiver
{
public:
    CFake(const char* id, const char* qualifier = "") : CTransceiver(CZuIdentified(id), qualifier) {}
    ~CFake() override
    {
        if (fd >= 0) close(fd);
    }

    int32_t On(CStateMap& states, CStateMap*, DWORD, CZuInterrupter*) override
    {
        ++ons;
        if (!onResult) return 0;
        states.Slot(this) = std::make_unique<CRunState>();
        return 1;
    }
    int32_t Off(CStateMap& states, CString* messages) override
    {
        ++offs;
        states.Slot(this).reset();
        if (!offResult && messages) *messages = CString(GetIdText()) + " did not close";
        return offResult;
    }
    int32_t Drain(CStateMap&, int32_t, CString* messages) override
    {
        ++drains;
        if (!drainResult && messages) *messages = CString(GetIdText()) + " lost its link";
        return drainResult;
    }
    BOOL IsReady(CStateMap&) override { return ready; }
    BOOL IsReady2(CStateMap&) override { return ready2; }
    BOOL WantsTX(CStateMap&, const CZuDV*) override { return wants; }
    int32_t IsBusy(CStateMap&) override { return busy; }
    CZuPCO* GetDataIface() const override { return iface; }
    void GetWaitHandles(CStateMap&, CArrayEx<int>& descriptors) override
    {
        if (fd >= 0) descriptors.Add(fd);
    }
    int32_t TX(CStateMap&, CZuInterrupter*, CZuDV*, CString* messages, DWORD) override
    {
        ++sent;
        if (!txResult && messages) *messages = txReason;
        return txResult;
    }
    CZuDV* RX(CStateMap&, DWORD, DWORD, BOOL*, BOOL* kept) override
    {
        if (!rxValue) return nullptr;
        *kept = TRUE;
        return rxValue;
    }
    void DetachAcceptedSockets(CStateMap& states, CStateMap& other) override
    {
        auto* mine = static_cast<CRunState*>(states.Find(this));
        auto* theirs = static_cast<CRunState*>(other.Find(this));
        if (mine && theirs) theirs->accepted += mine->accepted, mine->accepted = 0;
    }

    int ons = 0, offs = 0, drains = 0, sent = 0;
    int32_t onResult = 1, offResult = 1, drainResult = 1, txResult = 1;
    BOOL ready = TRUE, ready2 = TRUE, wants = FALSE;
    int32_t busy = 0;
    CZuPCO* iface = nullptr;
    int fd = -1;
    CString txReason;
    CZuDV* rxValue = nullptr;
};

std::string Text(const CExceptionEx& e)
{
    return e.GetDescription().GetString();
}

class TransceiverRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPcoArgs ctl;
        ctl.transceivers = ListOf<CZuPCO::CTransceiver*>({&ip, &viaIface});
        control = AddTestPCO(reg, "TCP/IP Control", ctl);
        CPcoArgs res;
        res.transceivers = ListOf<CZuPCO::CTransceiver*>({&dns});
        res.flags = CZuPCO::flagFirstWantingTX;
        resolver = AddTestPCO(reg, "DNS Service", res);
        noMeans = AddTestPCO(reg, "Ethernet II");
        toUpper1 = NewTestTransformer(control, CZuValPath("Data"));
        toUpper2 = NewTestTransformer(control, CZuValPath("Data"));
        CPcoArgs app1;
        app1.down = ListOf<CZuPCO::CTransformer*>({toUpper1.get()});
        upper1 = AddTestPCO(reg, "App1", app1);
        CPcoArgs app2;
        app2.down = ListOf<CZuPCO::CTransformer*>({toUpper2.get()});
        upper2 = AddTestPCO(reg, "App2", app2);
        s.AddMbr(CZuIdentified("Data"), &octets, FALSE, nullptr);
        reg.RegisterType(CZuIdentified("Request"), &s, 0x30, resolver);
        reg.RegisterType(CZuIdentified("Send"), &s2, 0x30, control);
        viaIface.iface = noMeans;
    }

    CZuDataTypeRegistry reg{1, 0};
    CFake ip{"IP sockets control"};
    CFake viaIface{"Link", "over the emulator"};
    CFake dns{"DNS service", "resolver"};
    CZuDTDOctetStr octets;
    CZuDTDStruct s;
    CZuDTDStruct s2;
    CZuPCO* control = nullptr;
    CZuPCO* resolver = nullptr;
    CZuPCO* noMeans = nullptr;
    CZuPCO* upper1 = nullptr;
    CZuPCO* upper2 = nullptr;
    std::unique_ptr<CZuPCO::CTransformer> toUpper1, toUpper2;
    CZuRunTransceivers run;
};

TEST(TransceiverList, NamesAreDistinctAndJoined)
{
    CFake a("A", "q1"), b("B"), c("C", "q3");
    struct
    {
        CArrayEx<CZuPCO::CTransceiver*> list;
        BOOL qualified;
        const char* text;
    } cases[] = {
        {{}, FALSE, ""},
        {ListOf<CZuPCO::CTransceiver*>({&a}), FALSE, "A"},
        {ListOf<CZuPCO::CTransceiver*>({&a}), TRUE, "A q1"},
        {ListOf<CZuPCO::CTransceiver*>({&a, &b}), FALSE, "A or B"},
        {ListOf<CZuPCO::CTransceiver*>({&a, &b, &c}), TRUE, "A q1, B or C q3"},
        {ListOf<CZuPCO::CTransceiver*>({&a, &b, &a, &c, &b}), FALSE, "A, B or C"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(std::string(ZuFormatTransceiverList(tc.list, tc.qualified).GetString()), tc.text);
}

TEST_F(TransceiverRun, StartSkipsDataInterfacesAndEndSwitchesOffFailedOnesToo)
{
    dns.onResult = 0;
    ZuTransceiversRunStart(reg, run, nullptr, 0, nullptr);
    EXPECT_EQ(ip.ons, 1);
    EXPECT_EQ(viaIface.ons, 0);
    EXPECT_EQ(dns.ons, 1);
    ASSERT_EQ(run.on.GetSize(), 1);
    EXPECT_EQ(run.on[0], &ip);
    ASSERT_EQ(run.failed.GetSize(), 1);
    EXPECT_EQ(run.failed[0], &dns);
    EXPECT_NE(run.states.Find(&ip), nullptr);
    CString log;
    EXPECT_TRUE(ZuTransceiversRunEnd(run, &log));
    EXPECT_EQ(ip.offs, 1);
    EXPECT_EQ(dns.offs, 1);
    EXPECT_EQ(viaIface.offs, 0);
    EXPECT_EQ(run.states.Find(&ip), nullptr);
    dns.offResult = 0;
    EXPECT_FALSE(ZuTransceiversRunEnd(run, &log));
    EXPECT_EQ(std::string(log.GetString()), "DNS service did not close");
}

TEST_F(TransceiverRun, DrainStopsTheRunWithTheMessages)
{
    ZuTransceiversRunStart(reg, run, nullptr, 0, nullptr);
    CString log;
    EXPECT_TRUE(ZuTransceiversDrain(run, 0, FALSE, &log));
    EXPECT_EQ(ip.drains, 1);
    ip.drainResult = 0;
    EXPECT_FALSE(ZuTransceiversDrain(run, 0, FALSE, &log));
    EXPECT_EQ(std::string(log.GetString()), "IP sockets control lost its link");
    try {
        ZuTransceiversDrain(run, 1, TRUE, nullptr);
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_EQ(Text(e), "IP sockets control lost its link");
    }
}

TEST_F(TransceiverRun, TransceiversOfOneDataInterfaceDrainOnce)
{
    CFake a("A"), b("B");
    a.iface = b.iface = noMeans;
    run.on = ListOf<CZuPCO::CTransceiver*>({&a, &b, &ip});
    EXPECT_TRUE(ZuTransceiversDrain(run, 0, FALSE, nullptr));
    EXPECT_EQ(a.drains, 1);
    EXPECT_EQ(b.drains, 0);
    EXPECT_EQ(ip.drains, 1);
}

TEST_F(TransceiverRun, ReceiveErrors)
{
    try {
        ZuPrepareReceive(run, ListOf<CZuPCO*>({noMeans}));
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_EQ(Text(e), "Ethernet II packet reception is not supported");
    }
    ip.ready = viaIface.ready = dns.ready = FALSE;
    try {
        ZuPrepareReceive(run, ListOf<CZuPCO*>({control, resolver}));
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62023);
        EXPECT_EQ(Text(e), "No means available to receive a packet of this type. Please start IP sockets control, "
                           "Link or DNS service");
    }
    // Two PCOs of the step reach the same transceivers: each is named once.
    try {
        ZuPrepareReceive(run, ListOf<CZuPCO*>({upper1, upper2}));
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(Text(e), "No means available to receive a packet of this type. Please start IP sockets control "
                           "or Link");
    }
}

TEST_F(TransceiverRun, ReceiveTakesTheFirstDeliveredValue)
{
    ip.ready = FALSE;
    const auto list = ZuPrepareReceive(run, ListOf<CZuPCO*>({upper1, resolver}));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], &viaIface);
    EXPECT_EQ(list[1], &dns);
    std::unique_ptr<CZuDV> v(s.CreateDV(0, nullptr, -1));
    CZuPCO::CTransceiver* from = nullptr;
    BOOL kept = FALSE;
    EXPECT_EQ(ZuReceiveNext(run, list, 0, 0, &from, &kept), nullptr);
    EXPECT_EQ(from, nullptr);
    dns.rxValue = v.get();
    EXPECT_EQ(ZuReceiveNext(run, list, 0, 0, &from, &kept), v.get());
    EXPECT_EQ(from, &dns);
    EXPECT_TRUE(kept);
}

TEST_F(TransceiverRun, SendChoice)
{
    std::unique_ptr<CZuDV> request(s.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> send(s2.CreateDV(0, nullptr, -1));
    // One ready transceiver at a PCO that chooses by WantsTX: the first ready one.
    EXPECT_EQ(ZuChooseSendTransceiver(reg, run, request.get(), nullptr), &dns);
    // Two ready ones: the first that wants the PDU.
    CFake other("Other");
    resolver->GetTransceivers().Add(&other);
    other.wants = TRUE;
    EXPECT_EQ(ZuChooseSendTransceiver(reg, run, request.get(), nullptr), &other);
    dns.wants = TRUE;
    EXPECT_EQ(ZuChooseSendTransceiver(reg, run, request.get(), nullptr), &dns);
    // Without the flag: the first ready one, whatever it wants.
    ip.ready2 = FALSE;
    EXPECT_EQ(ZuChooseSendTransceiver(reg, run, send.get(), nullptr), &viaIface);
    viaIface.ready2 = FALSE;
    CString hint;
    try {
        ZuChooseSendTransceiver(reg, run, send.get(), &hint);
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62010);
        EXPECT_EQ(Text(e), "could not send: no means available to send the packet");
    }
    EXPECT_EQ(std::string(hint.GetString()),
              "No means available to send the packet. Please start IP sockets control or Link over the emulator");
    resolver->GetTransceivers().RemoveAt(resolver->GetTransceivers().GetSize() - 1);
}

TEST_F(TransceiverRun, SendHeldBackWhileBusyAndRefusalRaises)
{
    std::unique_ptr<CZuDV> send(s2.CreateDV(0, nullptr, -1));
    ip.busy = 1;
    EXPECT_TRUE(ZuIsSendHeldBack(run, &ip));
    ip.busy = 0;
    EXPECT_FALSE(ZuIsSendHeldBack(run, &ip));
    EXPECT_EQ(ZuSendThrough(run, &ip, nullptr, send.get(), 0), 1);
    ip.txResult = 0;
    EXPECT_EQ(ZuSendThrough(run, &ip, nullptr, send.get(), 0x100), 0);
    ip.txReason = "connection refused";
    try {
        ZuSendThrough(run, &ip, nullptr, send.get(), 0x100);
        FAIL() << "no error";
    } catch (const CZuExceptionDV& e) {
        EXPECT_EQ(e.GetCode(), 62010);
        EXPECT_EQ(Text(e), "could not send: connection refused");
    }
}

TEST_F(TransceiverRun, WaitEndsWhenADescriptorBecomesReadable)
{
    ip.fd = eventfd(0, EFD_NONBLOCK);
    dns.fd = ip.fd >= 0 ? dup(ip.fd) : -1;
    ASSERT_GE(ip.fd, 0);
    CArrayEx<int> fds;
    ZuTransceiversWaitHandles(run, ListOf<CZuPCO::CTransceiver*>({&ip, &dns, &ip}), fds);
    ASSERT_EQ(fds.GetSize(), 2);
    const uint64_t one = 1;
    ASSERT_EQ(write(ip.fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ZuTransceiversWait(fds, 10000, nullptr), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
}

TEST_F(TransceiverRun, NestedRunTakesOverAcceptedConnections)
{
    ZuTransceiversRunStart(reg, run, nullptr, 0, nullptr);
    CZuRunTransceivers child;
    ZuTransceiversRunStart(reg, child, &run.states, 0, nullptr);
    static_cast<CRunState*>(run.states.Find(&ip))->accepted = 3;
    ZuDetachAcceptedSockets(run, child);
    EXPECT_EQ(static_cast<CRunState*>(child.states.Find(&ip))->accepted, 3);
    EXPECT_EQ(static_cast<CRunState*>(run.states.Find(&ip))->accepted, 0);
    EXPECT_NE(run.states.Find(&ip), child.states.Find(&ip));
}

} // namespace
