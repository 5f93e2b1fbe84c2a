// Flowchart text tests: stand-ins for what the step editors say of their actions, Python's
// answers, and a report written to a string.
#pragma once

#include "flowchart/report/TextReport.h"
#include "flowchart/texts/CellCopy.h"

#include <string>
#include <vector>

namespace zutest {

// Installs action descriptions for the lifetime of the object: an operations action (also a
// Decision's) shows the X text of its first operation, detailed the X texts of all of them on
// separate lines; a process "Trigger"; a receive "recv " and its text; a send "send " and its
// streak number. The other services stay as they were.
class FakeActionTexts
{
public:
    FakeActionTexts();
    ~FakeActionTexts();
    FakeActionTexts(const FakeActionTexts&) = delete;
    FakeActionTexts& operator=(const FakeActionTexts&) = delete;

private:
    ZuMSActionServices m_old;
};

// The folder of the flowchart test data.
std::string TextsDataDir();

// Runs tests/flowchart/data/text_oracles.py with Debian's interpreter on the lines; answers one
// output line per input line, or nothing with ok false when the run failed.
std::vector<std::string> RunTextOracle(const std::vector<std::string>& lines, bool& ok);
bool HavePython();

// Lower-case hexadecimal of bytes.
std::string Hex(const std::vector<BYTE>& bytes);

// The report of a model as the export writes it (through a temporary file).
std::string ReportText(const CZuSDL& model);

std::string ReadTextFile(const std::string& path);

} // namespace zutest
