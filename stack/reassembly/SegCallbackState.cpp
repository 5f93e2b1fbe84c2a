#include "stack/reassembly/SegCallbackState.h"

namespace {

CZuSegCallbackSlot*& CurrentSlot()
{
    thread_local CZuSegCallbackSlot* slot = nullptr;
    return slot;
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
