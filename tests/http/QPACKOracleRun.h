// The libnghttp3 QPACK oracle program's decoder run over the tests' input ("enc HEX" and "sec HEX"
// lines): one field list per section, an error or a blocked section as a one-field list naming
// it. Empty without the oracle program.
#pragma once

#include "tests/http/HTTP3FrameFixture.h"
#include "tests/support/ExternalTool.h"

#include <sstream>
#include <string>
#include <vector>

namespace h3test {

inline std::vector<Fields> LibraryDecodes([[maybe_unused]] int64_t capacity, [[maybe_unused]] const std::string& input)
{
    std::vector<Fields> out;
#ifdef ZU_QPACK_ORACLE
    std::string output;
    if (ZuTestRunTool(ZU_QPACK_ORACLE, {"decode", std::to_string(capacity)}, input, output) != 0) return {};
    std::istringstream in(output);
    std::string line;
    Fields current;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string tag, n, v;
        f >> tag >> n >> v;
        if (tag == "field") {
            current.emplace_back(TextOfHex(n), TextOfHex(v));
        } else {
            if (tag != "end") current.emplace_back(tag, line);
            out.push_back(current);
            current.clear();
        }
    }
#endif
    return out;
}

} // namespace h3test
