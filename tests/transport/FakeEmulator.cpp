#include "FakeEmulator.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

std::string ScriptPath()
{
    // The data folder of the test binary, when it holds the fake (other binaries use it too).
    if (const char* dir = std::getenv("MARLOWIN_TEST_DATA")) {
        const std::string there = std::string(dir) + "/fake_emulator.py";
        if (access(there.c_str(), R_OK) == 0) return there;
    }
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data/fake_emulator.py";
}

} // namespace

bool CFakeEmulator::Start(const std::vector<std::string>& options)
{
    if (access("/usr/bin/python3", X_OK) != 0) return false;
    static int s_count = 0;
    const std::string log =
        testing::TempDir() + "fake_emulator_" + std::to_string(getpid()) + "_" + std::to_string(++s_count) + ".log";
    std::vector<std::string> argv = {"/usr/bin/python3", ScriptPath()};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!m_process.Start(argv, log, 60)) return false;
    if (!m_process.WaitForOutput("PORT ", 10000)) return false;
    std::istringstream lines(m_process.Output());
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("PORT ", 0) == 0) m_port = std::atoi(line.c_str() + 5);
    return m_port > 0;
}

void CFakeEmulator::CommandNoWait(const std::string& line)
{
    m_process.WriteInput(line + "\n");
    ++m_commands;
}

bool CFakeEmulator::Command(const std::string& line)
{
    CommandNoWait(line);
    return m_process.WaitForOutput("DONE " + std::to_string(m_commands) + "\n", 10000);
}

std::vector<std::string> CFakeEmulator::Lines(const std::string& prefix) const
{
    std::vector<std::string> out;
    std::istringstream lines(m_process.Output());
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

bool CFakeEmulator::Finish()
{
    Command("quit");
    m_process.CloseInput();
    m_process.Wait(5000);
    const std::string output = m_process.Output();
    EXPECT_NE(output.find("FAILURES 0"), std::string::npos) << output;
    return output.find("FAILURES 0") != std::string::npos;
}

std::string CFakeEmulator::Hex32(uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return Hex(b, 4);
}

std::string CFakeEmulator::Hex(const void* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
