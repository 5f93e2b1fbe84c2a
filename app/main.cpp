// The marlowin executable.
#include "app/core/CmdLineInfo.h"
#include "app/core/CommandLineRun.h"
#include "app/core/ProductInfo.h"
#include "app/core/ShellStatics.h"
#include "foundation/cmdline/CmdLineParser.h"
#include "foundation/system/AppShellHooks.h"
#include "text/SendTextHooks.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    ZuSetMakerNameHook([] { return ZuGetCompanyInfo().makerName; });
    ZuInstallProgramVersionStamp();
    // The shell's static objects exist before anything else of the program runs.
    (void)ZuGetShellStatics();
    // The field types reach the record protection, the TLS connections and the IPv6 header
    // chains of the transceiver layer through these hooks; without libgcrypt, TLS and QUIC
    // records stay undeciphered.
    ZuInstallTLSHooks();
    ZuInstallIPv6LastNextHeaderHook();
    // Text PDUs fill character-string SDU parts through the text engine.
    ZuInstallTextSendHooks();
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
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const CString programDir = ec ? CString(".") : CString(exe.parent_path().string().c_str());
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
