// A one-shot Python UDP echo on 127.0.0.1 (Debian's interpreter) and a tcpdump capture of its two
// datagrams on lo, both time-limited, for the kernel's live tests. The constructor starts both and
// leaves them time to come up; Wait joins them; the capture files go with the object.
#pragma once

#include "tests/engine/LoopbackAddress.h"
#include "tests/support/ExternalTool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kerneltest {

// The bytes as lower-case hexadecimal, as tshark's data fields show them without colons.
inline std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class CEchoCapture
{
public:
    explicit CEchoCapture(const char* prefix) : port(FreeUdpPort())
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        m_base = pattern;
        capFile = m_base + ".pcap";
        m_dump = std::thread([this] {
            ZuTestRunTool("timeout",
                          {"15", "tcpdump", "-i", "lo", "-n", "-U", "-c", "2", "-w", capFile, "udp", "and", "port",
                           std::to_string(port)},
                          "", m_dumpOut);
        });
        m_echo = std::thread([this] {
            ZuTestRunTool("timeout",
                          {"15", "/usr/bin/python3", "-c",
                           "import socket\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                           "s.bind(('127.0.0.1'," +
                               std::to_string(port) + "))\nd,a=s.recvfrom(65536)\ns.sendto(d,a)\n"},
                          "", m_echoOut);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    CEchoCapture(const CEchoCapture&) = delete;
    CEchoCapture& operator=(const CEchoCapture&) = delete;
    ~CEchoCapture()
    {
        Wait();
        std::remove(capFile.c_str());
        std::remove(m_base.c_str());
    }
    // Waits for the echo and the capture to end (each ends after its datagrams or its time limit).
    void Wait()
    {
        if (m_echo.joinable()) m_echo.join();
        if (m_dump.joinable()) m_dump.join();
    }

    const int port;
    std::string capFile;

private:
    std::string m_base;
    std::string m_dumpOut, m_echoOut;
    std::thread m_dump, m_echo;
};

} // namespace kerneltest
