// The connection records of the "HTTP/2" group: one per direction, found by the addresses of the
// lower PDUs through the index that the list keeps of them, also after a script changed the list;
// the message's own copy; the cap on records, least recently used first.
#include "tests/http/HTTP2BlockFixture.h"

#include "fieldtypes/sizes/ConsistentTypes.h"
#include "protocols/http/HTTP2Connections.h"
#include "transport/net/ValueAccess.h"

#include <gtest/gtest.h>

#include <random>

using namespace h2test;

namespace {

TEST(HTTP2Connections, AnyTakesTheFirstRecordAndCreateAppendsAnEmptyOne)
{
    CDefinitions::Get();
    auto ctx = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), TRUE, nullptr, FALSE), nullptr);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, FALSE), nullptr);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, nullptr, TRUE), nullptr);
    CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, TRUE);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RecordCount(ctx.get()), 1);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), TRUE, nullptr, FALSE), r);
    EXPECT_TRUE(DynamicTable(r).empty());
    EXPECT_EQ(IntOf(fieldtypes::FindSubVal(r, "EndOfStream")), 0);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, TRUE), r);
}

// The record's socket addresses hold the segment's ports and addresses under their own names
// (the look-up's socket address type has its members in another order).
TEST(HTTP2Connections, TheRecordHoldsTheAddressesByName)
{
    auto ctx = CDefinitions::Get().NewContext();
    CSegment seg(1, 40000, 2, 80);
    CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, TRUE);
    ASSERT_NE(r, nullptr);
    const auto* addresses = ZuAsStructuredDV(fieldtypes::FindSubVal(r, "Addresses"));
    const struct
    {
        const char* side;
        int64_t port;
        uint8_t host;
    } sides[] = {{"Source", 40000, 1}, {"Destination", 80, 2}};
    for (const auto& s : sides) {
        const auto* a = ZuAsStructuredDV(fieldtypes::FindSubVal(addresses, s.side));
        ASSERT_NE(a, nullptr) << s.side;
        EXPECT_EQ(IntOf(fieldtypes::FindSubVal(a, "Port")), s.port) << s.side;
        EXPECT_EQ(fieldtypes::FindSubVal(a, "ScopeID"), nullptr) << s.side;
        const auto* ip = dynamic_cast<const CZuBitString*>(fieldtypes::FindSubVal(a, "IP Address"));
        ASSERT_NE(ip, nullptr) << s.side;
        EXPECT_EQ(OctetsOf(*ip), (Bytes{10, 0, 0, s.host})) << s.side;
    }
    // The record is found again, also after the index was made anew.
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, FALSE), r);
    auto* conns =
        dynamic_cast<CConsistentArrayWithMapVal*>(fieldtypes::FindSubVal(ZuAsStructuredDV(ctx.get()), "Connections"));
    conns->SetIndexValid(FALSE);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, seg.tcpNode, FALSE), r);
    CSegment back(2, 80, 1, 40000);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, back.tcpNode, FALSE), nullptr);
}

// Contexts made and dropped one after another (their values may take the same places): each
// finds only its own direction, and directions that alternate find their records.
TEST(HTTP2Connections, LookUpsFollowNewContextsAndAlternatingDirections)
{
    std::vector<std::unique_ptr<CSegment>> segs;
    for (int i = 0; i < 40; ++i)
        segs.push_back(std::make_unique<CSegment>(1, 20000 + i, 2, 443));
    for (int i = 1; i < 40; ++i) {
        auto ctx = CDefinitions::Get().NewContext();
        CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i]->tcpNode, TRUE);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i]->tcpNode, FALSE), r);
        EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i - 1]->tcpNode, FALSE), nullptr) << i;
        CZuDVStruct* other = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i - 1]->tcpNode, TRUE);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i]->tcpNode, FALSE), r);
            EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[i - 1]->tcpNode, FALSE), other);
        }
        EXPECT_EQ(RecordCount(ctx.get()), 2);
    }
}

TEST(HTTP2Connections, ManyDirectionsFindTheirRecordsBeforeAndAfterAnEdit)
{
    auto ctx = CDefinitions::Get().NewContext();
    constexpr int kPairs = 200;
    std::vector<std::unique_ptr<CSegment>> up, down;
    for (int i = 0; i < kPairs; ++i) {
        up.push_back(std::make_unique<CSegment>(1, 30000 + i, 2, 443));
        down.push_back(std::make_unique<CSegment>(2, 443, 1, 30000 + i));
        ASSERT_NE(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, up.back()->tcpNode, TRUE), nullptr);
        ASSERT_NE(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, down.back()->tcpNode, TRUE), nullptr);
    }
    auto* conns =
        dynamic_cast<CConsistentArrayWithMapVal*>(fieldtypes::FindSubVal(ZuAsStructuredDV(ctx.get()), "Connections"));
    ASSERT_NE(conns, nullptr);
    EXPECT_EQ(conns->GetSize(), 2 * kPairs);
    // The list keeps the index of its records' addresses that the look-ups went through.
    const auto* list = dynamic_cast<const http2conn::CConnectionListVal*>(conns);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->GetIndex(), nullptr);
    auto check = [&] {
        for (int i = 0; i < kPairs; ++i) {
            EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, up[i]->tcpNode, FALSE), conns->GetElement(2 * i));
            EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, down[i]->tcpNode, FALSE),
                      conns->GetElement(2 * i + 1));
        }
    };
    check();
    // A script removes the first record: the index takes in the places from there on, the records
    // that moved are found at their new places, new records append.
    conns->RemoveAt(0, 1);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, up[0]->tcpNode, FALSE), nullptr);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, down[0]->tcpNode, FALSE), conns->GetElement(0));
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, up[1]->tcpNode, FALSE), conns->GetElement(1));
    CZuDVStruct* again = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, up[0]->tcpNode, TRUE);
    EXPECT_EQ(again, conns->GetElement(conns->GetSize() - 1));
}

TEST(HTTP2Connections, AMessageContextHoldsACopyOfItsOwnRecordOnly)
{
    auto ctx = CDefinitions::Get().NewContext();
    CSegment a(1, 40000, 2, 80), b(2, 80, 1, 40000), c(3, 1, 4, 2);
    DecodeFrame(ctx.get(), &a, Frame(kEndHeaders, Hex("4001 61 0131")));
    DecodeFrame(ctx.get(), &b, Frame(kEndHeaders, Hex("4001 62 0132")));
    auto message = CDefinitions::Get().NewContext();
    CPr_HTTP::HTTP2_ExtractConnection(ctx.get(), CArrayEx<CZuDV*>(), b.tcpNode, message.get());
    ASSERT_EQ(RecordCount(message.get()), 1);
    EXPECT_EQ(DynamicTable(Record(message.get())), (Fields{{"b", "2"}}));
    // The copy does not follow later changes of the live record.
    DecodeFrame(ctx.get(), &b, Frame(kEndHeaders, Hex("4001 63 0133")));
    EXPECT_EQ(DynamicTable(Record(message.get())).size(), 1u);
    // No record for the direction: the message context stays empty.
    auto none = CDefinitions::Get().NewContext();
    CPr_HTTP::HTTP2_ExtractConnection(ctx.get(), CArrayEx<CZuDV*>(), c.tcpNode, none.get());
    EXPECT_EQ(RecordCount(none.get()), 0);
}

TEST(HTTP2Connections, TheCapDropsTheLeastRecentlyUsedRecord)
{
    const int32_t old = http2conn::SetConnectionCap(3);
    auto ctx = CDefinitions::Get().NewContext();
    CSegment s1(1, 1, 2, 80), s2(1, 2, 2, 80), s3(1, 3, 2, 80), s4(1, 4, 2, 80);
    for (CSegment* s : {&s1, &s2, &s3})
        CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s->tcpNode, TRUE);
    // s1 is used again, so s2 is the least recently used one when s4 arrives.
    CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s1.tcpNode, FALSE);
    CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s4.tcpNode, TRUE);
    EXPECT_EQ(RecordCount(ctx.get()), 3);
    EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s2.tcpNode, FALSE), nullptr);
    for (CSegment* s : {&s1, &s3, &s4})
        EXPECT_NE(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, s->tcpNode, FALSE), nullptr);
    http2conn::SetConnectionCap(old);
}

// Two contexts under a small cap, looked up in a random order (finds, misses, new records): each
// context keeps the records that a plain least-recently-used model keeps, and every look-up finds
// what the model holds. The larger caps drop records from anywhere in the arrays, before and after
// the records used since.
TEST(HTTP2Connections, TwoContextsInTurnEachDropTheirLeastRecentlyUsedRecord)
{
    const struct
    {
        int32_t cap;
        int directions;
        int steps;
    } cases[] = {{3, 6, 2000}, {40, 64, 6000}, {100, 101, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        const int32_t old = http2conn::SetConnectionCap(c.cap);
        std::unique_ptr<CZuDV> contexts[2] = {CDefinitions::Get().NewContext(), CDefinitions::Get().NewContext()};
        std::vector<std::unique_ptr<CSegment>> segs;
        for (int i = 0; i < c.directions; ++i)
            segs.push_back(std::make_unique<CSegment>(1, 10000 + i, 2, 80));
        // Per context: the record of each direction and when it was last used (0: none held).
        std::vector<CZuDVStruct*> records[2] = {std::vector<CZuDVStruct*>(static_cast<size_t>(c.directions)),
                                                std::vector<CZuDVStruct*>(static_cast<size_t>(c.directions))};
        std::vector<uint64_t> used[2] = {std::vector<uint64_t>(static_cast<size_t>(c.directions)),
                                         std::vector<uint64_t>(static_cast<size_t>(c.directions))};
        uint64_t clock = 0;
        std::mt19937 rng(2026);
        for (int step = 0; step < c.steps; ++step) {
            const int ci = static_cast<int>(rng() % 2);
            const auto d = static_cast<size_t>(rng() % static_cast<unsigned>(c.directions));
            const bool create = rng() % 3 == 0;
            CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(contexts[ci].get(), FALSE, segs[d]->tcpNode, create);
            if (used[ci][d] != 0) {
                EXPECT_EQ(r, records[ci][d]) << "step " << step;
                used[ci][d] = ++clock;
            } else if (create) {
                ASSERT_NE(r, nullptr) << "step " << step;
                int held = 0, oldest = -1;
                for (int k = 0; k < c.directions; ++k)
                    if (used[ci][static_cast<size_t>(k)] != 0) {
                        ++held;
                        if (oldest < 0 || used[ci][static_cast<size_t>(k)] < used[ci][static_cast<size_t>(oldest)])
                            oldest = k;
                    }
                if (held >= c.cap) used[ci][static_cast<size_t>(oldest)] = 0;
                records[ci][d] = r;
                used[ci][d] = ++clock;
            } else {
                EXPECT_EQ(r, nullptr) << "step " << step;
            }
            int held = 0;
            for (int k = 0; k < c.directions; ++k)
                held += used[ci][static_cast<size_t>(k)] != 0 ? 1 : 0;
            ASSERT_EQ(RecordCount(contexts[ci].get()), held) << "step " << step;
        }
        http2conn::SetConnectionCap(old);
    }
}

// Directions of two contexts looked up in a random order, more of them than the look-ups kept
// for the next frames, while records have their ports changed in place and back, records are
// removed and the index is dropped: every look-up finds what a plain search of the context's
// records for the segment's addresses finds (a new record appended when asked to create one).
TEST(HTTP2Connections, LookUpsInTurnFindWhatASearchOfTheRecordsFinds)
{
    constexpr int kDirections = 12;
    std::unique_ptr<CZuDV> contexts[2] = {CDefinitions::Get().NewContext(), CDefinitions::Get().NewContext()};
    std::vector<std::unique_ptr<CSegment>> segs;
    for (int i = 0; i < kDirections; ++i)
        segs.push_back(i % 2 ? std::make_unique<CSegment>(2, 443, 1, 30000 + i / 2)
                             : std::make_unique<CSegment>(1, 30000 + i / 2, 2, 443));
    auto portOf = [](CZuDVStructured* record, const char* side) {
        const auto* addresses = ZuAsStructuredDV(fieldtypes::FindSubVal(record, "Addresses"));
        return ZuAsIntegerDV(fieldtypes::FindSubVal(ZuAsStructuredDV(fieldtypes::FindSubVal(addresses, side)), "Port"));
    };
    // The model: the context's record whose ports and hosts are the segment's.
    auto search = [&](CZuDV* ctx, int d) -> CZuDVStruct* {
        const int64_t a = d % 2 ? 443 : 30000 + d / 2, b = d % 2 ? 30000 + d / 2 : 443;
        const uint8_t from = d % 2 ? 2 : 1, to = d % 2 ? 1 : 2;
        CZuDVStruct* found = nullptr;
        for (int32_t i = 0; i < RecordCount(ctx); ++i) {
            CZuDVStructured* r = Record(ctx, i);
            const auto* addresses = ZuAsStructuredDV(fieldtypes::FindSubVal(r, "Addresses"));
            auto host = [&](const char* side) {
                const auto* ip = dynamic_cast<const CZuBitString*>(
                    fieldtypes::FindSubVal(ZuAsStructuredDV(fieldtypes::FindSubVal(addresses, side)), "IP Address"));
                return ip ? OctetsOf(*ip) : Bytes();
            };
            if (portOf(r, "Source")->GetVal() == a && portOf(r, "Destination")->GetVal() == b &&
                host("Source") == Bytes{10, 0, 0, from} && host("Destination") == Bytes{10, 0, 0, to})
                found = dynamic_cast<CZuDVStruct*>(r);
        }
        return found;
    };
    std::mt19937 rng(5);
    int found = 0;
    for (int step = 0; step < 4000; ++step) {
        const int c = static_cast<int>(rng() % 2);
        CZuDV* ctx = contexts[c].get();
        const uint32_t what = rng() % 20;
        if (what == 0 && RecordCount(ctx) > 0) {
            // A script moves a record to a port that no segment uses, or back.
            CZuDVStructured* r = Record(ctx, static_cast<int32_t>(rng() % RecordCount(ctx)));
            CZuDVInteger* port = portOf(r, rng() % 2 ? "Source" : "Destination");
            port->SetVal(port->GetVal() ^ 0x4000);
            continue;
        }
        if (what == 1 && RecordCount(ctx) > 0) {
            ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(ctx), "Connections"))
                ->RemoveAt(static_cast<int32_t>(rng() % RecordCount(ctx)), 1);
            continue;
        }
        if (what == 2 && RecordCount(ctx) > 0) {
            dynamic_cast<CConsistentArrayWithMapVal*>(fieldtypes::FindSubVal(ZuAsStructuredDV(ctx), "Connections"))
                ->SetIndexValid(FALSE);
            continue;
        }
        const int d = static_cast<int>(rng() % kDirections);
        const bool create = rng() % 4 == 0;
        CZuDVStruct* expected = search(ctx, d);
        const int32_t before = RecordCount(ctx);
        CZuDVStruct* r = CPr_HTTP::HTTP2_GetConnection(ctx, FALSE, segs[static_cast<size_t>(d)]->tcpNode, create);
        if (expected != nullptr) {
            ++found;
            ASSERT_EQ(r, expected) << "step " << step;
            ASSERT_EQ(RecordCount(ctx), before) << "step " << step;
        } else if (create) {
            ASSERT_NE(r, nullptr) << "step " << step;
            ASSERT_EQ(RecordCount(ctx), before + 1) << "step " << step;
            ASSERT_EQ(Record(ctx, before), r) << "step " << step;
            ASSERT_EQ(search(ctx, d), r) << "step " << step;
        } else {
            ASSERT_EQ(r, nullptr) << "step " << step;
        }
    }
    EXPECT_GT(found, 1500);
}

// Interleaved connections that share a client address (other ports) or their ports (other
// addresses), more directions than the look-ups kept for the next frames: each header block goes
// to its own direction's table, also when every direction's hash is the same (the index compares
// the addresses of each record that a key names), after a script removed a record and when a new
// direction takes the place of the least recently used one.
TEST(HTTP2Connections, DirectionsThatShareAHashFindEachTheirOwnRecord)
{
    struct CDirection
    {
        uint8_t from;
        int fromPort;
        uint8_t to;
        int toPort;
    };
    const CDirection directions[] = {
        {1, 40000, 2, 80}, {2, 80, 1, 40000}, {1, 40001, 2, 80}, {2, 80, 1, 40001}, {3, 40000, 2, 80},
        {2, 80, 3, 40000}, {4, 40000, 2, 80}, {2, 80, 4, 40000}, {1, 40000, 5, 80}, {5, 80, 1, 40000},
    };
    constexpr int kDirections = static_cast<int>(std::size(directions));
    auto block = [](int d, int round) {
        const auto name = static_cast<uint8_t>('a' + d), value = static_cast<uint8_t>('0' + round);
        return Frame(kEndHeaders, Bytes{0x40, 0x01, name, 0x01, value});
    };
    auto header = [](int d, int round) {
        return std::make_pair(std::string(1, static_cast<char>('a' + d)),
                              std::string(1, static_cast<char>('0' + round)));
    };
    for (const int32_t bits : {64, 1, 0}) {
        SCOPED_TRACE(bits);
        const int32_t oldBits = http2conn::SetAddressHashBits(bits);
        auto ctx = CDefinitions::Get().NewContext();
        std::vector<std::unique_ptr<CSegment>> segs;
        for (const CDirection& d : directions)
            segs.push_back(std::make_unique<CSegment>(d.from, d.fromPort, d.to, d.toPort));
        for (int round = 1; round <= 2; ++round)
            for (int d = 0; d < kDirections; ++d)
                DecodeFrame(ctx.get(), segs[static_cast<size_t>(d)].get(), block(d, round));
        ASSERT_EQ(RecordCount(ctx.get()), kDirections);
        for (int d = 0; d < kDirections; ++d) {
            CZuDVStruct* r =
                CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[static_cast<size_t>(d)]->tcpNode, FALSE);
            EXPECT_EQ(r, Record(ctx.get(), d)) << d;
            EXPECT_EQ(DynamicTable(Record(ctx.get(), d)), (Fields{header(d, 2), header(d, 1)})) << d;
        }
        // A script removes the third record: its direction has none, the others keep theirs.
        ZuAsArrayDV(fieldtypes::FindSubVal(ZuAsStructuredDV(ctx.get()), "Connections"))->RemoveAt(2, 1);
        for (int d = 0; d < kDirections; ++d) {
            CZuDVStruct* r =
                CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[static_cast<size_t>(d)]->tcpNode, FALSE);
            EXPECT_EQ(r, d == 2 ? nullptr : Record(ctx.get(), d < 2 ? d : d - 1)) << d;
        }
        // Full: the direction used least recently (the first) gives its place to the removed one.
        const int32_t oldCap = http2conn::SetConnectionCap(kDirections - 1);
        for (int d = 1; d < kDirections; ++d)
            if (d != 2) CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[static_cast<size_t>(d)]->tcpNode, FALSE);
        DecodeFrame(ctx.get(), segs[2].get(), block(2, 3));
        EXPECT_EQ(RecordCount(ctx.get()), kDirections - 1);
        EXPECT_EQ(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[0]->tcpNode, FALSE), nullptr);
        CZuDVStruct* again = CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE, segs[2]->tcpNode, FALSE);
        EXPECT_EQ(again, Record(ctx.get(), 0));
        EXPECT_EQ(DynamicTable(again), (Fields{header(2, 3)}));
        for (int d = 3; d < kDirections; ++d)
            EXPECT_EQ(DynamicTable(CPr_HTTP::HTTP2_GetConnection(ctx.get(), FALSE,
                                                                 segs[static_cast<size_t>(d)]->tcpNode, FALSE)),
                      (Fields{header(d, 2), header(d, 1)}))
                << d;
        http2conn::SetConnectionCap(oldCap);
        http2conn::SetAddressHashBits(oldBits);
    }
}

// The record, group and published types of the HTTP/2 definitions.
TEST(HTTP2Connections, RecordAndGroupShape)
{
    CPr_HTTP* http = CDefinitions::Get().http;
    const CZuDTDStruct* record = http->m_pHTTP2ConnectionRecord;
    ASSERT_GE(record->GetMbrCount(), 4);
    const char* names[] = {"Addresses", "Current MIME Headers", "EndOfStream", "Dynamic Table"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(record->GetMbr(i).GetId().GetString(), names[i]);
    EXPECT_EQ(ZuGetHTTP2CurrentMIMEHeadersType(), http->m_pCurrentMIMEHeaders);
    const char* mime[] = {"content-type", "content-length", "content-encoding", "transfer-encoding"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(http->m_pCurrentMIMEHeaders->GetMbr(i).GetId().GetString(), mime[i]);
    const auto& elems = http->m_pHTTP2Group->GetElems();
    ASSERT_EQ(elems.GetSize(), 1);
    EXPECT_STREQ(elems[0].ident.GetIdText(), "Connections");
    EXPECT_EQ(CString(elems[0].ident.GetDescriptionText()),
              CString("Descriptors for every direction of every active HTTP/2 connection."));
    EXPECT_EQ(http->m_pHTTP2Group->GetUpdateFn(), &HTTPConnectionEncocoCallback);
    EXPECT_STREQ(http->m_pHTTP2Group->GetIdText(), "HTTP/2");
}

// A context of its own for FindConnection: its records, their addresses and socket addresses
// with their members in the one order or the other.
struct CRecordLayout
{
    CZuDTDInteger number{FALSE, 32, TRUE, 0};
    CZuDTDStruct sockAddr, addresses, record, context;
    CZuDTDArray table{&number};
    CConsistentArrayWithMap conns{&record};
    explicit CRecordLayout(bool reversed)
    {
        auto add = [](CZuDTDStruct& s, const char* name, CZuDTD* type, BOOL optional) {
            s.AddMbr(CZuIdentified(name), type, optional, nullptr);
        };
        const char* numbers[] = {"Family", "Port", "ScopeID"};
        if (reversed) {
            add(sockAddr, "IP Address", CZuDTDOctetStr::Default(), TRUE);
            for (int i = 2; i >= 0; --i)
                add(sockAddr, numbers[i], &number, TRUE);
            add(addresses, "Destination", &sockAddr, TRUE);
            add(addresses, "Source", &sockAddr, TRUE);
            add(record, "Dynamic Table", &table, TRUE);
            add(record, "EndOfStream", &number, TRUE);
            add(record, "Addresses", &addresses, TRUE);
        } else {
            for (const char* n : numbers)
                add(sockAddr, n, &number, TRUE);
            add(sockAddr, "IP Address", CZuDTDOctetStr::Default(), TRUE);
            add(addresses, "Source", &sockAddr, TRUE);
            add(addresses, "Destination", &sockAddr, TRUE);
            add(record, "Addresses", &addresses, TRUE);
            add(record, "Dynamic Table", &table, TRUE);
        }
        add(context, "Connections", &conns, TRUE);
    }
};

// Records of two layouts made and found in turn: each record holds its own addresses under
// their names, and each context finds its records again, through its index and after the index
// was made anew.
TEST(HTTP2Connections, RecordsOfTwoLayoutsInTurnHoldAndFindTheirAddresses)
{
    CRecordLayout plain(false), reversed(true);
    CZuDTDInteger number{FALSE, 32, TRUE, 0};
    CZuDTDStruct lookUp; // the look-up's socket addresses, in a third order
    lookUp.AddMbr(CZuIdentified("Port"), &number, TRUE, nullptr);
    lookUp.AddMbr(CZuIdentified("IP Address"), CZuDTDOctetStr::Default(), TRUE, nullptr);
    lookUp.AddMbr(CZuIdentified("Family"), &number, TRUE, nullptr);
    auto address = [&](uint8_t host, int64_t port) {
        std::unique_ptr<CZuDV> a = lookUp.CreateDV(0, nullptr, -1);
        const BYTE ip[4] = {10, 0, 0, host};
        ZuSetMbrInt(a.get(), "Family", 2);
        ZuSetMbrInt(a.get(), "Port", port);
        ZuSetMbrOctets(a.get(), "IP Address", ip, 4);
        return a;
    };
    std::unique_ptr<CZuDV> contexts[2] = {plain.context.CreateDV(0, nullptr, -1),
                                          reversed.context.CreateDV(0, nullptr, -1)};
    std::vector<std::pair<CZuDVStruct*, int>> made[2];
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 2; ++c) {
            const auto src = address(static_cast<uint8_t>(1 + i), 40000 + i + 100 * c);
            const auto dst = address(static_cast<uint8_t>(50 + c), 80);
            CZuDVStruct* r = http2conn::FindConnection(contexts[c].get(), src.get(), dst.get(), TRUE);
            ASSERT_NE(r, nullptr) << i << " " << c;
            EXPECT_EQ(r->GetDTD(), &(c ? reversed : plain).record);
            made[c].emplace_back(r, i);
            const auto* addresses = ZuAsStructuredDV(fieldtypes::FindSubVal(r, "Addresses"));
            ASSERT_NE(addresses, nullptr);
            for (const char* side : {"Source", "Destination"}) {
                const bool source = std::string(side) == "Source";
                const auto* a = ZuAsStructuredDV(fieldtypes::FindSubVal(addresses, side));
                ASSERT_NE(a, nullptr) << side;
                EXPECT_EQ(IntOf(fieldtypes::FindSubVal(a, "Family")), 2) << side;
                EXPECT_EQ(IntOf(fieldtypes::FindSubVal(a, "Port")), source ? 40000 + i + 100 * c : 80) << side;
                EXPECT_EQ(fieldtypes::FindSubVal(a, "ScopeID"), nullptr) << side;
                const auto* ip = dynamic_cast<const CZuBitString*>(fieldtypes::FindSubVal(a, "IP Address"));
                ASSERT_NE(ip, nullptr) << side;
                EXPECT_EQ(OctetsOf(*ip), (Bytes{10, 0, 0, static_cast<uint8_t>(source ? 1 + i : 50 + c)})) << side;
            }
        }
    for (bool anew : {false, true})
        for (int c = 0; c < 2; ++c) {
            if (anew)
                dynamic_cast<CConsistentArrayWithMapVal*>(
                    fieldtypes::FindSubVal(ZuAsStructuredDV(contexts[c].get()), "Connections"))
                    ->SetIndexValid(FALSE);
            for (const auto& [record, i] : made[c]) {
                const auto src = address(static_cast<uint8_t>(1 + i), 40000 + i + 100 * c);
                const auto dst = address(static_cast<uint8_t>(50 + c), 80);
                EXPECT_EQ(http2conn::FindConnection(contexts[c].get(), src.get(), dst.get(), FALSE), record)
                    << i << " " << c << " " << anew;
                EXPECT_EQ(http2conn::FindConnection(contexts[c].get(), dst.get(), src.get(), FALSE), nullptr);
            }
        }
}

} // namespace
