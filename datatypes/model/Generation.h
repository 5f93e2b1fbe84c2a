// A process-wide generation count: a number that every change of some definitions moves on, so
// that an answer worked out from them and kept with the count it was worked out in is known to
// be current while the count is unchanged. It never is 0, which stands for "not worked out yet".
#pragma once

#include <atomic>
#include <cstdint>

class CZuGeneration
{
public:
    uint64_t Get() const { return m_n.load(std::memory_order_acquire); }
    void Bump() { m_n.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<uint64_t> m_n{1};
};
