// Working lists of the decode path, kept per thread so that a decode allocates nothing once the
// lists have grown; nested use takes the next list of the thread's pool (one pool per element
// type).
#pragma once

#include <memory>
#include <vector>

class CZuDV;

template <class T> class CZuScratchVector
{
public:
    CZuScratchVector() : m_list(Take()) { m_list.clear(); }
    ~CZuScratchVector()
    {
        m_list.clear();
        --Depth();
    }
    CZuScratchVector(const CZuScratchVector&) = delete;
    CZuScratchVector& operator=(const CZuScratchVector&) = delete;
    std::vector<T>& operator*() { return m_list; }
    std::vector<T>* operator->() { return &m_list; }

private:
    static size_t& Depth()
    {
        thread_local size_t depth = 0;
        return depth;
    }
    static std::vector<T>& Take()
    {
        thread_local std::vector<std::unique_ptr<std::vector<T>>> pool;
        size_t& depth = Depth();
        if (pool.size() <= depth) pool.push_back(std::make_unique<std::vector<T>>());
        return *pool[depth++];
    }
    std::vector<T>& m_list;
};

using CZuScratchList = CZuScratchVector<CZuDV*>;
