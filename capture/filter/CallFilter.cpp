#include "capture/filter/CallFilter.h"

#include "capture/calls/CallData.h"

#include "capture/calls/PartyField.h"
#include "capture/parser/MsgHeader.h"
#include "foundation/trace/Trace.h"

#include <cstring>

namespace {

constexpr int kOffDuration = zu_call_data::duration;
constexpr int kOffCategory = zu_call_data::category;
constexpr int kOffFirstParty = zu_call_data::callingParty;
constexpr int kOffSecondParty = zu_call_data::calledParty;
constexpr int kOffFirstValues = zu_call_data::firstValues;
constexpr int kOffSecondValues = zu_call_data::secondValues;
constexpr int kValuePositions = 16;

bool AllOnes(const BYTE* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != 0xFF) return false;
    return true;
}

bool CategoryPasses(BYTE mask, BYTE category)
{
    switch (category) {
    case 255: return false;
    case 0: return (mask & 8) != 0;
    case 16: return (mask & 4) != 0;
    case 9: return (mask & 2) != 0;
    case 8: return (mask & 1) != 0;
    default: return true;
    }
}

// Whether a value of the area (at the position, or the first of positions 1 to 15 that is small
// enough and in the set) has its bit set.
bool ValuePasses(const BYTE* area, BYTE position, const BYTE* set, uint32_t maxValue)
{
    const auto in = [&](BYTE v) { return v <= maxValue && (set[v / 8] >> (v % 8) & 1) != 0; };
    if (position >= 1 && position < kValuePositions) return in(area[position]);
    if (position != 0 && position != 255) return false; // outside the 16-byte area
    for (int p = 1; p < kValuePositions; ++p)
        if (in(area[p])) return true;
    return false;
}

} // namespace

CCallFilter::CCallFilter(const CCallFilterEntry* entries, int count) : m_entries(entries, entries + count)
{
    for (const CCallFilterEntry& e : m_entries) {
        if (!e.m_Call.m_bPatterns) continue;
        for (const std::string* p : {&e.m_Call.m_FirstParty, &e.m_Call.m_SecondParty}) {
            if (p->empty() || (*p)[0] == '@' || m_compiled.count(*p)) continue;
            std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(p->c_str());
            if (!re)
                ZuTrace("WARNING: MatchCallFilterEntry(), the party pattern \"%s\" is not a usable regular "
                        "expression; it matches no call",
                        p->c_str());
            m_compiled[*p] = std::move(re);
        }
    }
}

bool CCallFilter::IsOpen(const CCallFilterEntry& e)
{
    const CCallFilterFields& c = e.m_Call;
    const auto openText = [](const std::string& t) { return !t.empty() && t[0] == '@'; };
    return (c.m_CategoryMask & 0x0F) == 0x0F && openText(c.m_FirstParty) && openText(c.m_SecondParty) &&
           AllOnes(c.m_FirstValues.data(), c.m_FirstValues.size()) &&
           AllOnes(c.m_SecondValues.data(), c.m_SecondValues.size()) && c.m_MinDuration == 0xFFFFFFFF &&
           c.m_MaxDuration == 0xFFFFFFFF && e.m_Msg.m_Circuits.IsOpen() && e.m_Msg.m_CallIds.IsOpen() &&
           c.m_CircuitGroups.IsOpen() && c.m_CircuitKinds.IsOpen() && e.m_Msg.m_Services.IsOpen() &&
           e.m_Msg.m_LinkNumbers.IsOpen() && e.m_Msg.m_OriginCode == 0xFFFFFFFF &&
           e.m_Msg.m_DestinationCode == 0xFFFFFFFF;
}

const CCallFilterSlot& CCallFilter::GetSlot(const stock_call* call, int slot)
{
    return m_slots[call][static_cast<size_t>(slot)];
}

bool CCallFilter::PartyMatches(const std::string& pattern, bool regExp, const char* field, size_t length) const
{
    const std::string text(field, strnlen(field, length));
    if (!regExp) return pattern == text;
    const auto it = m_compiled.find(pattern);
    const CZuRegExp* re = it != m_compiled.end() ? it->second.get() : nullptr;
    return re && re->Match(text.c_str());
}

bool CCallFilter::MatchCallFilter(const stock_call* call, int slot)
{
    if (!call) return false;
    const uint16_t link = zu_msg_header::U16(call->m_Header, zu_msg_header::linkWord);
    const BYTE kind = call->m_Header[0];
    const size_t index = kind == 56 || (kind == 100 && (link & 0x1F) == 0) ? kMsgFilterFrameEntry : link >> 6;
    if (index >= m_entries.size()) return false;
    return MatchCallFilterEntry(m_entries[index], call, slot);
}

bool CCallFilter::MatchCallFilterEntry(const CCallFilterEntry& entry, const stock_call* call, int slot)
{
    using namespace zu_msg_header;
    const CMsgFilterEntry& m = entry.m_Msg;
    const CCallFilterFields& f = entry.m_Call;
    if ((m.m_DirectionMask & 3) == 0) return false;
    if (IsOpen(entry)) return true;
    if (!call || slot < 0 || slot >= stock_call::kViewSlots) return false;
    CCallFilterSlot& s = m_slots[call][static_cast<size_t>(slot)];
    if (s.m_Accepted) return true;
    if (s.m_Rejected) return false;
    const auto reject = [&] {
        s.m_Rejected = true;
        return false;
    };
    const BYTE* data = call->m_CallData;
    if (f.m_CategoryMask != 0xFF && !s.m_Category) {
        if (!CategoryPasses(f.m_CategoryMask, data[kOffCategory])) return reject();
        s.m_Category = true;
    }
    const struct
    {
        const std::string& pattern;
        int offset;
        bool& matched;
    } parties[] = {{f.m_FirstParty, kOffFirstParty, s.m_FirstParty},
                   {f.m_SecondParty, kOffSecondParty, s.m_SecondParty}};
    for (const auto& p : parties) {
        if (p.pattern.empty() || p.pattern[0] == '@' || p.matched) continue;
        const char* field = reinterpret_cast<const char*>(data + p.offset);
        if (field[0] == '@' || !PartyMatches(p.pattern, f.m_bPatterns, field, kPartyFieldSize)) return reject();
        p.matched = true;
    }
    if (!AllOnes(f.m_FirstValues.data(), f.m_FirstValues.size()) && !s.m_FirstValues) {
        if (!ValuePasses(data + kOffFirstValues, f.m_ValuePosition, f.m_FirstValues.data(), 15)) return reject();
        s.m_FirstValues = true;
    }
    if (!AllOnes(f.m_SecondValues.data(), f.m_SecondValues.size()) && !s.m_SecondValues) {
        if (!ValuePasses(data + kOffSecondValues, f.m_ValuePosition, f.m_SecondValues.data(), 127)) return reject();
        s.m_SecondValues = true;
    }
    // From here on a failure is not remembered: the call may pass later (a duration to come).
    const bool hasDuration = !AllOnes(data + kOffDuration, 8);
    const uint32_t seconds = U32(data, kOffDuration);
    if (f.m_MinDuration != 0xFFFFFFFF && (!hasDuration || seconds < f.m_MinDuration)) return false;
    if (f.m_MaxDuration != 0xFFFFFFFF && (!hasDuration || seconds > f.m_MaxDuration)) return false;
    if (!f.m_CircuitKinds.Matches(call->m_Header[circuitKind]) ||
        !f.m_CircuitGroups.Matches(call->m_Header[circuitGroup]))
        return false;
    const uint16_t link = U16(call->m_Header, linkWord);
    if ((link & 0x1F) != 0 && !m.m_LinkNumbers2.Matches(link & 0x1F)) return false;
    const BYTE kind = call->m_Header[0];
    if (kind == 56 || (kind == 100 && (link & 0x1F) == 0)) {
        const uint16_t subsystem = U16(call->m_Header, subsystemWord);
        if (subsystem != 0xFFFF && !m.m_Circuits.Matches(subsystem)) return false;
    } else {
        const uint32_t circuit = U16(call->m_Header, circuitWord) & 0x1F;
        if (circuit != 0 && !m.m_Circuits.Matches(circuit)) return false;
    }
    const uint32_t id = U32(call->m_Header, callId);
    if (id != 0xFFFFFFFF && !m.m_CallIds.Matches(id & 0x7FFF)) return false;
    const uint32_t o = m.m_OriginCode, d = m.m_DestinationCode;
    const uint32_t origin = U32(call->m_Header, originCode), destination = U32(call->m_Header, destinationCode);
    const bool both = m.m_bBothDirections;
    bool codes = true;
    if (o != 0xFFFFFFFF && d != 0xFFFFFFFF)
        codes = (origin == o && destination == d) || (both && destination == o && origin == d);
    else if (o != 0xFFFFFFFF)
        codes = origin == o || (both && destination == o);
    else if (d != 0xFFFFFFFF)
        codes = destination == d || (both && origin == d);
    if (!codes) return false;
    s.m_Accepted = true;
    return true;
}
