// The capture import (read, decode, take into calls, store) of a 100 MB and a 1 GB pcapng of DNS
// over UDP and TCP, NTP and a TLS 1.2 session with its key log. Import: in a child process, so that
// its peak resident memory is its own; the progress window is a recorder of the longest time
// between two updates; no peer. ImportVsTshark: whole process against whole process on the same
// file in the same run: our decoding program importing it as the program does
// (marlowin-decode-capture --import: start, protocol set, read, decode, take into calls, store)
// and `tshark -r F -o tls.keylog_file:K -T fields -e frame.number -e dns.id -e ntp.stratum`, both
// with the same key log, TLS on TCP 443 and no checksum checked (tshark's default); processor and
// wall time of each, "x_cpu" our packet rate over tshark's. The captures are made once under the
// temporary folder (MARLOWIN_BENCH_CAPTURE_DIR overrides it) by
// bench/capture/make_decode_capture.py and `editcap -F pcapng`; the store goes to a private folder
// removed with the import, and the run checks that none is left.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "bench/support/ProcessTiming.h"
#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string BenchDir()
{
    const char* d = std::getenv("MARLOWIN_BENCH_CAPTURE_DIR");
    return d ? d : std::filesystem::temp_directory_path().string();
}

struct CImportFile
{
    std::string pcapng, keyLog;
    bool ok = false;
};

// About 110 bytes a frame in the file: 1 GB is about 9.7 million frames.
const CImportFile& File(int megabytes)
{
    static CImportFile files[2];
    CImportFile& f = files[megabytes > 100];
    if (f.ok) return f;
    const std::string base = BenchDir() + "/marlowin-bench-import-" + std::to_string(megabytes) + "m";
    f.pcapng = base + ".pcapng";
    f.keyLog = base + ".keys";
    std::error_code ec;
    if (!std::filesystem::exists(f.pcapng, ec) || !std::filesystem::exists(f.keyLog, ec)) {
        const long frames = static_cast<long>(megabytes) * 1024 * 1024 / 110;
        const std::string cmd = "/usr/bin/python3 " MARLOWIN_SOURCE_DIR "/bench/capture/make_decode_capture.py " +
                                base + ".pcap " + f.keyLog + " " + std::to_string(frames) +
                                " tcp-dns >/dev/null && editcap -F pcapng " + base + ".pcap " + f.pcapng +
                                " && rm -f " + base + ".pcap";
        if (std::system(cmd.c_str()) != 0) return f;
    }
    f.ok = true;
    return f;
}

// Counts the updates and keeps the longest time between two of them.
class CProgressRecorder : public IZuImportProgress
{
public:
    void Show(const CString&, int, const CString&) override { m_last = Clock::now(); }
    void Step(int position) override
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        m_position = position;
        ++m_steps;
    }
    bool Canceled() override { return false; }
    void Close() override { m_longest = std::max(m_longest, Clock::now() - m_last); }
    Clock::time_point m_last;
    Clock::duration m_longest{};
    int m_position = 0;
    long m_steps = 0;
};

struct CImportResult
{
    double seconds = 0;
    double longestGap = 0;
    uint64_t messages = 0;
    long steps = 0;
    int lastPosition = 0;
    int failed = 1;
    long peakKiB = 0;
};

// Imports the file in a child process.
CImportResult ImportInChild(const CImportFile& f)
{
    CImportResult r;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return r;
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        close(pipeFd[0]);
        CImportResult c;
        CBenchUpperSet& set = ZuBenchUpperSet();
        ZuSetCurrentRegistry(&set.reg);
        CCaptureFile file;
        if (CString(file.Open(f.pcapng.c_str())).IsEmpty()) {
            CCaptureImportSettings settings;
            settings.m_Decoding = ZuBenchTraceDescription(f.keyLog).m_Settings;
            CProgressRecorder progress;
            const auto start = Clock::now();
            {
                CTraceCreator creator(file, settings, &set.ip);
                c.failed = creator.Create(nullptr, false, &progress).IsEmpty() ? 0 : 1;
                c.messages = creator.GetStore().GetMessageCount();
            }
            c.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            c.longestGap = std::chrono::duration<double>(progress.m_longest).count();
            c.steps = progress.m_steps;
            c.lastPosition = progress.m_position;
        }
        const ssize_t w = write(pipeFd[1], &c, sizeof c);
        _exit(w == sizeof c ? 0 : 1);
    }
    close(pipeFd[1]);
    const ssize_t got = read(pipeFd[0], &r, sizeof r);
    close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) r.failed = 1;
    r.peakKiB = usage.ru_maxrss;
    return r;
}

// This user's private store folders left under the store's parent folders.
int StoreFoldersLeft()
{
    int n = 0;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* d = std::getenv(var);
        if (!d) continue;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(d, ec))
            if (e.path().filename().string().rfind("Tessvar-store-", 0) == 0) ++n;
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/tmp", ec))
        if (e.path().filename().string().rfind("Tessvar-store-", 0) == 0) ++n;
    return n;
}

void Import(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    const CImportFile& f = File(megabytes);
    if (!f.ok || !ZuBenchUpperSet().tls) {
        state.SkipWithError("the capture could not be made (python3, editcap) or libgcrypt cannot be used");
        return;
    }
    const int before = StoreFoldersLeft();
    CImportResult r;
    for (auto _ : state) {
        r = ImportInChild(f);
        state.SetIterationTime(r.seconds);
    }
    if (r.failed) {
        state.SkipWithError("the import failed");
        return;
    }
    state.counters["packets"] = static_cast<double>(r.messages);
    state.counters["packets/s"] = r.messages / r.seconds;
    state.counters["peak_MiB"] = r.peakKiB / 1024.0;
    state.counters["progress_steps"] = static_cast<double>(r.steps);
    state.counters["progress_last"] = r.lastPosition;
    state.counters["longest_gap_ms"] = r.longestGap * 1000;
    state.counters["stores_left"] = StoreFoldersLeft() - before;
}
BENCHMARK(Import)->Arg(100)->Arg(1024)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void ImportVsTshark(benchmark::State& state)
{
    const CImportFile& f = File(static_cast<int>(state.range(0)));
    if (!f.ok || std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark or the capture is missing");
        return;
    }
    const std::vector<std::string> ours = {
        benchproc::DecodeProgram(), "--key-log=" + f.keyLog, "--tls-port=443", "--checksums=off", "--import", f.pcapng};
    const std::vector<std::string> tshark = {
        "tshark",       "-n", "-r",     f.pcapng, "-o",         "tls.keylog_file:" + f.keyLog, "-T", "fields", "-e",
        "frame.number", "-e", "dns.id", "-e",     "ntp.stratum"};
    const std::string count = "tshark -n -r " + f.pcapng + " -T fields -e frame.number 2>/dev/null | wc -l";
    long rows = 0;
    if (std::FILE* p = popen(count.c_str(), "r")) {
        if (std::fscanf(p, "%ld", &rows) != 1) rows = 0;
        pclose(p);
    }
    benchproc::CComparison c;
    for (auto _ : state) {
        c = benchproc::Compare(ours, tshark, 1);
        state.SetIterationTime(c.ours.Wall());
    }
    if (!c.ok() || rows == 0) {
        state.SkipWithError("a process failed");
        return;
    }
    state.counters["packets"] = static_cast<double>(rows);
    benchproc::Report(state, c, static_cast<double>(rows), "tshark");
}
BENCHMARK(ImportVsTshark)->Arg(100)->Arg(1024)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
