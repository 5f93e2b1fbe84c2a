// The timer queue of a run: a skip list of process instances ordered by their 64-bit due
// times, at most 5 levels, level promotion while the program's rand() is below 32767 / 5. The
// head holds the links of every level; the queue starts with one level. Among equal due times
// a new node goes before the nodes already queued; with the replace option an equal due time
// replaces that node's instance instead.
#pragma once

#include "platform/Types.h"

#include <cstdint>

class CZuTimerQueue
{
public:
    static constexpr int kMaxLevels = 5;
    static constexpr int kDivisor = 5;

    struct CNode
    {
        int64_t nDue = 0;
        void* pInstance = nullptr;
        int nLevels = 1;
        CNode* next[kMaxLevels] = {};
        CNode* prev[kMaxLevels] = {};
    };

    CZuTimerQueue() = default;
    CZuTimerQueue(const CZuTimerQueue&) = delete;
    CZuTimerQueue& operator=(const CZuTimerQueue&) = delete;
    ~CZuTimerQueue() { Clear(); }

    // Inserts an instance with its due time; answers the node that holds it (with replace and an
    // equal due time, the existing node whose instance was replaced).
    CNode* Insert(void* instance, int64_t due, bool replace = false);
    // Unlinks a node on every level and frees it; outInstance (when given) receives the instance
    // the node held. Levels left empty at the top are given up (never below one).
    void Remove(CNode* node, void** outInstance = nullptr);
    // Frees every node and leaves one level.
    void Clear();

    CNode* First() const { return m_head.next[0]; }
    int GetLevels() const { return m_nLevels; }
    int64_t GetCount() const { return m_nCount; }
    // Whether every level is ordered and linked both ways (for tests).
    bool CheckLinks() const;

private:
    CNode m_head;
    int m_nLevels = 1;
    int64_t m_nCount = 0;
};
