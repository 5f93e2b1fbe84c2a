// Working lists of the decode path, kept per thread so that a decode allocates nothing once the
// lists have grown; nested use takes the next list of the thread's pool.
#pragma once

#include <memory>
#include <vector>

class CZuDV;

class CZuScratchList
{
public:
    CZuScratchList() : m_list(Take()) { m_list.clear(); }
    ~CZuScratchList()
    {
        m_list.clear();
        --Depth();
    }
    CZuScratchList(const CZuScratchList&) = delete;
    CZuScratchList& operator=(const CZuScratchList&) = delete;
    std::vector<CZuDV*>& operator*() { return m_list; }
    std::vector<CZuDV*>* operator->() { return &m_list; }

private:
    static size_t& Depth()
    {
        thread_local size_t depth = 0;
        return depth;
    }
    static std::vector<CZuDV*>& Take()
    {
        thread_local std::vector<std::unique_ptr<std::vector<CZuDV*>>> pool;
        size_t& depth = Depth();
        if (pool.size() <= depth) pool.push_back(std::make_unique<std::vector<CZuDV*>>());
        return *pool[depth++];
    }
    std::vector<CZuDV*>& m_list;
};
