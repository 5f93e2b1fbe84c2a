// The call filter of the intake's call modes: whether a finished or flushed call is written into
// the trace, by the filter entry of the call (its category, party numbers as exact texts or
// regular expressions, value sets, duration, circuit, link, call id, origin and destination
// codes). What a call matched is remembered per view slot.
#pragma once

#include "capture/filter/MsgFilter.h"
#include "datatypes/paths/RegExp.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

// The fields of a filter entry that only the call filter reads.
struct CCallFilterFields
{
    // 0xFF: any category; bit 3 admits category 0, bit 2 category 16, bit 1 category 9, bit 0 8.
    BYTE m_CategoryMask = 0xFF;
    // "@..." is open.
    std::string m_FirstParty = "@";
    std::string m_SecondParty = "@";
    // The party patterns are regular expressions (searched, not anchored) when set.
    bool m_bPatterns = false;
    // One bit per value (bit v in byte v / 8 at bit v % 8); all 0xFF is open.
    std::array<BYTE, 2> m_FirstValues{0xFF, 0xFF};
    std::array<BYTE, 16> m_SecondValues{};
    // 1 to 15 one position of the value areas; 0 and 255 any of 1 to 15.
    BYTE m_ValuePosition = 0;
    CZuRangeList16 m_CircuitGroups;
    CZuRangeList16 m_CircuitKinds;
    // Duration bounds in seconds; all ones: open.
    uint32_t m_MinDuration = 0xFFFFFFFF;
    uint32_t m_MaxDuration = 0xFFFFFFFF;

    CCallFilterFields() { m_SecondValues.fill(0xFF); }
};

struct CCallFilterEntry
{
    CMsgFilterEntry m_Msg; // direction mask, lists, codes and both-directions switch
    CCallFilterFields m_Call;
};

// What a call matched in one view slot.
struct CCallFilterSlot
{
    bool m_FirstParty = false, m_SecondParty = false, m_Category = false, m_FirstValues = false, m_SecondValues = false,
         m_Accepted = false, m_Rejected = false;
};

class CCallFilter
{
public:
    // Takes the entries (33) and compiles their party patterns once; a pattern that is not a
    // usable bounded regular expression is reported once and matches no call.
    explicit CCallFilter(const CCallFilterEntry* entries, int count = kMsgFilterEntryCount);

    // The entry of the call (32 for a frame's call or a marker of link 0, else its link set),
    // then MatchCallFilterEntry; false for a call without an entry.
    bool MatchCallFilter(const stock_call* call, int slot);
    bool MatchCallFilterEntry(const CCallFilterEntry& entry, const stock_call* call, int slot);
    // Whether every test of the entry is at its "any" value.
    static bool IsOpen(const CCallFilterEntry& entry);

    // What the call matched in the slot; the call's record goes when the call is released.
    const CCallFilterSlot& GetSlot(const stock_call* call, int slot);
    void ForgetCall(const stock_call* call) { m_slots.erase(call); }

private:
    bool PartyMatches(const std::string& pattern, bool regExp, const char* field, size_t length) const;

    std::vector<CCallFilterEntry> m_entries;
    std::map<std::string, std::shared_ptr<const CZuRegExp>> m_compiled;
    std::unordered_map<const stock_call*, std::array<CCallFilterSlot, stock_call::kViewSlots>> m_slots;
};
