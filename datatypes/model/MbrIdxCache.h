// The member index of one member name, bound once per descriptor: constraints and paths that
// name a member look it up by name on first use and read the index afterwards. Up to four
// descriptors are kept; readers take no lock. A slot answers for the descriptor's member table
// stamp it was made for: a descriptor whose members changed since (they are added while
// definitions are built), or one made again at the address of another, is looked up again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class CZuDTDMembered;

class CZuMbrIdxCache
{
public:
    CZuMbrIdxCache() = default;
    // A copy binds afresh (it may serve other descriptors).
    CZuMbrIdxCache(const CZuMbrIdxCache&) noexcept {}
    CZuMbrIdxCache& operator=(const CZuMbrIdxCache&) noexcept
    {
        m_count.store(0, std::memory_order_release);
        return *this;
    }

    // The index of the member named name in dtd (-1: none).
    int32_t Lookup(const CZuDTDMembered* dtd, const char* name) const;

private:
    static constexpr int kSlots = 4;
    struct CSlot
    {
        const CZuDTDMembered* pDTD = nullptr;
        uint64_t nStamp = 0; // GetMbrStamp() of pDTD when kept
        int32_t nIdx = -1;
    };
    mutable std::atomic<int> m_count{0};
    mutable CSlot m_slots[kSlots];
    mutable std::mutex m_lock;
};
