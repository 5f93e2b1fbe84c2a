// The generation of the table constraints: a process-wide count of every change that can alter
// which constraint set of a descriptor governs table look-ups (a set appended to a descriptor's
// list, an object set or a relation added to a table part). A descriptor keeps its answer
// together with the generation it was worked out in, and works it out again when the count has
// moved on.
//
// CZuTableDCList: the list of a table part (its object sets, its relations) whose every change
// counts in the generation. Readers see a const vector; changes go through push_back and
// assignment only.
#pragma once

#include "datatypes/model/Generation.h"

#include <vector>

inline CZuGeneration g_zuTableDCGeneration;

inline uint64_t ZuGetTableDCGeneration()
{
    return g_zuTableDCGeneration.Get();
}

// Called by every change of the table-constraint answers.
inline void ZuBumpTableDCGeneration()
{
    g_zuTableDCGeneration.Bump();
}

template <class T> class CZuTableDCList
{
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    CZuTableDCList() = default;
    // A copy belongs to a new table part, whose descriptor has worked nothing out yet.
    CZuTableDCList(const CZuTableDCList&) = default;
    CZuTableDCList& operator=(const CZuTableDCList& src)
    {
        m_items = src.m_items;
        ZuBumpTableDCGeneration();
        return *this;
    }
    CZuTableDCList& operator=(const std::vector<T>& items)
    {
        m_items = items;
        ZuBumpTableDCGeneration();
        return *this;
    }
    void push_back(const T& item)
    {
        m_items.push_back(item);
        ZuBumpTableDCGeneration();
    }

    bool empty() const { return m_items.empty(); }
    size_t size() const { return m_items.size(); }
    const T& operator[](size_t i) const { return m_items[i]; }
    const T& front() const { return m_items.front(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    const std::vector<T>& Items() const { return m_items; }
    operator const std::vector<T>&() const { return m_items; }

private:
    std::vector<T> m_items;
};
