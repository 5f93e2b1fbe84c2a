// The export of a loaded trace to steps: a 100,000-message trace of DNS queries through the
// address pass and the step pass (messages per second over both passes); and the whole headless
// import of a 10,000-packet capture to a flowchart saved as a file (read, decode, store, both
// passes, the flowchart made and written).
#include "capture/export/ExportDialog.h"
#include "capture/export/ImportFlow.h"
#include "capture/store/TraceCreator.h"
#include "tests/capture/CaptureFileWriter.h"
#include "tests/capture/ExportFrames.h"
#include "tests/capture/UpperProtocolSet.h"

#include "decoding_settings/portmap/DefaultPorts.h"
#include "flowchart/model/SDL.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBoxStyles.h"
#include "stack/provider/ProviderState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace exportframes;

CUpperProtocolSet& Set()
{
    static CUpperProtocolSet set;
    return set;
}

std::string Folder()
{
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path().string() + "/marlowin-bench-export-XXXXXX";
        return std::string(mkdtemp(d.data()));
    }();
    return dir;
}

// A capture of DNS queries from 10.0.0.1 to 10.0.0.2:53, 10 ms apart.
std::string Capture(int count)
{
    const std::string path = Folder() + "/q" + std::to_string(count) + ".pcap";
    if (std::filesystem::exists(path)) return path;
    CTestPcap pcap(0xA1B2C3D4, 1);
    for (int i = 0; i < count; ++i)
        pcap.Record(1000 + static_cast<uint32_t>(i / 100), static_cast<uint32_t>(i % 100) * 10000,
                    DnsFrame(kA, 5000 + i % 50, kB, 53, i & 0xFFFF));
    std::ofstream(path, std::ios::binary) << pcap.Bytes();
    return path;
}

struct CBenchUser : IZuCaptureImportUI
{
    CZuSilentImportProgress progress;
    int MessageBox(const CString&, UINT) override { return IDYES; }
    bool EditDecodingSettings(CCaptureImportSettings& settings) override
    {
        settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
        return true;
    }
    bool RunExportDialog(CLog2VRKExportDlg& dialog) override
    {
        dialog.OnInitDialog();
        dialog.OnChange();
        return true;
    }
    IZuImportProgress& GetProgress() override { return progress; }
};

void ExportBothPasses(benchmark::State& state)
{
    ZuSetCurrentRegistry(&Set().reg);
    const int count = static_cast<int>(state.range(0));
    CCaptureFile file;
    if (!file.Open(Capture(count).c_str()).IsEmpty()) {
        state.SkipWithError("no capture");
        return;
    }
    CCaptureImportSettings settings;
    settings.m_Decoding.m_IPPortMaps = ZuGetDefaultPortMaps();
    CTraceCreator trace(file, settings, &Set().ip);
    if (!trace.Create((Folder() + "/store").c_str(), false, nullptr).IsEmpty()) {
        state.SkipWithError("no trace");
        return;
    }
    trace.GetOnlineManager().GetParser().SetSequentialPass(false);
    size_t steps = 0;
    for (auto _ : state) {
        trace.GetAddressList().Reset();
        trace.ConvertAll(3);
        CaptureExportOptions options;
        options.m_bSubstituteLoopback = 1;
        trace.SetExportOptions(options);
        trace.ResetSteps();
        trace.ConvertAll(5);
        steps = trace.GetSteps().size();
    }
    state.counters["messages/s"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["steps"] = static_cast<double>(steps);
    ZuSetCurrentRegistry(nullptr);
}
BENCHMARK(ExportBothPasses)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void HeadlessImportToSavedFlowchart(benchmark::State& state)
{
    ZuSetCurrentRegistry(&Set().reg);
    const std::string capture = Capture(static_cast<int>(state.range(0)));
    setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    size_t steps = 0;
    for (auto _ : state) {
        CBenchUser user;
        CZuSDL sdl;
        CZuCaptureImportOutcome outcome;
        if (!ZuImportCaptureToFlowchart(capture.c_str(), user, sdl, &outcome, &Set().ip)) {
            state.SkipWithError("import failed");
            break;
        }
        sdl.PrepareSave();
        CFile out((Folder() + "/import.qdl").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&out, CArchive::store);
        sdl.Serialize(ar);
        ar.Close();
        steps = outcome.m_nSteps;
    }
    state.counters["steps"] = static_cast<double>(steps);
    ZuSetCurrentRegistry(nullptr);
}
BENCHMARK(HeadlessImportToSavedFlowchart)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
