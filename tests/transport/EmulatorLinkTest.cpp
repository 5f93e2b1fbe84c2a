#include "transport/emulator/EmulatorLink.h"

#include "../support/TraceTail.h"
#include "FakeEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Opens a control link and takes the control answer.
void OpenControl(CAtZuDataIface& iface, CFakeEmulator& fake)
{
    ASSERT_TRUE(iface.OpenControl(0, fake.Address()));
    auto event = std::make_unique<CAtZuEvent>();
    ASSERT_TRUE(iface.Control.ReceiveEvent(*event, 2000, nullptr, CAtZuEvent::etControlAnswer, TRUE));
    ASSERT_EQ(event->data_length, 1040u);
}

int32_t OpenTraffic(CAtZuDataIface& iface, CFakeEmulator& fake, int32_t id)
{
    const int32_t i = iface.OpenAndConnectTraffic(0, fake.Address(), id, SAtZuTrafficFilterRecords());
    EXPECT_GE(i, 0);
    EXPECT_TRUE(fake.WaitFor("GREETING traffic " + std::to_string(id) + " "));
    return i;
}

TEST(EmulatorLink, GreetingsAndControlAnswer)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", "0x6", "--hosts", "1,2");
    trace.Reset();
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    // A traffic greeting carries the identifier and the filter records as they are.
    SAtZuTrafficFilterRecords filter;
    SAtZuTrafficFilterRecord a{}, b{};
    for (int i = 0; i < 32; ++i)
        a[i] = static_cast<BYTE>(i), b[i] = static_cast<BYTE>(0xF0 ^ i);
    filter.Add(a);
    filter.Add(b);
    const int32_t i = iface.OpenAndConnectTraffic(0, fake.Address(), 0x01020304, filter);
    ASSERT_EQ(i, 0);
    ASSERT_TRUE(fake.WaitFor("GREETING traffic 16909060 filters 2 " + CFakeEmulator::Hex(a.data(), 32) +
                             CFakeEmulator::Hex(b.data(), 32)));
    EXPECT_EQ(trace.MessagesWith("CAtZuDataIface::OpenAndConnectTraffic(), i=0, 127.0.0.1:").size(), 1u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, MoreThanSevenFilterRecordsRefuseTheTrafficLink)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    trace.Reset();
    CAtZuDataIface iface;
    SAtZuTrafficFilterRecords filter;
    for (int i = 0; i < 7; ++i)
        filter.Add(SAtZuTrafficFilterRecord{});
    EXPECT_EQ(iface.OpenAndConnectTraffic(0, fake.Address(), 1, filter), 0);
    ASSERT_TRUE(fake.WaitFor("GREETING traffic 1 filters 7"));
    filter.Add(SAtZuTrafficFilterRecord{});
    EXPECT_EQ(iface.OpenAndConnectTraffic(0, fake.Address(), 2, filter), -1);
    EXPECT_EQ(iface.Traffics.GetSize(), 1);
    EXPECT_EQ(trace.MessagesWith("8 traffic filter elements, at most 7 fit a greeting").size(), 1u);
    fake.Command("sync");
    EXPECT_TRUE(fake.Lines("GREETING traffic 2").empty());
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, FailedOpens)
{
    CZuTraceTail trace;
    trace.Reset();
    CAtZuDataIface iface;
    // Nobody listens: the connect fails with WSAECONNREFUSED.
    CFakeEmulator fake;
    START_FAKE(fake);
    const int port = fake.Port();
    fake.Finish();
    EXPECT_FALSE(iface.OpenControl(0, CSockAddr("127.0.0.1", port)));
    EXPECT_FALSE(iface.Control.IsOpen());
    EXPECT_EQ(trace.MessagesWith("WSAGetLastError()=10061, greeting.GetType()=3, greeting.GetInstanceId()=0").size(),
              1u);
    EXPECT_EQ(trace.MessagesWith("WARNING: failed to open Control link to 127.0.0.1:").size(), 1u);
    // A greeting is never sent to the broadcast address.
    trace.Reset();
    EXPECT_FALSE(iface.OpenControl(0, CSockAddr("255.255.255.255", 5000)));
    EXPECT_EQ(trace.MessagesWith("WARNING: failed to send greeting to 255.255.255.255:5000, res=0").size(), 1u);
    // A failed traffic link leaves no channel behind.
    trace.Reset();
    EXPECT_EQ(iface.OpenAndConnectTraffic(0, CSockAddr("127.0.0.1", port), 3, SAtZuTrafficFilterRecords()), -1);
    EXPECT_EQ(iface.Traffics.GetSize(), 0);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIface::OpenAndConnectTraffic(), failed to open (0) link to").size(),
              1u);
}

TEST(EmulatorLink, EventInThreeSegmentsIsReportedOnceWhole)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    const int32_t i = OpenTraffic(iface, fake, 7);
    SBaseChan& chan = *iface.Traffics[i];
    const std::string payload = "0102030405060708090a0b0c0d0e0f1011121314"; // 20 octets
    fake.CommandNoWait("split 7 " + payload);
    auto event = std::make_unique<CAtZuEvent>();
    int misses = 0, hits = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (hits == 0 && std::chrono::steady_clock::now() < end) {
        if (chan.ReceiveEvent(*event, 0, nullptr, CAtZuEvent::etData, TRUE))
            ++hits;
        else
            ++misses, std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(hits, 1);
    EXPECT_GT(misses, 10); // the first two segments were held without a report
    EXPECT_EQ(event->data_length, 20u);
    EXPECT_EQ(CFakeEmulator::Hex(event->data, 20), payload);
    ASSERT_TRUE(fake.WaitFor("DONE 1"));
    EXPECT_FALSE(chan.ReceiveEvent(*event, 0, nullptr, 0, TRUE));
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, PeekingStopsAtOtherTypesConsumingDiscardsThem)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    ASSERT_TRUE(fake.Command("raw control " + CFakeEmulator::Hex32(20) + CFakeEmulator::Hex32(1) + "aa"));
    ASSERT_TRUE(fake.Command("ack 5 3"));
    auto event = std::make_unique<CAtZuEvent>();
    // Not consuming: the type-20 event stops the search and stays.
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, 300, nullptr, CAtZuEvent::etDataAck, FALSE));
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, 0, nullptr, CAtZuEvent::etDataAck, FALSE));
    ASSERT_TRUE(iface.Control.ReceiveEvent(*event, 0, nullptr, 0, FALSE));
    EXPECT_EQ(event->type, 20u);
    // Consuming: it is thrown away on the way to the acknowledgement.
    ASSERT_TRUE(iface.Control.ReceiveEvent(*event, 300, nullptr, CAtZuEvent::etDataAck, TRUE));
    EXPECT_EQ(event->type, 22u);
    EXPECT_EQ(event->data_length, 8u);
    EXPECT_EQ(CFakeEmulator::Hex(event->data, 8), CFakeEmulator::Hex32(5) + CFakeEmulator::Hex32(3));
    // The delivered event goes at the next look.
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, 0, nullptr, 0, TRUE));
    // DropEvent after a peek removes the peeked event.
    ASSERT_TRUE(fake.Command("error 9"));
    ASSERT_TRUE(fake.Command("ack 1 1"));
    ASSERT_TRUE(iface.Control.ReceiveEvent(*event, 500, nullptr, CAtZuEvent::etError, FALSE));
    iface.Control.DropEvent();
    ASSERT_TRUE(iface.Control.ReceiveEvent(*event, 500, nullptr, 0, FALSE));
    EXPECT_EQ(event->type, 22u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, LongEventIsReassembledAndCutForTheCaller)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    trace.Reset();
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    const int32_t i = OpenTraffic(iface, fake, 0);
    ASSERT_TRUE(fake.Command("big 0 20000 24cafe"));
    auto event = std::make_unique<CAtZuEvent>();
    ASSERT_TRUE(iface.Traffics[i]->ReceiveEvent(*event, 3000, nullptr, CAtZuEvent::etData, TRUE));
    EXPECT_EQ(event->data_length, 20000u);
    EXPECT_EQ(event->data[0], 36);
    bool pattern = true;
    for (int k = 1; k < kAtZuEventDataMax; ++k)
        pattern = pattern && event->data[k] == static_cast<BYTE>(k * 7);
    EXPECT_TRUE(pattern);
    EXPECT_EQ(trace.MessagesWith("WARNING: m_InEvent.data_length=20000 > sizeof(event.data)-0").size(), 1u);
    // The next event starts right after the 20000 octets.
    ASSERT_TRUE(iface.Traffics[i]->ReceiveEvent(*event, 3000, nullptr, CAtZuEvent::etData, TRUE));
    EXPECT_EQ(event->data_length, 3u);
    EXPECT_EQ(CFakeEmulator::Hex(event->data, 3), "24cafe");
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, OversizedEventClosesTheLinkBeforeTheBufferGrows)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    trace.Reset();
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    int32_t id = 0;
    for (uint32_t length : {0xFFFFFFF8u, 0x80000000u, kAtZuMaxEventLength + 1}) {
        const int32_t i = OpenTraffic(iface, fake, id);
        SBaseChan& chan = *iface.Traffics[i];
        ASSERT_TRUE(fake.Command("raw " + std::to_string(id) + " " + CFakeEmulator::Hex32(20) +
                                 CFakeEmulator::Hex32(length) + "00112233"));
        auto event = std::make_unique<CAtZuEvent>();
        EXPECT_FALSE(chan.ReceiveEvent(*event, 1000, nullptr, 0, TRUE)) << length;
        EXPECT_FALSE(chan.IsOpen());
        EXPECT_LE(chan.GetCapacity(), 131072);
        EXPECT_EQ(trace.MessagesWith("exceeds 1048576, closing the link").size(), 1u);
        trace.Reset();
        ++id;
    }
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, EventAtTheBoundIsTakenWhole)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    const int32_t i = OpenTraffic(iface, fake, 0);
    ASSERT_TRUE(fake.Command("big 0 " + std::to_string(kAtZuMaxEventLength) + " 2401"));
    auto event = std::make_unique<CAtZuEvent>();
    ASSERT_TRUE(iface.Traffics[i]->ReceiveEvent(*event, 5000, nullptr, CAtZuEvent::etData, TRUE));
    EXPECT_EQ(event->data_length, kAtZuMaxEventLength);
    ASSERT_TRUE(iface.Traffics[i]->ReceiveEvent(*event, 5000, nullptr, CAtZuEvent::etData, TRUE));
    EXPECT_EQ(event->data_length, 2u);
    EXPECT_TRUE(iface.Traffics[i]->IsOpen());
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, SendsArriveWholeAroundTheOneSendLimit)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    const int32_t i = OpenTraffic(iface, fake, 4);
    for (uint32_t length : {0u, 4088u, 4089u, 16384u}) {
        std::string data(length, '\0');
        for (uint32_t k = 0; k < length; ++k)
            data[k] = static_cast<char>(k * 13);
        ASSERT_TRUE(iface.Traffics[i]->SendEvent(CAtZuEvent::etData, data.data(), length));
        ASSERT_TRUE(fake.WaitFor("EVENT 4 20 " + CFakeEmulator::Hex(data.data(), length) + "\n"));
    }
    EXPECT_EQ(iface.Traffics[i]->GetSendFailures(), 0);
    // A longer event is refused whole, never cut.
    const std::string tooLong(16385, 'x');
    EXPECT_FALSE(iface.Traffics[i]->SendEvent(CAtZuEvent::etData, tooLong.data(), 16385));
    EXPECT_EQ(trace.MessagesWith("WARNING: SBaseChan::SendEvent(), 16385 data octets, at most 16384").size(), 1u);
    ASSERT_TRUE(iface.Traffics[i]->SendEvent(CAtZuEvent::etData, "\x24", 1));
    ASSERT_TRUE(fake.WaitFor("EVENT 4 20 24\n"));
    EXPECT_EQ(fake.Lines("EVENT 4 20 ").size(), 5u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, FailedSendsAreTracedSparingly)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--linger");
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    trace.Reset();
    iface.Control.Shutdown();
    BYTE octet = 1;
    for (int k = 1; k <= 10000; ++k)
        ASSERT_FALSE(iface.Control.SendEvent(CAtZuEvent::etData, &octet, 1));
    EXPECT_EQ(iface.Control.GetSendFailures(), 10000);
    const auto lines = trace.MessagesWith("WARNING: SBaseChan::SendEvent(LPCVOID) failed ");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines[9].find("failed 10 times, =-1, WSAGetLastError()="), std::string::npos);
    EXPECT_NE(lines[10].find("failed 10000 times"), std::string::npos);
    EXPECT_EQ(trace.MessagesWith("WARNING: SBaseChan::SendEvent()-2, this=").size(), 10000u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, DisconnectCheckAndPeerClose)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    trace.Reset();
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    EXPECT_FALSE(iface.Control.CheckForDisconnect(0, nullptr));
    // Pending data do not count as a close.
    ASSERT_TRUE(fake.Command("ack 1 1"));
    EXPECT_FALSE(iface.Control.CheckForDisconnect(0, nullptr));
    EXPECT_FALSE(iface.Control.CheckForDisconnect(300, nullptr));
    ASSERT_TRUE(fake.Command("closecontrol"));
    EXPECT_TRUE(iface.Control.CheckForDisconnect(2000, nullptr));
    // Receiving takes the pending event, then sees the close and closes the channel.
    auto event = std::make_unique<CAtZuEvent>();
    EXPECT_TRUE(iface.Control.ReceiveEvent(*event, 1000, nullptr, CAtZuEvent::etDataAck, TRUE));
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, 1000, nullptr, 0, TRUE));
    EXPECT_FALSE(iface.Control.IsOpen());
    EXPECT_EQ(iface.Control.GetUsed(), 0);
    EXPECT_EQ(trace.MessagesWith("SBaseChan::ReceiveEvent(), Close()").size(), 1u);
    // A closed channel answers false everywhere.
    EXPECT_FALSE(iface.Control.CheckForDisconnect(0, nullptr));
    EXPECT_FALSE(iface.Control.SendEvent(CAtZuEvent::etData, "x", 1));
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorLink, ReceiveTimesOutAndAsksTheInterrupter)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake);
    CAtZuDataIface iface;
    OpenControl(iface, fake);
    auto event = std::make_unique<CAtZuEvent>();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, 250, nullptr, 0, TRUE));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(240));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    struct CStop : CZuInterrupter
    {
        int asked = 0;
        BOOL CheckInterrupt() override { return ++asked >= 3; }
    } stop;
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(iface.Control.ReceiveEvent(*event, -1, &stop, 0, TRUE));
    EXPECT_EQ(stop.asked, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(iface.Control.IsOpen());
    EXPECT_TRUE(fake.Finish());
}

} // namespace
