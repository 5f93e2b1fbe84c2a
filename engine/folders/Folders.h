// Program folders (install, Examples and two extra folders) and the descriptors of the seven
// script-language kinds that the engine flags carry.
#pragma once

#include "platform/Registry.h"
#include "platform/String.h"

// The product names the engine shows: the first is the registry product name, the second the
// name inserted into help texts. The application shell installs its own at start-up; until then
// both are "Marlowin".
struct ZuEngineProductNames
{
    CString productName = "Marlowin";
    CString helpName = "Marlowin";
};
void ZuSetEngineProductNames(const ZuEngineProductNames& names);
const ZuEngineProductNames& ZuGetEngineProductNames();

// Reads the "Path" value (REG_SZ only) under software\<maker>\<product>\General of the root key;
// trailing "\" and "/" are cut. Empty when the key, the value or its type does not fit.
CString ZuReadInstallPath(ZuRegRoot root, const char* productName);

// The install folder: read once (the registry value, or, when that is empty, the folder
// "<executable dir>/../share/marlowin" when it exists, else the executable's folder).
CString ZuGetInstallDir();
// Reads the install folder again (tests that change the registry store).
void ZuReloadInstallDir();
// The Examples folder (set by the application's start-up).
CString ZuGetExamplesDir();
CString& ZuGetExamplesDirRef();
// Two further folders that nothing in this system sets (always empty).
CString ZuGetExtraFolder1();
CString ZuGetExtraFolder2();

// The record of a script-language descriptor.
struct ZuScriptLangDescr
{
    ZuScriptLangDescr(void* reserved, const char* name, const char* text1, const char* text2, const char* text3,
                      int32_t flag)
        : pReserved(reserved), strName(name), strText1(text1), strText2(text2), strText3(text3), nFlag(flag)
    {
    }
    void* pReserved;
    CString strName;
    CString strText1;
    CString strText2;
    CString strText3;
    int32_t nFlag;
};

// The descriptor of the language kind 0..6 (kind 0 "QDL"); null for other kinds.
const ZuScriptLangDescr* GetScriptLangDescr(int32_t kind);
