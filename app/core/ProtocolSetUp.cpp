#include "app/core/ProtocolSetUp.h"

#include "engine/extender/ScrAPIExtender.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "flowchart/report/TextReport.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/texts/CellCopy.h"
#include "platform/Registry.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <filesystem>
#include <mutex>

namespace {

constexpr DWORD kSetUpFlags = CZuProvider::flagsApplication; // 0x171C
constexpr DWORD kFinishFlags = 0x131C;

CString RegistryInstallPath()
{
    DWORD type = 0;
    std::vector<unsigned char> data;
    const CString key = CString("Software/") + "Tessvar/Marlowin/General";
    if (!ZuRegQueryValue(ZuRegRoot::CurrentUser, key.GetString(), "Path", type, data)) return CString();
    if (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ) return CString();
    return CString(std::string(data.begin(), data.end()).c_str());
}

} // namespace

CPr_NWK& ZuProtocolSetUp()
{
    static CPr_NWK* provider = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        static CPr_NWK set;
        ZuInstallNTPQUICMIMEBuilders();
        ZuInstallDNSBuilder(&set);
        ZuInstallHTTPBuilder();
        ZuInstallFlowchartKernelSeams();
        ZuInstallNestedScriptLoader();
        ZuInstallCellCopyHooks();
        ZuInstallMSActionServices();
        ZuInstallTextReportHooks();
        set.Construct(CSockAddr(), CSockAddr(), kSetUpFlags | CZuProvider::flagNoFinish);
        static CScrAPIExtender extender;
        extender.Attach(&set.GetRegistry());
        set.GetRegistry().Finish(kFinishFlags);
        provider = &set;
    });
    return *provider;
}

CString ZuGetInstallFolder(const CString& programDir)
{
    const CString fromRegistry = RegistryInstallPath();
    if (!fromRegistry.IsEmpty()) return fromRegistry;
    std::error_code ec;
    const std::filesystem::path shared = std::filesystem::path(programDir.GetString()) / ".." / "share" / "marlowin";
    if (std::filesystem::is_directory(shared, ec))
        return CString(std::filesystem::weakly_canonical(shared, ec).string().c_str());
    return programDir;
}

CString ZuGetExamplesFolder(const CString& programDir)
{
    return ZuGetInstallFolder(programDir) + "/Examples";
}

CString ZuGetDefaultExample(const CString& programDir)
{
    return ZuGetExamplesFolder(programDir) + "/NTP-Time-Poll.qdl";
}
