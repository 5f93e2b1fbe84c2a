// What the PDU wizard's X programs print for their scripts: lines flushed at once, encodings as
// lower-case hex.
#pragma once

#include "foundation/bits/BitString.h"

#include <cstdio>
#include <string>

namespace wizardtest {

inline void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

inline std::string Hex(const CZuBitString& bits)
{
    std::string out;
    char buffer[3];
    const BYTE* data = bits.GetData();
    for (UINT i = 0; i < bits.GetLengthInBytes(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", data[i]);
        out += buffer;
    }
    return out;
}

} // namespace wizardtest
