// Whole process against whole process: runs two command lines on the same input in turn, several
// rounds in the same run, and reports the processor time (user and system, from wait4) and the
// wall time of each, their medians and the ratios. A process's standard output goes to a file or
// to /dev/null, its standard error to /dev/null.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchproc {

// One process run: whether it ran and exited 0, its processor and wall seconds and its largest
// resident set.
struct CRun
{
    bool ok = false;
    double cpu = 0, wall = 0, peakMiB = 0;
};

inline double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the command (its program found on PATH) with standard output to outPath. The command runs
// under /usr/bin/time when that exists, which gives its largest resident set (a process started
// straight from this one would count this process's own as its start).
inline CRun Run(const std::vector<std::string>& command, const std::string& outPath = "/dev/null")
{
    CRun r;
    if (command.empty()) return r;
    char peakFile[] = "/tmp/zu-bench-peak-XXXXXX";
    const int peakFd = access("/usr/bin/time", X_OK) == 0 ? mkstemp(peakFile) : -1;
    std::vector<std::string> full;
    if (peakFd >= 0) {
        close(peakFd);
        full = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    }
    full.insert(full.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& a : full)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (peakFd >= 0) std::remove(peakFile);
        return r;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (peakFd >= 0) {
        std::ifstream in(peakFile);
        double kib = 0;
        if (in >> kib) r.peakMiB = kib / 1024.0;
        std::remove(peakFile);
    }
    return r;
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The runs of one side.
struct CSide
{
    std::vector<double> cpu, wall;
    double peakMiB = 0;
    bool ok = true;
    void Add(const CRun& r)
    {
        ok = ok && r.ok;
        cpu.push_back(r.cpu);
        wall.push_back(r.wall);
        peakMiB = std::max(peakMiB, r.peakMiB);
    }
    double Cpu() const { return Median(cpu); }
    double Wall() const { return Median(wall); }
};

struct CComparison
{
    CSide ours, peer;
    bool ok() const { return ours.ok && peer.ok && ours.Cpu() > 0 && peer.Cpu() > 0; }
};

// rounds rounds, ours then the peer in each.
inline CComparison Compare(const std::vector<std::string>& ours, const std::vector<std::string>& peer, int rounds)
{
    CComparison c;
    for (int i = 0; i < rounds; ++i) {
        c.ours.Add(Run(ours));
        c.peer.Add(Run(peer));
    }
    return c;
}

// Counters of a comparison over items (frames, messages): both sides' median processor and wall
// seconds and item rates, peak memory, and the ratios of our rate over the peer's ("x_cpu",
// "x_wall": above 1 ours is faster). The benchmark's own time is set to our median wall time.
inline void Report(benchmark::State& state, const CComparison& c, double items, const char* peerName)
{
    const std::string peer = peerName;
    state.counters["ours_cpu_s"] = c.ours.Cpu();
    state.counters["ours_wall_s"] = c.ours.Wall();
    state.counters[peer + "_cpu_s"] = c.peer.Cpu();
    state.counters[peer + "_wall_s"] = c.peer.Wall();
    state.counters["ours_per_cpu_s"] = c.ours.Cpu() > 0 ? items / c.ours.Cpu() : 0;
    state.counters[peer + "_per_cpu_s"] = c.peer.Cpu() > 0 ? items / c.peer.Cpu() : 0;
    state.counters["x_cpu"] = c.ours.Cpu() > 0 ? c.peer.Cpu() / c.ours.Cpu() : 0;
    state.counters["x_wall"] = c.ours.Wall() > 0 ? c.peer.Wall() / c.ours.Wall() : 0;
    state.counters["ours_peak_MiB"] = c.ours.peakMiB;
    state.counters[peer + "_peak_MiB"] = c.peer.peakMiB;
}

// The lines of a file.
inline std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Runs both once with their outputs kept and answers the lines in which they differ (-1 when one
// did not run); compares only the first columns columns of each line when columns > 0.
inline int64_t DifferingLines(const std::vector<std::string>& ours, const std::vector<std::string>& peer,
                              const std::string& folder, int columns = 0)
{
    const std::string a = folder + "/ours.out", b = folder + "/peer.out";
    if (!Run(ours, a).ok || !Run(peer, b).ok) return -1;
    std::vector<std::string> x = Lines(a), y = Lines(b);
    std::remove(a.c_str());
    std::remove(b.c_str());
    const auto cut = [columns](std::string& line) {
        if (columns <= 0) return;
        int tabs = 0;
        size_t at = 0;
        while (at < line.size() && !(line[at] == '\t' && ++tabs == columns))
            ++at;
        line.resize(at);
    };
    int64_t differ = static_cast<int64_t>(std::max(x.size(), y.size()) - std::min(x.size(), y.size()));
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        cut(x[i]);
        cut(y[i]);
        differ += x[i] != y[i];
    }
    return differ;
}

// The whole-process capture decoder built beside the benchmarks.
inline std::string DecodeProgram()
{
#ifdef MARLOWIN_DECODE_CAPTURE
    return MARLOWIN_DECODE_CAPTURE;
#else
    return "marlowin-decode-capture";
#endif
}

// Our decoding program against tshark on one capture file. ours and tshark hold each side's own
// options (key log, checksum setting, port choices); with everyField both write every field of
// every frame (--dump, -V), else one line per frame with the fields (ours: --fields=frame.number
// and ourFields, tshark: -T fields -e frame.number and tsharkFields). Before the timing, the
// outputs of the fields are compared line for line: whole lines with sameLines, else the frame
// numbers only ("differing_lines" counts the lines that differ; the benchmark stops when any
// does). rounds rounds; the counters of Report over items.
struct CCaptureComparison
{
    std::string capture, folder;
    std::vector<std::string> ours, tshark;
    bool everyField = false;
    std::vector<std::string> ourFields, tsharkFields;
    bool sameLines = true;
    int rounds = 3;
    double items = 0;
    // Added to the benchmark's label.
    std::string label;
};

inline void CompareCaptureDecoding(benchmark::State& state, const CCaptureComparison& spec)
{
    std::vector<std::string> ours = spec.ours, tshark = spec.tshark;
    ours.insert(ours.begin(), DecodeProgram());
    tshark.insert(tshark.begin(), {"tshark", "-n", "-r", spec.capture});
    if (spec.everyField) {
        ours.push_back("--dump");
        tshark.push_back("-V");
    } else {
        std::string list = "--fields=frame.number";
        for (const std::string& f : spec.ourFields)
            list += "," + f;
        ours.push_back(list);
        tshark.insert(tshark.end(), {"-T", "fields", "-e", "frame.number"});
        for (const std::string& f : spec.tsharkFields)
            tshark.insert(tshark.end(), {"-e", f});
    }
    ours.push_back(spec.capture);
    if (!spec.everyField) {
        const int64_t differ = DifferingLines(ours, tshark, spec.folder, spec.sameLines ? 0 : 1);
        state.counters["differing_lines"] = static_cast<double>(differ);
        if (differ != 0) {
            state.SkipWithError("the two outputs differ");
            return;
        }
    }
    CComparison c;
    for (auto _ : state) {
        c = Compare(ours, tshark, spec.rounds);
        state.SetIterationTime(c.ours.Wall());
    }
    if (!c.ok()) {
        state.SkipWithError("a process failed");
        return;
    }
    Report(state, c, spec.items, "tshark");
    state.SetLabel(std::string(spec.everyField ? "every field (--dump / -V)" : "fields (-T fields)") + spec.label);
}

} // namespace benchproc
