// The call filter: each test of an entry against calls made here, what a view slot remembers, and
// party patterns that are not usable regular expressions.
#include "capture/filter/CallFilter.h"

#include "capture/parser/MsgHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

std::unique_ptr<stock_call> Call(BYTE kind = 56)
{
    auto c = std::make_unique<stock_call>();
    std::memset(c->m_Header, 0, sizeof c->m_Header);
    std::memset(c->m_Header + 48, 0xFF, 104);
    c->m_Header[0] = kind;
    std::memset(c->m_CallData, 0xFF, 8); // no duration yet
    c->m_CallData[8] = 255;
    std::strcpy(reinterpret_cast<char*>(c->m_CallData + 9), "@");
    std::strcpy(reinterpret_cast<char*>(c->m_CallData + 49), "@");
    return c;
}

void SetParty(stock_call& c, int which, const char* text)
{
    std::memset(c.m_CallData + (which == 1 ? 9 : 49), 0, 40);
    std::strncpy(reinterpret_cast<char*>(c.m_CallData + (which == 1 ? 9 : 49)), text, 39);
}

void Set32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

TEST(CallFilterTest, EntryTestsAgainstCalls)
{
    struct Case
    {
        const char* what;
        std::function<void(CCallFilterEntry&)> entry;
        std::function<void(stock_call&)> call;
        bool matches;
        bool rejected;
    };
    const Case cases[] = {
        {"open entry", [](CCallFilterEntry&) {}, [](stock_call&) {}, true, false},
        {"direction mask 0, open entry", [](CCallFilterEntry& e) { e.m_Msg.m_DirectionMask = 0; }, [](stock_call&) {},
         false, false},
        {"pattern searched in the middle",
         [](CCallFilterEntry& e) {
             e.m_Call.m_bPatterns = true;
             e.m_Call.m_FirstParty = "234";
         },
         [](stock_call& c) { SetParty(c, 1, "0123456"); }, true, false},
        {"exact text must be whole", [](CCallFilterEntry& e) { e.m_Call.m_FirstParty = "234"; },
         [](stock_call& c) { SetParty(c, 1, "0123456"); }, false, true},
        {"exact text equal", [](CCallFilterEntry& e) { e.m_Call.m_SecondParty = "0123456"; },
         [](stock_call& c) { SetParty(c, 2, "0123456"); }, true, false},
        {"a party without number", [](CCallFilterEntry& e) { e.m_Call.m_FirstParty = ".*"; }, [](stock_call&) {}, false,
         true},
        {"unusable pattern matches nothing",
         [](CCallFilterEntry& e) {
             e.m_Call.m_bPatterns = true;
             e.m_Call.m_FirstParty = "(12";
         },
         [](stock_call& c) { SetParty(c, 1, "(12"); }, false, true},
        {"category without one", [](CCallFilterEntry& e) { e.m_Call.m_CategoryMask = 0x0E; }, [](stock_call&) {}, false,
         true},
        {"category 8 outside the mask", [](CCallFilterEntry& e) { e.m_Call.m_CategoryMask = 0x0E; },
         [](stock_call& c) { c.m_CallData[8] = 8; }, false, true},
        {"category 9 in the mask", [](CCallFilterEntry& e) { e.m_Call.m_CategoryMask = 0x02; },
         [](stock_call& c) { c.m_CallData[8] = 9; }, true, false},
        {"other categories pass", [](CCallFilterEntry& e) { e.m_Call.m_CategoryMask = 0x00; },
         [](stock_call& c) { c.m_CallData[8] = 3; }, true, false},
        {"value at a position",
         [](CCallFilterEntry& e) {
             e.m_Call.m_FirstValues = {0x20, 0};
             e.m_Call.m_ValuePosition = 3;
         },
         [](stock_call& c) { c.m_CallData[89 + 3] = 5; }, true, false},
        {"value at another position",
         [](CCallFilterEntry& e) {
             e.m_Call.m_FirstValues = {0x20, 0};
             e.m_Call.m_ValuePosition = 4;
         },
         [](stock_call& c) {
             std::memset(c.m_CallData + 89, 0, 16);
             c.m_CallData[89 + 3] = 5;
         },
         false, true},
        {"any position of the second set",
         [](CCallFilterEntry& e) {
             e.m_Call.m_SecondValues.fill(0);
             e.m_Call.m_SecondValues[100 / 8] = 1 << (100 % 8);
         },
         [](stock_call& c) { c.m_CallData[105 + 9] = 100; }, true, false},
        {"only D, both directions, origin is D",
         [](CCallFilterEntry& e) {
             e.m_Msg.m_DestinationCode = 77;
             e.m_Msg.m_bBothDirections = true;
         },
         [](stock_call& c) { Set32(c.m_Header + zu_msg_header::originCode, 77); }, true, false},
        {"only D, one direction, origin is D", [](CCallFilterEntry& e) { e.m_Msg.m_DestinationCode = 77; },
         [](stock_call& c) { Set32(c.m_Header + zu_msg_header::originCode, 77); }, false, false},
        {"frame call without subsystem passes any circuit list",
         [](CCallFilterEntry& e) {
             e.m_Msg.m_Circuits.m_values = {3, 3, 0xFFFF};
         },
         [](stock_call&) {}, true, false},
        {"frame call with a subsystem outside the list",
         [](CCallFilterEntry& e) {
             e.m_Msg.m_Circuits.m_values = {3, 3, 0xFFFF};
         },
         [](stock_call& c) { c.m_Header[61] = 4, c.m_Header[62] = 0; }, false, false},
        {"call id outside the list",
         [](CCallFilterEntry& e) {
             e.m_Msg.m_CallIds.m_values = {1, 9, 0xFFFF};
         },
         [](stock_call& c) { Set32(c.m_Header + zu_msg_header::callId, 0x80000010); }, false, false},
        {"call id in the list by its low 15 bits",
         [](CCallFilterEntry& e) {
             e.m_Msg.m_CallIds.m_values = {1, 0x10, 0xFFFF};
         },
         [](stock_call& c) { Set32(c.m_Header + zu_msg_header::callId, 0x80000010); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCallFilterEntry entries[kMsgFilterEntryCount];
        c.entry(entries[kMsgFilterFrameEntry]);
        CCallFilter filter(entries);
        auto call = Call();
        c.call(*call);
        EXPECT_EQ(c.matches, filter.MatchCallFilter(call.get(), 2));
        EXPECT_EQ(c.rejected, filter.GetSlot(call.get(), 2).m_Rejected);
        EXPECT_EQ(c.matches && !CCallFilter::IsOpen(entries[kMsgFilterFrameEntry]),
                  filter.GetSlot(call.get(), 2).m_Accepted);
        // Other slots keep nothing of it.
        EXPECT_FALSE(filter.GetSlot(call.get(), 3).m_Rejected || filter.GetSlot(call.get(), 3).m_Accepted);
    }
}

// A call without duration fails a bound without being rejected, and passes once it has one.
TEST(CallFilterTest, DurationFailsUntilTheCallHasOne)
{
    CCallFilterEntry entries[kMsgFilterEntryCount];
    entries[kMsgFilterFrameEntry].m_Call.m_MinDuration = 10;
    entries[kMsgFilterFrameEntry].m_Call.m_MaxDuration = 20;
    CCallFilter filter(entries);
    auto call = Call();
    EXPECT_FALSE(filter.MatchCallFilter(call.get(), 0));
    EXPECT_FALSE(filter.GetSlot(call.get(), 0).m_Rejected);
    Set32(call->m_CallData, 25);
    std::memset(call->m_CallData + 4, 0, 4);
    EXPECT_FALSE(filter.MatchCallFilter(call.get(), 0));
    Set32(call->m_CallData, 15);
    EXPECT_TRUE(filter.MatchCallFilter(call.get(), 0));
    // Accepted stays accepted.
    Set32(call->m_CallData, 99);
    EXPECT_TRUE(filter.MatchCallFilter(call.get(), 0));
    EXPECT_FALSE(filter.MatchCallFilter(nullptr, 0));
}

TEST(CallFilterTest, EntryOfTheCall)
{
    CCallFilterEntry entries[kMsgFilterEntryCount];
    entries[5].m_Msg.m_DirectionMask = 0; // link set 5 admits nothing
    CCallFilter filter(entries);
    auto frameCall = Call(56);
    frameCall->m_Header[10] = 0x41;
    frameCall->m_Header[11] = 0x01; // link set 5, link 1
    EXPECT_TRUE(filter.MatchCallFilter(frameCall.get(), 0));
    auto linkCall = Call(39);
    linkCall->m_Header[10] = 0x41;
    linkCall->m_Header[11] = 0x01;
    EXPECT_FALSE(filter.MatchCallFilter(linkCall.get(), 0));
}
