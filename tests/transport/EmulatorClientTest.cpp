#include "transport/emulator/EmulatorTransceivers.h"

#include "../support/TraceTail.h"
#include "FakeEmulator.h"
#include "datatypes/model/DTDKinds.h"
#include "foundation/bits/TextStyle.h"
#include "stack/registry/DataTypeRegistry.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using CStateMap = CZuPCO::CTransceiver::CStateMap;

constexpr uint64_t kLinks = (1ULL << 36) | (1ULL << 5) | (1ULL << 34);
const char* const kLinksText = "0x1400000020";

// A PCO "Emu" with one type: "Host Id" (8 bits), "Len" (16 bits) and "Body" of Len octets,
// carried by two emulator transceivers on links 36 and 5 of one client, and one transceiver
// without a host member on link 34.
struct CEmuStack
{
    explicit CEmuStack(CAtZuDataIfaceClient* client)
        : t36(client, 36, CZuIdentified("HTTP/2 Service"), "Host Id"),
          t5(client, 5, CZuIdentified("Link 5"), "Host Id"), t34(client, 34, CZuIdentified("Link 34"), nullptr)
    {
        frame = Own(new CZuDTDStruct);
        auto* body = Own(new CZuDTDOctetStr);
        auto* len = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
        frame->AddMbr(CZuIdentified("Host Id"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
        frame->AddMbr(CZuIdentified("Len"), len, FALSE, nullptr);
        frame->AddSizedMbr(CZuIdentified("Body"), body, "Len", nullptr);
        bare = Own(new CZuDTDStruct);
        bare->AddMbr(CZuIdentified("Len"), len, FALSE, nullptr);
        bare->AddSizedMbr(CZuIdentified("Body"), body, "Len", nullptr);
        CArrayEx<CZuPCO::CTransceiver*> list;
        list.Add(&t36);
        list.Add(&t5);
        list.Add(&t34);
        pco = reg.AddPCO("EMU", CZuIdentified("Emu"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 950, 950),
                         CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), list,
                         CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                         CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        reg.RegisterType(CZuIdentified("Frame"), frame, 0x30, pco);
    }
    // A frame value; host < 0 gives a value of a type without the host member.
    std::unique_ptr<CZuDV> Frame(int64_t host, const std::string& body)
    {
        std::unique_ptr<CZuDV> v = (host >= 0 ? frame : bare)->CreateDV(0x23, nullptr, 0);
        if (host >= 0) ZuSetMbrInt(v.get(), "Host Id", host);
        ZuSetMbrInt(v.get(), "Len", static_cast<int64_t>(body.size()));
        ZuSetMbrOctets(v.get(), "Body", reinterpret_cast<const BYTE*>(body.data()), static_cast<uint32_t>(body.size()));
        return v;
    }

    template <class T> T* Own(T* dtd)
    {
        owned.emplace_back(dtd);
        return dtd;
    }

    // The descriptors and transceivers outlive the registry that refers to them.
    std::vector<std::unique_ptr<CZuDTD>> owned;
    CAtZuTransceiverEncDV t36;
    CAtZuTransceiverEncDV t5;
    CAtZuTransceiverEncDV t34;
    CZuDataTypeRegistry reg;
    CZuDTDStruct* frame;
    CZuDTDStruct* bare;
    CZuPCO* pco;
};

// The text of the exception that a call raises ("" when none).
template <class F> std::string Raised(F f, int32_t* code = nullptr)
{
    try {
        f();
    } catch (const CExceptionEx& e) {
        if (code) *code = e.GetCode();
        return static_cast<const char*>(e.GetErrorText());
    }
    return "";
}

TEST(EmulatorClient, ConnectionStates)
{
    CZuTraceTail trace;
    trace.Reset();
    {
        CFakeEmulator fake;
        START_FAKE(fake, "--available", kLinksText, "--sending", "0x1000000000", "--hosts", "7,300,9");
        CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
        EXPECT_EQ(client.GetState(), 0);
        EXPECT_EQ(client.Connect(nullptr), 1);
        EXPECT_EQ(client.GetAvailableLinks(), kLinks);
        EXPECT_EQ(client.GetSendingLinks(), 1ULL << 36);
        ASSERT_EQ(client.GetHosts().GetSize(), 3);
        EXPECT_EQ(client.GetHosts()[1], 300);
        EXPECT_EQ(client.GetControlEvent(), client.Control.GetDescriptor());
        EXPECT_TRUE(fake.Finish());
    }
    {
        // At most 255 hosts are taken, whatever the count says.
        std::string hosts;
        for (int h = 1; h <= 300; ++h)
            hosts += (h > 1 ? "," : "") + std::to_string(h);
        CFakeEmulator fake;
        START_FAKE(fake, "--available", kLinksText, "--hosts", hosts);
        CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kFirstLinks);
        EXPECT_EQ(client.Connect(nullptr), 1);
        ASSERT_EQ(client.GetHosts().GetSize(), 255);
        EXPECT_EQ(client.GetHosts()[254], 255);
        EXPECT_TRUE(fake.Finish());
    }
    {
        // A control answer of 1036 octets is no answer.
        CFakeEmulator fake;
        START_FAKE(fake, "--available", kLinksText, "--answer-length", "1036");
        CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
        EXPECT_EQ(client.Connect(nullptr), 3);
        EXPECT_EQ(client.GetAvailableLinks(), 0u);
        EXPECT_EQ(client.GetControlEvent(), -1);
        EXPECT_TRUE(fake.Finish());
    }
    {
        // None of the wanted links is available: state 2, and On answers false.
        CFakeEmulator fake;
        START_FAKE(fake, "--available", "0x6");
        CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
        CEmuStack stack(&client);
        CStateMap states;
        EXPECT_FALSE(stack.t36.On(states, nullptr, 1, nullptr));
        EXPECT_EQ(client.GetState(), 2);
        EXPECT_EQ(states.Find(&client), nullptr);
        EXPECT_TRUE(fake.Finish());
    }
    {
        // Nobody listens.
        CFakeEmulator fake;
        START_FAKE(fake);
        const CSockAddr address = fake.Address();
        fake.Finish();
        CAtZuDataIfaceClient client(address, CATCProvider::kSecondLinks);
        CEmuStack stack(&client);
        CStateMap states;
        EXPECT_FALSE(stack.t36.On(states, nullptr, 1, nullptr));
        EXPECT_EQ(client.GetState(), 4);
        // Without mode bit 0 the client is not connected again.
        EXPECT_FALSE(stack.t36.On(states, nullptr, 0, nullptr));
    }
}

TEST(EmulatorClient, TransmitEchoAndReceive)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--hosts", "7,263", "--echo", "--autoack");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    ASSERT_TRUE(stack.t5.On(states, nullptr, 1, nullptr));
    ASSERT_TRUE(fake.WaitFor("GREETING traffic 0 filters 0"));
    EXPECT_EQ(client.Traffics.GetSize(), 1); // one traffic link per run
    EXPECT_TRUE(stack.t36.IsReady(states));
    EXPECT_TRUE(stack.t36.IsReady2(states));
    EXPECT_TRUE(stack.t5.IsReady(states));
    EXPECT_TRUE(stack.t5.IsReady2(states));
    EXPECT_EQ(stack.t36.GetDataIface(), stack.pco);
    CArrayEx<int> fds;
    stack.t36.GetWaitHandles(states, fds);
    stack.t5.GetWaitHandles(states, fds);
    ASSERT_EQ(fds.GetSize(), 2);
    EXPECT_EQ(fds[0], client.Traffics[0]->GetDescriptor());
    EXPECT_EQ(fds[1], client.Control.GetDescriptor());

    // WantsTX: the host's low 8 bits against the client's hosts (263 serves host 7 as well).
    EXPECT_TRUE(stack.t36.WantsTX(states, stack.Frame(7, "").get()));
    EXPECT_FALSE(stack.t36.WantsTX(states, stack.Frame(8, "").get()));
    EXPECT_FALSE(stack.t36.WantsTX(states, stack.Frame(263, "").get()));
    EXPECT_FALSE(stack.t34.WantsTX(states, stack.Frame(7, "").get()));

    auto sent = stack.Frame(7, "hello");
    EXPECT_EQ(stack.t36.TX(states, nullptr, sent.get(), nullptr, 0), 1);
    ASSERT_TRUE(fake.WaitFor("EVENT 0 20 240700000800000007000568656c6c6f\n"));
    EXPECT_EQ(client.GetTraffCtrl(0).Unack.load(), 1);

    BOOL errorFlag = FALSE, gotData = FALSE;
    uint16_t value16 = 0xFFFF;
    CZuFormattedList errors;
    std::unique_ptr<CZuDV> got(stack.t36.RX(states, 2000, nullptr, &errorFlag, &value16, &errors,
                                            CArrayEx<CAtZuTransceiverBase*>(), &gotData));
    ASSERT_TRUE(got);
    EXPECT_TRUE(gotData);
    EXPECT_FALSE(errorFlag);
    EXPECT_EQ(value16, 0);
    EXPECT_EQ(ZuIntOf(ZuMbr(got.get(), "Host Id")), 7);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(got.get(), "Body"))), "hello");

    // A value without the host member goes to host 1.
    EXPECT_EQ(stack.t5.TX(states, nullptr, stack.Frame(-1, "x").get(), nullptr, 0), 1);
    ASSERT_TRUE(fake.WaitFor("EVENT 0 20 0501000003000000000178\n"));

    // The acknowledgements reach the count when the control link is read.
    for (int k = 0; k < 4 && client.GetTraffCtrl(0).Unack.load() > 0; ++k) {
        CString text;
        EXPECT_EQ(stack.t36.Drain(states, 1, &text), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(client.GetTraffCtrl(0).Unack.load(), 0);

    // The final Off reports no error and the emulator closes the control link smoothly.
    trace.Reset();
    CString text;
    EXPECT_EQ(stack.t5.Off(states, 0, &text, nullptr), 1);
    EXPECT_EQ(stack.t36.Off(states, 1, &text, nullptr), 1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(client.GetState(), 0);
    EXPECT_FALSE(client.Control.IsOpen());
    EXPECT_EQ(client.Traffics.GetSize(), 0);
    EXPECT_TRUE(trace.MessagesWith("not closed smoothly").empty());
    EXPECT_EQ(trace.MessagesWith("CAtZuDataIfaceClient::Close()-1").size(), 1u);
    EXPECT_EQ(states.Find(&client), nullptr);
    EXPECT_TRUE(fake.WaitFor("EOF control"));
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, TransmitLimitsAndHostRange)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--hosts", "1");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    trace.Reset();
    int32_t code = 0;
    // 1 octet of host and 16376 of body: one too many.
    EXPECT_EQ(Raised([&] { stack.t36.TX(states, nullptr, stack.Frame(1, std::string(16374, 'a')).get(), nullptr, 0); },
                     &code),
              "could not send: too long Emu data: 16377 bytes, whereas 16376 bytes only permitted");
    EXPECT_EQ(code, 62010);
    EXPECT_EQ(stack.t36.TX(states, nullptr, stack.Frame(1, std::string(16373, 'b')).get(), nullptr, 0), 1);
    ASSERT_TRUE(fake.WaitFor("EVENT 0 20 240100"));
    EXPECT_EQ(fake.Lines("EVENT 0 20 ")[0].size(), std::string("EVENT 0 20 ").size() + 2 * 16384);
    // A host outside 1 to 255 is refused, never sent to the host of its low 8 bits.
    for (int64_t host : {300, 0, 256}) {
        code = 0;
        EXPECT_EQ(Raised([&] { stack.t36.TX(states, nullptr, stack.Frame(host, "z").get(), nullptr, 0); }, &code),
                  "could not send: Host Id " + std::to_string(host) + " is outside 1 to 255");
        EXPECT_EQ(code, 62010);
        EXPECT_EQ(trace.MessagesWith("CAtZuTransceiverEncDV::TX: out of range Host Id: " + std::to_string(host)).size(),
                  1u);
    }
    EXPECT_EQ(client.GetTraffCtrl(0).Unack.load(), 1);
    // A closed traffic link fails the send.
    client.CloseTraffic(0);
    EXPECT_FALSE(stack.t36.IsReady(states));
    EXPECT_EQ(Raised([&] { stack.t36.TX(states, nullptr, stack.Frame(1, "q").get(), nullptr, 0); }, &code),
              "could not send: failed to send data via emulator interface");
    fake.Command("sync");
    EXPECT_EQ(fake.Lines("EVENT 0 20 ").size(), 1u);
    EXPECT_TRUE(fake.Finish());
}

struct CErrorCase
{
    int code;
    const char* textHex;
    int32_t result;
    const char* message;
};

TEST(EmulatorClient, ErrorEventsBecomeTexts)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText);
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    ASSERT_EQ(client.Connect(nullptr), 1);
    const std::string wrapA = "Failed to send message: ";
    const std::string wrapB = " (any 'send' above could cause this error)";
    const CErrorCase cases[] = {
        {1, "05", 0, "link 5 doesn't exist (or is not ready, for old-style emulators)"},
        {1, "0506", 0, "link doesn't exist (or is not ready, for old-style emulators)"},
        {1, "", 0, "link doesn't exist (or is not ready, for old-style emulators)"},
        {2, "", 0, "buffer overflow"},
        {3, "24", 0, "link 36 is not ready"},
        {3, "6869", 0, "link is not ready"},
        {4, "", 0, "script was stopped before transmission occured"},
        {5, "626164", 0, "message contents are invalid or incompatible with the protocol state: bad"},
        {5, "", 0, "message contents are invalid or incompatible with the protocol state"},
        {6, "", 0, "Unsupported command"},
        {7, "6f776e2074657874", 1, "own text"},
        {8, "", 0, "Incorrect or absent entity to process the message, check values of HostId/TerminalId parameters"},
        {9, "", 0, "Incorrect parameters were specified"},
        {64, "", 0, "System Setup or IP Setup stopped"},
        {99, "616263", 0, "error #99 (data len=3)"},
        {200, "", 0, "error #200 (data len=0)"},
    };
    trace.Reset();
    for (const CErrorCase& c : cases) {
        ASSERT_TRUE(fake.Command("error " + std::to_string(c.code) + " " + c.textHex));
        CString text;
        EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), c.result) << c.code;
        const std::string expected = c.code == 7 ? c.message : wrapA + c.message + wrapB;
        EXPECT_EQ(std::string(text), expected) << c.code;
    }
    EXPECT_EQ(trace.MessagesWith("CAtZuDataIfaceClient::CheckError(), CAtZuEvent::etError").size(), 16u);
    EXPECT_EQ(trace
                  .MessagesWith(
                      "WARNING: CAtZuTransceiverBase::CheckError, #99 (data len=3, data[0]=61, data[1]=62, data[2]=63)")
                  .size(),
              1u);
    EXPECT_EQ(
        trace
            .MessagesWith(
                "WARNING: CAtZuTransceiverBase::CheckError, #200 (data len=0, data[0]=00, data[1]=00, data[2]=00)")
            .size(),
        1u);
    // Without a text target the error is still reported; an empty error event is no error.
    ASSERT_TRUE(fake.Command("error 2"));
    EXPECT_EQ(client.ReportErrors(nullptr, TRUE, nullptr), 0);
    ASSERT_TRUE(fake.Command("raw control " + CFakeEmulator::Hex32(21) + CFakeEmulator::Hex32(0)));
    CString text;
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    // A long error text is cut to the 256-octet buffer.
    ASSERT_TRUE(fake.Command("error 7 " + std::string(600, 'a') + "62"));
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_EQ(text.GetLength(), 256);
    // The lower-case text style names the emulation setup.
    ZuSetTextStyle(1);
    ASSERT_TRUE(fake.Command("error 64"));
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 0);
    ZuSetTextStyle(0);
    EXPECT_EQ(std::string(text), wrapA + "Emulation Setup stopped" + wrapB);
    // Nothing pending: no error, after the wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(690));
    // Without waiting only what is there counts.
    EXPECT_EQ(client.ReportErrors(&text, FALSE, nullptr), 1);
    client.CloseControl();
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, AcknowledgementsAndFlowControl)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--hosts", "1");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    trace.Reset();
    const BYTE data[9] = {36, 1, 0, 0, 1, 0, 0, 0, 0x55};
    auto send = [&](int n) {
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(client.Send(0, data, sizeof data, FALSE));
    };
    std::atomic<int64_t>& unack = client.GetTraffCtrl(0).Unack;

    // 64 unacknowledged: a pending acknowledgement is not looked at.
    send(64);
    ASSERT_TRUE(fake.Command("ack 0 1"));
    EXPECT_EQ(stack.t36.IsBusy(states), 0);
    EXPECT_EQ(unack.load(), 64);
    // 65: it is applied.
    send(1);
    EXPECT_EQ(stack.t36.IsBusy(states), 0);
    EXPECT_EQ(unack.load(), 64);
    // 129 with nothing pending: busy for twice the count; 128: free.
    send(65);
    EXPECT_EQ(unack.load(), 129);
    EXPECT_EQ(stack.t36.IsBusy(states), 258);
    ASSERT_TRUE(fake.Command("ack 0 1"));
    EXPECT_EQ(stack.t36.IsBusy(states), 0);
    EXPECT_EQ(unack.load(), 128);
    // A send with the wait flag waits up to twice the count for the emulator when flooded.
    send(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stack.t36.TX(states, nullptr, stack.Frame(1, "w").get(), nullptr, CAtZuTransceiverBase::txWait), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(240));
    EXPECT_EQ(unack.load(), 130);
    // Without the wait flag the send goes at once.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(stack.t36.TX(states, nullptr, stack.Frame(1, "n").get(), nullptr, 0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(unack.load(), 131);

    // Too many acknowledged: the count goes negative and stays so.
    ASSERT_TRUE(fake.Command("ack 0 100"));
    ASSERT_TRUE(fake.Command("ack 0 40"));
    CString text;
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_EQ(unack.load(), -9);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIfaceClient::HandleDataAck()-2: unack(=-9) < 0, i=0").size(), 1u);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIfaceClient::CheckError(), HandleDataAck() failed").size(), 1u);
    EXPECT_EQ(stack.t36.IsBusy(states), 0);
    EXPECT_EQ(
        trace.MessagesWith("WARNING: CAtZuDataIfaceClient::CheckServerAvailability(): unack(=-9) < 0, i=0").size(), 1u);
    // Unknown identifiers and wrong lengths.
    ASSERT_TRUE(fake.Command("ack 77 1"));
    ASSERT_TRUE(fake.Command("ackraw 000000000100000000"));
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIfaceClient::HandleDataAck(), ack.TrafficUID=77 not found").size(),
              1u);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIfaceClient::HandleDataAck(), wrong event.data_length=9").size(),
              1u);
    fake.Command("sync");
    EXPECT_EQ(fake.Lines("EVENT 0 20 ").size(), 133u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, ClosingTrafficLinksFreesFromTheEnd)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText);
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    ASSERT_EQ(client.Connect(nullptr), 1);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(client.OpenTraffic(SAtZuTrafficFilterRecords()), k);
    EXPECT_EQ(client.GetTraffCtrl(2).TrafficUID, 2);
    trace.Reset();
    client.CloseTraffic(1);
    EXPECT_EQ(client.Traffics.GetSize(), 3);
    EXPECT_EQ(client.GetTraffCtrl(1).TrafficEvent, -1);
    client.CloseTraffic(2);
    EXPECT_EQ(client.Traffics.GetSize(), 1);
    EXPECT_EQ(client.GetTraffCtrlCount(), 1);
    EXPECT_EQ(trace.MessagesWith("CloseTraffic(), closed 2, considering last at 2, uid=2, unack=0, freeing now").size(),
              1u);
    EXPECT_EQ(trace.MessagesWith("CloseTraffic(), closed 2, considering last at 1, uid=1, unack=0, freeing now").size(),
              1u);
    EXPECT_EQ(trace.MessagesWith("CloseTraffic()-2").size(), 2u);
    // A link with unacknowledged sends stays until its last acknowledgement.
    ASSERT_EQ(client.OpenTraffic(SAtZuTrafficFilterRecords()), 1);
    EXPECT_EQ(client.GetTraffCtrl(1).TrafficUID, 3);
    const BYTE data[8] = {36, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(client.Send(1, data, sizeof data, FALSE));
    trace.Reset();
    client.CloseTraffic(1);
    EXPECT_EQ(client.Traffics.GetSize(), 2);
    EXPECT_EQ(
        trace.MessagesWith("CloseTraffic(), closed 1, considering last at 1, uid=3, unack=1, not freeing yet").size(),
        1u);
    ASSERT_TRUE(fake.Command("ack 3 1"));
    CString text;
    EXPECT_EQ(client.ReportErrors(&text, TRUE, nullptr), 1);
    EXPECT_EQ(
        trace.MessagesWith("HandleDataAck(), last ack for previously closed traff chan 1, uid=3, gonna be freed soon")
            .size(),
        1u);
    client.CloseTraffic(5);
    EXPECT_EQ(trace.MessagesWith("WARNING: CloseTraffic(), i=5, i < 0 || i >= Traffics.GetSize()(=2)").size(), 1u);
    // Close frees everything, naming links with unacknowledged sends.
    ASSERT_TRUE(client.Send(0, data, sizeof data, FALSE));
    client.Close();
    EXPECT_EQ(client.Traffics.GetSize(), 0);
    EXPECT_EQ(client.GetTraffCtrlCount(), 0);
    EXPECT_EQ(client.GetState(), 0);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuDataIfaceClient::Close(), i=0, unack=1").size(), 1u);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, ReceiveKeepsEventsOfOtherTransceiversAndNotices)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--hosts", "1");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    ASSERT_TRUE(stack.t5.On(states, nullptr, 1, nullptr));
    ASSERT_TRUE(fake.WaitFor("GREETING traffic 0"));
    // Link 5's event stays for its transceiver; link 9's goes; link 36's comes with its value.
    ASSERT_TRUE(fake.Command("traffic 0 050100000400000001000141"));
    ASSERT_TRUE(fake.Command("traffic 0 090100000400000001000142"));
    ASSERT_TRUE(fake.Command("traffic 0 240100000400341201000143"));
    BOOL activity = FALSE;
    EXPECT_EQ(stack.t36.RX(states, 500, 0x80, &activity, nullptr), nullptr);
    EXPECT_TRUE(activity);
    std::unique_ptr<CZuDV> five(stack.t5.RX(states, 500, 0x80, &activity, nullptr));
    ASSERT_TRUE(five);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(five.get(), "Body"))), "A");
    BOOL errorFlag = FALSE;
    uint16_t value16 = 0;
    CZuFormattedList errors;
    std::unique_ptr<CZuDV> got(stack.t36.RX(states, 500, nullptr, &errorFlag, &value16, &errors,
                                            CArrayEx<CAtZuTransceiverBase*>(), &activity));
    ASSERT_TRUE(got);
    EXPECT_EQ(value16, 0x1234);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(got.get(), "Body"))), "C");

    // A notice on link 34 holds the receiver once per new value.
    ASSERT_TRUE(fake.Command("traffic 0 22000000000000000078563412"));
    ASSERT_TRUE(fake.Command("traffic 0 240100000400000001000144"));
    EXPECT_EQ(stack.t36.RX(states, 500, 0x80, &activity, nullptr), nullptr);
    got.reset(stack.t36.RX(states, 500, 0x80, &activity, nullptr));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(got.get(), "Body"))), "D");
    // A link-34 event of 12 octets is no notice: it is passed over at once.
    ASSERT_TRUE(fake.Command("traffic 0 220000000000000000785634"));
    ASSERT_TRUE(fake.Command("traffic 0 240100000400000001000145"));
    got.reset(stack.t36.RX(states, 500, 0x80, &activity, nullptr));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(got.get(), "Body"))), "E");
    // A data header that claims more payload than the event holds decodes only what is there.
    ASSERT_TRUE(fake.Command("traffic 0 24010000ff7f00000100024647"));
    got.reset(stack.t36.RX(states, 500, nullptr, &errorFlag, &value16, &errors, CArrayEx<CAtZuTransceiverBase*>(),
                           &activity));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(ZuTextOf(ZuMbr(got.get(), "Body"))), "FG");
    // An event too short for a data header gives no value.
    ASSERT_TRUE(fake.Command("traffic 0 2401"));
    errorFlag = FALSE;
    errors.RemoveAll();
    got.reset(stack.t36.RX(states, 500, nullptr, &errorFlag, &value16, &errors, CArrayEx<CAtZuTransceiverBase*>(),
                           &activity));
    EXPECT_FALSE(got);
    EXPECT_TRUE(errorFlag);
    EXPECT_EQ(errors.GetSize(), 1);
    // Nothing pending: none after the time-out.
    EXPECT_EQ(stack.t36.RX(states, 0, 0x80, &activity, nullptr), nullptr);
    CString text;
    stack.t5.Off(states, 0, &text, nullptr);
    stack.t36.Off(states, 1, &text, nullptr);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, NestedRunsShareTheOuterLinkAndOffReportsErrors)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText);
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap outer, inner, own;
    ASSERT_TRUE(stack.t36.On(outer, nullptr, 1, nullptr));
    // Mode bit 1 clear: the nested run takes the outer run's link.
    ASSERT_TRUE(stack.t36.On(inner, &outer, 1, nullptr));
    EXPECT_EQ(client.Traffics.GetSize(), 1);
    EXPECT_TRUE(stack.t36.IsReady(inner));
    // Mode bit 1 set: its own link.
    ASSERT_TRUE(stack.t36.On(own, &outer, 3, nullptr));
    EXPECT_EQ(client.Traffics.GetSize(), 2);
    // Ending a nested run (mode bit 0 clear) closes only the link it opened.
    CString text;
    EXPECT_EQ(stack.t36.Off(own, 2, &text, nullptr), 1);
    EXPECT_EQ(stack.t36.Off(inner, 0, &text, nullptr), 1);
    EXPECT_EQ(client.Traffics.GetSize(), 1);
    EXPECT_TRUE(client.Traffics[0]->IsOpen());
    EXPECT_TRUE(stack.t36.IsReady(outer));
    // Drain: only with mode bit 0, without waiting.
    ASSERT_TRUE(fake.Command("error 4"));
    EXPECT_EQ(stack.t36.Drain(outer, 0, &text), 1);
    EXPECT_EQ(stack.t36.Drain(outer, 1, &text), 0);
    EXPECT_EQ(std::string(text),
              "Failed to send message: script was stopped before transmission occured (any 'send' above could "
              "cause this error)");
    // The final Off hands over the error that comes last.
    ASSERT_TRUE(fake.Command("error 2"));
    text.Empty();
    EXPECT_EQ(stack.t36.Off(outer, 1, &text, nullptr), 0);
    EXPECT_NE(std::string(text).find("buffer overflow"), std::string::npos);
    EXPECT_EQ(client.GetState(), 0);
    EXPECT_TRUE(fake.Finish());
}

TEST(EmulatorClient, OffWarnsWhenTheEmulatorKeepsTheControlLinkOpen)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--linger");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    trace.Reset();
    CString text;
    EXPECT_EQ(stack.t36.Off(states, 1, &text, nullptr), 1);
    EXPECT_EQ(trace.MessagesWith("WARNING: CAtZuTransceiverBase::Off(), DataIface->Control not closed smoothly").size(),
              1u);
    EXPECT_FALSE(client.Control.IsOpen());
    EXPECT_TRUE(fake.Finish());
}

class CTestATCProvider : public CATCProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

TEST(EmulatorClient, ProviderClientsAndLocks)
{
    CZuTraceTail trace;
    CTestATCProvider provider;
    EXPECT_EQ(provider.GetFirstClient(), nullptr);
    EXPECT_EQ(provider.GetSecondClient(), nullptr);
    provider.CreateDataIfaceClients(CSockAddr("127.0.0.1", 1), CSockAddr("127.0.0.1", 2));
    ASSERT_TRUE(provider.GetFirstClient());
    EXPECT_EQ(provider.GetFirstClient()->GetWantedLinks(), 0x3201FFFFEULL);
    EXPECT_EQ(provider.GetSecondClient()->GetWantedLinks(), 0x19FDE00600ULL);
    EXPECT_EQ(provider.GetSecondClient()->GetAddress().GetPort(), 2);
    uint64_t first = 0, second = 0;
    for (int link : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 29, 32, 33})
        first |= 1ULL << link;
    for (int link : {9, 10, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 35, 36})
        second |= 1ULL << link;
    EXPECT_EQ(first, CATCProvider::kFirstLinks);
    EXPECT_EQ(second, CATCProvider::kSecondLinks);
    EXPECT_FALSE(provider.GetFirstClient()->IsMultiThreaded());
    provider.SetMultiThreaded(TRUE, FALSE);
    EXPECT_TRUE(provider.GetFirstClient()->IsMultiThreaded());
    EXPECT_TRUE(provider.GetSecondClient()->GetTrafficLock().IsEnabled());
    provider.SetMultiThreaded(FALSE, FALSE);
    EXPECT_FALSE(provider.GetSecondClient()->IsMultiThreaded());
}

TEST(EmulatorClient, LocksSwitchedOnStillWork)
{
    CZuTraceTail trace;
    CFakeEmulator fake;
    START_FAKE(fake, "--available", kLinksText, "--sending", kLinksText, "--echo", "--autoack", "--hosts", "1");
    CAtZuDataIfaceClient client(fake.Address(), CATCProvider::kSecondLinks);
    CEmuStack stack(&client);
    CStateMap states;
    ASSERT_TRUE(stack.t36.On(states, nullptr, 1, nullptr));
    client.SetMultiThreaded(TRUE, TRUE);
    EXPECT_TRUE(client.GetTraffCtrl(0).SendLock.IsEnabled());
    // A second link takes the locks of the first.
    ASSERT_EQ(client.OpenTraffic(SAtZuTrafficFilterRecords()), 1);
    EXPECT_TRUE(client.GetTraffCtrl(1).ReceiveLock.IsEnabled());
    EXPECT_EQ(stack.t36.TX(states, nullptr, stack.Frame(1, "L").get(), nullptr, CAtZuTransceiverBase::txWait), 1);
    std::unique_ptr<CZuDV> got(stack.t36.RX(states, 2000, 0x80, nullptr, nullptr));
    ASSERT_TRUE(got);
    EXPECT_EQ(stack.t36.IsBusy(states), 0);
    CString text;
    EXPECT_EQ(client.ReportErrors(&text, FALSE, nullptr), 1);
    client.SetMultiThreaded(FALSE, FALSE);
    EXPECT_FALSE(client.GetTraffCtrl(0).SendLock.IsEnabled());
    EXPECT_EQ(stack.t36.Off(states, 1, &text, nullptr), 1);
    EXPECT_TRUE(fake.Finish());
}

} // namespace

namespace {

// Picks the type by the first payload octet: 1 the first, 2 the second, else none.
class CFirstOctetDiscr : public CZuTypeDiscr
{
public:
    int32_t Get(const CZuBitString& bits, CString*) override
    {
        if (bits.GetLengthInBytes() == 0) return -1;
        const int32_t k = bits.GetData()[0];
        return k == 1 || k == 2 ? k - 1 : -1;
    }
    void AddAlternative(CZuDTD*, int32_t, int64_t*) override {}
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CFirstOctetDiscr>(); }
};

TEST(EmulatorClient, DataToValueChoosesTheTypeByDiscrimination)
{
    CZuTraceTail trace;
    CAtZuDataIfaceClient client(CSockAddr("127.0.0.1", 9), CATCProvider::kSecondLinks);
    CAtZuTransceiverEncDV transceiver(&client, 36, CZuIdentified("Two"), "Host Id");
    CFirstOctetDiscr discr;
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CZuDTDStruct one, two;
    one.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
    one.AddMbr(CZuIdentified("Host Id"), &u8, FALSE, nullptr);
    two.AddMbr(CZuIdentified("Kind"), &u8, FALSE, nullptr);
    two.AddMbr(CZuIdentified("Word"), &u16, FALSE, nullptr);
    CZuDataTypeRegistry reg;
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(&discr);
    CArrayEx<CZuPCO::CTransceiver*> list;
    list.Add(&transceiver);
    CZuPCO* pco = reg.AddPCO("EMU", CZuIdentified("Two"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 951, 951), discrs,
                             CArrayEx<CZuPCO::CTransformer*>(), list, CArrayEx<CZuPCO::CEventSet*>(),
                             CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(),
                             CArrayEx<CZuSegStreamIdExtender>());
    reg.RegisterType(CZuIdentified("One"), &one, 0x30, pco);
    reg.RegisterType(CZuIdentified("Two"), &two, 0x30, pco);

    trace.Reset();
    BOOL errorFlag = FALSE;
    CZuFormattedList errors;
    const BYTE first[] = {36, 0, 0, 0, 2, 0, 0, 0, 1, 9};
    std::unique_ptr<CZuDV> v = transceiver.Data2DV(first, sizeof first, &errorFlag, &errors);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &one);
    EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Host Id")), 9);
    EXPECT_FALSE(errorFlag);
    const BYTE second[] = {36, 0, 0, 0, 3, 0, 0, 0, 2, 0x12, 0x34};
    v = transceiver.Data2DV(second, sizeof second, &errorFlag, &errors);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetDTD(), &two);
    EXPECT_EQ(ZuIntOf(ZuMbr(v.get(), "Word")), 0x1234);
    // The host member is absent: host 1, in range.
    EXPECT_TRUE(trace.MessagesWith("Data2DV: out of range").empty());
    // No type for the payload: no value.
    const BYTE third[] = {36, 0, 0, 0, 1, 0, 0, 0, 3};
    EXPECT_FALSE(transceiver.Data2DV(third, sizeof third, &errorFlag, &errors));
    // A payload cut short decodes with errors, and the value still comes.
    const BYTE cut[] = {36, 0, 0, 0, 2, 0, 0, 0, 2, 0x12};
    errorFlag = FALSE;
    errors.RemoveAll();
    v = transceiver.Data2DV(cut, sizeof cut, &errorFlag, &errors);
    EXPECT_TRUE(v);
    EXPECT_TRUE(errorFlag);
    EXPECT_GE(errors.GetSize(), 1);
    // A host of 0 is traced.
    const BYTE host0[] = {36, 0, 0, 0, 2, 0, 0, 0, 1, 0};
    v = transceiver.Data2DV(host0, sizeof host0, &errorFlag, &errors);
    EXPECT_EQ(trace.MessagesWith("CAtZuTransceiverEncDV::Data2DV: out of range Host Id: 0").size(), 1u);
}

} // namespace
