#include "capture/calls/CallIntake.h"

#include "capture/parser/MsgHeader.h"

#include <algorithm>
#include <cstring>

using namespace zu_msg_header;

namespace {
constexpr BYTE kKindText5 = 5;
constexpr BYTE kKindFrame = 56;
constexpr BYTE kKindMarker = 100;
constexpr uint32_t kUnset = 0xFFFFFFFF;

void Put32(BYTE* header, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        header[offset + i] = static_cast<BYTE>(v >> (8 * i));
}
uint16_t LinkSet(const BYTE* header)
{
    return static_cast<uint16_t>(U16(header, linkWord) >> 6);
}
bool HasCodeIn(const stock_msg& msg, uint32_t low, uint32_t high)
{
    bool found = false;
    msg.FindCodeInRange(low, high, found);
    return found;
}
// Circuit-switched signalling codes carry circuit codes in the header.
bool HasCircuitCodes(const stock_msg& msg)
{
    return HasCodeIn(msg, 128, 255);
}
bool HasPointCodes(const BYTE* header)
{
    return U32(header, originCode) != kUnset || U32(header, destinationCode) != kUnset;
}
} // namespace

CCallIntake::CCallIntake(const CDecodingSettings& settings, std::vector<CCallFilterEntry> entries)
    : m_settings(settings), m_entries(entries.empty() ? PassingEntries() : std::move(entries)),
      m_callFilter(m_entries.data(), static_cast<int>(m_entries.size())), m_rules(settings)
{
    m_entries.resize(kMsgFilterEntryCount);
}

std::vector<CCallFilterEntry> CCallIntake::PassingEntries()
{
    std::vector<CCallFilterEntry> entries(kMsgFilterEntryCount);
    for (CCallFilterEntry& entry : entries)
        entry.m_Msg.m_Codes.m_bDefault = true; // every code in the set
    return entries;
}

CCallIntake::~CCallIntake()
{
    // The queued messages hold counts on their calls: empty the queues first.
    m_msgs.clear();
    for (auto& [index, call] : m_calls)
        ReleaseQueues(call.get());
}

const CMsgFilterEntry& CCallIntake::EntryOf(const stock_msg& msg) const
{
    return m_entries[static_cast<size_t>(ZuMsgFilterEntryIndex(msg))].m_Msg;
}

const CMsgFilterEntry& CCallIntake::EntryOfCall(const stock_call& call) const
{
    // The same remainder as a message's entry (ZuMsgFilterEntryIndex).
    const int link = U16(call.m_Header, linkWord) & 0x1F;
    return m_entries[link == 0 ? kMsgFilterFrameEntry : LinkSet(call.m_Header) % kMsgFilterFrameEntry].m_Msg;
}

size_t CCallIntake::IndexOf(const stock_call* call) const
{
    const auto it = m_indexOf.find(call);
    return it == m_indexOf.end() ? m_nextIndex : it->second;
}

uint32_t CCallIntake::TimeoutOf(BYTE callClass) const
{
    int entry = 9;
    switch (callClass) {
    case 9: entry = 0; break;
    case 5:
    case 12: entry = 1; break;
    case 1: entry = 2; break;
    case 13: entry = 3; break;
    case 8: entry = 4; break;
    case 7: entry = 5; break;
    case 19: entry = 6; break;
    case 18: entry = 7; break;
    case 17: entry = 8; break;
    default: break;
    }
    const int32_t t = m_settings.m_Limits[entry];
    return t > 0 ? static_cast<uint32_t>(t) : 0;
}

// ---- the call array and its indices ----

void CCallIntake::DropDeadline(stock_call* call)
{
    if (const auto it = m_deadlineOf.find(call); it != m_deadlineOf.end()) {
        m_deadlines.erase(it->second);
        m_deadlineOf.erase(it);
    }
    m_openWithoutDeadline.erase(call);
}

void CCallIntake::IndexDeadline(stock_call* call)
{
    DropDeadline(call);
    if (call->m_State != 0) return;
    const uint32_t s = U32(call->m_Header, timeSeconds), ns = U32(call->m_Header, timeNanoseconds);
    const uint32_t timeout = TimeoutOf(call->m_Header[zu_call_header::callClass]);
    if ((s == kUnset && ns == kUnset) || timeout == 0) {
        m_openWithoutDeadline.insert(call);
        return;
    }
    const auto it = m_deadlines.emplace(CDeadline{uint64_t{s} + timeout, ns}, IndexOf(call));
    m_deadlineOf[call] = it;
}

void CCallIntake::SetCallClass(stock_call* call, BYTE callClass)
{
    call->m_Header[zu_call_header::callClass] = callClass;
    IndexDeadline(call);
}

void CCallIntake::SetState(stock_call* call, BYTE state)
{
    call->m_State = state;
    const size_t index = IndexOf(call);
    if (state == 0) {
        m_notOpen.erase(index);
        IndexDeadline(call);
    } else {
        m_notOpen.insert(index);
        DropDeadline(call);
    }
    if (state == 2 && !call->m_Listed)
        m_closedUnlisted.insert(index);
    else
        m_closedUnlisted.erase(index);
    if (state == 2 && call->m_Listed && m_bForgetEnded) m_ended.emplace_back(index, call);
}

void CCallIntake::ReleaseQueues(stock_call* call)
{
    for (auto& view : call->m_Views) {
        for (stock_msg* m = view.m_QueueHead; m;) {
            stock_msg* next = m->m_NextInQueue;
            m->m_NextInQueue = nullptr;
            stock_msg::Release(m);
            m = next;
        }
        view.m_QueueHead = view.m_QueueTail = nullptr;
    }
}

void CCallIntake::Enqueue(stock_call* call, stock_msg* msg)
{
    auto& view = call->m_Views[0];
    msg->AddRef();
    msg->m_NextInQueue = nullptr;
    if (view.m_QueueTail)
        view.m_QueueTail->m_NextInQueue = msg;
    else
        view.m_QueueHead = msg;
    view.m_QueueTail = msg;
}

void CCallIntake::Unindex(stock_call* old, size_t index)
{
    RemoveCallKeys(old);
    if (auto it = m_extraKeys.find(old); it != m_extraKeys.end()) {
        for (const std::string& key : it->second)
            if (auto k = m_byKey.find(key); k != m_byKey.end() && k->second == old) m_byKey.erase(k);
        m_extraKeys.erase(it);
    }
    ReleaseQueues(old);
    DropDeadline(old);
    m_callFilter.ForgetCall(old);
    if (auto it = m_byId.find(old->GetId()); it != m_byId.end()) {
        it->second.erase(index);
        if (it->second.empty()) m_byId.erase(it);
    }
    if (m_pAnchor == old) m_pAnchor = nullptr;
    m_indexOf.erase(old);
    m_closedUnlisted.erase(index);
    m_reusable.erase(index);
    m_notOpen.erase(index);
}

stock_call* CCallIntake::NewCall(stock_msg& msg, bool assignId, int callClass)
{
    if (!assignId) {
        stock_call* current = msg.GetFirstCall();
        if (current && current->m_State <= 1) current->m_Superseded = true;
    }
    ZuRef<stock_call> call(new stock_call);
    std::memcpy(call->m_Header, msg.m_Header, sizeof call->m_Header);
    call->m_Header[0] = kKindMarker;
    call->m_Header[32] = stock_call::kCallDataSize;
    call->m_Header[33] = 0;
    call->m_EndSeconds = call->m_EndNanoseconds = kUnset;
    std::memset(call->m_CallData + zu_call_data::duration, 0xFF, 8);
    call->m_CallData[zu_call_data::category] = 255;
    call->m_CallData[zu_call_data::callingParty] = '@';
    call->m_CallData[zu_call_data::calledParty] = '@';

    size_t index = m_nextIndex;
    if (!m_reusable.empty()) {
        index = *m_reusable.begin();
        m_reusable.erase(m_reusable.begin());
        if (stock_call* old = CallAt(index)) Unindex(old, index);
    } else {
        ++m_nextIndex;
    }
    m_calls[index] = call;
    if (assignId) Put32(call->m_Header, callId, static_cast<uint32_t>(index) | 0x80000000u);
    m_indexOf[call.get()] = index;
    m_byId[call->GetId()].insert(index);
    // The class is in place before the call's deadline is first indexed: it is indexed once.
    if (callClass >= 0) call->m_Header[zu_call_header::callClass] = static_cast<BYTE>(callClass);
    SetState(call.get(), 0);
    return call.get();
}

stock_call* CCallIntake::NewCallFromMarker(const stock_msg& marker)
{
    ZuRef<stock_call> call(new stock_call);
    if (!call->LoadFromMarker(marker)) {
        // A short or unreadable marker: its header and the data bytes present, no call info.
        std::memcpy(call->m_Header, marker.m_Header, sizeof call->m_Header);
        call->m_Header[0] = kKindMarker;
        call->m_Header[32] = stock_call::kCallDataSize;
        call->m_Header[33] = 0;
        const auto& raw = marker.GetRaw();
        std::memcpy(call->m_CallData, raw.data(), std::min(raw.size(), size_t{stock_call::kCallDataSize}));
    }
    call->m_EndSeconds = call->m_EndNanoseconds = kUnset;
    for (auto& view : call->m_Views)
        view.m_Visible = true;
    size_t index = m_nextIndex;
    if (!m_notOpen.empty()) {
        index = *m_notOpen.begin();
        if (stock_call* old = CallAt(index)) Unindex(old, index);
    } else {
        ++m_nextIndex;
    }
    m_calls[index] = call;
    m_indexOf[call.get()] = index;
    m_byId[call->GetId()].insert(index);
    SetState(call.get(), 0);
    return call.get();
}

void CCallIntake::EndCallFromMarker(const stock_msg& marker)
{
    stock_call* call = FindCallById(marker.GetCallId(), 0);
    if (!call) return;
    call->m_EndSeconds = U32(marker, timeSeconds);
    call->m_EndNanoseconds = U32(marker, timeNanoseconds);
    RemoveCallKeys(call);
    SetState(call, 1);
}

void CCallIntake::CloseCall(stock_call* call, const stock_msg& msg)
{
    if (!call) return;
    if (call->m_PendingAnswers >= 2) {
        --call->m_PendingAnswers;
        return;
    }
    const uint32_t s = U32(msg, timeSeconds), ns = U32(msg, timeNanoseconds);
    call->m_EndSeconds = s;
    call->m_EndNanoseconds = ns;
    const uint32_t cs = U32(call->m_Header, timeSeconds), cns = U32(call->m_Header, timeNanoseconds);
    if (s != kUnset && cs != kUnset && ns < 1000000000u && cns < 1000000000u) {
        const int64_t end = int64_t{s} * 1000000000 + ns, start = int64_t{cs} * 1000000000 + cns;
        const bool earlier = end < start;
        Put32(call->m_CallData, zu_call_data::duration,
              earlier ? kUnset : static_cast<uint32_t>((end - start) / 1000000000));
        Put32(call->m_CallData, zu_call_data::duration + 4,
              earlier ? kUnset : static_cast<uint32_t>((end - start) % 1000000000));
    }
    RemoveCallKeys(call);
    SetState(call, 1);
}

void CCallIntake::RemoveCallKeys(stock_call* call)
{
    auto& keys = call->m_KeyRecord;
    const std::string_view key(keys.m_Key.GetString(), static_cast<size_t>(keys.m_Key.GetLength()));
    if (auto it = m_byKey.find(key); it != m_byKey.end() && it->second == call) m_byKey.erase(it);
    for (int64_t i = 0; i < keys.m_Addresses.GetSize(); ++i)
        if (auto it = m_byAddress.find(keys.m_Addresses[i]); it != m_byAddress.end() && it->second == call)
            m_byAddress.erase(it);
}

// ---- look-ups ----

stock_call* CCallIntake::FindCallById(int32_t id, int highestState) const
{
    if (id >= 0) return nullptr;
    const size_t index = static_cast<uint32_t>(id) & 0x7FFFFFFFu;
    stock_call* call = CallAt(index);
    return call && call->GetId() == id && call->m_State <= highestState ? call : nullptr;
}

stock_call* CCallIntake::FindCallByLink(const stock_msg& msg, int highestState) const
{
    const uint16_t word = U16(msg, circuitWord) & 0xFFDF;
    for (const auto& [index, call] : m_calls)
        if (call->m_State <= highestState && (U16(call->m_Header, circuitWord) & 0xFFDF) == word) return call.get();
    return nullptr;
}

bool CCallIntake::InSubPduMap(const stock_msg& msg, int32_t id) const
{
    POSITION pos = msg.GetExtras().m_CallOfSubPdu.GetStartPosition();
    while (pos) {
        CZuSubPDUIdx key;
        uint32_t value = 0;
        msg.GetExtras().m_CallOfSubPdu.GetNextAssoc(pos, key, value);
        if (static_cast<int32_t>(value) == id) return true;
    }
    return false;
}

// The tests of the scan for one call that is neither superseded nor of a higher state.
bool CCallIntake::MatchesScanRule(const stock_call& call, const stock_msg& msg) const
{
    const int32_t msgId = msg.GetCallId(), id = call.GetId();
    if (InSubPduMap(msg, id)) return true;
    const bool hasId = msgId != -1, codes = HasPointCodes(msg.m_Header), circuit = HasCircuitCodes(msg);
    if (hasId && id != -1 && (msgId < 0) != (id < 0)) return false;
    if (codes && call.m_NoCodeMatch) return false;
    if (!codes && LinkSet(msg.m_Header) != LinkSet(call.m_Header)) return false;
    const uint16_t firstCircuit = U16(msg, zu_call_header::firstCircuitCode);
    if (circuit && firstCircuit != 0xFFFF && U16(call.m_Header, zu_call_header::firstCircuitCode) != firstCircuit)
        return false;
    if (hasId) {
        if (msgId == id) {
            if (!codes || msgId < 0) return true;
        } else if (!circuit) {
            return false;
        }
        if (codes) {
            const uint32_t mo = U32(msg, originCode), md = U32(msg, destinationCode);
            const uint32_t co = U32(call.m_Header, originCode), cd = U32(call.m_Header, destinationCode);
            const bool frame = msg.GetKind() == kKindFrame;
            const bool sameDir = (msg.m_Header[linkWord] & 0x20) == (call.m_Header[linkWord] & 0x20);
            if (mo == co && md == cd && (!m_bDirectionAware || frame || sameDir)) return true;
            if (mo == cd && md == co && (!m_bDirectionAware || frame || !sameDir)) return true;
        }
    } else if (codes) {
        return false;
    }
    if (!circuit) return false;
    if (U16(call.m_Header, zu_call_header::firstCircuitCode) == 0xFFFF) return true;
    const uint16_t mw = U16(msg, circuitWord) & 0x1F, cw = U16(call.m_Header, circuitWord) & 0x1F;
    if (msg.m_Header[circuitKind] == call.m_Header[circuitKind] && mw != 0 && mw == cw) return true;
    if (msg.FindAnyCode(161, 162, 164, 165) != -1 &&
        U16(msg, zu_call_header::secondCircuitCode) == U16(call.m_Header, zu_call_header::secondCircuitCode))
        return true;
    const bool groupRule =
        msg.FindCode(1050629) || (msg.FindCode(160) && U16(call.m_Header, zu_call_header::secondCircuitCode) == 0xFFFF);
    return groupRule && msg.m_Header[circuitGroup] == call.m_Header[circuitGroup];
}

stock_call* CCallIntake::FindCallByOwnIds(const stock_msg& msg, int highestState) const
{
    if (stock_call* call = FindCallById(msg.GetCallId(), highestState)) return call;
    POSITION pos = msg.GetExtras().m_CallOfSubPdu.GetStartPosition();
    while (pos) {
        CZuSubPDUIdx key;
        uint32_t value = 0;
        msg.GetExtras().m_CallOfSubPdu.GetNextAssoc(pos, key, value);
        if (stock_call* call = FindCallById(static_cast<int32_t>(value), highestState)) return call;
    }
    return nullptr;
}

stock_call* CCallIntake::FindCallForMsgByScan(const stock_msg& msg, int highestState) const
{
    const BYTE kind = msg.GetKind();
    if (kind == 39 || kind == 40) return FindCallByLink(msg, highestState);
    const int32_t msgId = msg.GetCallId();
    const bool codes = HasPointCodes(msg.m_Header);
    if (codes && msgId == -1 && msg.GetExtras().m_CallOfSubPdu.IsEmpty()) return nullptr;
    if (!HasCircuitCodes(msg) && msgId < 0) {
        if (stock_call* call = FindCallByOwnIds(msg, highestState)) return call;
        if (m_bSequential) return nullptr;
    }
    for (const auto& [index, call] : m_calls)
        if (!call->m_Superseded && call->m_State <= highestState && MatchesScanRule(*call, msg)) return call.get();
    return nullptr;
}

stock_call* CCallIntake::FindCallForMsg(const stock_msg& msg, int highestState) const
{
    const BYTE kind = msg.GetKind();
    const int32_t msgId = msg.GetCallId();
    const bool codes = HasPointCodes(msg.m_Header), circuit = HasCircuitCodes(msg);
    // Rules 1 to 3 are direct; the scan is kept for point and circuit codes, which only the
    // circuit-switched sources give.
    if (kind == 39 || kind == 40 || codes || circuit) return FindCallForMsgByScan(msg, highestState);
    if (msgId < 0) {
        if (stock_call* call = FindCallByOwnIds(msg, highestState)) return call;
        if (m_bSequential) return nullptr;
    }
    // Without codes a call answers only by an id in the sub-PDU map or by an equal id (with the
    // same link set): the candidates are the calls of those ids, first index wins.
    size_t best = m_nextIndex;
    const auto consider = [&](int32_t id) {
        const auto it = m_byId.find(id);
        if (it == m_byId.end()) return;
        for (size_t index : it->second) {
            if (index >= best) break;
            const stock_call& call = *CallAt(index);
            if (!call.m_Superseded && call.m_State <= highestState && MatchesScanRule(call, msg)) {
                best = index;
                break;
            }
        }
    };
    POSITION pos = msg.GetExtras().m_CallOfSubPdu.GetStartPosition();
    while (pos) {
        CZuSubPDUIdx key;
        uint32_t value = 0;
        msg.GetExtras().m_CallOfSubPdu.GetNextAssoc(pos, key, value);
        consider(static_cast<int32_t>(value));
    }
    if (msgId != -1) consider(msgId);
    return best < m_nextIndex ? CallAt(best) : nullptr;
}

// ---- markers and queues ----

ZuRef<stock_msg> CCallIntake::MakeMarker(stock_call* call, bool end)
{
    ZuRef<stock_msg> marker(stock_msg::MakeCallMarker(*call, end));
    marker->m_HoldsCalls = true;
    if (end) {
        Put32(marker->m_Header, timeSeconds, call->m_EndSeconds);
        Put32(marker->m_Header, timeNanoseconds, call->m_EndNanoseconds);
    }
    if (m_decode) m_decode(*marker, true);
    marker->AddCall(call);
    return marker;
}

void CCallIntake::EmitStart(stock_call* call)
{
    auto& view = call->m_Views[0];
    if (!view.m_Shown || view.m_StartEmitted) return;
    ZuRef<stock_msg> marker = MakeMarker(call, false);
    Append(marker.get());
    call->m_Listed = true;
    view.m_StartEmitted = true;
    if (call->m_State == 2) m_closedUnlisted.erase(IndexOf(call));
}

void CCallIntake::DrainQueue(stock_call* call)
{
    auto& view = call->m_Views[0];
    for (stock_msg* m = view.m_QueueHead; m;) {
        stock_msg* next = m->m_NextInQueue;
        m->m_NextInQueue = nullptr;
        if (m_decode) m_decode(*m, false);
        Append(m);
        stock_msg::Release(m); // the queue's count; the array holds its own
        m = next;
    }
    view.m_QueueHead = view.m_QueueTail = nullptr;
}

// ---- intake ----

void CCallIntake::TakeMsg(stock_msg* raw, int mode)
{
    ZuRef<stock_msg> msg(raw);
    msg->m_HoldsCalls = true;
    const BYTE kind = msg->GetKind();
    if (kind == kKindText5) {
        Append(msg.get());
        return;
    }
    if (!m_bSequential && kind == kKindMarker) {
        if (msg->FindCode(0)) {
            NewCallFromMarker(*msg);
        } else if (msg->FindCode(1)) {
            if (stock_call* call = FindCallById(msg->GetCallId(), 0)) {
                std::memcpy(call->m_Header + circuitWord, msg->m_Header + circuitWord, 2);
                std::memcpy(call->m_Header + callId, msg->m_Header + callId, 4);
                std::memcpy(call->m_Header + zu_call_header::firstCircuitCode,
                            msg->m_Header + zu_call_header::firstCircuitCode, 4);
                const auto& data = msg->GetRaw();
                std::memcpy(call->m_CallData, data.data(), std::min(data.size(), size_t{stock_call::kCallDataSize}));
                if (data.size() > stock_call::kCallDataSize) {
                    stock_call info;
                    if (info.LoadFromMarker(*msg)) {
                        call->m_Info[0] = info.m_Info[0];
                        call->m_Info[1] = info.m_Info[1];
                        call->m_InfoValues[0] = info.m_InfoValues[0];
                        call->m_InfoValues[1] = info.m_InfoValues[1];
                    }
                }
                EndCallFromMarker(*msg);
            }
        }
        msg->ClearCodes();
        msg->AddCode(2);
    }
    AddMsg(msg.get(), mode);
}

void CCallIntake::AddMsg(stock_msg* raw, int mode)
{
    ZuRef<stock_msg> msg(raw);
    msg->m_HoldsCalls = true;
    (void)mode;
    if (m_settings.m_FilterMode == 0)
        AddMsgFiltered(msg.get());
    else
        AddMsgCallModes(msg.get(), m_settings.m_FilterMode);
}

void CCallIntake::AddMsgFiltered(stock_msg* msg)
{
    const bool matches = m_rules.MatchFilter(EntryOf(*msg), *msg, false);
    // The lists use the kept buffers (a nested call finds them taken and makes its own).
    std::vector<stock_call*> calls;
    calls.swap(m_scratchCalls);
    std::vector<ZuRef<stock_msg>> endMarkers;
    endMarkers.swap(m_scratchMarkers);
    POSITION pos = msg->GetExtras().m_CallOfSubPdu.GetStartPosition();
    while (pos) {
        CZuSubPDUIdx key;
        uint32_t value = 0;
        msg->GetExtras().m_CallOfSubPdu.GetNextAssoc(pos, key, value);
        if (stock_call* call = FindCallById(static_cast<int32_t>(value), 1)) {
            call->m_SubPduKey = key;
            if (std::find(calls.begin(), calls.end(), call) == calls.end()) calls.push_back(call);
        }
    }
    if (calls.empty() && !m_rules.IsNonCallMsg(*msg))
        if (stock_call* call = FindCallForMsg(*msg, 1)) calls.push_back(call);

    for (stock_call* call : calls) {
        const CMsgFilterEntry& entry = EntryOfCall(*call);
        if (matches && entry.m_bAnchor) {
            if (!m_pAnchor && call->m_SubPduKey.Pack() == entry.m_AnchorKey) m_pAnchor = call;
            if (call != m_pAnchor) continue;
            msg->m_AnchorKey = call->m_SubPduKey.Pack();
        }
        auto& view = call->m_Views[0];
        if (matches) view.m_Shown = view.m_Visible = true;
        msg->AddCall(call);
        EmitStart(call);
        if (call->m_State == 1 && view.m_Shown) {
            endMarkers.push_back(MakeMarker(call, true));
            RemoveCallKeys(call);
            SetState(call, 2);
        }
    }
    if (matches) Append(msg);
    for (auto& marker : endMarkers)
        Append(marker.get());
    calls.clear();
    endMarkers.clear();
    m_scratchCalls.swap(calls);
    m_scratchMarkers.swap(endMarkers);
}

void CCallIntake::AddMsgCallModes(stock_msg* msg, int filterMode)
{
    const BYTE kind = msg->GetKind();
    const bool matches = filterMode == 2
                             ? kind == kKindText5 || (kind == kKindMarker && (msg->FindCode(0) || msg->FindCode(1)))
                             : m_rules.MatchFilter(EntryOf(*msg), *msg, false);
    if (m_rules.IsNonCallMsg(*msg)) return;
    stock_call* call = FindCallForMsg(*msg, 1);
    if (!call) return;
    msg->AddCall(call);
    auto& view = call->m_Views[0];
    if (m_bSequential) {
        if (m_rules.IsCallStart(*msg)) view.m_Visible = true;
        if (view.m_Visible && matches && !view.m_FirstShownMarked) {
            msg->m_Header[zu_call_header::flags] |= 1;
            view.m_FirstShownMarked = true;
        }
    } else if ((msg->m_Header[zu_call_header::flags] & 1) || m_rules.IsCallStart(*msg)) {
        view.m_Visible = true;
    }
    if (!view.m_Visible) return;
    if (filterMode == 2 || matches) view.m_Shown = true;
    if (call->m_State != 0) {
        if (!m_callFilter.MatchCallFilter(call, 0)) return;
        EmitStart(call);
        DrainQueue(call);
        if (matches) Append(msg);
        if (call->m_State == 1 && view.m_Shown) {
            ZuRef<stock_msg> marker = MakeMarker(call, true);
            Append(marker.get());
            RemoveCallKeys(call);
            SetState(call, 2);
        }
        return;
    }
    if (filterMode == 1 && kind != kKindMarker) {
        if (m_bSequential) msg->ClearRows();
        Enqueue(call, msg);
    }
}

void CCallIntake::FlushCalls()
{
    const int filterMode = m_settings.m_FilterMode;
    std::vector<stock_call*> calls;
    for (const auto& [index, call] : m_calls)
        if (call->m_State == 0 && call->m_Views[0].m_Visible &&
            (filterMode == 0 || m_callFilter.MatchCallFilter(call.get(), 0)))
            calls.push_back(call.get());
    if (filterMode != 0)
        std::stable_sort(calls.begin(), calls.end(), [](const stock_call* a, const stock_call* b) {
            const auto key = [](const stock_call* c) {
                return std::pair{U32(c->m_Header, timeSeconds), U32(c->m_Header, timeNanoseconds)};
            };
            return key(a) < key(b);
        });
    for (stock_call* call : calls) {
        EmitStart(call);
        DrainQueue(call);
        if (call->m_Views[0].m_Shown) {
            ZuRef<stock_msg> marker = MakeMarker(call, true);
            Append(marker.get());
            RemoveCallKeys(call);
            SetState(call, 2);
        }
    }
}

void CCallIntake::ExpireCalls(uint32_t seconds, uint32_t nanoseconds)
{
    if (seconds == m_lastExpirySecond && seconds != 0) return;
    m_lastExpirySecond = seconds;
    m_reusable.clear();
    // The calls past their deadline, in index order as the scan meets them.
    std::vector<size_t> expired;
    const CDeadline now{seconds, nanoseconds};
    for (auto it = m_deadlines.begin(); it != m_deadlines.end() && it->first < now; ++it)
        expired.push_back(it->second);
    std::sort(expired.begin(), expired.end());
    for (size_t index : expired) {
        stock_call* call = CallAt(index);
        if (call->m_Views[0].m_Visible) {
            ZuRef<stock_msg> marker = MakeMarker(call, true);
            Append(marker.get());
        }
        RemoveCallKeys(call);
        SetState(call, 2);
    }
    m_reusable = m_closedUnlisted;
}

void CCallIntake::ReleaseMsgs()
{
    m_msgs.clear();
    for (const auto& [index, call] : m_ended) {
        const auto it = m_calls.find(index);
        if (it == m_calls.end() || it->second.get() != call || call->m_State != 2) continue;
        Unindex(it->second.get(), index);
        m_calls.erase(it);
    }
    m_ended.clear();
}
