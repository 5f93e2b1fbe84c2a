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
