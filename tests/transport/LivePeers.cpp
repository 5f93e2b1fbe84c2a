#include "LivePeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

bool CPeerProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile, int limitSeconds)
{
    m_output = outputFile;
    int in[2];
    if (pipe(in) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[1]);
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        setpgid(0, 0);
        std::vector<std::string> all = {"timeout", std::to_string(limitSeconds)};
        all.insert(all.end(), argv.begin(), argv.end());
        std::vector<char*> args;
        for (std::string& a : all)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp("timeout", args.data());
        _exit(127);
    }
    close(in[0]);
    m_stdin = in[1];
    m_pid = pid;
    return true;
}

void CPeerProcess::WriteInput(const std::string& text)
{
    if (m_stdin >= 0) (void)!write(m_stdin, text.data(), text.size());
}

void CPeerProcess::CloseInput()
{
    if (m_stdin >= 0) close(m_stdin);
    m_stdin = -1;
}

int CPeerProcess::Wait(int ms)
{
    if (m_pid < 0) return -1;
    for (int t = 0; t <= ms; t += 10) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void CPeerProcess::Stop()
{
    CloseInput();
    if (m_pid > 0) {
        kill(-m_pid, SIGTERM);
        kill(m_pid, SIGTERM);
        int status;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

std::string CPeerProcess::Output() const
{
    std::ifstream in(m_output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CPeerProcess::WaitForOutput(const std::string& text, int ms) const
{
    for (int t = 0; t <= ms; t += 20) {
        if (Output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ZuStartLoopbackCapture(CPeerProcess& capture, const std::string& file, const std::vector<std::string>& filter,
                            const std::string& outputFile)
{
    std::vector<std::string> argv = {"tcpdump", "--immediate-mode", "-i", "lo", "-U", "-w", file};
    argv.insert(argv.end(), filter.begin(), filter.end());
    return capture.Start(argv, outputFile) && capture.WaitForOutput("listening on", 5000);
}

int ZuFreeUdpPortFrom(int first)
{
    // Free for UDP and for TCP alike: dnsmasq listens on both.
    auto bindable = [](int type, int port) {
        const int s = socket(AF_INET, type, 0);
        if (s < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        return free;
    };
    for (int port = first; port < first + 50; ++port)
        if (bindable(SOCK_DGRAM, port) && bindable(SOCK_STREAM, port)) return port;
    return 0;
}

std::string CDnsNtpPeers::Start(const std::string& folder, int dnsPort, int ntpPort)
{
    if (access("/usr/sbin/dnsmasq", X_OK) != 0) return "dnsmasq is not installed";
    if (access("/usr/sbin/chronyd", X_OK) != 0) return "chronyd is not installed";
    if (!dnsmasq.Start({"/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--pid-file=",
                        "--port=" + std::to_string(dnsPort), "--listen-address=127.0.0.1", "--bind-interfaces",
                        "--no-resolv", "--no-hosts", "--address=/marlowin.test/192.0.2.7", "--log-queries"},
                       folder + "/dnsmasq.log"))
        return "dnsmasq did not start";
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::ofstream(folder + "/chrony.conf")
        << "port " << ntpPort << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
        << "pidfile " << folder << "/chronyd.pid\ndriftfile " << folder << "/chrony.drift\n";
    if (!chronyd.Start({"/usr/sbin/chronyd", "-d", "-x", "-f", folder + "/chrony.conf"}, folder + "/chronyd.log"))
        return "chronyd did not start";
    if (!dnsmasq.WaitForOutput("started", 5000)) return "dnsmasq did not start: " + dnsmasq.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return std::string();
}

std::string CDnsNtpPeers::StartOnFreePorts(const std::string& folder, int dnsFirst, int ntpFirst, int& dnsPort,
                                           int& ntpPort)
{
    std::string why;
    for (int attempt = 0; attempt < 4; ++attempt) {
        dnsPort = ZuFreeUdpPortFrom(dnsFirst + attempt * 11);
        ntpPort = ZuFreeUdpPortFrom(ntpFirst + attempt * 11);
        if (dnsPort == 0 || ntpPort == 0) return "no free loopback port";
        why = Start(folder, dnsPort, ntpPort);
        if (why.find("Address already in use") == std::string::npos) return why;
        dnsmasq.Stop();
        chronyd.Stop();
    }
    return why;
}

int ZuAskNtpServer(int port, unsigned host)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    timeval wait{3, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(static_cast<uint16_t>(port));
    unsigned char request[48] = {0x23}; // version 4, client
    unsigned char answer[512];
    int got = 0;
    for (int i = 0; i < 3 && got <= 0; ++i) {
        if (sendto(s, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) break;
        const ssize_t n = recv(s, answer, sizeof answer, 0);
        got = n > 0 ? static_cast<int>(n) : 0;
    }
    close(s);
    return got;
}

int ZuFreePort(bool udp)
{
    const int s = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

bool ZuWaitForListener(int port, int ms, bool v6)
{
    for (int t = 0; t <= ms; t += 20) {
        const int s = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        int rc;
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            rc = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            rc = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        close(s);
        if (rc == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

namespace {

bool Run(const std::string& cmd)
{
    return std::system(cmd.c_str()) == 0;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

} // namespace

std::string ZuTestCertDir()
{
    static std::string dir;
    static bool tried = false;
    if (tried) return dir;
    tried = true;
    if (!Run("command -v certtool >/dev/null 2>&1")) return dir;
    std::string pattern = (std::filesystem::temp_directory_path() / "zu-certs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return dir;
    const std::string d = pattern;
    auto tmpl = [&](const std::string& name, const std::string& body) { WriteFile(d + "/" + name, body); };
    tmpl("ca.tmpl", "cn = Test Root\nca\ncert_signing_key\nexpiration_days = 3650\n");
    tmpl("inter.tmpl", "cn = Test Intermediate\nca\ncert_signing_key\nexpiration_days = 3650\n");
    const std::string leafBase = "organization = Test\ntls_www_server\nencryption_key\nsigning_key\n";
    tmpl("leaf.tmpl", "cn = localhost\ndns_name = localhost\nip_address = 127.0.0.1\nip_address = ::1\n" + leafBase +
                          "expiration_days = 3650\n");
    tmpl("expired.tmpl",
         "cn = localhost\ndns_name = localhost\n" + leafBase +
             "activation_date = \"2001-01-01 00:00:00 UTC\"\nexpiration_date = \"2002-01-01 00:00:00 UTC\"\n");
    tmpl("future.tmpl",
         "cn = localhost\ndns_name = localhost\n" + leafBase +
             "activation_date = \"2090-01-01 00:00:00 UTC\"\nexpiration_date = \"2091-01-01 00:00:00 UTC\"\n");
    tmpl("wronghost.tmpl", "cn = other.example\ndns_name = other.example\n" + leafBase + "expiration_days = 3650\n");
    const std::string q = " >/dev/null 2>&1";
    const std::string c = "cd '" + d + "' && ";
    bool ok =
        Run(c + "certtool --generate-privkey --key-type=ecdsa --outfile ca.key" + q) &&
        Run(c + "certtool --generate-self-signed --load-privkey ca.key --template ca.tmpl --outfile ca.pem" + q) &&
        Run(c + "certtool --generate-privkey --key-type=ecdsa --outfile inter.key" + q) &&
        Run(c +
            "certtool --generate-certificate --load-privkey inter.key --load-ca-certificate ca.pem "
            "--load-ca-privkey ca.key --template inter.tmpl --outfile inter.pem" +
            q) &&
        Run(c + "certtool --generate-privkey --key-type=ecdsa --outfile leaf.key" + q) &&
        Run(c + "certtool --generate-privkey --key-type=ecdsa --outfile other.key" + q) &&
        Run(c + "certtool --generate-self-signed --load-privkey other.key --template ca.tmpl --outfile other.pem" + q);
    for (const char* name : {"leaf", "expired", "future", "wronghost"}) {
        ok = ok &&
             Run(c +
                 "certtool --generate-certificate --load-privkey leaf.key --load-ca-certificate inter.pem "
                 "--load-ca-privkey inter.key --template " +
                 name + ".tmpl --outfile " + name + "1.pem" + q) &&
             Run(c + "cat " + name + "1.pem inter.pem > " +
                 (std::string(name) == "leaf" ? std::string("chain") : std::string(name)) + ".pem");
    }
    ok = ok && Run(c +
                   "certtool --generate-certificate --load-privkey leaf.key --load-ca-certificate other.pem "
                   "--load-ca-privkey other.key --template leaf.tmpl --outfile unknown.pem" +
                   q);
    if (ok) dir = d;
    return dir;
}
