// The marlowin executable.
#include "app/core/CmdLineInfo.h"
#include "app/core/CommandLineRun.h"
#include "app/core/ProductInfo.h"
#include "app/core/ProgramStart.h"
#include "foundation/cmdline/CmdLineParser.h"
#ifdef MARLOWIN_SAVED_LOG_TEXT
#include "ui/panes/model/HeadlessSavedLog.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void PrintVersion()
{
    const ZuVersionInfo& version = ZuGetVersionInfo();
    std::printf("%s %s (%s)\n%s\n", ZuGetProductInfo().productName.GetString(), version.GetText().GetString(),
                version.platform.GetString(), ZuGetCompanyInfo().noticeLine.GetString());
}

void PrintUsage(const CCmdLineParser& parser, bool showHidden)
{
    std::printf("Usage: %s [options] [flowchart.qdl]\n\nOptions:\n", ZuGetProductInfo().programBaseName.GetString());
    for (int i = 0; i < parser.GetOptionCount(); ++i) {
        const CCmdLineParser::COptionDescr& option = parser.GetOption(i);
        if (option.IsHidden() && !showHidden) continue;
        CString help = option.help;
        help.TrimLeft('\n');
        std::printf("  %-20s %s\n", option.GetSwitchText(true, false).GetString(), help.GetString());
    }
}
} // namespace

int main(int argc, char** argv)
{
    ZuInstallProgramHooks();
#ifdef MARLOWIN_SAVED_LOG_TEXT
    ZuInstallHeadlessSavedLog();
#endif
    CZuCmdLineInfo info;
    CString message;
    if (!info.ParseCommandLine(argc, argv, message)) {
        std::fprintf(stderr, "%s: %s\n", ZuGetProductInfo().programBaseName.GetString(), message.GetString());
        return 2;
    }
    if (ZuCmdLineVersionFlag) {
        PrintVersion();
        return 0;
    }
    if (ZuCmdLineHelpFlag) {
        PrintUsage(info, ZuCmdLineShowHiddenFlag != 0);
        return 0;
    }
    const CString programDir = ZuGetProgramDir();
    if (!HasDisplay()) {
        // Without a display: the run starts at once and the program ends with it.
        if (info.m_bRun) return ZuRunFromCommandLine(info, programDir);
        std::fprintf(stderr,
                     "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset); --run runs a flowchart without one\n",
                     ZuGetProductInfo().programBaseName.GetString());
        return 2;
    }
    // With a display the workbench's windows start: the same command line goes to the program
    // with the user interface, which lies beside this one.
    const std::string gui = std::string(programDir.GetString()) + "/marlowin-gui";
    execv(gui.c_str(), argv);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", ZuGetProductInfo().programBaseName.GetString(), gui.c_str(),
                 std::strerror(errno));
    return 2;
}
