// Member places made on first access. A structured value may hold, in place of its member
// values, a deferral: what the step that would have made them (a decoding) kept so as to make
// them later, exactly as that step would have made them. While a value holds one, its member
// places are empty and the value answers as if they were not: every access to a place (the
// member accessors, copying, the places a value's own members walk) makes the members first and
// drops the deferral, so a reader never sees the difference. A deferral that is replaced before
// anyone asked (the value decoded again) goes without making anything.
//
// Each kind of deferral is a class of its own: the fixed-layout records of wire decoding
// (datatypes/encoding/FixedLayout.h) are one.
#pragma once

#include "foundation/containers/BlockPool.h"

#include <cstddef>

class CZuDVStructured;

class CZuDeferredMbrs
{
public:
    CZuDeferredMbrs() = default;
    CZuDeferredMbrs(const CZuDeferredMbrs&) = delete;
    CZuDeferredMbrs& operator=(const CZuDeferredMbrs&) = delete;
    virtual ~CZuDeferredMbrs() = default;
    // Made and dropped once per decoded record: from the thread's block lists, as values are.
    static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }

    // Makes the members into the places of the value that held this deferral (already taken off
    // it, its places empty), as the deferred step would have made them.
    virtual void MakeMbrs(CZuDVStructured& val) = 0;
};
