#include "app/core/ProductInfo.h"

#include "flowchart/model/SDL.h"

namespace {
constexpr int32_t kMajor = 1;
constexpr int32_t kMinor = 0;
constexpr int32_t kBuild = 0;
constexpr int32_t kRevision = 1;
} // namespace

CString ZuVersionInfo::GetShortText() const
{
    return ZuFormat("%d.%02d", major, minor);
}

ZuVersionInfo ZuVersionInfo::Make(int32_t major, int32_t minor, int32_t build, int32_t revision)
{
    ZuVersionInfo v;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.revision = revision;
    v.fileMajor = major;
    v.fileMinor = minor;
    v.text = ZuFormat("%d.%02d", v.fileMajor, v.fileMinor);
    v.text.AppendFormat(".%d", v.revision);
    v.platform = "linux/x86_64";
    v.platformFlag = 1;
    return v;
}

const ZuVersionInfo& ZuGetVersionInfo()
{
    static const ZuVersionInfo info = ZuVersionInfo::Make(kMajor, kMinor, kBuild, kRevision);
    return info;
}

const ZuCompanyInfo& ZuGetCompanyInfo()
{
    ZuGetVersionInfo();
    static const ZuCompanyInfo info = [] {
        ZuCompanyInfo c;
        c.makerName = "Tessvar";
        c.noticePrefix = "Copyright \xC2\xA9 2026";
        c.noticeLine = c.noticePrefix + " " + c.makerName;
        c.legalNotice = "Marlowin is a trademark of Tessvar. All rights reserved.";
        c.webDomain = "tessvar.com";
        c.webDomainDisplay = "tessvar.com";
        return c;
    }();
    return info;
}

const ZuProductInfo& ZuGetProductInfo()
{
    ZuGetVersionInfo();
    static const ZuProductInfo info = [] {
        ZuProductInfo p;
        p.productName = "Marlowin";
        p.dataFolderName = "Marlowin";
        p.displayName = "Marlowin";
        p.optionsName = "Marlowin";
        p.profileName = "Marlowin";
        p.programBaseName = "marlowin";
        return p;
    }();
    return info;
}

CString ZuGetMakerName()
{
    return ZuGetCompanyInfo().makerName;
}

namespace {
// The numbers the flowchart writer stamps: the version text is "%d.%02d" of the file version and
// ".%d" of the revision, so the stamp shows the same text.
void StampNumbers(int32_t& major, int32_t& minor, int32_t& build)
{
    const ZuVersionInfo& v = ZuGetVersionInfo();
    major = v.fileMajor;
    minor = v.fileMinor;
    build = v.revision;
}
} // namespace

void ZuInstallProgramVersionStamp()
{
    ZuSetSDLProgramVersionHook(&StampNumbers);
}
