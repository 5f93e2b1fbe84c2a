// The message intake and the call correlation keys: DNS pairing (concurrent queries on one
// address pair kept apart by the DNS ID), the three filter modes with their markers and pending
// queues, time-outs run once a second, flushing, the FTP host-port, DIAMETER and LDAP keys, the
// indexed call look-up against the plain scan, and a replay of shuffled markers and closes.
#include "capture/calls/CallIntake.h"
#include "capture/calls/PartyField.h"

#include "capture/hooks/IPHookData.h"
#include "capture/parser/MsgHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A captured frame at the given time with the codes.
stock_msg* Frame(uint32_t seconds, uint32_t ns, std::initializer_list<int32_t> codes)
{
    auto* m = new stock_msg;
    m->m_Header[0] = 56;
    Put32(m->m_Header + zu_msg_header::timeSeconds, seconds);
    Put32(m->m_Header + zu_msg_header::timeNanoseconds, ns);
    for (int32_t c : codes)
        m->AddCode(c);
    return m;
}

// Filter entries that every message matches (or none, with direction mask 0).
std::vector<CCallFilterEntry> Entries(bool match)
{
    std::vector<CCallFilterEntry> e(kMsgFilterEntryCount);
    for (auto& entry : e) {
        entry.m_Msg.m_Codes.m_bDefault = true;
        entry.m_Msg.m_DirectionMask = match ? 3 : 0;
    }
    return e;
}

struct Dns
{
    uint16_t clientPort;
    int id;
    bool answer;
    uint32_t seconds;
};

class Intake
{
public:
    explicit Intake(int filterMode = 0, bool match = true) : m_intake(Settings(filterMode), Entries(match))
    {
        m_intake.SetDecoder([this](stock_msg&, bool sequential) { m_decodes += sequential ? 1 : 100; });
    }
    static const CDecodingSettings& Settings(int filterMode)
    {
        static CDecodingSettings s[3];
        s[filterMode].m_FilterMode = static_cast<BYTE>(filterMode);
        return s[filterMode];
    }
    // A DNS query or answer between 127.0.0.1:port and 127.0.0.1:53, correlated and taken in;
    // the kinds of the messages written ('Q'/'A' for frames, 'S'/'E' for markers) are logged.
    void Take(const Dns& d, uint32_t ns = 0)
    {
        stock_msg* m = Frame(d.seconds, ns, {d.answer ? 11153 : 11152});
        CIPHookData data(nullptr);
        data.m_nIPProtocol = 17;
        const CSockAddr client("127.0.0.1", d.clientPort), server("127.0.0.1", 53);
        data.m_srcSockAddr = d.answer ? server : client;
        data.m_dstSockAddr = d.answer ? client : server;
        data.m_nIdentifier = d.id;
        m_intake.CorrelateCalls(*m, data);
        m_intake.TakeMsg(m);
        Collect();
    }
    void Collect()
    {
        for (size_t i = 0; i < m_intake.GetMsgCount(); ++i) {
            const stock_msg* m = m_intake.GetMsg(i);
            const stock_call* c = m->GetFirstCall();
            const int index = c ? static_cast<int>(static_cast<uint32_t>(c->GetId()) & 0x7FFFFFFF) : -1;
            std::string item;
            if (m->GetKind() == 100)
                item = (m->FindCode(1) ? "E" : "S") + std::to_string(index);
            else
                item = (m->FindCode(11153) ? "A" : "Q") + std::to_string(index);
            m_log += (m_log.empty() ? "" : " ") + item;
        }
        m_intake.ReleaseMsgs();
    }
    CCallIntake m_intake;
    std::string m_log;
    int m_decodes = 0;
};

} // namespace

TEST(CallIntakeTest, DnsQueriesPairByAddressesAndId)
{
    struct Case
    {
        const char* what;
        std::vector<Dns> msgs;
        bool flush;
        const char* log;
    };
    const Case cases[] = {
        {"query and answer", {{4000, 7, false, 10}, {4000, 7, true, 10}}, false, "S0 Q0 A0 E0"},
        {"concurrent ids on one pair kept apart, answered out of order",
         {{4000, 1, false, 10}, {4000, 2, false, 10}, {4000, 2, true, 10}, {4000, 1, true, 10}},
         false,
         "S0 Q0 S1 Q1 A1 E1 A0 E0"},
        {"answer without a query closes nothing: written alone", {{4000, 9, true, 10}}, false, "A-1"},
        {"a second query with the same key reuses the open call",
         {{4000, 5, false, 10}, {4000, 5, false, 10}, {4000, 5, true, 10}},
         false,
         "S0 Q0 Q0 A0 E0"},
        {"other client port, other call",
         {{4000, 5, false, 10}, {4001, 5, false, 10}, {4001, 5, true, 10}},
         false,
         "S0 Q0 S1 Q1 A1 E1"},
        {"unanswered query ends by flush", {{4000, 3, false, 10}}, true, "S0 Q0 E0"},
    };
    for (const Case& c : cases) {
        Intake in;
        for (const Dns& d : c.msgs)
            in.Take(d);
        if (c.flush) {
            in.m_intake.FlushCalls();
            in.Collect();
        }
        EXPECT_EQ(c.log, in.m_log) << c.what;
    }
}

// The keys and party texts of DNS calls are the address texts: addresses that compare equal
// but print apart (IPv6 scopes) keep their own calls, and many more addresses than are kept
// formatted still each get their own text.
TEST(CallIntakeTest, DnsCallKeysAndPartiesTakeEachAddresssOwnText)
{
    std::vector<CSockAddr> clients;
    for (uint32_t scope : {0u, 3u, 7u}) {
        CSockAddr a("fe80::1", 4000);
        a.SetScopeId(scope);
        clients.push_back(a);
    }
    for (int i = 0; i < 5000; ++i)
        clients.emplace_back(i % 2 ? "192.0.2.7" : "2001:db8::7", 1024 + i);
    clients.push_back(clients[1]); // again, after the kept texts were dropped
    // The ends of the port range and an address without a port, beside the same host with one.
    for (const int port : {0, 65535, 10, 9})
        clients.emplace_back(port % 2 ? "2001:db8::9" : "192.0.2.9", port);
    CSockAddr noPort("192.0.2.9", 0);
    noPort.ClearPort();
    clients.push_back(noPort);
    clients.emplace_back("192.0.2.9", 0);
    // Texts longer than a party field.
    clients.emplace_back("2001:db8:1234:5678:9abc:def0:1234:5678", 65535);
    clients.emplace_back("2001:db8:1234:5678:9abc:def0:1234:5678", 7);
    ASSERT_TRUE(clients[0] == clients[1]) << "the scope does not take part in the comparison";
    ASSERT_NE(clients[0].ToString(true), clients[1].ToString(true));
    CCallIntake intake(Intake::Settings(0), Entries(true));
    intake.SetDecoder([](stock_msg&, bool) {});
    const CSockAddr server("fe80::53", 53);
    std::vector<const stock_call*> calls;
    for (size_t i = 0; i < clients.size(); ++i) {
        std::unique_ptr<stock_msg> m(Frame(10, 0, {11152}));
        CIPHookData data(nullptr);
        data.m_nIPProtocol = 17;
        data.m_srcSockAddr = clients[i];
        data.m_dstSockAddr = server;
        data.m_nIdentifier = 1;
        intake.CorrelateCalls(*m, data);
        const stock_call* call = intake.FindCallById(m->GetCallId(), 0);
        ASSERT_NE(nullptr, call) << i;
        const std::string client(clients[i].ToString(true).GetString());
        EXPECT_EQ("17 " + client + " " + server.ToString(true).GetString() + " 1",
                  std::string(call->m_KeyRecord.m_Key.GetString()))
            << i;
        // Both whole party fields, as the address texts make them.
        BYTE parties[2][kPartyFieldSize];
        FormatPartyField(parties[0], client.c_str());
        FormatPartyField(parties[1], server.ToString(true).GetString());
        EXPECT_EQ(0, std::memcmp(parties[0], call->m_CallData + zu_call_data::callingParty, kPartyFieldSize)) << i;
        EXPECT_EQ(0, std::memcmp(parties[1], call->m_CallData + zu_call_data::calledParty, kPartyFieldSize)) << i;
        calls.push_back(call);
    }
    EXPECT_NE(calls[0], calls[1]);
    EXPECT_NE(calls[1], calls[2]);
    EXPECT_EQ(calls[1], calls[5003]);
    EXPECT_EQ("192.0.2.9", std::string(reinterpret_cast<const char*>(calls[calls.size() - 4]->m_CallData +
                                                                     zu_call_data::callingParty)));
    EXPECT_NE(calls[calls.size() - 4], calls[calls.size() - 3]);
}

TEST(CallIntakeTest, DurationAndEndTimeOfAnsweredAndFlushedCalls)
{
    Intake in;
    in.Take({4000, 1, false, 100}, 500000000);
    stock_call* answered = in.m_intake.GetCall(0);
    in.Take({4000, 1, true, 103}, 250000000);
    EXPECT_EQ(2u, zu_msg_header::U32(answered->m_CallData, 0)); // 2.75 s
    EXPECT_EQ(750000000u, zu_msg_header::U32(answered->m_CallData, 4));
    EXPECT_EQ(2, answered->m_State);

    in.Take({4000, 2, false, 104});
    stock_call* open = in.m_intake.GetCall(1);
    in.m_intake.FlushCalls();
    ASSERT_EQ(1u, in.m_intake.GetMsgCount());
    const stock_msg* end = in.m_intake.GetMsg(0);
    EXPECT_TRUE(end->FindCode(1));
    EXPECT_EQ(0xFFFFFFFFu, zu_msg_header::U32(*end, zu_msg_header::timeSeconds)) << "never ended: unset end time";
    EXPECT_EQ(2, open->m_State);
    EXPECT_EQ(0, std::memcmp(open->m_CallData + zu_call_data::callingParty, "127.0.0.1:4000", 15));
}

TEST(CallIntakeTest, ModeZeroUnmatchedMessageStillEndsItsCall)
{
    // Nothing matches: no message is written, no call is shown, so no markers either; the call
    // still closes.
    Intake hidden(0, false);
    hidden.Take({4000, 1, false, 10});
    hidden.Take({4000, 1, true, 10});
    EXPECT_EQ("", hidden.m_log);
    EXPECT_EQ(1, hidden.m_intake.GetCall(0)->m_State);
}

// A message whose link set has no entry of its own (the link word holds up to 1023) is filtered
// by the entry of its remainder by 32, in every filter mode; only that entry lets it through.
TEST(CallIntakeTest, HighLinkSetsAreFilteredByTheirRemaindersEntry)
{
    for (int mode : {0, 1, 2}) {
        for (const uint16_t linkSet : {uint16_t{8}, uint16_t{40}, uint16_t{1000}}) {
            std::vector<CCallFilterEntry> entries = Entries(false);
            entries[linkSet % 32].m_Msg.m_DirectionMask = 3;
            CCallIntake intake(Intake::Settings(mode), entries);
            intake.SetDecoder([](stock_msg&, bool) {});
            auto* m = Frame(10, 0, {});
            m->m_Header[0] = 101;
            const uint16_t word = static_cast<uint16_t>(linkSet << 6 | 1);
            m->m_Header[zu_msg_header::linkWord] = static_cast<BYTE>(word);
            m->m_Header[zu_msg_header::linkWord + 1] = static_cast<BYTE>(word >> 8);
            intake.TakeMsg(m);
            intake.FlushCalls();
            EXPECT_EQ(mode == 0 ? 1u : 0u, intake.GetMsgCount()) << "mode " << mode << " link set " << linkSet;
            intake.ReleaseMsgs();
        }
    }
}

TEST(CallIntakeTest, CallModeQueuesUntilTheCallEnds)
{
    Intake in(1);
    in.Take({4000, 1, false, 10});
    in.Take({4000, 2, false, 10});
    in.Take({4000, 1, false, 10});
    EXPECT_EQ("", in.m_log) << "open calls hold their messages";
    in.Take({4000, 1, true, 11});
    EXPECT_EQ("S0 Q0 Q0 A0 E0", in.m_log);
    EXPECT_EQ(2 + 100 * 2, in.m_decodes) << "markers in the sequential pass, queued messages without it";
    in.m_log.clear();
    in.m_intake.FlushCalls();
    in.Collect();
    EXPECT_EQ("S1 Q1 E1", in.m_log);

    Intake never(1, false);
    never.Take({4000, 1, false, 10});
    never.Take({4000, 1, true, 10});
    never.m_intake.FlushCalls();
    never.Collect();
    EXPECT_EQ("", never.m_log) << "a call that never matched writes nothing";
}

TEST(CallIntakeTest, ExpiryOncePerSecondAndNeverWithoutTimeOrTimeout)
{
    struct Case
    {
        const char* what;
        int32_t dnsTimeout;
        bool unsetTime;
        std::vector<uint32_t> probes; // (seconds, ns) pairs
        int state;
    };
    const Case cases[] = {
        {"deadline passed", 5, false, {16, 0}, 2},
        {"exactly at the deadline: not later", 5, false, {15, 0}, 0},
        {"later in the same second as an earlier probe: skipped", 5, false, {15, 0, 15, 1}, 0},
        {"next second runs again", 5, false, {15, 0, 15, 1, 16, 0}, 2},
        {"time-out 0 never expires", 0, false, {100000, 0}, 0},
        {"no header time never expires", 5, true, {100000, 0}, 0},
    };
    for (const Case& c : cases) {
        CDecodingSettings settings;
        settings.m_Limits[8] = c.dnsTimeout;
        CCallIntake intake(settings, Entries(true));
        stock_msg* m = Frame(c.unsetTime ? 0xFFFFFFFF : 10, c.unsetTime ? 0xFFFFFFFF : 0, {11152});
        CIPHookData data(nullptr);
        data.m_nIdentifier = 1;
        intake.CorrelateCalls(*m, data);
        intake.TakeMsg(m);
        intake.ReleaseMsgs();
        for (size_t i = 0; i + 1 < c.probes.size(); i += 2)
            intake.ExpireCalls(c.probes[i], c.probes[i + 1]);
        EXPECT_EQ(c.state, intake.GetCall(0)->m_State) << c.what;
        if (c.state == 2) {
            EXPECT_EQ(1u, intake.GetMsgCount()) << c.what << ": the visible call's end marker";
        }
    }
}

TEST(CallIntakeTest, ExpiredUnlistedSlotsAreReused)
{
    CDecodingSettings settings;
    settings.m_Limits[8] = 1;
    CCallIntake intake(settings, Entries(false)); // nothing shown: calls are never listed
    const auto query = [&](uint32_t s, int id) {
        stock_msg* m = Frame(s, 0, {11152});
        CIPHookData data(nullptr);
        data.m_nIdentifier = id;
        intake.CorrelateCalls(*m, data);
        intake.TakeMsg(m);
        intake.ReleaseMsgs();
    };
    query(10, 1);
    query(20, 2); // the expiry before its look-up closes the first call and lists its slot
    EXPECT_EQ(1u, intake.GetCallCount());
    EXPECT_NE(std::string::npos, std::string(intake.GetCall(0)->m_KeyRecord.m_Key).find(" 2"));
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), intake.GetCall(0)->GetId()) << "the reused slot's id is its index";
    query(20, 3); // same second: no expiry, a new slot
    EXPECT_EQ(2u, intake.GetCallCount());
}

TEST(CallIntakeTest, FtpHostPortOnlyForIPv4Hosts)
{
    for (const bool v6 : {false, true}) {
        CDecodingSettings settings;
        CCallIntake intake(settings, Entries(true));
        stock_msg* m = Frame(10, 0, {0x4201});
        CIPHookData data(nullptr);
        data.m_srcSockAddr = CSockAddr("127.0.0.1", 5000);
        data.m_dstSockAddr = CSockAddr("127.0.0.1", 21);
        data.m_strCommand = "PORT";
        const BYTE host[16] = {127, 0, 0, 1};
        data.m_hostNumber = CZuBitString(host, v6 ? 16 : 4);
        data.m_nHostPort = 6000;
        intake.CorrelateCalls(*m, data);
        intake.TakeMsg(m);
        ASSERT_EQ(1u, intake.GetCallCount());
        EXPECT_EQ(v6 ? 0 : 1, intake.GetCall(0)->m_KeyRecord.m_Addresses.GetSize());
        // The data connection's frame finds the call by address.
        stock_msg* d = Frame(10, 1, {277});
        CIPHookData dd(nullptr);
        dd.m_srcSockAddr = CSockAddr("127.0.0.1", 6000);
        dd.m_dstSockAddr = CSockAddr("127.0.0.1", 20);
        intake.CorrelateCalls(*d, dd);
        EXPECT_EQ(v6 ? -1 : intake.GetCall(0)->GetId(), d->GetCallId());
        intake.TakeMsg(d);
    }
}

TEST(CallIntakeTest, DiameterAndLdapKeys)
{
    struct Step
    {
        int32_t code;
        int request; // DIAMETER R flag or LDAP: 1 request, 0 answer
        uint32_t hop;
        bool attached;
        int stateAfter; // state of call 0 (2: shown, its end marker written), -1 no call
    };
    struct Case
    {
        const char* what;
        bool ldap;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"DIAMETER answer without request", false, {{0x2F01, 0, 1, false, -1}}},
        {"DIAMETER request then answer", false, {{0x2F01, 1, 1, true, 0}, {0x2F01, 0, 1, true, 2}}},
        {"DIAMETER answer of another hop", false, {{0x2F01, 1, 1, true, 0}, {0x2F01, 0, 2, false, 0}}},
        {"LDAP bind request and response", true, {{21856, 1, 4, true, 0}, {21857, 0, 4, true, 2}}},
        {"LDAP response without request", true, {{21857, 0, 4, false, -1}}},
    };
    for (const Case& c : cases) {
        CDecodingSettings settings;
        CCallIntake intake(settings, Entries(true));
        for (const Step& s : c.steps) {
            stock_msg* m = Frame(10, 0, {s.code});
            CIPHookData data(nullptr);
            data.m_nRequestFlag = static_cast<uint8_t>(s.request);
            data.m_dwCommandCode = 257;
            data.m_dwHopByHopId = s.hop;
            data.m_nMessageId = static_cast<int32_t>(s.hop);
            data.m_strOriginHost = s.request ? "client.example" : "server.example";
            intake.CorrelateCalls(*m, data);
            EXPECT_EQ(s.attached, m->GetCallId() != -1) << c.what;
            intake.TakeMsg(m);
            intake.ReleaseMsgs();
            if (s.stateAfter < 0)
                EXPECT_EQ(0u, intake.GetCallCount()) << c.what;
            else
                EXPECT_EQ(s.stateAfter, intake.GetCall(0)->m_State) << c.what;
        }
    }
}

TEST(CallIntakeTest, IndexedLookupAnswersAsTheScan)
{
    std::mt19937 rng(79);
    CDecodingSettings settings;
    for (const bool sequential : {true, false}) {
        CCallIntake intake(settings, Entries(true));
        intake.SetSequentialPass(sequential);
        for (int i = 0; i < 300; ++i) {
            std::unique_ptr<stock_msg> m(Frame(10, 0, {11152}));
            m->m_Header[zu_msg_header::linkWord] = static_cast<BYTE>((rng() % 3) << 6);
            stock_call* call = intake.NewCall(*m, rng() % 4 != 0);
            if (rng() % 5 == 0) call->m_Superseded = true;
            if (rng() % 3 == 0) intake.CloseCall(call, *m);
        }
        for (int i = 0; i < 2000; ++i) {
            stock_msg probe;
            probe.m_Header[0] = 56;
            probe.m_Header[zu_msg_header::linkWord] = static_cast<BYTE>((rng() % 3) << 6);
            const int pick = static_cast<int>(rng() % 4);
            if (pick == 0) probe.SetCallId(static_cast<int32_t>(0x80000000u | (rng() % 320)));
            if (pick == 1) probe.SetCallId(-1);
            if (pick == 2) probe.SetCallId(static_cast<int32_t>(rng() % 5));
            if (rng() % 3 == 0)
                probe.Extras().m_CallOfSubPdu.SetAt(CZuSubPDUIdx{1, 0},
                                                    0x80000000u | static_cast<uint32_t>(rng() % 320));
            const int highest = static_cast<int>(rng() % 3);
            ASSERT_EQ(intake.FindCallForMsgByScan(probe, highest), intake.FindCallForMsg(probe, highest))
                << "probe " << i;
        }
    }
}

// Shuffled replays of queries, answers, time-outs, flushes and re-load markers: every message and
// call is freed exactly once whatever the order (the sanitizer build checks it).
TEST(CallIntakeTest, ShuffledReplayFreesEverythingOnce)
{
    for (int round = 0; round < 40; ++round) {
        std::mt19937 rng(static_cast<unsigned>(round));
        CDecodingSettings settings;
        settings.m_FilterMode = static_cast<BYTE>(round % 3);
        settings.m_Limits[8] = 2;
        {
            CCallIntake intake(settings, Entries(round % 2 == 0));
            uint32_t now = 10;
            for (int step = 0; step < 200; ++step) {
                const int op = static_cast<int>(rng() % 7);
                now += rng() % 2;
                if (op <= 2) {
                    stock_msg* m = Frame(now, static_cast<uint32_t>(step), {op == 0 ? 11153 : 11152});
                    CIPHookData data(nullptr);
                    data.m_nIdentifier = static_cast<int>(rng() % 6);
                    data.m_srcSockAddr = CSockAddr("127.0.0.1", op == 0 ? 53 : 4000);
                    data.m_dstSockAddr = CSockAddr("127.0.0.1", op == 0 ? 4000 : 53);
                    intake.CorrelateCalls(*m, data);
                    intake.TakeMsg(m, 0);
                } else if (op == 3) {
                    intake.ExpireCalls(now, 0);
                } else if (op == 4) {
                    intake.FlushCalls();
                } else if (op == 5 && intake.GetCallCount()) {
                    // A stored marker replayed in a re-load.
                    stock_call* call = intake.GetCall(rng() % intake.GetCallCount());
                    intake.SetSequentialPass(false);
                    intake.TakeMsg(stock_msg::MakeCallMarker(*call, rng() % 2 == 0));
                    intake.SetSequentialPass(true);
                }
                if (rng() % 3 == 0) intake.ReleaseMsgs();
            }
            intake.FlushCalls();
        }
    }
    SUCCEED();
}

TEST(CallIntakeTest, QuicAndL2capSubPduCalls)
{
    CDecodingSettings settings;
    CCallIntake intake(settings, Entries(true));
    const CZuSubPDUIdx first{0, -1}, second{1, -1};
    const auto take = [&](std::initializer_list<int32_t> codes, const CIPHookData& data,
                          const std::vector<CCorrelationNode>& nodes) {
        stock_msg* m = Frame(10, 0, codes);
        intake.CorrelateCalls(*m, data, &nodes);
        std::vector<int32_t> ids;
        for (const CCorrelationNode& node : nodes) {
            uint32_t id = 0;
            ids.push_back(m->GetExtras().m_CallOfSubPdu.Lookup(node.m_Path.front(), id) ? static_cast<int32_t>(id) : 0);
        }
        intake.TakeMsg(m);
        intake.ReleaseMsgs();
        return ids;
    };
    const int32_t call0 = static_cast<int32_t>(0x80000000u), call1 = static_cast<int32_t>(0x80000001u);

    // QUIC: an Initial (type 0) opens a call under its DCID; a short-header packet with that DCID
    // finds it; a packet of another type with unknown ids finds none.
    CIPHookData quic(nullptr);
    quic.m_srcSockAddr = CSockAddr("127.0.0.1", 4433);
    quic.m_dstSockAddr = CSockAddr("127.0.0.1", 50000);
    quic.m_packetTypes[first] = 0;
    quic.m_dstConnectionIds[first] = "c0ffee";
    quic.m_srcConnectionIds[first] = "beef";
    quic.m_packetTypes[second] = 1;
    quic.m_dstConnectionIds[second] = "unknown";
    EXPECT_EQ((std::vector<int32_t>{call0, 0}), take({31360}, quic, {{{first}}, {{second}}}));
    EXPECT_EQ(2, intake.GetCall(0)->m_KeyRecord.m_Addresses.GetSize());
    CIPHookData shortHeader(nullptr);
    shortHeader.m_dstConnectionIds[first] = "c0ffee";
    EXPECT_EQ((std::vector<int32_t>{call0}), take({31361}, shortHeader, {{{first}}}));
    // A second path element is looked up when the first has no value.
    CIPHookData nested(nullptr);
    nested.m_dstConnectionIds[second] = "c0ffee";
    EXPECT_EQ((std::vector<int32_t>{call0}), take({31361}, nested, {{{first, second}}}));

    // L2CAP: a connection request (code 2) opens a call under its request key and the handle and
    // source CID; its response (code 3) answers it and adds the handle and destination CID, under
    // which the data channel's frames (event 2194) find it.
    CIPHookData request(nullptr);
    request.m_connectionHandles[first] = 11;
    request.m_codes[first] = 2;
    request.m_srcCids[first] = 0x40;
    request.m_psms[first] = 25;
    EXPECT_EQ((std::vector<int32_t>{call1}), take({2194}, request, {{{first}, 2195}}));
    CIPHookData response(nullptr);
    response.m_connectionHandles[first] = 11;
    response.m_codes[first] = 3;
    response.m_srcCids[first] = 0x40;
    response.m_dstCids[first] = 0x41;
    response.m_statuses[first] = 0;
    EXPECT_EQ((std::vector<int32_t>{call1}), take({2194}, response, {{{first}, 2196}}));
    const stock_call* l2cap = intake.GetCall(1);
    EXPECT_EQ(1, l2cap->m_CallData[zu_call_data::answeredFlag]);
    EXPECT_STREQ("65", reinterpret_cast<const char*>(l2cap->m_CallData + zu_call_data::calledParty));
    CIPHookData channel(nullptr);
    channel.m_connectionHandles[first] = 11;
    channel.m_channelIds[first] = 0x41;
    EXPECT_EQ((std::vector<int32_t>{call1}), take({2194}, channel, {{{first}, 2194}}));
    // A second response with another destination CID marks the conflict.
    response.m_dstCids[first] = 0x42;
    take({2194}, response, {{{first}, 2196}});
    EXPECT_EQ(1, l2cap->m_CallData[zu_call_data::conflictFlag]);
}

// An import forgets the calls that ended: the messages written (kinds, calls, order) are those
// of an intake that keeps them, over random queries, answers, time-outs and flushes, and every
// slot of an ended call is empty after the messages are taken (the sanitizer build checks that
// nothing is used after it is freed).
TEST(CallIntakeTest, ForgettingEndedCallsWritesTheSameMessages)
{
    for (int round = 0; round < 30; ++round) {
        std::string logs[2];
        for (int forget = 0; forget < 2; ++forget) {
            std::mt19937 rng(static_cast<unsigned>(round));
            Intake in(round % 3);
            in.m_intake.SetForgetEndedCalls(forget == 1);
            CDecodingSettings& settings = const_cast<CDecodingSettings&>(Intake::Settings(round % 3));
            settings.m_Limits[8] = 2;
            uint32_t now = 10;
            for (int step = 0; step < 300; ++step) {
                const int op = static_cast<int>(rng() % 6);
                now += rng() % 2;
                if (op <= 3) {
                    in.Take({static_cast<uint16_t>(4000 + rng() % 3), static_cast<int>(rng() % 5), op == 0, now},
                            static_cast<uint32_t>(step));
                } else if (op == 4) {
                    in.m_intake.ExpireCalls(now, 0);
                    in.Collect();
                } else {
                    in.m_intake.FlushCalls();
                    in.Collect();
                }
            }
            in.m_intake.FlushCalls();
            in.Collect();
            logs[forget] = in.m_log;
            size_t ended = 0, empty = 0;
            for (size_t i = 0; i < in.m_intake.GetCallCount(); ++i) {
                const stock_call* call = in.m_intake.GetCall(i);
                if (!call)
                    ++empty;
                else if (call->m_State == 2 && call->m_Listed)
                    ++ended;
            }
            if (forget)
                EXPECT_EQ(0u, ended) << "round " << round;
            else
                EXPECT_EQ(0u, empty) << "round " << round;
            settings.m_Limits[8] = 0;
        }
        EXPECT_EQ(logs[0], logs[1]) << "round " << round;
        EXPECT_NE(std::string::npos, logs[1].find('E')) << "round " << round;
    }
}

// The code sets of the correlation steps, taken in one walk, against the look-ups of the code list
// one set at a time, on random code lists around the sets' bounds (with codes after the first -1,
// which count for neither).
TEST(CallIntakeTest, CorrelationCodeSetsAnswerAsTheLookUps)
{
    using namespace zu_correlation_codes;
    struct CSet
    {
        unsigned bit;
        uint32_t low, high;
    };
    const CSet sets[] = {{dns, 11152, 11155},          {ftp, 0x4200, 0x42FF},     {addressCall, 1006608, 1006608},
                         {googleQuic, 23148, 23148},   {l2cap, 2194, 2194},       {quic, 31360, 31375},
                         {diameter, 0x2F00, 0x30FF},   {ldap, 21760, 22015},      {firstAddress, 277, 277},
                         {firstAddress, 20480, 20495}, {secondAddress, 278, 278}, {secondAddress, 24832, 25087}};
    std::vector<int32_t> near;
    for (const CSet& s : sets)
        for (int64_t d : {-2, -1, 0, 1, 2}) {
            near.push_back(static_cast<int32_t>(s.low + d));
            near.push_back(static_cast<int32_t>(s.high + d));
        }
    near.insert(near.end(), {0, 1, 127, 276, 279, 0x7FFFFFFF, -2, static_cast<int32_t>(0x80000000)});
    std::mt19937 rng(20261228);
    for (int round = 0; round < 20000; ++round) {
        stock_msg msg;
        const int count = static_cast<int>(rng() % (round % 50 == 0 ? stock_msg::kCodeCount + 1 : 12));
        for (int i = 0; i < count; ++i) {
            const uint32_t pick = rng();
            msg.m_Codes.Set(i, pick % 4 == 0 ? static_cast<int32_t>(rng() % 1100000)
                                             : near[static_cast<size_t>(pick >> 2) % near.size()]);
        }
        if (count < stock_msg::kCodeCount && rng() % 3 == 0) {
            msg.m_Codes.Set(count, -1);
            for (int i = count + 1; i < stock_msg::kCodeCount; ++i)
                msg.m_Codes.Set(i, near[rng() % near.size()]);
        }
        unsigned expected = 0;
        for (const CSet& s : sets) {
            bool found = false;
            msg.FindCodeInRange(s.low, s.high, found);
            if (s.low == s.high) {
                EXPECT_EQ(found, msg.FindCode(static_cast<int32_t>(s.low))) << "round " << round;
            }
            if (found) expected |= s.bit;
        }
        ASSERT_EQ(expected, ZuCorrelationCodes(msg)) << "round " << round;
    }
}
