// The message intake of an imported capture: decides which messages go into the trace and in
// which order, groups them into calls, closes calls by answer, by marker or by time-out, and
// emits the synthetic call start and end markers around a call. The calls are also found again
// by the correlation keys of the request-and-answer protocols (CallCorrelation.cpp).
//
// Ownership: the message array, the pending queues and the call array hold counted handles; a
// message linked to calls holds one count on each. Every look-up the intake answers by a scan
// in call-index order is kept as an index (by id, key text, socket address, deadline) giving
// the same first call.
#pragma once

#include "capture/calls/CallData.h"
#include "capture/calls/ZuRef.h"
#include "capture/filter/CallFilter.h"
#include "capture/filter/MsgFilter.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/trace/StockMsg.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CIPHookData;

// Header fields of a call that the intake reads and writes.
namespace zu_call_header {
constexpr int flags = 30;             // bit 0: first shown message of its call
constexpr int callClass = 47;         // 0 none
constexpr int firstCircuitCode = 81;  // 16 bits
constexpr int secondCircuitCode = 85; // 16 bits
constexpr int callingParty = 0;       // offsets in the call data (40 bytes each)
constexpr int calledParty = 40;
constexpr int duration = 80; // 32 bits, seconds (all ones: the answer came before the call)
constexpr int psmValue = 84; // 16 bits
constexpr int statusValue = 86;
constexpr int answeredFlag = 88;
constexpr int conflictFlag = 89;
} // namespace zu_call_header

// One node of a frame's decode tree in pre-order, as the correlation steps read it: the
// sub-PDU index path of the node and the code of the matching event-list node (-1 none).
struct CCorrelationNode
{
    std::vector<CZuSubPDUIdx> m_Path;
    int32_t m_EventCode = -1;
};

// The code sets that the correlation steps look for in a frame's code list.
namespace zu_correlation_codes {
constexpr unsigned dns = 1u << 0;           // 11152 to 11155
constexpr unsigned ftp = 1u << 1;           // 0x4200 to 0x42FF
constexpr unsigned addressCall = 1u << 2;   // 1006608
constexpr unsigned googleQuic = 1u << 3;    // 23148
constexpr unsigned l2cap = 1u << 4;         // 2194
constexpr unsigned quic = 1u << 5;          // 31360 to 31375
constexpr unsigned diameter = 1u << 6;      // 0x2F00 to 0x30FF
constexpr unsigned ldap = 1u << 7;          // 21760 to 22015
constexpr unsigned firstAddress = 1u << 8;  // 277, 20480 to 20495
constexpr unsigned secondAddress = 1u << 9; // 278, 24832 to 25087
} // namespace zu_correlation_codes

// The sets of zu_correlation_codes that the message's code list (up to its first -1) meets, from
// one walk over the list.
unsigned ZuCorrelationCodes(const stock_msg& msg);

class CCallIntake
{
public:
    // Decodes a marker or a queued message; sequential tells whether the sequential pass is on
    // for this decode.
    using CDecodeFn = std::function<void(stock_msg& msg, bool sequential)>;

    // Over the settings (filter mode, time-outs, correlation switches) and the 33 filter entries
    // (PassingEntries when none are given).
    explicit CCallIntake(const CDecodingSettings& settings, std::vector<CCallFilterEntry> entries = {});
    CCallIntake(const CCallIntake&) = delete;
    CCallIntake& operator=(const CCallIntake&) = delete;
    ~CCallIntake();

    // Entries that every message and every call passes.
    static std::vector<CCallFilterEntry> PassingEntries();

    void SetSequentialPass(bool on) { m_bSequential = on; }
    bool IsSequentialPass() const { return m_bSequential; }
    void SetDirectionAware(bool on) { m_bDirectionAware = on; }
    void SetDecoder(CDecodeFn decode) { m_decode = std::move(decode); }
    // With it on, a call whose end marker was handed out leaves memory at the next ReleaseMsgs
    // (no look-up finds an ended call): a long import keeps only its open calls, and GetCall
    // answers null for the slots of ended calls.
    void SetForgetEndedCalls(bool on) { m_bForgetEnded = on; }

    // The entry of the trace store: takes over a message made with new (no count taken).
    void TakeMsg(stock_msg* msg, int mode = 0);
    void AddMsg(stock_msg* msg, int mode = 0);
    // At the end of an import: what the open calls still hold.
    void FlushCalls();
    // Closes the open calls whose time-out has passed (only the first time stamp of a second).
    void ExpireCalls(uint32_t seconds, uint32_t nanoseconds);
    // The messages to be written, in order; ReleaseMsgs empties the array.
    size_t GetMsgCount() const { return m_msgs.size(); }
    stock_msg* GetMsg(size_t i) const { return m_msgs[i].get(); }
    void ReleaseMsgs();

    stock_call* FindCallForMsg(const stock_msg& msg, int highestState) const;
    // The same answer by the plain scan of every call in index order (the reference of the
    // indexed look-up).
    stock_call* FindCallForMsgByScan(const stock_msg& msg, int highestState) const;
    stock_call* FindCallById(int32_t id, int highestState) const;
    stock_call* FindCallByLink(const stock_msg& msg, int highestState) const;
    // A new open call of the message; with a call class (0 to 255) it is made of that class, as
    // SetCallClass would set it right after.
    stock_call* NewCall(stock_msg& msg, bool assignId, int callClass = -1);
    stock_call* NewCallFromMarker(const stock_msg& marker);
    void EndCallFromMarker(const stock_msg& marker);
    void CloseCall(stock_call* call, const stock_msg& msg);
    void RemoveCallKeys(stock_call* call);

    // Call correlation by protocol keys (sequential pass only); nodes are the decode tree's nodes
    // that hold a value, in pre-order (QUIC and L2CAP steps).
    void CorrelateCalls(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>* nodes = nullptr);
    stock_call* FindCallByKey(const std::string& key, int highestState) const;
    stock_call* FindCallByAddress(const CSockAddr& first, const CSockAddr& second, int highestState) const;
    void RegisterKey(stock_call* call, const std::string& key);
    // A further key of the call beside its key record's.
    void RegisterExtraKey(stock_call* call, const std::string& key);
    // Appends the address to the call's addresses (when not listed) and points the map at it.
    void AddCallAddress(stock_call* call, const CSockAddr& address);

    // Sets the call's class and so its time-out.
    void SetCallClass(stock_call* call, BYTE callClass);
    // The call slots made so far; a slot whose call was forgotten answers null.
    size_t GetCallCount() const { return m_nextIndex; }
    stock_call* GetCall(size_t i) const { return CallAt(i); }
    size_t GetOpenCallCount() const { return m_deadlines.size() + m_openWithoutDeadline.size(); }
    CCallFilter& GetCallFilter() { return m_callFilter; }
    // The time-out in seconds of a call class (0: never).
    uint32_t TimeoutOf(BYTE callClass) const;

private:
    struct CSockAddrHash
    {
        size_t operator()(const CSockAddr& a) const { return a.GetHash(); }
    };
    using CDeadline = std::pair<uint64_t, uint32_t>; // seconds, nanoseconds

    void AddMsgFiltered(stock_msg* msg);
    void AddMsgCallModes(stock_msg* msg, int filterMode);
    void Append(stock_msg* msg) { m_msgs.emplace_back(msg); }
    ZuRef<stock_msg> MakeMarker(stock_call* call, bool end);
    void EmitStart(stock_call* call);
    void DrainQueue(stock_call* call);
    void ReleaseQueues(stock_call* call);
    void Enqueue(stock_call* call, stock_msg* msg);
    void SetState(stock_call* call, BYTE state);
    void IndexDeadline(stock_call* call);
    // Takes a call that leaves its slot out of every index.
    void Unindex(stock_call* call, size_t index);
    void DropDeadline(stock_call* call);
    size_t IndexOf(const stock_call* call) const;
    bool MatchesScanRule(const stock_call& call, const stock_msg& msg) const;
    bool InSubPduMap(const stock_msg& msg, int32_t id) const;
    const CMsgFilterEntry& EntryOf(const stock_msg& msg) const;
    const CMsgFilterEntry& EntryOfCall(const stock_call& call) const;

    // Correlation steps.
    void CorrelateDns(stock_msg& msg, const CIPHookData& data);
    void CorrelateFtp(stock_msg& msg, const CIPHookData& data);
    void CorrelateByAddress(stock_msg& msg, const CIPHookData& data, unsigned codes);
    void CorrelateGoogleQuic(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>& nodes);
    void CorrelateL2cap(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>& nodes);
    void CorrelateQuic(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>& nodes);
    void CorrelateDiameter(stock_msg& msg, const CIPHookData& data);
    void CorrelateLdap(stock_msg& msg, const CIPHookData& data);
    stock_call* NewKeyedCall(stock_msg& msg, int callClass = -1);
    // The open call under the destination connection id, else under the source one.
    stock_call* FindConnectionCall(const CString* dcid, const CString* scid) const;
    // A new call under the key with both addresses of the frame and the parties given.
    stock_call* NewConnectionCall(stock_msg& msg, const CIPHookData& data, const std::string& key,
                                  const CString* calling, const CString* called);
    // The first call (in the map's order) of the message's own negative id or of an id of its
    // sub-PDU call map.
    stock_call* FindCallByOwnIds(const stock_msg& msg, int highestState) const;
    void Expire(const stock_msg& msg);

    const CDecodingSettings& m_settings;
    std::vector<CCallFilterEntry> m_entries;
    CCallFilter m_callFilter;
    CMsgFilterRules m_rules;
    CDecodeFn m_decode;
    bool m_bSequential = true;
    bool m_bForgetEnded = false;
    // Ended listed calls to leave memory at the next ReleaseMsgs.
    std::vector<std::pair<size_t, const stock_call*>> m_ended;
    bool m_bDirectionAware = true;

    std::vector<ZuRef<stock_msg>> m_msgs;
    // Buffers the message intake keeps for its per-message lists of calls and end markers.
    std::vector<stock_call*> m_scratchCalls;
    std::vector<ZuRef<stock_msg>> m_scratchMarkers;
    stock_call* CallAt(size_t index) const
    {
        const auto it = m_calls.find(index);
        return it == m_calls.end() ? nullptr : it->second.get();
    }
    // The calls by slot, in slot order; slots of forgotten calls have no entry, so a long import
    // holds its open calls only.
    std::map<size_t, ZuRef<stock_call>> m_calls;
    size_t m_nextIndex = 0;
    stock_call* m_pAnchor = nullptr;
    uint32_t m_lastExpirySecond = 0;
    // Slots of closed calls that were never listed, lowest index first: reusable after the next
    // expiry (m_reusable) and the ones seen since.
    std::set<size_t> m_closedUnlisted;
    std::set<size_t> m_reusable;
    std::set<size_t> m_notOpen;
    // Calls by id (indices in order), by key text, by socket address, and open calls by deadline.
    std::unordered_map<int32_t, std::set<size_t>> m_byId;
    // Looked up by views of key texts too, so that a key held as another string needs no copy.
    struct CKeyHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    std::unordered_map<std::string, stock_call*, CKeyHash, std::equal_to<>> m_byKey;
    std::unordered_map<CSockAddr, stock_call*, CSockAddrHash> m_byAddress;
    std::multimap<CDeadline, size_t> m_deadlines;
    std::unordered_map<const stock_call*, std::multimap<CDeadline, size_t>::iterator> m_deadlineOf;
    std::unordered_map<const stock_call*, size_t> m_indexOf;
    std::unordered_map<const stock_call*, std::vector<std::string>> m_extraKeys;
    std::set<const stock_call*> m_openWithoutDeadline;
};
