// Releasing the values that a dying container owns (the members of structured values, the
// elements of arrays): used by the containers' destructors only.
#pragma once

#include "datatypes/model/DVKinds.h"

#include <cstdint>
#include <typeinfo>

// Blocks of one size given back together (the members of a dying container): each is linked
// into the chain as it comes, and the end of the chain's scope hands them to the lists in one
// step, in the order that giving them back one by one would leave there; when the lists are off
// or would pass their bound, each goes the way ZuFreePooledBlock takes it (the last first).
class CZuPooledBlockChain
{
public:
    explicit CZuPooledBlockChain(size_t size) : m_nSize(size) {}
    CZuPooledBlockChain(const CZuPooledBlockChain&) = delete;
    CZuPooledBlockChain& operator=(const CZuPooledBlockChain&) = delete;
    ~CZuPooledBlockChain() { GiveBack(); }

    // Takes a block of ZuAllocPooledBlock asked with the chain's size.
    void Add(void* block) noexcept
    {
        auto* b = static_cast<CZuBlockLists::CFreeBlock*>(block);
        b->pNext = m_pHead;
        m_pHead = b;
        if (!m_pTail) m_pTail = b;
        ++m_nCount;
    }

    // Hands the blocks taken so far to the lists; the chain is empty afterwards.
    void GiveBack() noexcept
    {
        if (!m_nCount) return;
        CZuBlockLists* l = CZuBlockLists::t_pActive;
        const size_t c = CZuBlockLists::ClassOf(m_nSize);
        if (l && c < CZuBlockLists::kClasses && l->counts[c] + m_nCount <= CZuBlockLists::kMaxKept) [[likely]] {
            m_pTail->pNext = l->heads[c];
            l->heads[c] = m_pHead;
            l->counts[c] += m_nCount;
            l->kept += m_nCount;
#if defined(__SANITIZE_ADDRESS__)
            for (CZuBlockLists::CFreeBlock* b = m_pHead; m_nCount--;) {
                CZuBlockLists::CFreeBlock* next = b->pNext;
                ZU_BLOCK_POISON(b, (c + 1) * CZuBlockLists::kGrain);
                b = next;
            }
#endif
        } else {
            for (CZuBlockLists::CFreeBlock* b = m_pHead; b;) {
                CZuBlockLists::CFreeBlock* next = b->pNext;
                ZuFreePooledBlock(b, m_nSize);
                b = next;
            }
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

private:
    size_t m_nSize;
    CZuBlockLists::CFreeBlock* m_pHead = nullptr;
    CZuBlockLists::CFreeBlock* m_pTail = nullptr;
    uint32_t m_nCount = 0;
};

// Reads the bookkeeping members of any value (members of the base classes, reached through
// member pointers named in this derived class; never made).
class CZuDVBookkeeping : public CZuDV
{
public:
    // Whether the value holds nothing besides its content and its place: no script face, full
    // encoding position, cached encoding, pseudo sub-values or sender options.
    static bool HoldsOnlyContent(const CZuDV* v)
    {
        return (reinterpret_cast<uintptr_t>(v->*&CZuDVBookkeeping::m_pDispImpl) |
                reinterpret_cast<uintptr_t>((v->*&CZuDVBookkeeping::m_pEncPos).get()) |
                reinterpret_cast<uintptr_t>((v->*&CZuDVBookkeeping::m_pEncCache).get()) |
                reinterpret_cast<uintptr_t>((v->*&CZuDVBookkeeping::m_pPseudo).get()) |
                reinterpret_cast<uintptr_t>((v->*&CZuDVBookkeeping::m_pSenderOpts).get())) == 0;
    }
};

// Deletes a value that its dying container owned (the slot is emptied): what delete does. A
// plain integer or size value (told by identity: a class of another layer may add state) that
// holds only its content is destroyed inline and its block goes to the container's chain, which
// gives the blocks of all such members back in one step; any other value is deleted as usual.
[[gnu::always_inline]] inline void ZuDeleteOwnedDV(std::unique_ptr<CZuDV>& slot, CZuPooledBlockChain& plain) noexcept
{
    static_assert(sizeof(CZuDVSize) == sizeof(CZuDVInteger));
    CZuDV* v = slot.release();
    if (!v) return;
    const std::type_info& cls = typeid(*v);
    if ((&cls == &typeid(CZuDVInteger) || &cls == &typeid(CZuDVSize)) && CZuDVBookkeeping::HoldsOnlyContent(v)) {
        auto* i = static_cast<CZuDVInteger*>(v);
        if (&cls == &typeid(CZuDVInteger))
            i->CZuDVInteger::~CZuDVInteger();
        else
            static_cast<CZuDVSize*>(i)->CZuDVSize::~CZuDVSize();
        plain.Add(i);
        return;
    }
    delete v;
}

// The chain for ZuDeleteOwnedDV.
inline CZuPooledBlockChain ZuPlainDVChain()
{
    return CZuPooledBlockChain(sizeof(CZuDVInteger));
}
