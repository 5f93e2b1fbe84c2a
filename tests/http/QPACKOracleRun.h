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

// Runs the oracle program with the arguments and input; false without it or when it failed.
inline bool RunQPACKOracle([[maybe_unused]] const std::vector<std::string>& args,
                           [[maybe_unused]] const std::string& input, std::string& output)
{
#ifdef ZU_QPACK_ORACLE
    return ZuTestRunTool(ZU_QPACK_ORACLE, args, input, output) == 0;
#else
    output.clear();
    return false;
#endif
}

inline std::vector<Fields> LibraryDecodes(int64_t capacity, const std::string& input)
{
    std::vector<Fields> out;
    std::string output;
    if (!RunQPACKOracle({"decode", std::to_string(capacity)}, input, output)) return {};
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
    return out;
}

} // namespace h3test
