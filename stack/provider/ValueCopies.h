// The one place where the stack model creates and copies values: every new value and every deep
// copy that the provider, the PDU trees, the hooks and the reassembly make goes through these
// helpers, and each answers an owning pointer.
#pragma once

#include "datatypes/model/DV.h"

#include <memory>

// A deep copy of a value with the given creation flags (copy flags 1: undefined state,
// positions and caches travel); none for none.
inline std::unique_ptr<CZuDV> ZuCloneDV(const CZuDV* val, DWORD creationFlags)
{
    return std::unique_ptr<CZuDV>(val ? val->Clone(creationFlags, ZU_COPY_EXACT) : nullptr);
}

// A new value of a descriptor, without parent.
inline std::unique_ptr<CZuDV> ZuNewDV(const CZuDTD* dtd, DWORD creationFlags)
{
    return std::unique_ptr<CZuDV>(dtd->CreateDV(creationFlags, nullptr, -1));
}
