// The per-user settings file: saving (backup, temporary files, rename) and loading a record with
// the default port map and a key-log path.
#include "decoding_settings/decoding_settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string Folder()
{
    static const std::string dir = [] {
        std::string d = "/tmp/zu-bench-settings-XXXXXX";
        if (!mkdtemp(d.data())) return std::string("/tmp");
        return d;
    }();
    return dir;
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
