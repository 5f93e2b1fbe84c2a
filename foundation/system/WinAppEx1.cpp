#include "foundation/system/WinAppEx1.h"

#include "foundation/errors/ExceptionEx.h"
#include "foundation/trace/Trace.h"

IMPLEMENT_DYNAMIC(CWinAppEx1, CObject)

void CWinAppEx1::SetRegistryKeyAndProfile(const char* registryKey, const char* profileName)
{
    m_strRegistryKey = registryKey;
    m_strProfileName = profileName;
}

void CWinAppEx1::ProcessWndProcException(const CException& error, const char* /*message*/)
{
    CString text = ZuGetExceptionText(error);
    ZuTrace("WARNING: CWinAppEx2::ProcessWndProcException(), msg=%s", text.GetString());
    // The default handling: the error's message in a box with the warning icon and OK.
    ZuMessageBox(text, 0x30, 1);
}
