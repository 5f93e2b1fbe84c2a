#include "foundation/system/WinAppEx1.h"

#include "foundation/errors/ExceptionEx.h"
#include "foundation/trace/Trace.h"

#include <exception>
#include <new>

IMPLEMENT_DYNAMIC(CWinAppEx1, CObject)

void CWinAppEx1::SetRegistryKeyAndProfile(const char* registryKey, const char* profileName)
{
    m_strRegistryKey = registryKey;
    m_strProfileName = profileName;
}

namespace {

// The text of CException itself, as ZuGetExceptionText gives it.
constexpr const char* kUnknownError = "An unknown error has occurred";

// True while a report's box is showing.
bool g_bReporting = false;

void Report(CString text)
{
    // Without the final dots and blanks, as ZuGetExceptionText gives the class library's texts.
    int n = text.GetLength();
    while (n > 0 && (text[n - 1] == '.' || text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n' ||
                     text[n - 1] == '\t'))
        --n;
    text.Truncate(n);
    ZuTrace("WARNING: CWinAppEx2::ProcessWndProcException(), msg=%s", text.GetString());
    if (g_bReporting) return;
    if (text.IsEmpty()) text = kUnknownError;
    // The default handling: the error's message in a box with the warning icon and OK.
    g_bReporting = true;
    try {
        ZuMessageBox(text, 0x30, 1);
    } catch (...) {
        g_bReporting = false;
        throw;
    }
    g_bReporting = false;
}

} // namespace

void CWinAppEx1::ProcessWndProcException(const CException& error, const char* /*message*/)
{
    Report(ZuGetExceptionText(error));
}

void ZuReportCurrentException()
{
    CString text;
    try {
        throw;
    } catch (const CException& e) {
        text = ZuGetExceptionText(e);
    } catch (const std::bad_alloc&) {
        text = ZuGetExceptionText(CMemoryException());
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = kUnknownError;
    }
    Report(text);
}
