// Member places made on first access. A structured value may hold, in place of its member
// values, a deferral: what the step that would have made them (a decoding) kept so as to make
// them later, exactly as that step would have made them. While a value holds one, its member
// places are empty and the value answers as if they were not: every access to a place (the
// member accessors, copying, the places a value's own members walk) makes the members first and
// drops the deferral, so a reader never sees the difference. A deferral that is replaced before
// anyone asked (the value decoded again) goes without making anything. A reader that wants only
// the number of a plain integer member may ask the deferral for it (ReadMbrNumber), which makes
// nothing; where the deferral cannot tell, the reader takes the member itself.
//
// Each kind of deferral is a class of its own: the fixed-layout records of wire decoding
// (datatypes/encoding/FixedLayout.h) are one.
#pragma once

#include "foundation/containers/BlockPool.h"

#include <cstddef>
#include <cstdint>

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
    // Answers true with the number that member idx of val (the value holding this deferral) will
    // hold when made, when that member will be a plain integer (of the plain integer value class,
    // set, without raw or stray data, of the type val's member table gives it) and the deferral
    // can tell its number without making anything; false otherwise (the reader then makes the
    // members and reads the member itself).
    virtual bool ReadMbrNumber(const CZuDVStructured& val, int32_t idx, int64_t& number) const
    {
        (void)val;
        (void)idx;
        (void)number;
        return false;
    }
};
