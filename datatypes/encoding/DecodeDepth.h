// The nesting limit of the value readers: values nested deeper than this in decoded data are
// refused with a decoding error, before the stack runs out and in time linear in the depth.
#pragma once

#include "datatypes/model/DV.h"

#include <cstdint>

constexpr int32_t kZuMaxDecodeDepth = 400;

// Counts the value levels that the decoders of this thread are inside; the constructor raises
// value error `code` with `text` on `val` when one more level would pass the limit.
class CZuDecodeDepthGuard
{
public:
    CZuDecodeDepthGuard(const CZuDV* val, int32_t code, const char* text)
    {
        if (s_depth >= kZuMaxDecodeDepth) throw CZuExceptionDV(val, code, text);
        ++s_depth;
    }
    ~CZuDecodeDepthGuard() { --s_depth; }
    CZuDecodeDepthGuard(const CZuDecodeDepthGuard&) = delete;
    CZuDecodeDepthGuard& operator=(const CZuDecodeDepthGuard&) = delete;

private:
    static inline thread_local int32_t s_depth = 0;
};
