// The product records: every text that names the product, its maker or its version comes from
// here. The values are set when the product is built; each record is built once, on first use.
#pragma once

#include "platform/String.h"

struct ZuVersionInfo
{
    CString text;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;
    int32_t fileMajor = 0;
    int32_t fileMinor = 0;
    CString platform;
    int32_t platformFlag = 0;

    const CString& GetText() const { return text; }
    CString GetShortText() const;

    // Builds a record from its numbers: the text is "%d.%02d" of the file version and ".%d" of
    // the revision.
    static ZuVersionInfo Make(int32_t major, int32_t minor, int32_t build, int32_t revision);
};

struct ZuCompanyInfo
{
    CString makerName;
    CString noticePrefix;
    CString noticeLine;
    CString legalNotice;
    CString webDomain;
    CString webDomainDisplay;
};

struct ZuProductInfo
{
    CString productName;
    CString dataFolderName;
    CString displayName;
    CString optionsName;
    CString profileName;
    CString programBaseName;
};

const ZuVersionInfo& ZuGetVersionInfo();
const ZuCompanyInfo& ZuGetCompanyInfo();
const ZuProductInfo& ZuGetProductInfo();
CString ZuGetMakerName();

// Makes the flowchart writer stamp every saved flowchart with this program's version text.
void ZuInstallProgramVersionStamp();
