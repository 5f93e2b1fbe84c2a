#include "stack/reassembly/SegCallbackState.h"

namespace {

CZuSegCallbackSlot*& CurrentSlot()
{
    thread_local CZuSegCallbackSlot* slot = nullptr;
    return slot;
}

CZuSegCallbackNotes*& CurrentNotes()
{
    thread_local CZuSegCallbackNotes* notes = nullptr;
    return notes;
}

CZuSegPassState*& CurrentPass()
{
    thread_local CZuSegPassState* pass = nullptr;
    return pass;
}

} // namespace

CZuSegCallbackSlot* ZuSegCallbackStateSlot()
{
    return CurrentSlot();
}

CZuSegCallbackStateScope::CZuSegCallbackStateScope(CZuSegCallbackSlot* slot) : m_pPrevious(CurrentSlot())
{
    CurrentSlot() = slot;
}

CZuSegCallbackStateScope::~CZuSegCallbackStateScope()
{
    CurrentSlot() = m_pPrevious;
}

CZuSegCallbackNotes* ZuSegCallbackNotes()
{
    return CurrentNotes();
}

CZuSegCallbackNotesScope::CZuSegCallbackNotesScope(CZuSegCallbackNotes* notes) : m_pPrevious(CurrentNotes())
{
    CurrentNotes() = notes;
}

CZuSegCallbackNotesScope::~CZuSegCallbackNotesScope()
{
    CurrentNotes() = m_pPrevious;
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
    return CurrentPass();
}

CZuSegPassStateScope::CZuSegPassStateScope(CZuSegPassState* state) : m_pPrevious(CurrentPass())
{
    CurrentPass() = state;
}

CZuSegPassStateScope::~CZuSegPassStateScope()
{
    CurrentPass() = m_pPrevious;
}
