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

class CZuSegCallbackState
{
public:
    virtual ~CZuSegCallbackState() = default;
};

using CZuSegCallbackSlot = std::unique_ptr<CZuSegCallbackState>;

// The slot of the stream whose kept data the running length callback is given, or null.
CZuSegCallbackSlot* ZuSegCallbackStateSlot();

// Makes a slot the current one for its lifetime (null: none), restoring the previous one.
class CZuSegCallbackStateScope
{
public:
    explicit CZuSegCallbackStateScope(CZuSegCallbackSlot* slot);
    ~CZuSegCallbackStateScope();
    CZuSegCallbackStateScope(const CZuSegCallbackStateScope&) = delete;
    CZuSegCallbackStateScope& operator=(const CZuSegCallbackStateScope&) = delete;

private:
    CZuSegCallbackSlot* m_pPrevious;
};
