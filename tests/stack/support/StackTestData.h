// The stack tests' data folder and the attribute reading of tshark's PDML lines.
#pragma once

#include <cstdlib>
#include <string>

namespace stacktest {

// tests/stack/data, or the folder MARLOWIN_TEST_DATA names.
inline std::string StackTestDataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../data";
}

// The value of the attribute name="..." on a PDML line; empty when the line has none.
inline std::string PdmlAttr(const std::string& line, const char* name)
{
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    const size_t from = at + key.size();
    return line.substr(from, line.find('"', from) - from);
}

} // namespace stacktest
