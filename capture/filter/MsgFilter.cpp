#include "capture/filter/MsgFilter.h"

#include "capture/parser/MsgHeader.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr BYTE kKindText5 = 5;
constexpr BYTE kKindFrame = 56;
constexpr BYTE kKindCallStart60 = 60;
constexpr BYTE kKindMarker = 100;
constexpr BYTE kKindOther105 = 105;
constexpr BYTE kKindText108 = 108;

using namespace zu_msg_header;

int LinkNumber(const stock_msg& m)
{
    return U16(m, linkWord) & 0x1F;
}
int Direction(const stock_msg& m)
{
    return (U16(m, linkWord) >> 5) & 1;
}
int LinkSet(const stock_msg& m)
{
    return U16(m, linkWord) >> 6;
}

bool HasIn(const stock_msg& m, uint32_t low, uint32_t high)
{
    bool found = false;
    m.FindCodeInRange(low, high, found);
    return found;
}

bool HasAny(const stock_msg& m, std::initializer_list<uint32_t> codes)
{
    for (uint32_t c : codes)
        if (m.FindCode(static_cast<int32_t>(c))) return true;
    return false;
}

// (seconds, nanoseconds) compared as one time; a bound of all ones in both halves is open.
bool BoundOpen(uint32_t s, uint32_t ns)
{
    return s == 0xFFFFFFFF && ns == 0xFFFFFFFF;
}

bool AddressMatches(const CSockAddr& pattern, const CSockAddr& address)
{
    if (pattern.IsEmpty() || pattern.IsAnyAddr() || address.IsEmpty() || address.IsAnyAddr()) return true;
    return pattern.GetFamily() == address.GetFamily() && pattern.IsSameAddress(address);
}

bool PatternOpen(const CSockAddr& pattern)
{
    return pattern.IsEmpty() || pattern.IsAnyAddr();
}

} // namespace

bool CZuCodeSet::Contains(uint32_t code) const
{
    const size_t flips = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), code) - m_boundaries.begin();
    return m_bDefault != ((flips & 1) != 0);
}

void CZuCodeSet::Set(uint32_t low, uint64_t end, bool member)
{
    // The stretch low..end-1 gets the membership: the boundaries inside it (and one at its end)
    // go, and its two ends flip where the membership changes against the old one beside them.
    const bool bounded = end <= 0xFFFFFFFFull;
    const bool before = low == 0 ? m_bDefault : Contains(low - 1);
    const bool after = bounded && Contains(static_cast<uint32_t>(end));
    const auto first = std::lower_bound(m_boundaries.begin(), m_boundaries.end(), low);
    const auto last = bounded ? std::upper_bound(m_boundaries.begin(), m_boundaries.end(), static_cast<uint32_t>(end))
                              : m_boundaries.end();
    auto at = m_boundaries.erase(first, last);
    std::vector<uint32_t> add;
    if (low == 0) {
        m_bDefault = member;
    } else if (before != member) {
        add.push_back(low);
    }
    if (bounded && member != after) add.push_back(static_cast<uint32_t>(end));
    m_boundaries.insert(at, add.begin(), add.end());
}

void CZuCodeSet::Remove(uint32_t code)
{
    if (Contains(code)) Set(code, uint64_t{code} + 1, false);
}

void CZuCodeSet::AddRange(uint32_t low, uint32_t high)
{
    if (low <= high) Set(low, uint64_t{high} + 1, true);
}

bool CZuCodeSet::AllIn(const stock_msg& msg) const
{
    if (m_bDefault) return false; // unbounded below
    size_t count = 0;
    for (size_t i = 0; i < m_boundaries.size(); i += 2) {
        const uint64_t low = m_boundaries[i];
        const uint64_t end = i + 1 < m_boundaries.size() ? m_boundaries[i + 1] : uint64_t{1} << 32;
        count += end - low;
        if (count > stock_msg::kCodeCount) return false;
        for (uint64_t c = low; c < end; ++c)
            if (!msg.FindCode(static_cast<int32_t>(c))) return false;
    }
    return true;
}

bool CZuRangeList16::Matches(uint32_t value) const
{
    if (IsOpen()) return true;
    if (value == 0xFFFF) return false;
    for (size_t i = 0; i + 1 < m_values.size() && m_values[i] != 0xFFFF; i += 2)
        if (value >= m_values[i] && value <= m_values[i + 1]) return true;
    return false;
}

int ZuMsgFilterEntryIndex(const stock_msg& msg)
{
    if (msg.GetKind() == kKindFrame || (msg.GetKind() == kKindMarker && LinkNumber(msg) == 0))
        return kMsgFilterFrameEntry;
    return LinkSet(msg) % kMsgFilterFrameEntry;
}

bool CMsgFilterRules::MatchFilterCodes(const CMsgFilterEntry& entry, const stock_msg& msg)
{
    const int n = msg.CodeCount();
    switch (entry.m_CodeMode) {
    case 0:
        for (int i = 0; i < n; ++i)
            if (entry.m_Codes.Contains(static_cast<uint32_t>(msg.m_Codes[i]))) return true;
        return false;
    case 1:
        for (int i = 0; i < n; ++i)
            if (!entry.m_Codes.Contains(static_cast<uint32_t>(msg.m_Codes[i]))) return false;
        return true;
    case 2:
        for (int i = 0; i < n; ++i)
            if (!entry.m_Codes.Contains(static_cast<uint32_t>(msg.m_Codes[i]))) return false;
        return entry.m_Codes.AllIn(msg);
    default: return entry.m_Codes.AllIn(msg);
    }
}

bool CMsgFilterRules::MatchFilterAddresses(const CMsgFilterEntry& entry, const stock_msg& msg)
{
    if (!MatchFilterCodes(entry, msg)) return false;
    if (PatternOpen(entry.m_Address1) && PatternOpen(entry.m_Address2) && entry.m_Ports1.IsOpen() &&
        entry.m_Ports2.IsOpen())
        return true;
    const auto port = [](const CSockAddr& a) {
        const int p = a.GetPort();
        return p < 0 ? 0xFFFFu : static_cast<uint32_t>(p);
    };
    const auto matches = [&](const CSockAddr& from, const CSockAddr& to) {
        return AddressMatches(entry.m_Address1, from) && AddressMatches(entry.m_Address2, to) &&
               entry.m_Ports1.Matches(port(from)) && entry.m_Ports2.Matches(port(to));
    };
    return (entry.m_bForward && matches(msg.m_Addr1, msg.m_Addr2)) ||
           (entry.m_bBackward && matches(msg.m_Addr2, msg.m_Addr1));
}

bool CMsgFilterRules::MatchFilter(const CMsgFilterEntry& entry, const stock_msg& msg, bool skipDetail) const
{
    if (entry.m_DirectionMask == 0) return false;
    const BYTE kind = msg.GetKind();
    if (kind == kKindFrame && !skipDetail && !MatchFilterAddresses(entry, msg)) return false;
    if (kind == kKindText5) return false;
    if (kind == kKindMarker && !skipDetail) return false;
    if (kind != kKindFrame && kind != kKindMarker && !(kind == kKindText108 && !msg.FindCode(192)) &&
        !(entry.m_DirectionMask & (1 << Direction(msg))))
        return false;
    if (skipDetail || !msg.FindCode(257)) {
        const uint32_t origin = U32(msg, originCode), destination = U32(msg, destinationCode);
        const auto codesMatch = [&](uint32_t o, uint32_t d) {
            return (entry.m_OriginCode == 0xFFFFFFFF || entry.m_OriginCode == o) &&
                   (entry.m_DestinationCode == 0xFFFFFFFF || entry.m_DestinationCode == d);
        };
        if (!codesMatch(origin, destination) && !(entry.m_bBothDirections && codesMatch(destination, origin)))
            return false;
        if (!entry.m_Services.Matches(msg.m_Header[serviceByte])) return false;
        if (!entry.m_LinkNumbers.Matches(static_cast<uint32_t>(LinkNumber(msg)))) return false;
        if (HasIn(msg, 1536, 1791) && !skipDetail) {
            if (entry.m_bValueSwitch &&
                (entry.m_Value32 != U32(msg, value32) || entry.m_ValueByte != msg.m_Header[valueByte]))
                return false;
            if (entry.m_bValue64Switch && entry.m_Value64 != U64(msg, value64)) return false;
        }
    }
    if (LinkNumber(msg) != 0 && !entry.m_LinkNumbers2.Matches(static_cast<uint32_t>(LinkNumber(msg)))) return false;
    if (!entry.m_Circuits.IsOpen()) {
        const bool subsystem = kind == kKindFrame || (kind == kKindMarker && LinkNumber(msg) == 0);
        const uint32_t value = subsystem ? U16(msg, subsystemWord) : (U16(msg, circuitWord) & 0x1F);
        if (value == 0xFFFF || !entry.m_Circuits.Matches(value)) return false;
    }
    if (!entry.m_CallIds.IsOpen()) {
        if (!HasIn(msg, 0x100000, 0x13FFFF) && !HasIn(msg, 128, 255)) return false;
        const uint32_t id = U32(msg, zu_msg_header::callId);
        if (!skipDetail && id == 0xFFFFFFFF && IsNonCallMsg(msg)) return false;
        if (!entry.m_CallIds.Matches(id & 0x7FFF)) return false;
    }
    if (skipDetail) return true;
    // A frame's codes passed in its address test above.
    if (kind != kKindFrame && !MatchFilterCodes(entry, msg)) return false;
    const uint32_t s = U32(msg, timeSeconds), ns = U32(msg, timeNanoseconds);
    const bool unset = BoundOpen(s, ns);
    const auto key = [](uint32_t sec, uint32_t nsec) { return uint64_t{sec} << 32 | nsec; };
    if (!BoundOpen(entry.m_StartSeconds, entry.m_StartNanoseconds) &&
        (unset || key(s, ns) < key(entry.m_StartSeconds, entry.m_StartNanoseconds)))
        return false;
    if (!BoundOpen(entry.m_EndSeconds, entry.m_EndNanoseconds) &&
        (unset || key(s, ns) > key(entry.m_EndSeconds, entry.m_EndNanoseconds)))
        return false;
    if (!entry.m_FrameNumbers.empty()) {
        const uint32_t frame = U32(msg, frameNumber);
        bool inList = false;
        for (const auto& [low, high] : entry.m_FrameNumbers)
            inList = inList || (frame >= low && frame <= high);
        if (!inList) return false;
    }
    return true;
}

uint32_t CMsgFilterRules::FirstVariantBase(const stock_msg& msg) const
{
    const int link = ZuMsgFilterEntryIndex(msg);
    static const uint32_t bases[] = {0xF4F00, 0xF5000, 0xF5200, 0xF5600, 0xF5100, 0xF5400, 0xF5500, 0xF5300};
    const int32_t variant = m_settings.GetLinkClassB(link);
    return variant >= 0 && variant < 8 ? bases[variant] : 0xF4F00;
}

bool CMsgFilterRules::IsCallStart(const stock_msg& msg) const
{
    const BYTE kind = msg.GetKind();
    if (kind == kKindCallStart60) return msg.FindCode(0x5400);
    if (kind != kKindFrame) return false;
    if (HasIn(msg, 0x10000, 0xF0000)) {
        const uint32_t b = FirstVariantBase(msg);
        return HasAny(msg, {b + 1, 769, 529, 4368, 4369, 1634, 1762, 1763});
    }
    if (HasIn(msg, 21856, 21880))
        return HasAny(msg, {21856, 21859, 21862, 21864, 21866, 21868, 21870, 21879, 21872, 21858});
    return HasAny(msg, {289, 17417, 1181701, 11152, 11154}) || HasIn(msg, 10752, 10761);
}

bool CMsgFilterRules::IsNonCallMsg(const stock_msg& msg) const
{
    const BYTE kind = msg.GetKind();
    if (kind == kKindOther105 || kind == kKindText108) return true;
    if (msg.m_Codes[0] == -1) return false; // every rule below needs a code
    // Every rule is the presence or absence of a code in a set or range: the code list (up to
    // its first -1) is walked once, each code marking the sets it is in.
    enum : unsigned
    {
        kNothing = 1u << 0,        // 257, 261: nothing decoded
        kSecondFamily = 1u << 1,   // 0x100000 to 0x13FFFF
        kSecondNonCall = 1u << 2,  // the second family's base + 2118, + 2126
        kSignalling = 1u << 3,     // 128 to 255
        kSignallingKept = 1u << 4, // 128 to 131, 136, 137, 142, 160 to 165
        kVariant = 1u << 5,        // 0xF5D00 to 0xF5DFF
        kVariantKept = 1u << 6,    // its kept codes and 1006885 to 1006888
        kFirstNonCall = 1u << 7,   // the first variant base + 17, + 19 to 27, + 41 to 43, + 47
        kLinkLayer = 1u << 8,      // 768 to 1023
        kLinkLayerKept = 1u << 9,  // 769 to 775, 1634, 1636, 1637, 1639, 1762 to 1764, 4352 to 4607
        kOther = 1u << 10,         // 6433, 6448, 6449, 1003009
    };
    // The bases of the second family and of the first variant, taken from the settings when a
    // code reaches their ranges (both lie above 0xF4F00).
    bool haveBases = false;
    uint32_t base = 0, b = 0;
    unsigned seen = 0;
    for (int i = 0; i < stock_msg::kCodeCount && msg.m_Codes[i] != -1; ++i) {
        const uint32_t c = static_cast<uint32_t>(msg.m_Codes[i]);
        if (c < 128) continue; // no rule looks below 128
        if (c <= 255) {
            seen |= kSignalling;
            if (c <= 131 || c == 136 || c == 137 || c == 142 || (c >= 160 && c <= 165)) seen |= kSignallingKept;
            continue;
        }
        if (c < 0xF4F00) {
            if (c == 257 || c == 261) seen |= kNothing;
            if (c >= 768 && c <= 1023) seen |= kLinkLayer;
            if ((c >= 769 && c <= 775) || c == 1634 || c == 1636 || c == 1637 || c == 1639 ||
                (c >= 1762 && c <= 1764) || (c >= 4352 && c <= 4607))
                seen |= kLinkLayerKept;
            if (c == 6433 || c == 6448 || c == 6449 || c == 1003009) seen |= kOther;
            continue;
        }
        if (!haveBases) {
            const int32_t second = m_settings.GetLinkClassA(ZuMsgFilterEntryIndex(msg));
            base = second == 1 ? 0x130000 : second != 0 ? 0x110000 : 0x100000;
            b = FirstVariantBase(msg);
            haveBases = true;
        }
        if (c >= 0x100000 && c <= 0x13FFFF) {
            seen |= kSecondFamily;
            if (c == base + 2118 || c == base + 2126) seen |= kSecondNonCall;
        }
        if (c >= 0xF5D00 && c <= 0xF5DFF) {
            seen |= kVariant;
            if (c == 1006849 || c == 1006850 || c == 1006854 || c == 1006857 || c == 1006894 || c == 1006895 ||
                c == 1006899 || c == 1006900 || (c >= 1006885 && c <= 1006888))
                seen |= kVariantKept;
        }
        if (c >= b + 17 && c <= b + 47) {
            const uint32_t o = c - b;
            if (o == 17 || (o >= 19 && o <= 27) || (o >= 41 && o <= 43) || o == 47) seen |= kFirstNonCall;
        }
    }
    const auto has = [seen](unsigned set) { return (seen & set) != 0; };
    return has(kNothing) || (has(kSecondFamily) && has(kSecondNonCall)) ||
           (has(kSignalling) && !has(kSignallingKept)) ||
           (kind != kKindMarker && has(kVariant) && !has(kVariantKept)) || has(kFirstNonCall) ||
           (has(kLinkLayer) && !has(kLinkLayerKept)) || has(kOther);
}
