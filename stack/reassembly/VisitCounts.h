// Per PCO, how many of its PDUs the decoding has visited in the message so far: a small map kept
// in the object itself (a message passes few PCOs), so counting the visits of a frame allocates
// nothing; past its inline room it moves to the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

class CZuPCO;

class CZuVisitCounts
{
public:
    using value_type = std::pair<const CZuPCO*, int32_t>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    CZuVisitCounts() = default;
    CZuVisitCounts(const CZuVisitCounts& other) { *this = other; }
    CZuVisitCounts& operator=(const CZuVisitCounts& other)
    {
        if (this == &other) return *this;
        clear();
        // A count list within its inline room is taken over as one block.
        if (other.m_heap.empty()) {
            std::copy(other.m_inline, other.m_inline + other.m_nSize, m_inline);
            m_nSize = other.m_nSize;
            return *this;
        }
        for (const value_type& e : other)
            Append(e);
        return *this;
    }

    iterator begin() { return Data(); }
    iterator end() { return Data() + m_nSize; }
    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_nSize; }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    void clear()
    {
        m_heap.clear();
        m_nSize = 0;
    }

    iterator find(const CZuPCO* key)
    {
        for (iterator it = begin(); it != end(); ++it)
            if (it->first == key) return it;
        return end();
    }
    const_iterator find(const CZuPCO* key) const
    {
        for (const_iterator it = begin(); it != end(); ++it)
            if (it->first == key) return it;
        return end();
    }
    // The count of a PCO that has one (std::out_of_range otherwise).
    int32_t at(const CZuPCO* key) const
    {
        const const_iterator it = find(key);
        if (it == end()) throw std::out_of_range("CZuVisitCounts::at");
        return it->second;
    }
    // The count of a PCO, entered as 0 when it has none yet.
    int32_t& operator[](const CZuPCO* key)
    {
        const iterator it = find(key);
        if (it != end()) return it->second;
        Append(value_type(key, 0));
        return Data()[m_nSize - 1].second;
    }

    // Counts a visit of a PCO in one search: its count goes up by one, a PCO met for the first
    // time is entered with 0. Answers the count.
    int32_t CountVisit(const CZuPCO* key)
    {
        const iterator it = find(key);
        if (it != end()) return ++it->second;
        Append(value_type(key, 0));
        return 0;
    }

private:
    static constexpr size_t kInline = 12;

    value_type* Data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    const value_type* Data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    // The inline room is filled in place; only a full room goes through the heap list (kept out
    // of line, so that counting a visit stays small enough to be inlined where it is counted).
    void Append(const value_type& e)
    {
        if (m_heap.empty() && m_nSize < kInline) [[likely]] {
            m_inline[m_nSize++] = e;
            return;
        }
        AppendToHeap(e);
    }
    [[gnu::noinline]] void AppendToHeap(const value_type& e)
    {
        if (m_heap.empty()) m_heap.assign(m_inline, m_inline + m_nSize);
        m_heap.push_back(e);
        ++m_nSize;
    }

    value_type m_inline[kInline];
    std::vector<value_type> m_heap;
    size_t m_nSize = 0;
};
