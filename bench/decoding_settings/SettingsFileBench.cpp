// The per-user settings file: saving (backup, temporary files, rename) and loading a record with
// the default port map and a key-log path.
#include "decoding_settings/decoding_settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A folder of the process's own, removed with what it holds when the process ends.
struct CBenchFolder
{
    std::string path;
    CBenchFolder()
    {
        std::string d = "/tmp/zu-bench-settings-XXXXXX";
        if (mkdtemp(d.data())) path = d;
    }
    ~CBenchFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

std::string Folder()
{
    static const CBenchFolder folder;
    return folder.path.empty() ? std::string("/tmp") : folder.path;
}

void BM_SaveSettingsFile(benchmark::State& state)
{
    auto s = std::make_unique<CDecodingSettings>();
    ZuResetPortMaps(s->m_IPPortMaps, true);
    s->m_KeyLogFile = "/home/me/.tls/keys.log";
    const std::string path = Folder() + "/decoding.conf";
    CString error;
    for (auto _ : state)
        if (!ZuSaveDecodingSettings(*s, path.c_str(), error)) state.SkipWithError(error.GetString());
}
BENCHMARK(BM_SaveSettingsFile)->Unit(benchmark::kMillisecond);

void BM_LoadSettingsFile(benchmark::State& state)
{
    auto s = std::make_unique<CDecodingSettings>();
    ZuResetPortMaps(s->m_IPPortMaps, true);
    const std::string path = Folder() + "/load.conf";
    CString error;
    ZuSaveDecodingSettings(*s, path.c_str(), error);
    for (auto _ : state)
        if (!ZuLoadDecodingSettings(*s, path.c_str(), error)) state.SkipWithError(error.GetString());
}
BENCHMARK(BM_LoadSettingsFile)->Unit(benchmark::kMillisecond);

} // namespace
