// The marlowin executable.
#include "app/core/ProductInfo.h"
#include "foundation/cmdline/CmdLineParser.h"
#include "foundation/system/AppShellHooks.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/tls/TLSRecordBodies.h"

#include <cstdio>

namespace {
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
    // The field types reach the record protection, the TLS connections and the IPv6 header
    // chains of the transceiver layer through these hooks; without libgcrypt, TLS and QUIC
    // records stay undeciphered.
    ZuInstallTLSHooks();
    ZuInstallIPv6LastNextHeaderHook();
    CCmdLineParser parser;
    for (int i = 1; i < argc; ++i) {
        CString message;
        int nextUsed = 0;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!parser.ParseArgument(argv[i], next, &nextUsed, message)) {
            if (message.IsEmpty()) message.Format("unexpected argument \"%s\"", argv[i]);
            std::fprintf(stderr, "%s: %s\n", ZuGetProductInfo().programBaseName.GetString(), message.GetString());
            return 2;
        }
        i += nextUsed;
    }
    if (ZuCmdLineVersionFlag) {
        PrintVersion();
        return 0;
    }
    PrintUsage(parser, ZuCmdLineShowHiddenFlag != 0);
    return 0;
}
