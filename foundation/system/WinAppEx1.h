// The application base's additions: the settings key and profile name, and a trace line for
// errors that escape a window's event handler.
#pragma once

#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/String.h"

class CWinAppEx1 : public CObject
{
    DECLARE_DYNAMIC(CWinAppEx1)

public:
    CWinAppEx1() = default;
    ~CWinAppEx1() override = default;

    // The settings then live under the current user's key with this name and profile name.
    void SetRegistryKeyAndProfile(const char* registryKey, const char* profileName);
    const CString& GetRegistryKey() const { return m_strRegistryKey; }
    const CString& GetProfileName() const { return m_strProfileName; }

    // Writes "WARNING: CWinAppEx2::ProcessWndProcException(), msg=<error text>" to the trace,
    // then handles the error as the application does by default (the message box of its text).
    virtual void ProcessWndProcException(const CException& error, const char* message);

private:
    CString m_strRegistryKey;
    CString m_strProfileName;
};

// Reports the error being handled, whatever its kind, as ProcessWndProcException reports the
// class library's errors: the trace line, then the box of its text with the warning icon; the
// program goes on. Only inside a catch block. A standard error says its what() (running out of
// memory says so as CMemoryException does); any other error, or one without a text, says
// "An unknown error has occurred"; every text loses its final dots and blanks. An error met while
// such a box is showing (one that a paint under the box raises again, say) is traced only.
void ZuReportCurrentException();
