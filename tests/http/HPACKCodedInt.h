// A prefix integer behind its pattern bits as the HPACK primitives code it: the reference the
// header coders' tests compare with.
#pragma once

#include "protocols/http/HPACKPrimitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace hpacktest {

inline std::vector<uint8_t> CodedInt(uint64_t value, int32_t prefix, uint8_t pattern = 0)
{
    std::vector<uint8_t> out(12, 0);
    out[0] = pattern;
    uint64_t written = 0;
    EXPECT_EQ(hpack_encode_int(value, prefix, out.data(), out.size(), &written), HPACK_OK);
    out.resize(written);
    return out;
}

} // namespace hpacktest
