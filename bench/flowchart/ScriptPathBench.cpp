// Resolving a script path over ten include folders: the referring file's folder first, the file
// found in the last folder (every folder tried), and a name found nowhere.
#include "flowchart/compile/Includes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct CTree
{
    CTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zu-bench-XXXXXX").string();
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root + "/main");
        std::ofstream(root + "/main/main.qdl") << "";
        for (int i = 0; i < 10; ++i) {
            const std::string dir = root + "/inc" + std::to_string(i);
            std::filesystem::create_directories(dir);
            dirs.Add(CString(dir.c_str()));
        }
        std::ofstream(root + "/inc9/last.qdl") << "";
    }
    ~CTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    CArrayEx<CString> dirs;
};

void Run(benchmark::State& state, const char* name)
{
    static CTree tree;
    const std::string referrer = tree.root + "/main/main.qdl";
    int32_t found = 0;
    for (auto _ : state) {
        CString path(name);
        found = ResolveScriptPath(path, referrer.c_str(), tree.dirs, nullptr, true);
        benchmark::DoNotOptimize(path.GetLength());
    }
    state.counters["found"] = found;
}

void BM_ResolveScriptPathInTheLastOfTenFolders(benchmark::State& state)
{
    Run(state, "last.qdl");
}
BENCHMARK(BM_ResolveScriptPathInTheLastOfTenFolders);

void BM_ResolveScriptPathMissing(benchmark::State& state)
{
    Run(state, "\"missing.qdl\"");
}
BENCHMARK(BM_ResolveScriptPathMissing);

void BM_ResolveScriptPathBesideTheReferrer(benchmark::State& state)
{
    Run(state, "main.qdl");
}
BENCHMARK(BM_ResolveScriptPathBesideTheReferrer);

} // namespace
