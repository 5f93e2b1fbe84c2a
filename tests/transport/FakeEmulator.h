// The fake emulator of the emulator-link tests (data/fake_emulator.py): started on loopback
// with a time limit, driven by commands, checked for greeting and framing faults at the end.
#pragma once

#include "LivePeers.h"
#include "foundation/net/SockAddr.h"

#include <string>
#include <vector>

class CFakeEmulator
{
public:
    // Starts the fake with its options ("--available", "0x...", ...); false when python is
    // missing or it did not come up.
    bool Start(const std::vector<std::string>& options);
    // Runs one command and waits until the fake has written its octets.
    bool Command(const std::string& line);
    // Sends a command without waiting for it.
    void CommandNoWait(const std::string& line);
    // Waits until the fake printed a line with the text.
    bool WaitFor(const std::string& text, int ms = 5000) const { return m_process.WaitForOutput(text, ms); }
    // The printed lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // Ends the fake; true when it saw no greeting or framing fault.
    bool Finish();
    CSockAddr Address() const { return CSockAddr("127.0.0.1", m_port); }
    int Port() const { return m_port; }

    // A little-endian 32-bit number as hex text.
    static std::string Hex32(uint32_t v);
    static std::string Hex(const void* data, size_t length);

private:
    CPeerProcess m_process;
    int m_port = 0;
    int m_commands = 0;
};

// Starts the fake emulator with the arguments given; skips the test when it does not start.
#define START_FAKE(fake, ...)                                                                                          \
    do {                                                                                                               \
        if (!(fake).Start({__VA_ARGS__})) GTEST_SKIP() << "the fake emulator (/usr/bin/python3) did not start";        \
    } while (0)
