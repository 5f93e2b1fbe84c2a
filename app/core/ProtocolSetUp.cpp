#include "app/core/ProtocolSetUp.h"

#include "app/core/Settings.h"
#include "engine/extender/ScrAPIExtender.h"
#include "flowchart/compiled/FlowchartKernelSeams.h"
#include "flowchart/model/Actions.h"
#include "flowchart/nested/NestedScriptLoader.h"
#include "flowchart/report/TextReport.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "flowchart/texts/CellCopy.h"
#include "platform/Registry.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/http/HTTPProvider.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ntp_quic_mime/Builders.h"

#include <atomic>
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

std::atomic<bool> g_setUpDone{false};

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
        g_setUpDone = true;
    });
    return *provider;
}

bool ZuIsProtocolSetUpDone()
{
    return g_setUpDone;
}

void ZuTakeMSOptionsFromSettings(const CZuSettings& settings)
{
    ZuGetMSOptions().m_CheckAmbiguities = settings.CheckAllReceiveAmbiguities;
}

bool ZuRunFirstDocumentSetUp(const CZuFirstDocumentSetUp& steps)
{
    if (steps.isDone && steps.isDone()) return false;
    // The status bar and the cursor come back also when the construction throws.
    struct CShown
    {
        const CZuFirstDocumentSetUp& steps;
        ~CShown()
        {
            if (steps.setIdlePrompt) steps.setIdlePrompt();
            if (steps.endWaitCursor) steps.endWaitCursor();
        }
    } guard{steps};
    if (steps.beginWaitCursor) steps.beginWaitCursor();
    if (steps.setStatusText) steps.setStatusText(kZuLoadingProtocolsText);
    if (steps.construct) steps.construct();
    if (steps.settings)
        if (const CZuSettings* settings = steps.settings()) ZuTakeMSOptionsFromSettings(*settings);
    return true;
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
