#include "app/core/ProgramStart.h"

#include "app/core/ProductInfo.h"
#include "app/core/ShellStatics.h"
#include "foundation/system/AppShellHooks.h"
#include "text/SendTextHooks.h"
#include "transport/ipopts/IPOptions.h"
#include "transport/tls/TLSRecordBodies.h"

#include <filesystem>

void ZuInstallProgramHooks()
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
}

CString ZuGetProgramDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? CString(".") : CString(exe.parent_path().string().c_str());
}
