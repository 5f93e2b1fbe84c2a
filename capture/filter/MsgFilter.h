// The message filter of the intake and its call-relevance rules: the filter entries (one per link
// set and one for captured frames), the code set they hold, and the three questions asked of every
// message: does it match its entry, does it open a call, does it stay outside calls.
#pragma once

#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/trace/StockMsg.h"
#include "foundation/net/SockAddr.h"

#include <cstdint>
#include <utility>
#include <vector>

// A set of codes as sorted boundaries where membership flips, with the membership below the first
// boundary as its default.
class CZuCodeSet
{
public:
    bool Contains(uint32_t code) const;
    // Takes the code out of the set.
    void Remove(uint32_t code);
    // Puts the codes low..high into the set.
    void AddRange(uint32_t low, uint32_t high);
    bool IsNonEmpty() const { return m_bDefault || !m_boundaries.empty(); }
    // Every code of the set is one of the message's (a set of more codes than a message holds never is).
    bool AllIn(const stock_msg& msg) const;

    bool m_bDefault = false;
    std::vector<uint32_t> m_boundaries;

private:
    void Set(uint32_t low, uint64_t end, bool member);
};

// A list of 16-bit ranges: pairs (low, high) ended by 0xFFFF. A list whose first value is 0xFFFF
// (or an empty one) is open and matches anything; the value 0xFFFF matches only an open list.
class CZuRangeList16
{
public:
    bool IsOpen() const { return m_values.empty() || m_values[0] == 0xFFFF; }
    bool Matches(uint32_t value) const;
    std::vector<uint16_t> m_values;
};

// One message filter entry.
struct CMsgFilterEntry
{
    // Bit 0 and bit 1: the entry applies to messages of direction 0 and 1; neither disables it.
    BYTE m_DirectionMask = 3;
    uint32_t m_OriginCode = 0xFFFFFFFF; // all ones: any
    uint32_t m_DestinationCode = 0xFFFFFFFF;
    bool m_bBothDirections = false;
    CZuRangeList16 m_Services;
    CZuRangeList16 m_LinkNumbers;
    CZuRangeList16 m_LinkNumbers2;
    CZuRangeList16 m_Circuits;
    CZuRangeList16 m_CallIds;
    // Compared for messages with a code in 1536 to 1791.
    bool m_bValueSwitch = false;
    uint32_t m_Value32 = 0;
    BYTE m_ValueByte = 0;
    bool m_bValue64Switch = false;
    uint64_t m_Value64 = 0;
    CZuCodeSet m_Codes;
    // 0 any code of the message in the set; 1 every code of the message in the set; 2 the codes
    // are exactly the set; other: the message holds every code of the set.
    BYTE m_CodeMode = 1;
    // The time window; both halves all ones: open at that end.
    uint32_t m_StartSeconds = 0xFFFFFFFF, m_StartNanoseconds = 0xFFFFFFFF;
    uint32_t m_EndSeconds = 0xFFFFFFFF, m_EndNanoseconds = 0xFFFFFFFF;
    CSockAddr m_Address1;
    CSockAddr m_Address2;
    CZuRangeList16 m_Ports1;
    CZuRangeList16 m_Ports2;
    bool m_bForward = true;
    bool m_bBackward = true;
    bool m_bAnchor = false;
    uint64_t m_AnchorKey = ~0ULL;
    // Frame numbers as (low, high) pairs; empty matches every frame.
    std::vector<std::pair<uint32_t, uint32_t>> m_FrameNumbers;
};

// The entries of the intake: 0 to 31 for the link sets, 32 for captured frames.
constexpr int kMsgFilterEntryCount = 33;
constexpr int kMsgFilterFrameEntry = 32;

// The entry index of a message: 32 for a frame and for a marker of link 0, else its link set.
// The link word holds link sets up to 1023 while there are entries for 0 to 31 only: a higher
// link set takes the entry of its remainder by 32, as the entry of a call does, so an index is
// always one of the 33 entries.
int ZuMsgFilterEntryIndex(const stock_msg& msg);

// The rules, over the decoding settings' protocol variants of the link sets.
class CMsgFilterRules
{
public:
    explicit CMsgFilterRules(const CDecodingSettings& settings) : m_settings(settings) {}

    // True when the message matches the entry (every test passes); skipDetail leaves out the
    // address test and the detail of the link-protocol values.
    bool MatchFilter(const CMsgFilterEntry& entry, const stock_msg& msg, bool skipDetail) const;
    static bool MatchFilterCodes(const CMsgFilterEntry& entry, const stock_msg& msg);
    static bool MatchFilterAddresses(const CMsgFilterEntry& entry, const stock_msg& msg);
    bool IsCallStart(const stock_msg& msg) const;
    bool IsNonCallMsg(const stock_msg& msg) const;

    // The base code of the message's link set by its first protocol variant.
    uint32_t FirstVariantBase(const stock_msg& msg) const;

private:
    const CDecodingSettings& m_settings;
};
