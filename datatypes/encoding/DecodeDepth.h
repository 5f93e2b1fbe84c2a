// The nesting limit of the value readers (wire and generic decoding share it): values nested
// deeper than this in decoded data are refused with a decoding error, before the stack runs out
// and in time linear in the depth.
#pragma once

#include "datatypes/model/DV.h"

#include <cstdint>

constexpr int32_t kZuMaxDecodeDepth = 400;

// Counts the value levels that the decoders of this thread are inside. The constructor calls
// `fail` (which throws the reader's own decoding error about `val`) when one more level would
// pass the limit; the error is only formatted then.
class CZuDecodeDepthGuard
{
public:
    using FailFn = void (*)(const CZuDV* val);
    CZuDecodeDepthGuard(const CZuDV* val, FailFn fail)
    {
        if (s_depth >= kZuMaxDecodeDepth) fail(val);
        ++s_depth;
    }
    ~CZuDecodeDepthGuard() { --s_depth; }
    CZuDecodeDepthGuard(const CZuDecodeDepthGuard&) = delete;
    CZuDecodeDepthGuard& operator=(const CZuDecodeDepthGuard&) = delete;

    // The levels entered on this thread (the integer fast path of wire decoding reads it).
    static int32_t Depth() { return s_depth; }

private:
    // The libraries are linked into executables: the initial-exec model reads it without a call.
    static inline thread_local int32_t s_depth __attribute__((tls_model("initial-exec"))) = 0;
};
