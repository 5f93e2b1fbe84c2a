// Helpers of the capture import's fuzz targets: the IP family with DNS and NTP, a private
// configuration folder (the decoding settings file) and trace store root per process, the capture
// bytes as a file, and an answering user interface whose choices come from an option octet.
#pragma once

#include "capture/export/ExportDialog.h"
#include "capture/export/ImportUI.h"
#include "fuzz/FuzzInputFile.h"
#include "tests/capture/UpperProtocolSet.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

inline CUpperProtocolSet& ImportSet()
{
    static CUpperProtocolSet* set = new CUpperProtocolSet(); // lives to process exit
    return *set;
}

// The process's private folder: "config" is XDG_CONFIG_HOME, "store" the trace store root.
inline const std::string& ImportHome()
{
    static const std::string s_home = [] {
        static const CFuzzFolder s_dir("import");
        const std::string& dir = s_dir.Path();
        std::filesystem::create_directories(dir + "/config");
        std::filesystem::create_directories(dir + "/store");
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/store").c_str(), 1);
        return dir;
    }();
    return s_home;
}

// Whether a trace store file is left under the store root.
inline bool StoreFilesLeft()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ImportHome() + "/store", ec))
        if (e.is_regular_file()) return true;
    return false;
}

// The bytes as the whole content of one file of the process; answers its path.
inline std::string CaptureFileOf(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("capture", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

// The user's answers: bit 0 the "Decoding Settings" sheet ends with Cancel, bit 1 the options
// dialog with Cancel, bit 2 Sleep steps (threshold 0), bit 3 the loopback substitution, bit 4
// the loopback simulation, bit 5 the first address chosen, bits 6-7 the answer of message boxes
// (Yes, No, OK, Cancel).
struct CAnsweringUI : IZuCaptureImportUI
{
    explicit CAnsweringUI(uint8_t options) : m_options(options) {}
    int MessageBox(const CString&, UINT) override
    {
        static const int answers[] = {IDYES, IDNO, IDOK, IDCANCEL};
        return answers[m_options >> 6];
    }
    bool EditDecodingSettings(CCaptureImportSettings&) override { return (m_options & 1) == 0; }
    bool RunExportDialog(CLog2VRKExportDlg& dialog) override
    {
        dialog.OnInitDialog();
        dialog.m_bAddSleeps = (m_options >> 2) & 1;
        dialog.m_nSleepThreshold = 0;
        dialog.m_bSubstituteLoopback = (m_options >> 3) & 1;
        dialog.m_bLoopbackSimulation = (m_options >> 4) & 1;
        if (m_options & 32) dialog.m_nComboIndex = 0;
        dialog.OnChange();
        return (m_options & 2) == 0;
    }
    IZuImportProgress& GetProgress() override { return m_progress; }

    uint8_t m_options;
    CZuSilentImportProgress m_progress;
};

} // namespace fuzzing
