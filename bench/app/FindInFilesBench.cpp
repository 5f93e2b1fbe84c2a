// Find in Files over a text tree (1 GB by default, MARLOWIN_BENCH_FIF_MB to change) beside
// `grep -rn -F` on the same tree in the same run, over 1,000 flowcharts, and the batch recompile
// of 500 flowcharts that share 10 text includes.
#include "app/core/BatchRecompile.h"
#include "app/core/FindInFiles.h"
#include "app/core/KernelEngine.h"
#include "app/core/ProtocolSetUp.h"
#include "app/core/RunDriver.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "protocols/ip/IPFamily.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

class CCounting : public IZuFindOutput
{
public:
    void AddLine(const CZuFindLine& line) override { lines += line.number > 0 ? 1 : 0; }
    int64_t lines = 0;
};

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zu-bench-fif-XXXXXX").string();
    return mkdtemp(pattern.data());
}

// Text files of 16 MB in four folders, lines of words where one line in about 200 holds the needle.
struct CTextTree
{
    CTextTree()
    {
        dir = MakeTempDir();
        const char* env = std::getenv("MARLOWIN_BENCH_FIF_MB");
        const int64_t megabytes = env ? std::atoll(env) : 1024;
        std::mt19937 rng(11);
        const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "request", "answer", "port", "0x1F"};
        std::string file;
        int64_t written = 0;
        for (int n = 0; written < megabytes * 1024 * 1024; ++n) {
            file.clear();
            while (file.size() < 16u * 1024 * 1024) {
                const int count = 4 + int(rng() % 10);
                for (int k = 0; k < count; ++k) {
                    file += words[rng() % 9];
                    file += ' ';
                }
                if (rng() % 200 == 0) file += "needle ";
                file += '\n';
                ++lines;
            }
            const std::string sub = dir + "/d" + std::to_string(n % 4);
            std::filesystem::create_directories(sub);
            std::ofstream(sub + "/f" + std::to_string(n) + ".txt", std::ios::binary) << file;
            written += int64_t(file.size());
        }
        bytes = written;
    }
    ~CTextTree() { std::filesystem::remove_all(dir); }
    std::string dir;
    int64_t lines = 0;
    int64_t bytes = 0;
};

CTextTree& TextTree()
{
    static CTextTree tree;
    return tree;
}

double SecondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FindInFilesText(benchmark::State& state)
{
    CTextTree& tree = TextTree();
    CZuFindInFilesState v;
    v.findText = "needle";
    v.fileMask = "*.txt";
    v.lastFolder = tree.dir.c_str();
    v.matchCase = true;
    int64_t hits = 0;
    double ours = 0;
    for (auto _ : state) {
        CCounting out;
        CZuFindInFilesContext c;
        c.output = &out;
        c.poll = [](int32_t) { return 0; };
        const auto start = std::chrono::steady_clock::now();
        const auto r = ZuRunFindInFiles(v, c);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        hits = r.hits;
    }
    // grep on the same tree in the same run (its listing read by wc, as ours is counted).
    const double grep =
        SecondsOf("LC_ALL=C grep -rn -F needle --include='*.txt' '" + tree.dir + "' | wc -l >/dev/null");
    const double perRun = ours / double(state.iterations());
    state.counters["lines_per_s"] = double(tree.lines) / perRun;
    state.counters["MB_per_s"] = double(tree.bytes) / perRun / 1e6;
    state.counters["grep_lines_per_s"] = grep > 0 ? double(tree.lines) / grep : 0;
    state.counters["ratio_to_grep"] = grep > 0 ? grep / perRun : 0;
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_FindInFilesText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

std::string Example()
{
    const char* env = std::getenv("MARLOWIN_EXAMPLES");
    return std::string(env ? env : "Examples") + "/NTP-Time-Poll.qdl";
}

void BM_FindInFilesFlowcharts(benchmark::State& state)
{
    ZuProtocolSetUp();
    const std::string dir = MakeTempDir();
    for (int i = 0; i < 1000; ++i)
        std::filesystem::copy_file(Example(), dir + "/f" + std::to_string(i) + ".qdl");
    CZuFindInFilesState v;
    v.findText = "Idle";
    v.fileMask = "*.qdl";
    v.lastFolder = dir.c_str();
    int64_t hits = 0;
    for (auto _ : state) {
        CCounting out;
        CZuFindInFilesContext c;
        c.output = &out;
        c.registry = &ZuProtocolSetUp().GetRegistry();
        hits = ZuRunFindInFiles(v, c).hits;
    }
    state.counters["flowcharts_per_s"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hits"] = double(hits);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FindInFilesFlowcharts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BatchRecompile500(benchmark::State& state)
{
    ZuProtocolSetUp();
    const std::string dir = MakeTempDir();
    for (int t = 0; t < 10; ++t)
        std::ofstream(dir + "/defs" + std::to_string(t) + ".txt") << "x = " << t << "\n";
    CZuSDL model;
    ZuLoadSDLFile(Example().c_str(), model);
    for (int t = 0; t < 10; ++t)
        model.m_Nodes.m_TextIncludes.Add(
            CZuTextInclude{CString(("defs" + std::to_string(t) + ".txt").c_str()), CString("parser.qdl")});
    CArrayEx<CString> paths;
    for (int i = 0; i < 500; ++i) {
        const std::string path = dir + "/f" + std::to_string(i) + ".qdl";
        CString reason;
        ZuWriteFlowchartReplacing(model, path.c_str(), reason);
        paths.Add(path.c_str());
    }
    CZuKernelRunEngine engine;
    IZuRunOutput output;
    IZuRunHost host;
    CZuRunDriver driver(engine, output, host);
    CCounting listing;
    int32_t rewritten = 0;
    for (auto _ : state)
        rewritten = ZuRecompileFiles(paths, driver, engine, listing).rewritten;
    state.counters["files_per_s"] = benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rewritten_last"] = double(rewritten);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BatchRecompile500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
