// Objects that live until the program ends are handed to the auto-delete list, which deletes
// them at exit, the most recently registered first.
#pragma once

#include "foundation/sync/CriticalSection.h"
#include "platform/Object.h"

// Base of objects that can be put on the auto-delete list.
class CAutoDeletable
{
public:
    virtual ~CAutoDeletable() = default;
};

// Base of the engine's user-defined variable sets and of the message-sequence actions; its
// object serialization does nothing.
class CObjectWithAss : public CObject
{
public:
    ~CObjectWithAss() override = default;
    void Serialize(CArchive&) override {}
};

// Puts an object on the auto-delete list, under the given lock (entered when enabled) or the
// default auto-delete lock. The list itself is always protected, whatever the locks.
void ZuAutoDelete(CAutoDeletable* object, CZuCriticalSection* lock = nullptr);
