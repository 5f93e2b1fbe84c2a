#include "foundation/sync/AutoDelete.h"

#include "foundation/system/StartupExit.h"

#include <mutex>
#include <vector>

namespace {

// The list: the back of the vector is its head (the newest entry). The mutex keeps the list
// whole even while the switchable locks are off and several threads register objects.
std::mutex s_lock;
std::vector<CAutoDeletable*>* s_list = nullptr;

// The exit step: deletes the objects from the head, one by one, then frees the list. A
// destructor that registers a new object starts a new list with its own exit step.
void DeleteAutoDeletables()
{
    std::vector<CAutoDeletable*>* list;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        list = s_list;
        s_list = nullptr;
    }
    if (!list) return;
    while (!list->empty()) {
        CAutoDeletable* object = list->back();
        list->pop_back();
        delete object;
    }
    delete list;
}

} // namespace

void ZuAutoDelete(CAutoDeletable* object, CZuCriticalSection* lock)
{
    CZuCriticalSection& section = lock ? *lock : ZuGetAutoDeleteLock();
    std::recursive_mutex* entered = section.IsEnabled() ? section.GetSystemLock() : nullptr;
    if (entered) entered->lock();
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_list) {
            s_list = new std::vector<CAutoDeletable*>;
            s_list->reserve(10);
            ZuRegisterExitStep(DeleteAutoDeletables);
        }
        s_list->push_back(object);
    }
    if (entered) entered->unlock();
}
