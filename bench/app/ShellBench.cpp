// The idle include check with 100 includes (the passes between two statings, and a pass that
// states them all) and the command-line parsing of 1,000 options.
#include "app/core/CmdLineInfo.h"
#include "app/core/IncludePaths.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct CIncludeFolder
{
    CIncludeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zu-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::ofstream(dir + "/Main.qdl") << "x";
        for (int i = 0; i < 100; ++i) {
            const std::string name = "inc" + std::to_string(i) + ".qdl";
            std::ofstream(dir + "/" + name) << i;
            includes.Add(name.c_str());
        }
        folders.documentPath = (dir + "/Main.qdl").c_str();
    }
    ~CIncludeFolder() { std::filesystem::remove_all(dir); }
    std::string dir;
    CArrayEx<CString> includes;
    CZuIncludeFolders folders;
};

void BM_IdleIncludeCheck(benchmark::State& state)
{
    // The idle passes of a busy minute: 1 ms apart, so one in a thousand states the files.
    CIncludeFolder f;
    CZuIncludeChangeCheck check;
    DWORD tick = 0;
    for (auto _ : state) {
        tick += 1;
        benchmark::DoNotOptimize(check.OnIdle(
            tick, true, f.includes, f.folders, [](const CString&) { return false; }, [] {}));
    }
    state.counters["stat_passes"] = static_cast<double>(check.GetStatPasses());
}
BENCHMARK(BM_IdleIncludeCheck);

void BM_IdleIncludeCheckStatingAll(benchmark::State& state)
{
    CIncludeFolder f;
    CZuIncludeChangeCheck check;
    DWORD tick = 0;
    for (auto _ : state) {
        tick += 1000;
        benchmark::DoNotOptimize(check.OnIdle(
            tick, true, f.includes, f.folders, [](const CString&) { return false; }, [] {}));
    }
}
BENCHMARK(BM_IdleIncludeCheckStatingAll)->Unit(benchmark::kMicrosecond);

void BM_CommandLine1000Options(benchmark::State& state)
{
    std::vector<std::string> words = {"marlowin"};
    const char* kinds[] = {"--arguments=a%d",          "--incldir=/inc/%d", "--run",  "--exit-",    "--verbosity=full",
                           "--outfile=/tmp/out%d.log", "--delay=%d",        "--save", "--nosplash", "--recent-"};
    for (int i = 0; i < 1000; ++i) {
        char w[64];
        std::snprintf(w, sizeof w, kinds[i % 10], i);
        words.push_back(w);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    for (auto _ : state) {
        CZuCmdLineInfo info;
        CString message;
        if (!info.ParseCommandLine(static_cast<int>(argv.size()), argv.data(), message))
            state.SkipWithError(message.GetString());
        benchmark::DoNotOptimize(info.m_arrArguments.GetSize());
    }
}
BENCHMARK(BM_CommandLine1000Options)->Unit(benchmark::kMillisecond);

} // namespace
