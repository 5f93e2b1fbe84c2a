// What a transformer's length callback keeps of one reassembled stream between its calls: a
// callback that scans the data (the HTTP delimitation does) can keep where its scan stood when
// the stream needed more data, so that data that arrive in many segments are scanned once.
//
// The state belongs to the stream's reassembly state and lives and dies with it; the reassembly
// drops it whenever the data it keeps for the stream start anew (consumed, emptied, restarted)
// instead of growing at their end. While the callback runs on the data a stream keeps,
// ZuSegCallbackStateSlot answers that stream's slot; on any other data (a piece's own bits, a
// joined copy, a call outside the reassembly) it answers null, and nothing may be kept.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CZuSegCallbackState
{
public:
    virtual ~CZuSegCallbackState() = default;
};

using CZuSegCallbackSlot = std::unique_ptr<CZuSegCallbackState>;

// A thread's current T (null: none), as a reassembly makes it current for the length callbacks
// it runs: set for the lifetime of a scope and restored to the previous one after it.
template <class T> class CZuCurrentScope
{
public:
    explicit CZuCurrentScope(T* value) : m_pPrevious(Current()) { Current() = value; }
    ~CZuCurrentScope() { Current() = m_pPrevious; }
    CZuCurrentScope(const CZuCurrentScope&) = delete;
    CZuCurrentScope& operator=(const CZuCurrentScope&) = delete;

    static T*& Current()
    {
        thread_local T* current = nullptr;
        return current;
    }

private:
    T* m_pPrevious;
};

// The slot of the stream whose kept data the running length callback is given, or null.
CZuSegCallbackSlot* ZuSegCallbackStateSlot();

// Makes a slot the current one for its lifetime (null: none), restoring the previous one.
using CZuSegCallbackStateScope = CZuCurrentScope<CZuSegCallbackSlot>;

// What a length callback noted while it cut the stream of one piece, so that a decoding of the
// piece from its records (a trial decode of the same message, a replay from the stored result)
// cuts it as the live decoding did. A callback's answers may depend on state outside the stream
// (the HTTP delimitation pairs a response with the oldest unanswered request of the other
// direction); such a decoding must neither read that state, which has moved on since, nor change
// it. The notes are the callback's own octets; the reassembly keeps them with the piece's records
// (the per-message cache and the result record, and so the stored result).
struct CZuSegCallbackNotes
{
    // Live: the notes made so far for the piece, to append to; null for a decoding from records.
    std::string* pRecording = nullptr;
    // A decoding from records: the notes the live decoding made (empty when it made none); null
    // live.
    const std::string* pKept = nullptr;
};

// The notes of the piece whose stream the running length callback cuts: live while the
// reassembly keeps records of the piece, kept while it decodes the piece from its records; null
// otherwise (no records kept, a probe over made-up data, a call outside the reassembly).
CZuSegCallbackNotes* ZuSegCallbackNotes();

// Makes notes the current ones for its lifetime (null: none), restoring the previous ones.
using CZuSegCallbackNotesScope = CZuCurrentScope<CZuSegCallbackNotes>;

// What length callbacks keep for the whole decode pass of one reassembly cache, beyond any one
// stream (the HTTP/1.x request pairing reads both directions of a connection): one slot per key
// (each callback's own), made on first use. It lives and dies with its cache, so two passes at
// once (two captures imported, a run beside an import) each keep their own.
class CZuSegPassState
{
public:
    // The state kept under key, made by make when there is none yet (under the pass state's lock;
    // a state of its own kind per key). It stays where it is while the pass state lives.
    CZuSegCallbackState& Get(const void* key, CZuSegCallbackSlot (*make)());

private:
    std::mutex m_mutex;
    std::unordered_map<const void*, CZuSegCallbackSlot> m_slots;
};

// The pass state of the cache whose streams the running length callback cuts; null without one
// (a decoding from records, a reassembly without a cache, a call outside the reassembly).
CZuSegPassState* ZuSegPassState();

// Makes a pass state the current one for its lifetime (null: none), restoring the previous one.
using CZuSegPassStateScope = CZuCurrentScope<CZuSegPassState>;
