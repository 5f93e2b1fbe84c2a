// Reading the header blocks that python3-hpack encodes (no Huffman) for the HPACK tests: the
// scripts print "B <hex>" for a block and "L <count> name=value..." for the list it encodes.
#pragma once

#include "FieldTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <istream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ftest {

inline constexpr const char* kHPACKPython = "/usr/bin/python3";

// Why python3-hpack cannot be used; empty when it can.
inline std::string HPACKPythonMissing()
{
    if (access(kHPACKPython, X_OK) != 0) return "python3 missing";
    std::string probe;
    if (ZuTestRunTool(kHPACKPython, {"-c", "import hpack"}, "", probe) != 0) return "python3-hpack missing";
    return "";
}

// One encoded block and the "name=value" list it encodes.
using HPACKBlocks = std::vector<std::pair<std::vector<int>, std::vector<std::string>>>;

// Reads the rest of a "B" line (a new block) or, for any other tag, of an "L" line (the list of
// the last block).
inline void ReadBlockOrList(const std::string& tag, std::istream& in, HPACKBlocks& blocks)
{
    if (tag == "B") {
        std::string hex;
        in >> hex;
        blocks.push_back({FromHex(hex), {}});
    } else {
        size_t n;
        in >> n;
        for (size_t k = 0; k < n; ++k) {
            std::string h;
            in >> h;
            blocks.back().second.push_back(h);
        }
    }
}

// The display "name = value" of a resolved header as "name=value".
inline void PairOfDisplay(const std::string& shown, std::string& got)
{
    const size_t eq = shown.find(" = ");
    ASSERT_NE(eq, std::string::npos) << shown;
    got = shown.substr(0, eq) + "=" + shown.substr(eq + 3);
}

} // namespace ftest
