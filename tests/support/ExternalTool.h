// Runs an independent tool (python3, unzip, ...) as a test oracle. Tests skip when the tool is
// missing and fail when it ran but disagreed.
#pragma once

#include <string>
#include <vector>

// True when the program is found on PATH.
bool ZuTestToolAvailable(const std::string& program);

// Runs the program with the arguments (no shell), feeding input on standard input; standard
// output goes to output, standard error to the test's standard error as it comes (and its last
// line is kept, see ZuTestToolSaid). Answers the exit status, or -1 when the program could not be
// run.
int ZuTestRunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                  std::string& output);

// The last line the latest ZuTestRunTool's program wrote to standard error, as ": line" (empty
// when it wrote none): what a script that skips (exit status 77) gives as its reason, for the
// test's skip message.
std::string ZuTestToolSaid();

// Skips the current test when the program is missing.
#define ZU_REQUIRE_TOOL(program)                                                                                       \
    do {                                                                                                               \
        if (!ZuTestToolAvailable(program)) GTEST_SKIP() << (program) << " is not installed";                           \
    } while (0)
