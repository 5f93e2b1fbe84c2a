#include "engine/core/TimerQueue.h"

#include "platform/Rand.h"

CZuTimerQueue::CNode* CZuTimerQueue::Insert(void* instance, int64_t due, bool replace)
{
    // The last node on each level whose due time is smaller than the new one.
    CNode* update[kMaxLevels];
    CNode* x = &m_head;
    for (int level = m_nLevels - 1; level >= 0; --level) {
        while (x->next[level] && x->next[level]->nDue < due)
            x = x->next[level];
        update[level] = x;
    }
    CNode* following = x->next[0];
    if (replace && following && following->nDue == due) {
        following->pInstance = instance;
        return following;
    }
    int levels = 1;
    while (levels < kMaxLevels && ZuRand() < ZU_RAND_MAX / kDivisor)
        ++levels;
    for (int level = m_nLevels; level < levels; ++level)
        update[level] = &m_head;
    if (levels > m_nLevels) m_nLevels = levels;

    CNode* node = new CNode;
    node->nDue = due;
    node->pInstance = instance;
    node->nLevels = levels;
    for (int level = 0; level < levels; ++level) {
        CNode* before = update[level];
        node->next[level] = before->next[level];
        node->prev[level] = before;
        if (before->next[level]) before->next[level]->prev[level] = node;
        before->next[level] = node;
    }
    ++m_nCount;
    return node;
}

void CZuTimerQueue::Remove(CNode* node, void** outInstance)
{
    if (!node) return;
    if (outInstance) *outInstance = node->pInstance;
    for (int level = 0; level < node->nLevels; ++level) {
        if (node->prev[level]) node->prev[level]->next[level] = node->next[level];
        if (node->next[level]) node->next[level]->prev[level] = node->prev[level];
    }
    delete node;
    --m_nCount;
    while (m_nLevels > 1 && !m_head.next[m_nLevels - 1])
        --m_nLevels;
}

void CZuTimerQueue::Clear()
{
    CNode* x = m_head.next[0];
    while (x) {
        CNode* next = x->next[0];
        delete x;
        x = next;
    }
    for (int level = 0; level < kMaxLevels; ++level)
        m_head.next[level] = nullptr;
    m_nLevels = 1;
    m_nCount = 0;
}

bool CZuTimerQueue::CheckLinks() const
{
    for (int level = 0; level < m_nLevels; ++level) {
        const CNode* prev = &m_head;
        for (const CNode* x = m_head.next[level]; x; x = x->next[level]) {
            if (x->prev[level] != prev) return false;
            if (prev != &m_head && prev->nDue > x->nDue) return false;
            prev = x;
        }
    }
    return true;
}
