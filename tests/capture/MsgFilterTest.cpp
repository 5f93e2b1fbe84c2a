// The intake's message filter and call-relevance rules: code sets against a plain set under
// random edits, range lists, the filter's tests one by one, and the call-start and non-call rules.
#include "capture/filter/MsgFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

namespace {

std::unique_ptr<stock_msg> Msg(BYTE kind, std::initializer_list<int32_t> codes, int direction = 0)
{
    auto m = std::make_unique<stock_msg>();
    m->m_Header[0] = kind;
    m->m_Header[10] = static_cast<BYTE>(direction << 5);
    m->m_Header[11] = 0;
    for (int32_t c : codes)
        m->AddCode(c);
    m->Set32(6, 1);
    m->Set32(14, 1000);
    m->Set32(18, 0);
    return m;
}

} // namespace

TEST(CodeSetTest, MatchesAPlainSetUnderRandomEdits)
{
    std::mt19937 random(79);
    for (int round = 0; round < 200; ++round) {
        CZuCodeSet set;
        std::set<uint32_t> plain;
        for (int op = 0; op < 12; ++op) {
            const uint32_t low = random() % 40;
            if (random() % 3 == 0) {
                set.Remove(low);
                plain.erase(low);
            } else {
                const uint32_t high = low + random() % 6;
                set.AddRange(low, high);
                for (uint32_t c = low; c <= high; ++c)
                    plain.insert(c);
            }
            for (uint32_t c = 0; c < 50; ++c)
                ASSERT_EQ(plain.count(c) != 0, set.Contains(c)) << "round " << round << " op " << op << " code " << c;
            ASSERT_TRUE(std::is_sorted(set.m_boundaries.begin(), set.m_boundaries.end()));
        }
    }
    CZuCodeSet all;
    all.m_bDefault = true;
    all.Remove(0);
    EXPECT_FALSE(all.Contains(0));
    EXPECT_TRUE(all.Contains(1));
    EXPECT_TRUE(all.Contains(0xFFFFFFFF));
    EXPECT_FALSE(CZuCodeSet().IsNonEmpty());
}

TEST(RangeList16Test, OpenListsAndTheNoneValue)
{
    const struct
    {
        std::vector<uint16_t> list;
        uint32_t value;
        bool matches;
    } cases[] = {
        {{}, 7, true},
        {{0xFFFF}, 0xFFFF, true},
        {{1, 5, 0xFFFF}, 5, true},
        {{1, 5, 0xFFFF}, 6, false},
        {{1, 5, 9, 9, 0xFFFF}, 9, true},
        {{1, 5, 0xFFFF}, 0xFFFF, false},
        {{0, 0xFFFE, 0xFFFF}, 0xFFFF, false},
    };
    for (const auto& c : cases) {
        CZuRangeList16 l;
        l.m_values = c.list;
        EXPECT_EQ(c.matches, l.Matches(c.value)) << c.value;
    }
}

TEST(MsgFilterTest, FilterTestsOneByOne)
{
    CDecodingSettings settings;
    CMsgFilterRules rules(settings);
    const auto codes = [](std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
        CZuCodeSet s;
        for (auto [l, h] : ranges)
            s.AddRange(l, h);
        return s;
    };
    struct Case
    {
        const char* what;
        std::function<void(CMsgFilterEntry&)> entry;
        BYTE kind;
        std::vector<int32_t> codes;
        bool skipDetail;
        bool matches;
    };
    const Case cases[] = {
        {"defaults", [](CMsgFilterEntry&) {}, 56, {272}, false, false}, // mode 1 over an empty set
        {"mode 1, every code in the set",
         [&](CMsgFilterEntry& e) {
             e.m_Codes = codes({{270, 280}});
         },
         56,
         {272, 274},
         false,
         true},
        {"mode 1, a code outside",
         [&](CMsgFilterEntry& e) {
             e.m_Codes = codes({{270, 273}});
         },
         56,
         {272, 274},
         false,
         false},
        {"mode 1, no codes", [](CMsgFilterEntry&) {}, 56, {}, false, true},
        {"mode 0, no codes",
         [&](CMsgFilterEntry& e) {
             e.m_CodeMode = 0;
             e.m_Codes = codes({{0, 1000}});
         },
         56,
         {},
         false,
         false},
        {"mode 0, one code in",
         [&](CMsgFilterEntry& e) {
             e.m_CodeMode = 0;
             e.m_Codes = codes({{274, 274}});
         },
         56,
         {272, 274},
         false,
         true},
        {"mode 2, exactly",
         [&](CMsgFilterEntry& e) {
             e.m_CodeMode = 2;
             e.m_Codes = codes({{272, 272}, {274, 274}});
         },
         56,
         {274, 272},
         false,
         true},
        {"mode 2, the set holds more",
         [&](CMsgFilterEntry& e) {
             e.m_CodeMode = 2;
             e.m_Codes = codes({{272, 275}});
         },
         56,
         {274, 272},
         false,
         false},
        {"mode 3, the message holds the set and more",
         [&](CMsgFilterEntry& e) {
             e.m_CodeMode = 3;
             e.m_Codes = codes({{272, 272}});
         },
         56,
         {274, 272},
         false,
         true},
        {"direction mask 0",
         [](CMsgFilterEntry& e) {
             e.m_DirectionMask = 0;
             e.m_Codes.m_bDefault = true;
         },
         56,
         {272},
         true,
         false},
        {"kind 5 never", [](CMsgFilterEntry& e) { e.m_Codes.m_bDefault = true; }, 5, {}, true, false},
        {"kind 100 with the flag", [](CMsgFilterEntry&) {}, 100, {0}, true, true},
        {"kind 100 without it", [](CMsgFilterEntry& e) { e.m_Codes.m_bDefault = true; }, 100, {0}, false, false},
        {"kind 101 outside the direction mask",
         [](CMsgFilterEntry& e) { e.m_DirectionMask = 2; },
         101,
         {},
         true,
         false},
        {"kind 108 without code 192 ignores the mask",
         [](CMsgFilterEntry& e) { e.m_DirectionMask = 2; },
         108,
         {},
         true,
         true},
        {"time window open at the start",
         [](CMsgFilterEntry& e) {
             e.m_Codes.m_bDefault = true;
             e.m_EndSeconds = 2000;
             e.m_EndNanoseconds = 0;
         },
         56,
         {272},
         false,
         true},
        {"time after the window",
         [](CMsgFilterEntry& e) {
             e.m_Codes.m_bDefault = true;
             e.m_EndSeconds = 999;
             e.m_EndNanoseconds = 0;
         },
         56,
         {272},
         false,
         false},
        {"frame-number list",
         [](CMsgFilterEntry& e) {
             e.m_Codes.m_bDefault = true;
             e.m_FrameNumbers = {{5, 9}};
         },
         56,
         {272},
         false,
         false},
        {"origin code", [](CMsgFilterEntry& e) { e.m_OriginCode = 4; }, 101, {}, true, false},
        {"call-id list without a call family",
         [](CMsgFilterEntry& e) {
             e.m_CallIds.m_values = {1, 5, 0xFFFF};
         },
         101,
         {300},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgFilterEntry e;
        c.entry(e);
        auto m = Msg(c.kind, {});
        for (int32_t code : c.codes)
            m->AddCode(code);
        EXPECT_EQ(c.matches, rules.MatchFilter(e, *m, c.skipDetail));
    }
    // An unset message time fails a closed bound.
    CMsgFilterEntry e;
    e.m_Codes.m_bDefault = true;
    e.m_StartSeconds = 0;
    e.m_StartNanoseconds = 0;
    auto m = Msg(56, {272});
    EXPECT_TRUE(rules.MatchFilter(e, *m, false));
    m->Set32(14, -1);
    m->Set32(18, -1);
    EXPECT_FALSE(rules.MatchFilter(e, *m, false));
}

TEST(MsgFilterTest, AddressTestForwardAndBackward)
{
    CDecodingSettings settings;
    CMsgFilterRules rules(settings);
    const struct
    {
        bool forward, backward;
        const char *source, *destination;
        bool matches;
    } cases[] = {
        {true, false, "192.0.2.1", "192.0.2.2", true},
        {true, false, "192.0.2.2", "192.0.2.1", false},
        {false, true, "192.0.2.2", "192.0.2.1", true},
        {true, true, "192.0.2.3", "192.0.2.1", false},
    };
    for (const auto& c : cases) {
        CMsgFilterEntry e;
        e.m_Codes.m_bDefault = true;
        e.m_Address1 = CSockAddr("192.0.2.1", 53);
        e.m_Address2 = CSockAddr("192.0.2.2", 40000);
        e.m_Ports1.m_values = {53, 53, 0xFFFF};
        e.m_bForward = c.forward;
        e.m_bBackward = c.backward;
        auto m = Msg(56, {272});
        m->m_Addr1 = CSockAddr(c.source, std::string(c.source) == "192.0.2.1" ? 53 : 40000);
        m->m_Addr2 = CSockAddr(c.destination, std::string(c.destination) == "192.0.2.1" ? 53 : 40000);
        EXPECT_EQ(c.matches, CMsgFilterRules::MatchFilterAddresses(e, *m)) << c.source << " " << c.destination;
        // The flag skips the address test.
        EXPECT_TRUE(rules.MatchFilter(e, *m, true));
    }
}

TEST(MsgFilterTest, CallStartAndNonCallRules)
{
    CDecodingSettings settings; // the shared entry's variants 0: base 0xF4F00, second-variant base 0x100000
    CMsgFilterRules rules(settings);
    const struct
    {
        BYTE kind;
        std::vector<int32_t> codes;
        bool start, nonCall;
    } cases[] = {
        {56, {272, 274, 11152}, true, false},  // a DNS query
        {56, {272, 274, 11153}, false, false}, // a DNS response
        {56, {261}, false, true},              // nothing decoded
        {56, {257}, false, true},
        {60, {0x5400}, true, false},
        {60, {0x5401}, false, false},
        {101, {11152}, false, false},               // not a frame
        {56, {0x10000, 0xF4F01}, true, false},      // base + 1
        {56, {0x10000, 0xF4F00 + 17}, false, true}, // base + 17
        {56, {0x10000, 0xF4F00 + 23}, false, true}, // base + 19 to 27
        {56, {21857}, false, false},                // the family without a start code
        {56, {21856}, true, false},
        {56, {10755}, true, false},
        {56, {150}, false, true}, // 128 to 255 outside the kept ones
        {56, {161}, false, false},
        {56, {800}, false, true}, // 768 to 1023 alone
        {56, {800, 4400}, false, false},
        {56, {0x100000 + 2118}, false, true},
        {56, {0xF5D10}, false, true},
        {100, {0xF5D10}, false, false}, // a marker
        {56, {1006886}, false, false},
        {105, {}, false, true},
        {56, {6433}, false, true},
    };
    for (const auto& c : cases) {
        auto m = Msg(c.kind, {});
        for (int32_t code : c.codes)
            m->AddCode(code);
        const int32_t first = c.codes.empty() ? -1 : c.codes[0];
        EXPECT_EQ(c.start, rules.IsCallStart(*m)) << static_cast<int>(c.kind) << " " << first;
        EXPECT_EQ(c.nonCall, rules.IsNonCallMsg(*m)) << static_cast<int>(c.kind) << " " << first;
    }
}

namespace {

// The non-call rules read one by one, each a scan of the code list: the model the rules are
// checked against.
bool NonCallByScans(const CDecodingSettings& settings, const stock_msg& msg)
{
    const auto in = [&msg](uint32_t low, uint32_t high) {
        bool found = false;
        msg.FindCodeInRange(low, high, found);
        return found;
    };
    const auto any = [&msg](std::initializer_list<uint32_t> codes) {
        for (uint32_t c : codes)
            if (msg.FindCode(static_cast<int32_t>(c))) return true;
        return false;
    };
    const BYTE kind = msg.GetKind();
    if (any({257, 261}) || kind == 105 || kind == 108) return true;
    if (in(0x100000, 0x13FFFF)) {
        const int32_t second = settings.GetLinkClassA(ZuMsgFilterEntryIndex(msg));
        const uint32_t base = second == 1 ? 0x130000 : second != 0 ? 0x110000 : 0x100000;
        if (any({base + 2118, base + 2126})) return true;
    }
    if (in(128, 255) && !any({128, 129, 130, 131, 136, 137, 142}) && !in(160, 165)) return true;
    if (kind != 100 && in(0xF5D00, 0xF5DFF) &&
        !any({1006849, 1006850, 1006854, 1006857, 1006894, 1006895, 1006899, 1006900}) && !in(1006885, 1006888))
        return true;
    const uint32_t b = CMsgFilterRules(settings).FirstVariantBase(msg);
    if (any({b + 17, b + 41, b + 42, b + 43, b + 47}) || in(b + 19, b + 27)) return true;
    if (in(768, 1023) && !in(769, 775) && !any({1634, 1636, 1637, 1639}) && !in(1762, 1764) && !in(4352, 4607))
        return true;
    return any({6448, 6449, 6433, 1003009});
}

} // namespace

TEST(MsgFilterTest, NonCallRulesMatchTheirScansOnRandomCodeLists)
{
    // Codes at and around every bound and listed code of the rules (for every base the settings
    // can choose), random ones and negative ones, in lists of 0 to 10 codes and in full lists
    // without an end mark, for every kind the rules name, with random link classes.
    std::vector<uint32_t> marks = {257,     261,     0x100000, 0x13FFFF, 128,     131,     136,     137,     142,
                                   160,     165,     255,      0xF5D00,  0xF5DFF, 1006849, 1006850, 1006854, 1006857,
                                   1006894, 1006895, 1006899,  1006900,  1006885, 1006888, 768,     769,     775,
                                   1023,    1634,    1636,     1637,     1639,    1762,    1764,    4352,    4607,
                                   6433,    6448,    6449,     1003009,  0,       127,     0xF4F00};
    for (uint32_t base : {0x100000u, 0x110000u, 0x130000u})
        marks.insert(marks.end(), {base + 2118, base + 2126});
    for (uint32_t b : {0xF4F00u, 0xF5000u, 0xF5100u, 0xF5200u, 0xF5300u, 0xF5400u, 0xF5500u, 0xF5600u})
        for (uint32_t o : {17u, 19u, 27u, 41u, 43u, 47u})
            marks.push_back(b + o);
    std::mt19937 random(1228);
    const auto pick = [&]() -> int32_t {
        switch (random() % 4) {
        case 0: return static_cast<int32_t>(random() % 0x140000);
        case 1: return -2 - static_cast<int32_t>(random() % 3);
        default: return static_cast<int32_t>(marks[random() % marks.size()] + random() % 3 - 1);
        }
    };
    const BYTE kinds[] = {56, 56, 56, 60, 100, 101, 105, 108, 5};
    int nonCalls = 0;
    CDecodingSettings settings;
    for (int round = 0; round < 20000; ++round) {
        settings.m_Values[0] = static_cast<int32_t>(random() % 10) - 1;
        settings.m_Values[1] = static_cast<int32_t>(random() % 4) - 1;
        for (int32_t& code : settings.m_LinkCodes)
            code = static_cast<int32_t>(random() % 64) - 1;
        auto m = Msg(kinds[random() % std::size(kinds)], {});
        m->m_Header[10] = static_cast<BYTE>(random());
        m->m_Header[11] = static_cast<BYTE>(random());
        if (round % 50 == 0) {
            for (int i = 0; i < stock_msg::kCodeCount; ++i)
                m->m_Codes.Set(i, pick());
        } else {
            for (int n = static_cast<int>(random() % 11); n > 0; --n)
                m->AddCode(pick());
        }
        const bool expected = NonCallByScans(settings, *m);
        nonCalls += expected;
        ASSERT_EQ(expected, CMsgFilterRules(settings).IsNonCallMsg(*m)) << "round " << round;
    }
    // Both answers are common enough for the comparison to mean something.
    EXPECT_GT(nonCalls, 2000);
    EXPECT_LT(nonCalls, 18000);
}

TEST(MsgFilterTest, EntryIndexOfAMessage)
{
    auto frame = Msg(56, {});
    frame->m_Header[10] = 3;
    frame->m_Header[11] = 1; // link set 4
    EXPECT_EQ(kMsgFilterFrameEntry, ZuMsgFilterEntryIndex(*frame));
    auto marker = Msg(100, {});
    marker->m_Header[11] = 1;
    EXPECT_EQ(kMsgFilterFrameEntry, ZuMsgFilterEntryIndex(*marker));
    marker->m_Header[10] = 3;
    EXPECT_EQ(4, ZuMsgFilterEntryIndex(*marker));
    auto text = Msg(101, {});
    text->m_Header[11] = 2;
    EXPECT_EQ(8, ZuMsgFilterEntryIndex(*text));
}

// The link word holds link sets up to 1023: every one of them gives one of the 33 entries, the
// remainder by 32 above 31 (as a call's entry does), whatever the message's kind.
TEST(MsgFilterTest, EntryIndexOfEveryLinkSetIsAnEntry)
{
    const struct
    {
        uint16_t linkSet;
        int entry;
    } cases[] = {{0, 0}, {31, 31}, {32, 0}, {33, 1}, {40, 8}, {511, 31}, {1023, 31}};
    for (const auto& c : cases) {
        for (BYTE kind : {BYTE{5}, BYTE{60}, BYTE{100}, BYTE{101}, BYTE{108}}) {
            auto msg = Msg(kind, {});
            const uint16_t word = static_cast<uint16_t>(c.linkSet << 6 | 1); // link number 1
            msg->m_Header[10] = static_cast<BYTE>(word);
            msg->m_Header[11] = static_cast<BYTE>(word >> 8);
            EXPECT_EQ(c.entry, ZuMsgFilterEntryIndex(*msg)) << "link set " << c.linkSet << " kind " << int{kind};
        }
    }
}

// Every kind of message that the filter tests in detail passes it when its codes pass the code
// test and it passes the filter with the code test open (every code in the set), on random code
// sets, modes and code lists of frames and other kinds.
TEST(MsgFilterTest, CodeTestJoinsTheOtherTestsOnRandomMessages)
{
    CDecodingSettings settings;
    CMsgFilterRules rules(settings);
    std::mt19937 rng(1228);
    const BYTE kinds[] = {56, 56, 101, 108, 60, 100};
    for (int round = 0; round < 20000; ++round) {
        CMsgFilterEntry entry;
        entry.m_CodeMode = static_cast<BYTE>(rng() % 4);
        for (uint32_t n = rng() % 3; n > 0; --n) {
            const uint32_t low = 250 + rng() % 40;
            entry.m_Codes.AddRange(low, low + rng() % 8);
        }
        if (rng() % 8 == 0) entry.m_Codes.m_bDefault = true;
        entry.m_DirectionMask = static_cast<BYTE>(1 + rng() % 3);
        auto msg = Msg(kinds[rng() % std::size(kinds)], {}, static_cast<int>(rng() % 2));
        for (uint32_t n = rng() % 5; n > 0; --n)
            msg->AddCode(static_cast<int32_t>(rng() % 8 == 0 ? 192 + rng() % 70 : 250 + rng() % 50));
        CMsgFilterEntry open = entry;
        open.m_Codes = CZuCodeSet();
        open.m_Codes.m_bDefault = true;
        open.m_CodeMode = 1;
        ASSERT_TRUE(CMsgFilterRules::MatchFilterCodes(open, *msg));
        const bool expected = CMsgFilterRules::MatchFilterCodes(entry, *msg) && rules.MatchFilter(open, *msg, false);
        ASSERT_EQ(expected, rules.MatchFilter(entry, *msg, false)) << "round " << round;
    }
}
