// TLS through the 'TCP/IP Control' transceiver against one openssl s_server: bulk data in MB/s
// beside openssl s_client sending the same amount, and full handshakes per second beside
// openssl s_time -new. The openssl figures are printed as counters of the same benchmark.
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/ValueAccess.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A self-signed certificate and an openssl s_server that discards what it reads.
class CServer
{
public:
    CServer()
    {
        m_dir = std::filesystem::temp_directory_path() / ("zu-tlsbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        Shell("cd " + m_dir.string() +
              " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout key.pem -out "
              "cert.pem -days 2 -subj /CN=localhost >/dev/null 2>&1");
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        m_port = ntohs(a.sin_port);
        m_pid = fork();
        if (m_pid == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            const std::string accept = "127.0.0.1:" + std::to_string(m_port);
            execlp("timeout", "timeout", "300", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert",
                   (m_dir / "cert.pem").c_str(), "-key", (m_dir / "key.pem").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(500000);
    }
    ~CServer()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        std::filesystem::remove_all(m_dir);
    }
    int Port() const { return m_port; }
    const std::filesystem::path& Dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

void SetAddr(CZuDV* v, const char* member, int port)
{
    CZuDV* a = ZuMakeMbr(v, member);
    ZuSetMbrInt(a, "Family", 2);
    const BYTE lo[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(a, "IP Address", lo, 4);
    ZuSetMbrInt(a, "Port", port);
}

class CRun
{
public:
    CRun() { m_x.On(m_states, nullptr, 1, nullptr); }
    ~CRun() { m_x.Off(m_states, nullptr); }
    std::unique_ptr<CZuDV> Prim(int32_t position)
    {
        return std::unique_ptr<CZuDV>(CZuIPControlTypes::Get().GetPrimitive(position)->CreateDV(0, nullptr, -1));
    }
    std::unique_ptr<CZuDV> Wait(int32_t position)
    {
        CArrayEx<int> fds;
        m_x.GetWaitHandles(m_states, fds);
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        for (int i = 0; i < 1000; ++i) {
            BOOL activity = FALSE, kept = FALSE;
            std::unique_ptr<CZuDV> v(m_x.RX(m_states, 0, 0, &activity, &kept));
            if (v && m_x.GetPrimitivePosition(v->GetDTD()) == position) return v;
            if (!v) poll(p, 2, 10);
        }
        return nullptr;
    }
    // Connects and completes a handshake; answers the local port (-1 on failure).
    int Session(int port)
    {
        auto connect = Prim(ipcConnectRequest);
        SetAddr(connect.get(), "Local Address", 0);
        SetAddr(connect.get(), "Remote Address", port);
        m_x.TX(m_states, nullptr, connect.get(), nullptr, 0);
        auto confirm = Wait(ipcConnectConfirm);
        if (!confirm) return -1;
        const int local = static_cast<int>(ZuIntOf(ZuMbr(ZuMbr(confirm.get(), "Local Address"), "Port")));
        auto hs = Prim(ipcTLSHandshakeRequest);
        SetAddr(hs.get(), "Local Address", local);
        SetAddr(hs.get(), "Remote Address", port);
        m_x.TX(m_states, nullptr, hs.get(), nullptr, 0);
        auto done = Wait(ipcTLSHandshakeConfirm);
        return done && ZuIntOf(ZuMbr(done.get(), "Success")) ? local : -1;
    }
    void Close(int local, int port)
    {
        auto close = Prim(ipcCloseRequest);
        ZuSetMbrInt(close.get(), "Protocol", 6);
        SetAddr(close.get(), "Local Address", local);
        SetAddr(close.get(), "Remote Address", port);
        m_x.TX(m_states, nullptr, close.get(), nullptr, 0);
    }
    CIPControlTransceiver m_x;
    CZuPCO::CTransceiver::CStateMap m_states;
};

// A Python TLS sink on loopback that reads each connection to its end and prints the rate at
// which it received the data ("MBps <rate>"), so both clients are measured by the same reader.
class CSink
{
public:
    explicit CSink(const std::filesystem::path& dir) : m_out((dir / "sink.out").string())
    {
        m_port = FreePort();
        const std::string script =
            "import socket,ssl,time,sys\n"
            "c=ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain('" +
            (dir / "cert.pem").string() + "','" + (dir / "key.pem").string() +
            "')\n"
            "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1); s.bind(('127.0.0.1'," +
            std::to_string(m_port) +
            ")); s.listen(4)\n"
            "while True:\n"
            "  a,_=s.accept(); t=c.wrap_socket(a,server_side=True); n=0; t0=None\n"
            "  while True:\n"
            "    try: d=t.recv(1048576)\n"
            "    except Exception: break\n"
            "    if not d: break\n"
            "    if t0 is None: t0=time.monotonic()\n"
            "    n+=len(d)\n"
            "  dt=time.monotonic()-(t0 or time.monotonic())\n"
            "  print('MBps', n/dt/1e6 if dt>0 else 0, n, flush=True); t.close()\n";
        m_pid = fork();
        if (m_pid == 0) {
            freopen(m_out.c_str(), "w", stdout);
            execlp("timeout", "timeout", "300", "/usr/bin/python3", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(700000);
    }
    ~CSink()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    int Port() const { return m_port; }
    // The rate of the n-th connection (0 when not reported yet).
    double Rate(int n) const
    {
        for (int wait = 0; wait < 100; ++wait) {
            std::ifstream in(m_out);
            std::string word;
            double rate = 0;
            long long bytes = 0;
            int i = 0;
            while (in >> word >> rate >> bytes)
                if (i++ == n) return rate;
            usleep(100000);
        }
        return 0;
    }

private:
    static int FreePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    std::string m_out;
    int m_port = 0;
    pid_t m_pid = -1;
};

void BM_TLSBulkSend(benchmark::State& state)
{
    CServer certs; // for its certificate
    CSink sink(certs.Dir());
    constexpr size_t kChunk = 16384;
    constexpr size_t kTotal = 64u << 20;
    const std::string chunk(kChunk, 'z');
    for (auto _ : state) {
        CRun run;
        const int local = run.Session(sink.Port());
        if (local < 0) {
            state.SkipWithError("no TLS session");
            return;
        }
        auto data = run.Prim(ipcDataRequest);
        ZuSetMbrInt(data.get(), "Protocol", 6);
        SetAddr(data.get(), "Local Address", local);
        SetAddr(data.get(), "Remote Address", sink.Port());
        ZuSetMbrOctets(data.get(), "Data", reinterpret_cast<const BYTE*>(chunk.data()), kChunk);
        for (size_t sent = 0; sent < kTotal; sent += kChunk)
            run.m_x.TX(run.m_states, nullptr, data.get(), nullptr, 0);
        auto close = run.Prim(ipcCloseRequest);
        ZuSetMbrInt(close.get(), "Protocol", 6);
        ZuSetMbrInt(close.get(), "Graceful", 1);
        SetAddr(close.get(), "Local Address", local);
        SetAddr(close.get(), "Remote Address", sink.Port());
        run.m_x.TX(run.m_states, nullptr, close.get(), nullptr, 0);
        state.PauseTiming();
        usleep(50000); // the peer's end arrives before the run ends
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    const int ours = static_cast<int>(state.iterations());
    state.counters["sink_MBps_ours"] = sink.Rate(ours - 1);
    const std::string file = (certs.Dir() / "bulk.bin").string();
    Shell("head -c " + std::to_string(kTotal) + " /dev/zero > " + file);
    Shell("timeout 120 openssl s_client -quiet -no_ign_eof -connect 127.0.0.1:" + std::to_string(sink.Port()) + " < " +
          file + " >/dev/null 2>&1");
    state.counters["sink_MBps_openssl"] = sink.Rate(ours);
}
BENCHMARK(BM_TLSBulkSend)->UseRealTime()->Iterations(3);

void BM_TLSHandshakes(benchmark::State& state)
{
    CServer server;
    CRun run;
    for (auto _ : state) {
        const int local = run.Session(server.Port());
        if (local < 0) {
            state.SkipWithError("handshake failed");
            break;
        }
        run.Close(local, server.Port());
    }
    state.counters["handshakes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const std::string out = Shell("timeout 60 openssl s_time -connect 127.0.0.1:" + std::to_string(server.Port()) +
                                  " -new -time 3 2>/dev/null");
    // "N connections in T real seconds"
    const size_t real = out.find(" real seconds");
    if (real != std::string::npos) {
        const size_t lineStart = out.rfind('\n', real) == std::string::npos ? 0 : out.rfind('\n', real) + 1;
        long n = 0;
        double t = 0;
        if (std::sscanf(out.c_str() + lineStart, "%ld connections in %lf", &n, &t) == 2 && t > 0)
            state.counters["openssl_s_time_per_s"] = static_cast<double>(n) / t;
    }
}
BENCHMARK(BM_TLSHandshakes)->UseRealTime()->MinTime(3.0);

} // namespace
