// Releasing the values that a dying container owns (the members of structured values, the
// elements of arrays): used by the containers' destructors only.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "foundation/containers/BlockPool.h"

#include <cstdint>
#include <typeinfo>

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
