// Helpers of the live-peer tests: peer processes started on loopback with a time limit, free
// ports, certificates made with certtool, and a blocking wait for a descriptor.
#pragma once

#include <string>
#include <vector>

// A child process (its standard output and error go to a file); killed when destroyed.
class CPeerProcess
{
public:
    CPeerProcess() = default;
    ~CPeerProcess() { Stop(); }
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;
    // Starts "timeout <limit> program args..." with standard input from a pipe kept open.
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile, int limitSeconds = 30);
    void WriteInput(const std::string& text);
    void CloseInput();
    // Waits for the process to end (up to the milliseconds); answers its exit status or -1.
    int Wait(int ms);
    void Stop();
    std::string Output() const;
    // Waits until the output holds the text (up to the milliseconds).
    bool WaitForOutput(const std::string& text, int ms) const;

private:
    int m_pid = -1;
    int m_stdin = -1;
    std::string m_output;
};

// Starts tcpdump on the loopback link writing the packets that the filter words select to the
// capture file (its own output to outputFile); true once it listens.
bool ZuStartLoopbackCapture(CPeerProcess& capture, const std::string& file, const std::vector<std::string>& filter,
                            const std::string& outputFile);

// A TCP or UDP port on 127.0.0.1 that was free a moment ago.
int ZuFreePort(bool udp = false);
// The first of the fifty ports from `first` on that is free on loopback for UDP and TCP, or 0: fixed
// candidates keep a test off the ports that tshark or the decoding defaults know (an ephemeral
// port may be one of them).
int ZuFreeUdpPortFrom(int first);

// dnsmasq answering A queries for names under marlowin.test with 192.0.2.7 on the DNS port and
// chronyd serving time at local stratum 8 on the NTP port, both on 127.0.0.1, their files and
// output in the folder (made writable for chronyd, which drops its privileges). Start answers an
// empty text once dnsmasq has started, else why not.
struct CDnsNtpPeers
{
    CPeerProcess dnsmasq;
    CPeerProcess chronyd;
    std::string Start(const std::string& folder, int dnsPort, int ntpPort);
    // Start on ports found free from the two firsts on (ZuFreeUdpPortFrom), which it sets: a test
    // beside this one can take a port between the look and dnsmasq's bind, so on "Address already
    // in use" both peers stop and other ports are tried, four times at most.
    std::string StartOnFreePorts(const std::string& folder, int dnsFirst, int ntpFirst, int& dnsPort, int& ntpPort);
};

// One NTP client request to 127.0.0.1, or to the IPv4 host given in host order (up to three
// tries); the length of the answer, or 0.
int ZuAskNtpServer(int port, unsigned host = 0x7F000001);

// Waits until something listens on the loopback TCP port (up to the milliseconds).
bool ZuWaitForListener(int port, int ms, bool v6 = false);

// Certificates for the TLS tests, made once per process with certtool in a temporary folder:
// ca.pem (root), inter.pem (intermediate), chain.pem (leaf for localhost and 127.0.0.1 followed
// by the intermediate), leaf.key; expired.pem, future.pem, wronghost.pem, unknown.pem (signed by
// another root), each with the same key. Empty when certtool is missing.
std::string ZuTestCertDir();
