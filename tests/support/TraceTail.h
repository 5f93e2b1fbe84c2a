// Reads back the debug-trace lines that a test causes. When the process has not traced yet, the
// trace is pointed at a private temporary state folder first, so that test processes running
// side by side never share a trace file. Lines come back without their time-stamp prefix.
#pragma once

#include <string>
#include <vector>

class CZuTraceTail
{
public:
    CZuTraceTail();
    // False when tracing is disabled in this process (tests then skip).
    bool IsAvailable() const { return !m_path.empty(); }
    // The messages written since construction (or the last Reset), in file order.
    std::vector<std::string> Messages() const;
    // The messages that contain the text.
    std::vector<std::string> MessagesWith(const std::string& text) const;
    void Reset();

private:
    std::string m_path;
    long long m_offset = 0;
};
