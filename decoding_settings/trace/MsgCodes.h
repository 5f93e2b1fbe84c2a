// The code list of a message: up to 128 codes, ended by the first -1. A slot after the end keeps
// what was written into it (a later AddCode fills the end and so brings it back), as in a plain
// array of 128 slots. Most messages carry a handful of codes: the first slots lie in the list
// itself, and the first write beyond them moves the list to a heap block of all 128. A slot never
// written reads -1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

class CZuMsgCodes
{
public:
    static constexpr int kSlots = 128;
    static constexpr int kInline = 8;

    CZuMsgCodes() { std::fill_n(m_inline, kInline, -1); }
    CZuMsgCodes(const CZuMsgCodes&) = delete;
    CZuMsgCodes& operator=(const CZuMsgCodes&) = delete;

    int32_t operator[](int i) const { return i < Stored() ? Data()[i] : -1; }
    // Writes slot i (0 <= i < 128).
    void Set(int i, int32_t code)
    {
        if (i >= kInline && !m_heap) Spill();
        (m_heap ? m_heap.get() : m_inline)[i] = code;
    }
    // Every slot -1, back in the list itself.
    void Clear()
    {
        m_heap.reset();
        std::fill_n(m_inline, kInline, -1);
    }
    // The slots held (every later one reads -1).
    int Stored() const { return m_heap ? kSlots : kInline; }
    const int32_t* begin() const { return Data(); }
    const int32_t* end() const { return Data() + Stored(); }

private:
    const int32_t* Data() const { return m_heap ? m_heap.get() : m_inline; }
    void Spill()
    {
        m_heap = std::make_unique<int32_t[]>(kSlots);
        std::copy_n(m_inline, kInline, m_heap.get());
        std::fill(m_heap.get() + kInline, m_heap.get() + kSlots, -1);
    }

    int32_t m_inline[kInline];
    std::unique_ptr<int32_t[]> m_heap;
};
