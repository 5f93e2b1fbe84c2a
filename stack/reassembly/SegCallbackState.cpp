#include "stack/reassembly/SegCallbackState.h"

CZuSegCallbackSlot* ZuSegCallbackStateSlot()
{
    return CZuCurrentScope<CZuSegCallbackSlot>::Current();
}

CZuSegCallbackNotes* ZuSegCallbackNotes()
{
    return CZuCurrentScope<CZuSegCallbackNotes>::Current();
}

CZuSegCallbackState& CZuSegPassState::Get(const void* key, CZuSegCallbackSlot (*make)())
{
    std::lock_guard<std::mutex> guard(m_mutex);
    CZuSegCallbackSlot& slot = m_slots[key];
    if (!slot) slot = make();
    return *slot;
}

CZuSegPassState* ZuSegPassState()
{
    return CZuCurrentScope<CZuSegPassState>::Current();
}
